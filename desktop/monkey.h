// Seeded random play: taps, drags, two-finger touches, cancels, back keys and waits, biased
// towards what is on screen, across every screen the game reaches. It fails when a screen cannot
// be left with the back key and the panel's buttons, and leaves the last inputs behind as a script
// that replays them, on that failure and on a crash or a sanitizer report.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace game {
class Session;
}

namespace monkey {

struct Settings {
    std::uint32_t seed = 1;
    double minutes = 5;            // simulated time
    double leaveCheckEvery = 120;  // simulated seconds between checks that the screen can be left
};

// Plays until `minutes` of game time have passed. 0 when every screen could be left, 1 (with the
// seed, the frame and the last inputs written to `report`) when one could not.
int play(game::Session& session, const Settings& settings, std::ostream& report);

} // namespace monkey
