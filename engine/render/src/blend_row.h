// Premultiplied OVER of a row of pixels (plain or through a mask), several at a time where the
// processor allows (SSE2 or AVX2 on x86, NEON on ARM; one at a time elsewhere). Every variant
// gives the same bytes, pixman's.
#pragma once

#include <cstdint>

namespace zel::render {

// Whether the rows may use vectors wider than the build's baseline where the processor has them
// (AVX2 on x86, chosen at run time; on by default). The tests hold both to the same bytes.
void useWideVectors(bool on);
// True when they may and the processor has AVX2.
extern bool g_wideVectors;
inline bool wideVectors() { return g_wideVectors; }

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

// Premultiplied OVER through an a8 mask: s' = s · m, dst = s' + dst · (255 − alpha(s')), each
// product of two bytes rounded and the sum saturating; `opaque` takes the source's alpha as 255 (an
// image without alpha). A mask byte of 0 leaves the pixel as it is.
void overMaskRow(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, int n, bool opaque);

inline std::uint32_t overMaskPixel(std::uint32_t d, std::uint32_t s, std::uint32_t m, bool opaque) {
    if (opaque) s |= 0xFF000000u;
    const auto mul = [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t t = x * y + 0x80u;
        return (t + (t >> 8)) >> 8;
    };
    const std::uint32_t k = 255 - mul(s >> 24, m);
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t c = mul((s >> sh) & 0xFFu, m) + mul((d >> sh) & 0xFFu, k);
        out |= (c > 255 ? 255u : c) << sh;
    }
    return out;
}

} // namespace zel::render
