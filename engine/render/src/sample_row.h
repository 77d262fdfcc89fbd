// Rows of a transformed image sampled bilinearly, and the per-row steps a sampled row goes through
// before it is blended (tint and opacity, additive blending): several pixels at a time where the
// processor allows (SSE2 on x86, NEON on ARM; one at a time elsewhere). Every variant gives the
// same bytes, and those are the bytes pixman's general path gives for the same transform.
#pragma once

#include "blend_row.h"

#include <cstddef>
#include <cstdint>

namespace zel::render {

// A premultiplied 32-bit image to sample; `stride` in pixels.
struct SampleSource {
    const std::uint32_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
};

// Sample points are in 16.16 fixed point, measured from the centre of texel (0, 0) (a point of
// the image's pixel grid less half a pixel), as pixman steps them: the texels at the integer parts
// and those one right and one down are weighed by the top 7 bits of the fractions, and the sum is
// truncated. Texels beyond the image are transparent.
std::uint32_t bilinearAt(const SampleSource& src, std::int32_t u, std::int32_t v);

// n samples from (u, v), stepping (du, dv): the same as bilinearAt at each, for points whose four
// texels all lie inside the image (0 ≤ u < (width − 1)·65536, likewise v), which is not tested.
void bilinearRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                 std::uint32_t* out);

// An axis-aligned scale samples bilinearly in two passes: down, once per source column a row of
// the target needs, then across, once per target pixel, by weights that are the same on every
// row. A column of the first pass is its pixel's four channels in 16 bits (b, g, r, a), each
// top · (128 − dy) + bottom · dy; `opaque` takes both rows' alpha as 255 (an image without alpha).
void verticalRow(const std::uint32_t* top, const std::uint32_t* bottom, int n, std::uint32_t dy, bool opaque,
                 std::uint16_t* columns);
// out[i] = columns[index[i]] · (128 − dx) + columns[index[i] + 1] · dx, shifted down by 14, where
// weights[i] is dx << 16 | (128 − dx): the same bytes as bilinearAt for those texels.
void horizontalRow(const std::uint16_t* columns, const std::int32_t* index, const std::int32_t* weights, int n,
                   std::uint32_t* out);

// What a row of samples does to the target: each sample's channels multiplied by their bytes
// (as scaleRow; all 255 leaves them), then the sample drawn over the target or added to it.
struct RowBlend {
    std::uint32_t a = 255, r = 255, g = 255, b = 255;
    bool add = false;
    bool scales() const { return a != 255 || r != 255 || g != 255 || b != 255; }
};
// bilinearRow's samples, blended into dst[0 … n) as `blend` says: the same bytes as sampling into
// a row, scaling it and blending that, without the row in between.
void bilinearBlendRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                      const RowBlend& blend, std::uint32_t* dst);
// src[0 … n) blended likewise (scaled, then drawn over or added).
void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, const RowBlend& blend);
// horizontalRow's pixels, blended likewise.
void horizontalBlendRow(const std::uint16_t* columns, const std::int32_t* index, const std::int32_t* weights, int n,
                        const RowBlend& blend, std::uint32_t* dst);

// out[i] = row[columns[i]] for i in [from, to): a row enlarged on its nearest texels, the columns
// in order (either way) and each at most one texel from the one before, as enlarging makes them.
// `width` is the row's: nothing beyond it is read.
void gatherRow(const std::uint32_t* row, int width, const std::int32_t* columns, int from, int to, std::uint32_t* out);

// Each channel multiplied by its byte (alpha by `a`, red by `r`, ...), rounded as pixman rounds a
// product of two bytes: a tint and an opacity, or an opacity alone (all four the same).
void scaleRow(std::uint32_t* px, int n, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b);

// dst[i] += src[i], each channel saturating (the additive blend of premultiplied pixels).
void addRow(std::uint32_t* dst, const std::uint32_t* src, int n);

// One byte times another, rounded: (x·y + 128 + ((x·y + 128) >> 8)) >> 8.
inline std::uint32_t mulByte(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t t = x * y + 0x80;
    return (t + (t >> 8)) >> 8;
}

} // namespace zel::render
