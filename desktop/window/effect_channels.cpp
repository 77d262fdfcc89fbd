#include "effect_channels.h"

#include <algorithm>
#include <cmath>

namespace window {

EffectChannels::EffectChannels(int channels) : slots_(static_cast<std::size_t>(std::max(1, channels))) {}

int EffectChannels::pick(const std::function<bool(int)>& playing) const {
    for (int c = 0; c < channels(); ++c)
        if (!playing(c)) return c;
    int best = 0;
    for (int c = 1; c < channels(); ++c) {
        const Slot& a = slots_[static_cast<std::size_t>(c)];
        const Slot& b = slots_[static_cast<std::size_t>(best)];
        if (a.loop != b.loop ? !a.loop : a.order < b.order) best = c;
    }
    return best;
}

void EffectChannels::started(int channel, unsigned id, float gain, bool loop) {
    if (channel < 0 || channel >= channels()) return;
    // An id lives on one channel only; the engine never reuses one while it plays, but a caller
    // replaying an id must not leave a second claim on an old channel.
    for (Slot& s : slots_)
        if (s.id == id) s = Slot{};
    slots_[static_cast<std::size_t>(channel)] = Slot{id, gain, loop, nextOrder_++};
}

std::optional<int> EffectChannels::channelOf(unsigned id) const {
    if (id == 0) return std::nullopt;
    for (int c = 0; c < channels(); ++c)
        if (slots_[static_cast<std::size_t>(c)].id == id) return c;
    return std::nullopt;
}

void EffectChannels::stopped(int channel) {
    if (channel >= 0 && channel < channels()) slots_[static_cast<std::size_t>(channel)] = Slot{};
}

void EffectChannels::clear() { std::fill(slots_.begin(), slots_.end(), Slot{}); }

int EffectChannels::volume(int channel, float effectsVolume) const {
    if (channel < 0 || channel >= channels()) return 0;
    return mixerVolume(slots_[static_cast<std::size_t>(channel)].gain, effectsVolume);
}

int EffectChannels::mixerVolume(float gain, float effectsVolume) {
    // NaN and out-of-range values from game code must not reach the mixer as garbage volumes.
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    return static_cast<int>(std::lround(unit(gain) * unit(effectsVolume) * 128.0f));
}

} // namespace window
