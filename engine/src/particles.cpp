// Particle files, the emitter simulation and the ParticleSystem node's frames and drawing.
#include "engine/particles.h"

#include "number_range.h"

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/draw.h"
#include "engine/event_log.h"
#include "engine/random.h"
#include "plist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zel {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
// A file asking for more than this is almost certainly a typo; the emitter is capped, not refused.
constexpr int kMaxParticles = 10000;
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Thrown by the field readers below and caught in parseParticleConfig, which turns it into the
// error text. It does not leave that function.
struct ConfigError {
    std::string what;
};

// Typed access to the dictionary of a particle file. It keeps a reference, so the dictionary has
// to outlive it, and an absent key yields a default while a present but unusable one throws.
class Fields {
public:
    explicit Fields(const std::unordered_map<std::string, plist::Scalar>& m) : m_(m) {}

    bool has(const std::string& key) const { return m_.count(key) != 0; }

    float number(const std::string& key, float fallback) const {
        auto it = m_.find(key);
        if (it == m_.end()) return fallback;
        const plist::Scalar& v = it->second;
        // Booleans count as numbers, so a flag such as rotationIsDir may be written either as true
        // or as 1.
        if (v.kind == plist::Scalar::Kind::Bool) return v.text == "true" ? 1.0f : 0.0f;
        if (v.kind == plist::Scalar::Kind::Container || v.kind == plist::Scalar::Kind::Data)
            throw ConfigError{"line " + std::to_string(v.line) + ": " + key + " is not a number"};
        std::string t = trimmed(v.text);
        double d = 0;
        const char* first = t.data();
        const char* last = t.data() + t.size();
        // std::from_chars does not accept a leading plus sign, so it is skipped here.
        if (!t.empty() && *first == '+') ++first;
        auto [ptr, ec] = std::from_chars(first, last, d);
        // The ptr test refuses trailing text such as "12px". The isfinite test is needed because
        // from_chars also reads "inf" and "nan".
        if (t.empty() || ec != std::errc() || ptr != last || !std::isfinite(d))
            throw ConfigError{"line " + std::to_string(v.line) + ": " + key + " is not a number (\"" + t + "\")"};
        const std::optional<float> f = detail::toFloat(d);
        if (!f) throw ConfigError{"line " + std::to_string(v.line) + ": " + key + " " + t + " is out of range"};
        return *f;
    }

    std::string text(const std::string& key) const {
        auto it = m_.find(key);
        return it == m_.end() ? std::string() : it->second.text;
    }
    // Gives 0 for an absent key. The messages below ask for the line only after reading a value
    // that differs from the default, so the key is there.
    int line(const std::string& key) const {
        auto it = m_.find(key);
        return it == m_.end() ? 0 : it->second.line;
    }

private:
    static std::string trimmed(const std::string& s) {
        std::size_t a = s.find_first_not_of(" \t\r\n");
        if (a == std::string::npos) return {};
        return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
    }
    const std::unordered_map<std::string, plist::Scalar>& m_;
};

// The file stores the numeric OpenGL constants, usually in decimal: 770 is 0x302, SRC_ALPHA, and
// 771 is 0x303, ONE_MINUS_SRC_ALPHA. An absent key takes the fallback, while a fraction or an
// unlisted code throws.
BlendFactor blendFactor(const Fields& f, const std::string& key, BlendFactor fallback) {
    if (!f.has(key)) return fallback;
    const float v = f.number(key, 0);
    const std::optional<int> code = detail::toWholeInt(v);
    switch (code.value_or(-1)) {
    case 0: return BlendFactor::ZERO;
    case 1: return BlendFactor::ONE;
    case 0x300: return BlendFactor::SRC_COLOR;
    case 0x301: return BlendFactor::ONE_MINUS_SRC_COLOR;
    case 0x302: return BlendFactor::SRC_ALPHA;
    case 0x303: return BlendFactor::ONE_MINUS_SRC_ALPHA;
    case 0x304: return BlendFactor::DST_ALPHA;
    case 0x305: return BlendFactor::ONE_MINUS_DST_ALPHA;
    case 0x306: return BlendFactor::DST_COLOR;
    case 0x307: return BlendFactor::ONE_MINUS_DST_COLOR;
    default: break;
    }
    throw ConfigError{"line " + std::to_string(f.line(key)) + ": " + key + " " + detail::numberText(v) +
                      " is not a blend factor"};
}

