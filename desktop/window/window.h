// The game in a desktop window (SDL2): the device frame letterboxed in a resizable window, the
// mouse as one finger, Esc / Backspace as the back key, typing into the focused text field, F12 for
// a screenshot, minimising as going to the background, real sound through SDL2_mixer, and the
// simulated host drawn on top (banners, advertisements, the rewarded video, the exit prompt).
#pragma once

#include "harness/session.h"

namespace record {
class Recorder;
}
namespace script {
struct Script;
}

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace window {

struct WindowOptions {
    int bannerPixels = 100;       // the simulated host's bottom banner, device pixels
    double quitAfter = 0;         // wall-clock seconds; 0: until the window is closed
    bool secondsGiven = false;    // --seconds was given, which a window does not heed
    std::filesystem::path shots;  // F12 writes here; empty: the current folder
    std::filesystem::path finalShot;  // written from the last frame when the window closes
    bool printFps = false;  // the frame rate and where each frame's time went, by scene, at the end
    record::Recorder* recorder = nullptr;  // told everything the session feeds the game
    // Played back in place of the mouse and keyboard; the window closes after its last line.
    const script::Script* replay = nullptr;
    std::string replayName;
};

// Whether a window could be opened here at all; `why` says why not. A build without the window
// part (desktop/window/no_window.cpp) never opens one.
bool displayAvailable(std::string& why);

// Plays the game until the window is closed, the exit prompt is answered yes, or quitAfter runs
// out. Returns the exit status, or nothing (with `why` set) when no window could be opened — the
// caller may then run headless instead; nothing of the game has run then.
std::optional<int> run(game::SessionOptions session, const WindowOptions& options, std::ostream& err, std::string& why);

} // namespace window
