// The window part of a build without SDL2 (ZELVORA_WINDOW off or not found): zelvora is the
// headless driver only.
#include "window.h"

namespace window {

namespace {
const char* const kNotBuilt =
    "the desktop window is not built yet (SDL2 or SDL2_mixer was missing when this program was built: install "
    "libsdl2-dev and libsdl2-mixer-dev, then build again)";
} // namespace

bool displayAvailable(std::string& why) {
    why = kNotBuilt;
    return false;
}

std::optional<int> run(game::SessionOptions, const WindowOptions&, std::ostream&, std::string& why) {
    why = kNotBuilt;
    return std::nullopt;
}

} // namespace window
