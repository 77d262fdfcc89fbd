// Premultiplied OVER of a row of pixels, several at a time where the processor allows (SSE2 on
// x86, NEON on ARM; one at a time elsewhere). Every variant gives the same bytes.
#pragma once

#include <cstdint>

namespace zel::render {

// Whether the rows may use vectors wider than the build's baseline where the processor has them
// (AVX2 on x86, chosen at run time; on by default). The tests hold both to the same bytes.
void useWideVectors(bool on);
// True when they may and the processor has AVX2.
bool wideVectors();

// dst[i] = src'[i] + dst[i] · (255 − alpha(src'[i])) / 255 (rounded), channels saturating, where
// src' is src with each channel scaled by `opacity` / 256 (truncated; 256 leaves it as it is).
void overRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity);

// The same for one pixel, the reference the row variants are held to.
inline std::uint32_t overPixel(std::uint32_t d, std::uint32_t p, std::uint32_t opacity) {
    if (opacity < 256) {
        const std::uint32_t rb = ((p & 0x00ff00ffu) * opacity >> 8) & 0x00ff00ffu;
        const std::uint32_t ag = (((p >> 8) & 0x00ff00ffu) * opacity) & 0xff00ff00u;
        p = rb | ag;
    }
    const std::uint32_t k = 255 - (p >> 24);
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t t = ((d >> sh) & 0xffu) * k + 0x80u;
        const std::uint32_t c = ((t + (t >> 8)) >> 8) + ((p >> sh) & 0xffu);
        out |= (c > 255 ? 255u : c) << sh;
    }
    return out;
}

} // namespace zel::render