ParticleConfig::Rgba color(const Fields& f, const std::string& prefix, const ParticleConfig::Rgba& fallback) {
    // Each channel falls back on its own, so a file may give just some of the four. Values are not
    // clamped here; emit does that after adding the variance.
    return {f.number(prefix + "Red", fallback[0]), f.number(prefix + "Green", fallback[1]),
            f.number(prefix + "Blue", fallback[2]), f.number(prefix + "Alpha", fallback[3])};
}

// The mixing step of a 64-bit hash, to spread a few inputs over a whole seed.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    // The result depends on the order in which values are mixed in, so swapping two inputs, such
    // as x and y, gives another hash.
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

std::uint64_t bits(float f) {
    std::uint32_t u = 0;
    static_assert(sizeof u == sizeof f);
    // Copies the bit pattern, where a cast would convert the value and drop its fraction: 1.5 and
    // 1.25 must not hash alike.
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace

// ---- The file format ----------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bitsHeld = 0;
    bool padding = false;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else if (c == '=') {
            padding = true;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        } else {
            return std::nullopt;
        }
        if (padding) return std::nullopt;  // data after the padding
        // Each character adds six bits, and a byte leaves as soon as eight are held. For "TW" the
        // values are 19 and 22: acc is 19 * 64 + 22 = 1238 with 12 bits held, so 1238 >> 4 = 77,
        // the letter M, goes out and 4 bits remain.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bitsHeld += 6;
        if (bitsHeld >= 8) {
            bitsHeld -= 8;
            // The cast keeps the low eight bits. Older bits still in acc were already written, and
            // they drop off the top of the unsigned value in time.
            out.push_back(static_cast<std::uint8_t>(acc >> bitsHeld));
        }
    }
    return out;
}

