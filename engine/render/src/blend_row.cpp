// Row OVER: four pixels at a time in 16-bit lanes, exactly the arithmetic of overPixel.
#include "blend_row.h"

// ZELVORA_NO_SIMD (the build's ZELVORA_SIMD=OFF) keeps the portable loop, which the vector ones
// are tested against.
#if defined(ZELVORA_NO_SIMD)
#elif defined(__SSE2__) || defined(_M_X64)
#include <immintrin.h>
#define ZEL_BLEND_SSE2 1
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define ZEL_BLEND_NEON 1
#endif

namespace zel::render {

namespace {
bool g_wide = true;
} // namespace

void useWideVectors(bool on) { g_wide = on; }

bool wideVectors() {
#if defined(ZEL_BLEND_SSE2) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return g_wide && avx2;
#else
    return false;
#endif
}

#if defined(ZEL_BLEND_SSE2)

namespace {

// Two pixels in 16-bit lanes: out = (d·k + 128 + ((d·k + 128) >> 8)) >> 8, k = 255 − alpha(s).
inline __m128i overLanes(__m128i d, __m128i s, __m128i opacity, bool scale) {
    if (scale) s = _mm_srli_epi16(_mm_mullo_epi16(s, opacity), 8);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, k), _mm_set1_epi16(0x80));
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return _mm_packus_epi16(t, s);  // low half: the scaled target, high half: the source
}

#if defined(__GNUC__) || defined(__clang__)
#define ZEL_BLEND_AVX2 1

__attribute__((target("avx2"))) inline __m256i overLanes256(__m256i d, __m256i s, __m256i opacity, bool scale) {
    if (scale) s = _mm256_srli_epi16(_mm256_mullo_epi16(s, opacity), 8);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d, k), _mm256_set1_epi16(0x80));
    t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    return _mm256_packus_epi16(t, s);
}

// Eight pixels at a time; the 128-bit halves work as the SSE2 loop's registers do.
__attribute__((target("avx2"))) int overRowAvx2(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity) {
    const bool scale = opacity < 256;
    const __m256i op = _mm256_set1_epi16(static_cast<short>(opacity));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_testz_si256(s, s)) continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i lo = overLanes256(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), op, scale);
        const __m256i hi = overLanes256(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), op, scale);
        const __m256i dd = _mm256_unpacklo_epi64(lo, hi), ss = _mm256_unpackhi_epi64(lo, hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_adds_epu8(dd, ss));
    }
    return i;
}
#endif

} // namespace

void overRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity) {
    const bool scale = opacity < 256;
    const __m128i op = _mm_set1_epi16(static_cast<short>(opacity));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
#if defined(ZEL_BLEND_AVX2)
    if (wideVectors()) i = overRowAvx2(dst, src, n, opacity);
#endif
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Four clear pixels leave the target as it is (the gaps between a light's rays).
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i lo = overLanes(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), op, scale);
        const __m128i hi = overLanes(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), op, scale);
        // Each half holds two target pixels (low 8 bytes) and their two source pixels (high 8).
        const __m128i dd = _mm_unpacklo_epi64(lo, hi), ss = _mm_unpackhi_epi64(lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(dd, ss));
    }
    for (; i < n; ++i) dst[i] = overPixel(dst[i], src[i], opacity);
}

#elif defined(ZEL_BLEND_NEON)

void overRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity) {
    const bool scale = opacity < 256;
    const uint16x8_t op = vdupq_n_u16(static_cast<std::uint16_t>(opacity));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32x4_t raw = vld1q_u32(src + i);
        // Four clear pixels leave the target as it is (the gaps between a light's rays).
        if ((vgetq_lane_u32(raw, 0) | vgetq_lane_u32(raw, 1) | vgetq_lane_u32(raw, 2) | vgetq_lane_u32(raw, 3)) == 0)
            continue;
        const uint8x16_t s8 = vreinterpretq_u8_u32(raw);
        const uint8x16_t d8 = vreinterpretq_u8_u32(vld1q_u32(dst + i));
        uint16x8_t slo = vmovl_u8(vget_low_u8(s8)), shi = vmovl_u8(vget_high_u8(s8));
        if (scale) {
            slo = vshrq_n_u16(vmulq_u16(slo, op), 8);
            shi = vshrq_n_u16(vmulq_u16(shi, op), 8);
        }
        uint8x16_t s = vcombine_u8(vmovn_u16(slo), vmovn_u16(shi));
        // The alpha byte of each pixel spread over its four bytes.
        static const std::uint8_t kAlpha[16] = {3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15};
        uint8x16_t alpha;
#if defined(__aarch64__)
        alpha = vqtbl1q_u8(s, vld1q_u8(kAlpha));
#else
        const uint8x8x2_t table = {{vget_low_u8(s), vget_high_u8(s)}};
        alpha = vcombine_u8(vtbl2_u8(table, vld1_u8(kAlpha)), vtbl2_u8(table, vld1_u8(kAlpha + 8)));
#endif
        const uint8x16_t k = vsubq_u8(vdupq_n_u8(255), alpha);
        uint16x8_t tlo = vaddq_u16(vmull_u8(vget_low_u8(d8), vget_low_u8(k)), vdupq_n_u16(0x80));
        uint16x8_t thi = vaddq_u16(vmull_u8(vget_high_u8(d8), vget_high_u8(k)), vdupq_n_u16(0x80));
        tlo = vshrq_n_u16(vaddq_u16(tlo, vshrq_n_u16(tlo, 8)), 8);
        thi = vshrq_n_u16(vaddq_u16(thi, vshrq_n_u16(thi, 8)), 8);
        const uint8x16_t d = vcombine_u8(vmovn_u16(tlo), vmovn_u16(thi));
        vst1q_u32(dst + i, vreinterpretq_u32_u8(vqaddq_u8(d, s)));
    }
    for (; i < n; ++i) dst[i] = overPixel(dst[i], src[i], opacity);
}

#else

void overRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity) {
    for (int i = 0; i < n; ++i) dst[i] = overPixel(dst[i], src[i], opacity);
}

#endif

} // namespace zel::render
