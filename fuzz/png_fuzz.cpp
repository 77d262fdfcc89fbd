// Image files laid over the pack: decoded as the renderer decodes them.
#include "engine/render/png_io.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    (void)zel::png::readMemory(data, size, &why);
    return 0;
}