// Reads the dictionary, then fills the config field by field, with a default for each absent key.
// The first bad value ends the whole parse: the result is nullopt and the reason goes to error,
// which may be null.
std::optional<ParticleConfig> parseParticleConfig(std::string_view xml, std::string* error) {
    std::string why;
    auto dict = plist::readDictionary(xml, &why);
    if (!dict) {
        if (error) *error = why;
        return std::nullopt;
    }
    try {
        const Fields f(*dict);
        ParticleConfig c;
        // A fractional type becomes -1 and is refused below, as an unknown mode leaves no sensible
        // way to simulate. An absent key means gravity.
        const int emitterType = detail::toWholeInt(f.number("emitterType", 0)).value_or(-1);
        if (emitterType != 0 && emitterType != 1)
            throw ConfigError{"line " + std::to_string(f.line("emitterType")) + ": emitterType " +
                              std::to_string(emitterType) + " is neither 0 (gravity) nor 1 (radius)"};
        c.mode = emitterType == 1 ? ParticleConfig::Mode::Radius : ParticleConfig::Mode::Gravity;
        // Unlike the emitter type, an unknown value here is not an error: anything but 1 or 2
        // falls back to Free.
        const int positionType = detail::clampToInt(f.number("positionType", 0), -1, 3);
        c.positionType = positionType == 1   ? ParticleConfig::PositionType::Relative
                         : positionType == 2 ? ParticleConfig::PositionType::Grouped
                                             : ParticleConfig::PositionType::Free;
        // An absent key gives 0, and step then emits nothing.
        c.maxParticles = detail::clampToInt(f.number("maxParticles", 0), 0, kMaxParticles);
        c.duration = f.number("duration", -1);
        // A negative rate, as in the default, tells step to derive one from maxParticles and life.
        // A negative duration likewise means no end.
        c.emissionRate = f.number("emissionRate", -1);
        c.life = f.number("particleLifespan", 1);
        c.lifeVar = f.number("particleLifespanVariance", 0);
        c.angle = f.number("angle", 0);
        c.angleVar = f.number("angleVariance", 0);
        c.positionVar = {f.number("sourcePositionVariancex", 0), f.number("sourcePositionVariancey", 0)};

        c.speed = f.number("speed", 0);
        c.speedVar = f.number("speedVariance", 0);
        c.gravity = {f.number("gravityx", 0), f.number("gravityy", 0)};
        c.radialAccel = f.number("radialAcceleration", 0);
        c.radialAccelVar = f.number("radialAccelVariance", 0);
        c.tangentialAccel = f.number("tangentialAcceleration", 0);
        c.tangentialAccelVar = f.number("tangentialAccelVariance", 0);
        c.rotationIsDir = f.number("rotationIsDir", 0) != 0;

        // In radius mode particles travel from the file's maxRadius to its minRadius, so the
        // maximum is the start and the minimum the end.
        c.startRadius = f.number("maxRadius", 0);
        c.startRadiusVar = f.number("maxRadiusVariance", 0);
        c.endRadius = f.number("minRadius", 0);
        c.endRadiusVar = f.number("minRadiusVariance", 0);
        c.rotatePerSecond = f.number("rotatePerSecond", 0);
        c.rotatePerSecondVar = f.number("rotatePerSecondVariance", 0);

        c.startSize = f.number("startParticleSize", 0);
        c.startSizeVar = f.number("startParticleSizeVariance", 0);
        // -1 means that a particle keeps the size it started with; emit tests for exactly this
        // value.
        c.endSize = f.number("finishParticleSize", -1);
        c.endSizeVar = f.number("finishParticleSizeVariance", 0);
        c.startColor = color(f, "startColor", {1, 1, 1, 1});
        c.startColorVar = color(f, "startColorVariance", {0, 0, 0, 0});
        c.endColor = color(f, "finishColor", {1, 1, 1, 1});
        c.endColorVar = color(f, "finishColorVariance", {0, 0, 0, 0});
        c.startSpin = f.number("rotationStart", 0);
        c.startSpinVar = f.number("rotationStartVariance", 0);
        c.endSpin = f.number("rotationEnd", 0);
        c.endSpinVar = f.number("rotationEndVariance", 0);

        c.blend.src = blendFactor(f, "blendFuncSource", BlendFactor::ONE);
        c.blend.dst = blendFactor(f, "blendFuncDestination", BlendFactor::ONE_MINUS_SRC_ALPHA);
        c.textureFile = f.text("textureFileName");
        if (std::string data = f.text("textureImageData"); !data.empty()) {
            auto bytes = decodeBase64(data);
            if (!bytes)
                throw ConfigError{"line " + std::to_string(f.line("textureImageData")) +
                                  ": textureImageData is not base64"};
            c.textureData = std::move(*bytes);
        }
        return c;
    } catch (const ConfigError& e) {
        if (error) *error = e.what;
        return std::nullopt;
    }
}

// ---- The simulation -----------------------------------------------------------------------------

ParticleSimulation::ParticleSimulation(std::shared_ptr<const ParticleConfig> config) : config_(std::move(config)) {
    // A null config is allowed: the simulation then has no texture and no particles, and step does
    // nothing.
    if (!config_) return;
    const ParticleConfig& c = *config_;
    // The pack's file wins; the embedded image stands in when the pack lacks it.
    if (!c.textureFile.empty() && Assets::instance().exists(c.textureFile)) {
        texture_ = TextureCache::instance().get(c.textureFile);
    } else if (!c.textureData.empty()) {
        auto tex = std::make_shared<Texture>();
        tex->file = c.textureFile;
        // The PNG bytes are handed over still compressed; nothing is decoded at this point.
        tex->compressedPng = std::make_shared<const std::vector<std::uint8_t>>(c.textureData);
        texture_ = std::move(tex);
    } else if (!c.textureFile.empty()) {
        texture_ = TextureCache::instance().get(c.textureFile);  // logs the missing image
    }
}

// Drops the live particles and starts the clock again. The same seed, config and sequence of steps
// reproduce the same particles.
void ParticleSimulation::restart(std::uint32_t seed) {
    particles_.clear();
    rng_.seed(seed);
    elapsed_ = 0;
    emitCounter_ = 0;
}

