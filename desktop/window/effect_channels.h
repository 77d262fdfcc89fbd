// Which mixer channel plays which of the engine's effect ids. The mixer reuses a channel as soon as
// its sound ends, so a stop for an effect that has already finished must not cut off whatever
// plays on that channel now. No SDL here, so the tests can check the bookkeeping on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace window {

class EffectChannels {
public:
    explicit EffectChannels(int channels);

    int channels() const { return static_cast<int>(slots_.size()); }

    // The channel for a new effect: a silent one if there is one, else the one that started
    // longest ago — a one-shot before a loop, since a lost loop would stay lost while a cut-off
    // one-shot was nearly over anyway.
    int pick(const std::function<bool(int channel)>& playing) const;

    void started(int channel, unsigned id, float gain, bool loop);
    // The channel still given to `id`; none once the effect was stopped or its channel reused.
    std::optional<int> channelOf(unsigned id) const;
    void stopped(int channel);
    void clear();

    // Mixer volume (0–128) of a channel's effect at the given effects volume.
    int volume(int channel, float effectsVolume) const;
    static int mixerVolume(float gain, float effectsVolume);

private:
    struct Slot {
        unsigned id = 0;  // 0: nothing of ours
        float gain = 1;
        bool loop = false;
        std::uint64_t order = 0;
    };
    std::vector<Slot> slots_;
    std::uint64_t nextOrder_ = 1;
};

} // namespace window
