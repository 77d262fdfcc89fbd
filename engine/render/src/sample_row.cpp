// Bilinear rows, scaled rows and additive rows; the vector variants do exactly the portable
// arithmetic (integer sums that are never rounded before the last shift), so all give one result.
#include "sample_row.h"

// ZELVORA_NO_SIMD (the build's ZELVORA_SIMD=OFF) keeps the portable loops, which the vector ones
// are tested against.
#if defined(ZELVORA_NO_SIMD)
#elif defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZEL_SAMPLE_SSE2 1
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define ZEL_SAMPLE_NEON 1
#endif

namespace zel::render {

namespace {

// The fraction's top 7 bits: pixman's bilinear weight.
inline std::uint32_t weight(std::int32_t f) { return static_cast<std::uint32_t>(f >> 9) & 0x7Fu; }

// Four texels weighed by (128 − dx, dx) across and (128 − dy, dy) down; the weights sum to 2^14.
inline std::uint32_t interpolate(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, std::uint32_t dx,
                                 std::uint32_t dy) {
    const std::uint32_t wtl = (128 - dx) * (128 - dy), wtr = dx * (128 - dy), wbl = (128 - dx) * dy, wbr = dx * dy;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t c = ((tl >> sh) & 0xFFu) * wtl + ((tr >> sh) & 0xFFu) * wtr + ((bl >> sh) & 0xFFu) * wbl +
                                ((br >> sh) & 0xFFu) * wbr;
        out |= (c >> 14) << sh;
    }
    return out;
}

inline std::uint32_t texel(const SampleSource& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.pixels[static_cast<std::ptrdiff_t>(y) * s.stride + x];
}

inline std::uint32_t scalePixel(std::uint32_t p, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return mulByte(p >> 24, a) << 24 | mulByte((p >> 16) & 0xFF, r) << 16 | mulByte((p >> 8) & 0xFF, g) << 8 |
           mulByte(p & 0xFF, b);
}

inline std::uint32_t addPixel(std::uint32_t d, std::uint32_t s) {
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t c = ((d >> sh) & 0xFF) + ((s >> sh) & 0xFF);
        out |= (c > 255 ? 255u : c) << sh;
    }
    return out;
}

} // namespace

std::uint32_t bilinearAt(const SampleSource& src, std::int32_t u, std::int32_t v) {
    const int x = u >> 16, y = v >> 16;
    if (x < -1 || y < -1 || x >= src.width || y >= src.height) return 0;
    return interpolate(texel(src, x, y), texel(src, x + 1, y), texel(src, x, y + 1), texel(src, x + 1, y + 1), weight(u),
                       weight(v));
}

#if defined(ZEL_SAMPLE_SSE2)

void bilinearRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                 std::uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        const std::uint32_t* top = src.pixels + static_cast<std::ptrdiff_t>(v >> 16) * src.stride + (u >> 16);
        // Left and right texel of each row, in 16-bit lanes.
        const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + src.stride)), zero);
        const int dx = static_cast<int>(weight(u)), dy = static_cast<int>(weight(v));
        // Down first: at most 255 · 128, which the signed multiply-add below takes.
        const __m128i col = _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(static_cast<short>(128 - dy))),
                                          _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<short>(dy))));
        // Each channel's left and right side by side, then across in 32 bits.
        const __m128i pairs = _mm_unpacklo_epi16(col, _mm_srli_si128(col, 8));
        __m128i sum = _mm_madd_epi16(pairs, _mm_set1_epi32(dx << 16 | (128 - dx)));
        sum = _mm_srli_epi32(sum, 14);
        sum = _mm_packs_epi32(sum, sum);
        out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
    }
}

void scaleRow(std::uint32_t* px, int n, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const auto s = [](std::uint32_t v) { return static_cast<short>(v); };
    const __m128i m = _mm_set_epi16(s(a), s(r), s(g), s(b), s(a), s(r), s(g), s(b));
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    const auto lanes = [&](__m128i x) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, m), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(px + i);
        const __m128i x = _mm_loadu_si128(p);
        _mm_storeu_si128(p, _mm_packus_epi16(lanes(_mm_unpacklo_epi8(x, zero)), lanes(_mm_unpackhi_epi8(x, zero))));
    }
    for (; i < n; ++i) px[i] = scalePixel(px[i], a, r, g, b);
}

void addRow(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        auto* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(d, _mm_adds_epu8(_mm_loadu_si128(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
    }
    for (; i < n; ++i) dst[i] = addPixel(dst[i], src[i]);
}

#elif defined(ZEL_SAMPLE_NEON)

void bilinearRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                 std::uint32_t* out) {
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        const std::uint32_t* top = src.pixels + static_cast<std::ptrdiff_t>(v >> 16) * src.stride + (u >> 16);
        const uint8x8_t t = vreinterpret_u8_u32(vld1_u32(top));
        const uint8x8_t b = vreinterpret_u8_u32(vld1_u32(top + src.stride));
        const auto dx = static_cast<std::uint16_t>(weight(u)), dy = static_cast<std::uint8_t>(weight(v));
        // Down first (left texel in the low half, right in the high), then across in 32 bits.
        const uint16x8_t col = vmlal_u8(vmull_u8(t, vdup_n_u8(static_cast<std::uint8_t>(128 - dy))), b, vdup_n_u8(dy));
        uint32x4_t sum = vmull_n_u16(vget_low_u16(col), static_cast<std::uint16_t>(128 - dx));
        sum = vmlal_n_u16(sum, vget_high_u16(col), dx);
        const uint16x4_t c = vshrn_n_u32(sum, 14);
        out[i] = vget_lane_u32(vreinterpret_u32_u8(vmovn_u16(vcombine_u16(c, c))), 0);
    }
}

void scaleRow(std::uint32_t* px, int n, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r),
                                   static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(a)};
    const uint8x8_t m = vld1_u8(bytes);
    const uint16x8_t half = vdupq_n_u16(0x80);
    const auto lanes = [&](uint8x8_t x) {
        const uint16x8_t t = vaddq_u16(vmull_u8(x, m), half);
        return vshrn_n_u16(vaddq_u16(t, vshrq_n_u16(t, 8)), 8);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint8x16_t x = vreinterpretq_u8_u32(vld1q_u32(px + i));
        vst1q_u32(px + i, vreinterpretq_u32_u8(vcombine_u8(lanes(vget_low_u8(x)), lanes(vget_high_u8(x)))));
    }
    for (; i < n; ++i) px[i] = scalePixel(px[i], a, r, g, b);
}

void addRow(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        vst1q_u32(dst + i, vreinterpretq_u32_u8(vqaddq_u8(vreinterpretq_u8_u32(vld1q_u32(dst + i)),
                                                          vreinterpretq_u8_u32(vld1q_u32(src + i)))));
    for (; i < n; ++i) dst[i] = addPixel(dst[i], src[i]);
}

#else

void bilinearRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                 std::uint32_t* out) {
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        const std::uint32_t* top = src.pixels + static_cast<std::ptrdiff_t>(v >> 16) * src.stride + (u >> 16);
        out[i] = interpolate(top[0], top[1], top[src.stride], top[src.stride + 1], weight(u), weight(v));
    }
}

void scaleRow(std::uint32_t* px, int n, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    for (int i = 0; i < n; ++i) px[i] = scalePixel(px[i], a, r, g, b);
}

void addRow(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = addPixel(dst[i], src[i]);
}

#endif

} // namespace zel::render