float ParticleSimulation::spread(float value, float variance) {
    if (variance == 0) return value;
    // Spelled out rather than a standard distribution, whose results differ between libraries.
    const float unit = static_cast<float>(rng_()) / 4294967296.0f;  // [0, 1)
    return value + variance * (unit * 2 - 1);
}

// Adds one particle. The order of the spread calls is part of the result: moving one changes what
// every seed produces. It needs a config, which step checks first.
void ParticleSimulation::emit(Vec2 origin) {
    const ParticleConfig& c = *config_;
    Particle p;
    p.timeToLive = std::max(0.0f, spread(c.life, c.lifeVar));
    // position is kept relative to the origin, so forces and radii work around the emission point
    // and draw adds the origin back.
    p.origin = origin;
    p.position = {spread(0, c.positionVar.x), spread(0, c.positionVar.y)};
    // The rates below divide by the lifetime, so a particle with life 0 needs this floor. It still
    // dies in the same step, because timeToLive itself stays 0.
    const float ttl = std::max(p.timeToLive, 1e-6f);

    for (int k = 0; k < 4; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        p.color[i] = std::clamp(spread(c.startColor[i], c.startColorVar[i]), 0.0f, 1.0f);
        const float end = std::clamp(spread(c.endColor[i], c.endColorVar[i]), 0.0f, 1.0f);
        // Change per second, so that the colour reaches its end value when the life runs out: from
        // 1 to 0 over 2 seconds is -0.5.
        p.deltaColor[i] = (end - p.color[i]) / ttl;
    }
    p.size = std::max(0.0f, spread(c.startSize, c.startSizeVar));
    // With -1 the end size equals this particle's own start size, variance included, so deltaSize
    // is 0.
    const float endSize = c.endSize == -1 ? p.size : std::max(0.0f, spread(c.endSize, c.endSizeVar));
    p.deltaSize = (endSize - p.size) / ttl;
    p.rotation = spread(c.startSpin, c.startSpinVar);
    p.deltaRotation = (spread(c.endSpin, c.endSpinVar) - p.rotation) / ttl;

    const float angle = spread(c.angle, c.angleVar);
    if (c.mode == ParticleConfig::Mode::Gravity) {
        const float speed = spread(c.speed, c.speedVar);
        p.velocity = Vec2(std::cos(angle * kDegToRad), std::sin(angle * kDegToRad)) * speed;
        p.radialAccel = spread(c.radialAccel, c.radialAccelVar);
        p.tangentialAccel = spread(c.tangentialAccel, c.tangentialAccelVar);
        // atan2 measures counter-clockwise while rotation is clockwise, hence the minus sign: a
        // particle moving straight up gets -90 degrees.
        if (c.rotationIsDir) p.rotation = -std::atan2(p.velocity.y, p.velocity.x) / kDegToRad;
    } else {
        const float startRadius = spread(c.startRadius, c.startRadiusVar);
        const float endRadius = spread(c.endRadius, c.endRadiusVar);
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / ttl;
        p.angle = angle;
        p.degreesPerSecond = spread(c.rotatePerSecond, c.rotatePerSecondVar);
        // On the starting circle, replacing the position set from positionVar above.
        p.position = Vec2(std::cos(angle * kDegToRad), std::sin(angle * kDegToRad)) * startRadius;
    }
    particles_.push_back(p);
}

