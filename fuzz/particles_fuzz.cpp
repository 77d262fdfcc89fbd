// Particle property lists as an artist's tool might write them, or a broken download.
#include "engine/particles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    (void)zel::parseParticleConfig(std::string_view(reinterpret_cast<const char*>(data), size), &why);
    return 0;
}
