// Particle emitters: the definition read from the widely used XML property-list particle format,
// and the simulation the ParticleSystem node (engine/sprite.h) runs on the engine's frames.
//
// Two modes. Gravity: a particle leaves the emitter at `angle` (degrees, counter-clockwise from
// +x) with `speed`, and accelerates by gravity plus radial (away from the emitter) and tangential
// (counter-clockwise around it) acceleration. Radius: a particle starts `startRadius`
// (maxRadius in the file) from the emitter at `angle`, its distance goes linearly to `endRadius`
// (minRadius) over its life, and its angle turns `rotatePerSecond` degrees per second,
// counter-clockwise for positive values.
//
// Every "Var" value is a variance: the particle draws uniformly from value ± variance. Colours are
// straight RGBA, 0..1. Sizes are diameters in the node's units; an end size of -1 keeps the start
// size. Spins are degrees, clockwise like node rotation.
#pragma once

#include "engine/math.h"
#include "engine/sprite.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

struct ParticleConfig {
    enum class Mode { Gravity, Radius };
    // Where particles live once emitted: Free (the world: a moving emitter leaves a trail),
    // Relative (the emitter's parent), Grouped (the emitter itself: they move with it).
    enum class PositionType { Free, Relative, Grouped };
    using Rgba = std::array<float, 4>;

    Mode mode = Mode::Gravity;
    PositionType positionType = PositionType::Free;
    int maxParticles = 0;
    float duration = -1;  // seconds of emission; -1 emits until stopped
    float emissionRate = -1;  // per second; -1: maxParticles / life
    float life = 1, lifeVar = 0;
    float angle = 0, angleVar = 0;
    Vec2 positionVar;

    // Gravity mode.
    float speed = 0, speedVar = 0;
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    bool rotationIsDir = false;

    // Radius mode.
    float startRadius = 0, startRadiusVar = 0;
    float endRadius = 0, endRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;

    float startSize = 0, startSizeVar = 0;
    float endSize = -1, endSizeVar = 0;
    Rgba startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Rgba endColor{1, 1, 1, 1}, endColorVar{0, 0, 0, 0};
    float startSpin = 0, startSpinVar = 0;
    float endSpin = 0, endSpinVar = 0;

    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    std::string textureFile;
    // The embedded image (textureImageData), base64-decoded: a zlib or gzip stream of PNG bytes.
    std::vector<std::uint8_t> textureData;
};

// Reads a property-list particle file's text. On failure returns nullopt and says why in `error`
// ("line 12: ..."). Keys that are absent keep their defaults; unknown keys are ignored.
std::optional<ParticleConfig> parseParticleConfig(std::string_view xml, std::string* error = nullptr);

// Decodes base64 text (white space ignored); nullopt for a character outside the alphabet.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

// One live particle, in the emitter's space (see PositionType for where `origin` lives).
struct Particle {
    Vec2 position;  // relative to `origin`
    Vec2 origin;    // the emitter's position when it was emitted: world (Free), parent (Relative)
    Vec2 velocity;  // gravity mode
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radius mode
    ParticleConfig::Rgba color{}, deltaColor{};
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    float timeToLive = 0;
};

// The simulation behind a ParticleSystem: emission, motion and the duration.
class ParticleSimulation {
public:
    explicit ParticleSimulation(std::shared_ptr<const ParticleConfig> config);

    const ParticleConfig* config() const { return config_.get(); }
    const TextureHandle& texture() const { return texture_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // The system's file could not be read as a particle definition.
    void markMalformed() { malformed_ = true; }
    bool malformed() const { return malformed_; }

    // Forgets every particle and restarts the duration, with a new random stream.
    void restart(std::uint32_t seed);
    // One step of `dt` seconds. `emitting` is whether the system is active; the return value is
    // false once the duration has passed (the system must stop). `origin` is the emitter's
    // position in the space its position type keeps particles in.
    bool step(float dt, bool emitting, Vec2 origin);

private:
    void emit(Vec2 origin);
    float spread(float value, float variance);

    std::shared_ptr<const ParticleConfig> config_;
    TextureHandle texture_;
    std::vector<Particle> particles_;
    std::mt19937 rng_;
    float elapsed_ = 0, emitCounter_ = 0;
    bool malformed_ = false;
};

} // namespace zel