// Emits, then ages and moves every particle, the new ones included. Returns false once the
// duration is used up; the caller then passes emitting as false, and the remaining particles live
// out their time.
bool ParticleSimulation::step(float dt, bool emitting, Vec2 origin) {
    if (!config_) return true;
    const ParticleConfig& c = *config_;
    bool goOn = true;
    if (emitting) {
        const std::size_t max = static_cast<std::size_t>(c.maxParticles);
        // Without a given rate, one that keeps the emitter about full: 200 particles living 2
        // seconds make 100 per second. The floor on life avoids a division by zero.
        const float rate = c.emissionRate >= 0 ? c.emissionRate
                                               : static_cast<float>(c.maxParticles) / std::max(c.life, 1e-3f);
        if (rate > 0 && particles_.size() < max) {
            const float interval = 1.0f / rate;
            emitCounter_ += dt;
            // Time left over carries into the next step. At 100 per second the interval is 0.01,
            // so a first step of 0.0167 emits one and keeps 0.0067, and the next reaches 0.0234
            // and emits two.
            while (particles_.size() < max && emitCounter_ > interval) {
                emit(origin);
                emitCounter_ -= interval;
            }
            // A full emitter does not bank emissions for later.
            if (particles_.size() >= max) emitCounter_ = 0;
        }
        elapsed_ += dt;
        // The tolerance keeps rounding in the summed steps from adding an extra frame. A duration
        // of 0 ends after one emitting step.
        if (c.duration >= 0 && elapsed_ + static_cast<float>(kTimeEpsilon) >= c.duration) goOn = false;
    }

    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Fills the gap with the last particle instead of shifting the rest. i must stay put,
            // since the moved particle has not been stepped yet. The order of particles, and so
            // their drawing order, is not preserved.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (c.mode == ParticleConfig::Mode::Gravity) {
            Vec2 radial;
            // At the origin itself there is no direction, so radial stays zero and only gravity
            // acts. Normalising there would divide by zero.
            if (p.position.x != 0 || p.position.y != 0) radial = p.position / p.position.length();
            const Vec2 tangential{-radial.y, radial.x};
            const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            // Velocity changes before position, so the new speed already counts in this step.
            // Swapping the two lines would alter every path.
            p.velocity += accel * dt;
            p.position += p.velocity * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // Recomputed from angle and radius each time, so no error builds up in the position
            // itself.
            p.position = Vec2(std::cos(p.angle * kDegToRad), std::sin(p.angle * kDegToRad)) * p.radius;
        }
        for (std::size_t k = 0; k < 4; ++k) p.color[k] += p.deltaColor[k] * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    return goOn;
}

// ---- The node -----------------------------------------------------------------------------------

