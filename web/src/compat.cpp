// The definitions web/compat/emscripten_compat.h declares.
#include <unistd.h>

#include <cstdint>

extern "C" std::uint32_t arc4random(void) {
    std::uint32_t v = 0;
    // The browser's (or Node's) cryptographic source, as the system's arc4random would use.
    getentropy(&v, sizeof v);
    return v;
}