namespace {
// Seeds from the game's generator without drawing from it (so adding an effect never changes
// what the game's own random numbers are), mixed with what tells two emitters apart.
std::uint32_t emitterSeed(const ParticleSystem& ps) {
    // A copy of the engine: drawing from it leaves the game's own generator where it was.
    std::mt19937 peek = random::engine();
    std::uint64_t h = mix(0, peek());
    h = mix(h, Director::getInstance()->getTotalFrames());
    // Changes with each resetSystem, so two restarts within one frame still get different seeds.
    h = mix(h, static_cast<std::uint64_t>(ps.restartCount()));
    h = mix(h, std::hash<std::string>{}(ps.getFile()));
    h = mix(h, bits(ps.getPositionX()));
    h = mix(h, bits(ps.getPositionY()));
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Reads the whole file, or returns nullopt with the reason in why. The size is checked first, so
// an oversized file is never loaded.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::string& why) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "not readable";
        return std::nullopt;
    }
    if (size > kMaxFileBytes) {
        why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "not readable";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

ParticleSystem* ParticleSystem::create(const ParticleConfig& config) {
    auto* p = new ParticleSystem();
    p->setAnchorPoint({0.5f, 0.5f});
    // The config is copied, so the caller's object may change or go away. With sim_ already set,
    // simulation() never looks for a file.
    p->sim_ = std::make_shared<ParticleSimulation>(std::make_shared<const ParticleConfig>(config));
    p->sim_->restart(emitterSeed(*p));
    p->autorelease();
    return p;
}

// Builds the simulation on first use and returns the same one from then on. A file the pack lacks
// gives a null config without a log line; one that cannot be read or parsed is logged and marked
// malformed. Either way there is an object to return, so callers need no null check.
ParticleSimulation& ParticleSystem::simulation() const {
    if (sim_) return *sim_;
    std::shared_ptr<const ParticleConfig> config;
    bool malformed = false;
    if (auto path = Assets::instance().fullPath(file_)) {
        std::string why;
        std::optional<ParticleConfig> parsed;
        if (auto text = readSmallFile(*path, why)) parsed = parseParticleConfig(*text, &why);
        if (parsed) {
            config = std::make_shared<const ParticleConfig>(std::move(*parsed));
        } else {
            logDebug("particle file " + file_ + ": " + why + "; the system stays empty");
            // Never emits, so it says so; the object itself is never const (nodes live on the heap).
            const_cast<ParticleSystem*>(this)->active_ = false;
            malformed = true;
        }
    }
    sim_ = std::make_shared<ParticleSimulation>(std::move(config));
    if (malformed) sim_->markMalformed();
    sim_->restart(emitterSeed(*this));
    return *sim_;
}

bool ParticleSystem::isActive() const {
    // Loading may clear active_, so it has to happen before the flag is read.
    simulation();
    return active_;
}

const ParticleConfig* ParticleSystem::getConfig() const { return simulation().config(); }
std::size_t ParticleSystem::getParticleCount() const { return simulation().particles().size(); }

void ParticleSystem::resetSystem() {
    ParticleSimulation& sim = simulation();
    // Raised before the new seed is taken, because emitterSeed mixes the count in.
    ++restarts_;
    // A malformed file can never emit, so restarting it would only make it claim to.
    if (sim.malformed()) return;
    active_ = true;
    sim.restart(emitterSeed(*this));
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Systems without a definition (no file in the pack) cost nothing per frame.
    if (simulation().config()) scheduleUpdate();
}

void ParticleSystem::update(float dt) {
    ParticleSimulation& sim = simulation();
    const ParticleConfig* c = sim.config();
    if (!c) return;
    // The origin is recorded in the space where particles should stay put: the world for Free, the
    // parent for Relative. Grouped leaves it at zero, as those particles move with the node. draw
    // has to undo exactly this choice.
    Vec2 origin;
    switch (c->positionType) {
    case ParticleConfig::PositionType::Free: origin = getNodeToWorldTransform().apply({0, 0}); break;
    case ParticleConfig::PositionType::Relative: origin = getNodeToParentTransform().apply({0, 0}); break;
    case ParticleConfig::PositionType::Grouped: break;
    }
    // Only emission stops here. The timer keeps running, so the particles already out go on moving
    // and fading.
    if (!sim.step(dt, active_, origin)) active_ = false;
}

void ParticleSystem::draw(DrawContext& ctx, const DrawState& state) const {
    const ParticleSimulation& sim = simulation();
    const ParticleConfig* c = sim.config();
    if (!c || sim.particles().empty() || !sim.texture() || sim.texture()->missing) return;
    AffineTransform toNode;  // maps each particle's origin into this node's space
    // Undoes the transform that is applied again for each particle below, so a Free origin stays
    // where it was emitted even when the node has moved on.
    if (c->positionType == ParticleConfig::PositionType::Free) toNode = state.transform.inverse();
    // Cancels only the node's own transform: moving the node leaves its particles behind, while
    // moving the parent carries them along.
    if (c->positionType == ParticleConfig::PositionType::Relative) toNode = getNodeToParentTransform().inverse();

    ImageCommand cmd;
    cmd.texture = sim.texture();
    cmd.blend = c->blend;
    DrawState ps = state;
    for (const Particle& p : sim.particles()) {
        if (p.size <= 0) continue;
        Vec2 at = p.position;
        if (c->positionType != ParticleConfig::PositionType::Grouped) at += toNode.apply(p.origin);
        const float r = p.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
        // translate(at) · rotate(clockwise)
        ps.transform = state.transform.concat(AffineTransform{cs, -sn, sn, cs, at.x, at.y});
        // Clamped again because the per-step changes can carry a channel slightly past 0 or 1,
        // which would wrap around in eight bits. 0.5 becomes 128.
        auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        cmd.color = Color4B{channel(p.color[0]), channel(p.color[1]), channel(p.color[2]), channel(p.color[3])};
        // Centred on zero, so that the particle turns about its own middle.
        cmd.dest = Rect(-p.size / 2, -p.size / 2, p.size, p.size);
        ctx.drawImage(ps, cmd);
    }
}

} // namespace zel
