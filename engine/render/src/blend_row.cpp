// Row OVER: four pixels at a time in 16-bit lanes, exactly the arithmetic of overPixel.
#include "blend_row.h"

#include <cstring>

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
// The condition here is the same compiler and processor test that defines ZEL_BLEND_AVX2 below, so
// a true answer implies the AVX2 rows were compiled in. Elsewhere the answer is a constant false.
bool processorHasAvx2() {
#if defined(ZEL_BLEND_SSE2) && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
} // namespace

// Holds false until this initialiser has run, so a row drawn during another unit's static
// initialisation takes the baseline loops, which give the same bytes.
bool g_wideVectors = processorHasAvx2();

// A request for wide vectors is combined with the processor test, so turning them on where AVX2 is
// absent leaves the flag false instead of leading to an illegal instruction.
void useWideVectors(bool on) { g_wideVectors = on && processorHasAvx2(); }

#if defined(ZEL_BLEND_SSE2)

namespace {

// Two pixels in 16-bit lanes: out = (d·k + 128 + ((d·k + 128) >> 8)) >> 8, k = 255 − alpha(s).
inline __m128i overLanes(__m128i d, __m128i s, __m128i opacity, bool scale) {
    // The product is at most 255 · 255 = 65025, which fits an unsigned 16-bit lane. The logical
    // shift truncates as overPixel does: 200 at opacity 128 gives 25600 >> 8 = 100.
    if (scale) s = _mm_srli_epi16(_mm_mullo_epi16(s, opacity), 8);
    // Lane 3 of each pixel is its alpha (the top byte of the word), and selector 0xFF copies lane
    // 3 over all four. It is taken after the scaling, so a faded source hides less of the target.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    // Nothing overflows 16 bits: d·k + 128 reaches at most 65153, and adding its own high byte
    // gives at most 65407. For d = 200, k = 127: 25528, then 25528 + 99 = 25627, then 100, which
    // is 25400 / 255 rounded.
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, k), _mm_set1_epi16(0x80));
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return _mm_packus_epi16(t, s);  // low half: the scaled target, high half: the source
}

// (Real x86 processors only: a WebAssembly build has SSE2's intrinsics but no AVX2.)
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define ZEL_BLEND_AVX2 1

// The target attribute lets this one function use AVX2 while the rest of the file keeps the
// build's baseline, so it may run only behind wideVectors(). Shuffles and packs stay within each
// 128-bit half, as the unpacks that feed it do, so pixels come back in their order.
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
    // At 256 the multiply is skipped, since x · 256 >> 8 is x again.
    const bool scale = opacity < 256;
    const __m256i op = _mm256_set1_epi16(static_cast<short>(opacity));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        // Eight clear pixels leave the target as it is; eight opaque ones replace it.
        if (_mm256_testz_si256(s, s)) continue;
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        // The shortcut needs unscaled pixels: an opacity below 256 lowers even an alpha of 255,
        // and the target would then show through. A result of -1 means all 32 compared bytes
        // matched, so all eight alphas are 255.
        if (!scale && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(255))) == -1) {
            _mm256_storeu_si256(out, s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i lo = overLanes256(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), op, scale);
        const __m256i hi = overLanes256(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), op, scale);
        // The low 64 bits of each half hold scaled targets and the high 64 bits sources, so the
        // two unpacks sort them into one register each. The add saturates like overPixel's clamp:
        // a source channel of 200 with alpha 0 over 100 gives 255, not a wrapped 44.
        _mm256_storeu_si256(out, _mm256_adds_epu8(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi)));
    }
    if (i < n) {
        // The last few through a mask: loaded and stored, the lanes beyond n left alone.
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes);
        auto* out = reinterpret_cast<int*>(dst + i);
        const __m256i d = _mm256_maskload_epi32(out, lanes);
        const __m256i lo = overLanes256(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), op, scale);
        const __m256i hi = overLanes256(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), op, scale);
        _mm256_maskstore_epi32(out, lanes, _mm256_adds_epu8(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi)));
    }
    // The whole row is done, so the caller's narrower loops, which continue from this index, find
    // nothing left.
    return n;
}

// x · m per 16-bit lane, rounded as two bytes' product.
__attribute__((target("avx2"))) inline __m256i mul256(__m256i x, __m256i m) {
    // Both factors must be at most 255 for the sums to stay within 16 bits. For 200 · 128: 25600 +
    // 128 = 25728, plus its high byte 100 is 25828, and the shift leaves 100.
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, m), _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Unlike overLanes256, the source is weighted by the mask with rounding, and k comes from the
// weighted alpha. Half coverage of an opaque pixel (m = 128) gives alpha 128 and k = 127, so the
// target keeps its share.
__attribute__((target("avx2"))) inline __m256i overMaskLanes256(__m256i d, __m256i s, __m256i m) {
    const __m256i sm = mul256(s, m);
    const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sm, 0xFF), 0xFF));
    return _mm256_packus_epi16(sm, mul256(d, k));  // low half: the source's share, high half: the target's
}

__attribute__((target("avx2"))) int overMaskRowAvx2(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask,
                                                    int n, bool opaque) {
    // ORed into the source, this forces the alpha byte to 255 for an image without alpha, whatever
    // that byte holds. When `opaque` is false it is zero and changes nothing.
    const __m256i zero = _mm256_setzero_si256(), alpha = _mm256_set1_epi32(opaque ? static_cast<int>(0xFF000000u) : 0);
    // Multiplying a byte by this constant copies it into all four bytes of its pixel: 0x80 becomes
    // 0x80808080.
    const __m256i spread = _mm256_set1_epi32(0x01010101);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t m8;
        // Eight mask bytes are read as one word so that a single comparison finds them all clear
        // or all full. The memcpy keeps the read valid at any alignment.
        std::memcpy(&m8, mask + i, 8);
        if (m8 == 0) continue;
        // The alpha is filled in before the opacity test below, so images without alpha can take
        // the copying shortcut too.
        const __m256i s = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), alpha);
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        // A full mask over opaque pixels: they replace the target.
        if (m8 == ~std::uint64_t{0} &&
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(255))) == -1) {
            _mm256_storeu_si256(out, s);
            continue;
        }
        // The widening puts mask byte j in 32-bit lane j across both halves, matching pixel j,
        // before the bytes are spread.
        const __m256i m = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(m8))), spread);
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i lo = overMaskLanes256(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(m, zero));
        const __m256i hi = overMaskLanes256(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(m, zero));
        _mm256_storeu_si256(out, _mm256_adds_epu8(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi)));
    }
    if (i < n) {
        // The last few through a mask: loaded and stored, the lanes beyond n left alone.
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        // Starting from zero and copying just the remaining one to seven bytes avoids reading past
        // the end of the mask; the unused lanes get coverage 0.
        std::uint64_t m8 = 0;
        std::memcpy(&m8, mask + i, static_cast<std::size_t>(n - i));
        const __m256i s = _mm256_or_si256(_mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes), alpha);
        auto* out = reinterpret_cast<int*>(dst + i);
        const __m256i m = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(m8))), spread);
        const __m256i d = _mm256_maskload_epi32(out, lanes);
        const __m256i lo = overMaskLanes256(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(m, zero));
        const __m256i hi = overMaskLanes256(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(m, zero));
        // A zero mask byte among these needs no test of its own: the source's share is 0 and k is
        // 255, and rounding d · 255 / 255 gives d back exactly.
        _mm256_maskstore_epi32(out, lanes, _mm256_adds_epu8(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi)));
    }
    return n;
}
#endif

// The same rounding as mul256 on eight lanes; both factors must be at most 255.
inline __m128i mul128(__m128i x, __m128i m) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(0x80));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Packs the source's share low and the target's high, the reverse of overLanes. The caller adds
// the two, so the order does not matter there.
inline __m128i overMaskLanes(__m128i d, __m128i s, __m128i m) {
    const __m128i sm = mul128(s, m);
    const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(sm, 0xFF), 0xFF));
    return _mm_packus_epi16(sm, mul128(d, k));
}

} // namespace

void overMaskRow(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, int n, bool opaque) {
    int i = 0;
#if defined(ZEL_BLEND_AVX2)
    // With AVX2 this finishes the row and the loops below do not run; otherwise i stays 0 and they
    // do all of it.
    if (wideVectors()) i = overMaskRowAvx2(dst, src, mask, n, opaque);
#endif
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(opaque ? static_cast<int>(0xFF000000u) : 0);
    for (; i + 4 <= n; i += 4) {
        std::uint32_t m4;
        std::memcpy(&m4, mask + i, 4);
        if (m4 == 0) continue;
        const __m128i s = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), alpha);
        auto* out = reinterpret_cast<__m128i*>(dst + i);
        if (m4 == 0xFFFFFFFFu && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(255))) == 0xFFFF) {
            _mm_storeu_si128(out, s);
            continue;
        }
        // Each mask byte spread over its pixel's four.
        __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), _mm_cvtsi32_si128(static_cast<int>(m4)));
        // The byte unpack above doubled each mask byte and this doubles the pairs: m0 m0 m1 m1 ...
        // becomes m0 four times, then m1 four times, and so on.
        m = _mm_unpacklo_epi16(m, m);
        const __m128i d = _mm_loadu_si128(out);
        const __m128i lo = overMaskLanes(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(m, zero));
        const __m128i hi = overMaskLanes(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(m, zero));
        _mm_storeu_si128(out, _mm_adds_epu8(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi)));
    }
    // Takes the last one to three pixels, or a whole row shorter than four, with the reference
    // arithmetic, so where a row is split cannot show in the result.
    for (; i < n; ++i)
        if (mask[i]) dst[i] = overMaskPixel(dst[i], src[i], mask[i], opaque);
}

void overRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity) {
    const bool scale = opacity < 256;
    // Opacity is a 0 to 256 scale here, not a byte; the lanes are used in overLanes only when it
    // is below 256.
    const __m128i op = _mm_set1_epi16(static_cast<short>(opacity));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
#if defined(ZEL_BLEND_AVX2)
    // Returns n, so the four-pixel loop and the single-pixel tail are both skipped after it.
    if (wideVectors()) i = overRowAvx2(dst, src, n, opacity);
#endif
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Four clear pixels leave the target as it is (the gaps between a light's rays); four
        // opaque ones replace it.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        if (!scale && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(255))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        // The target is read only once both shortcuts have failed, since neither needs its old
        // value.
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
        // Widened to 16 bits first, because the product of a channel and the opacity does not fit
        // a byte. The shift truncates, as in overPixel.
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
        // Without the 16-byte table lookup of 64-bit ARM, the source is given as a pair of 8-byte
        // tables and looked up in two halves; the indices still run from 0 to 15.
        const uint8x8x2_t table = {{vget_low_u8(s), vget_high_u8(s)}};
        alpha = vcombine_u8(vtbl2_u8(table, vld1_u8(kAlpha)), vtbl2_u8(table, vld1_u8(kAlpha + 8)));
#endif
        // An opaque source needs no special case: k is 0, the target's term becomes 128 >> 8 = 0,
        // and the sum is the source itself.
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

void overMaskRow(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, int n, bool opaque) {
    const uint32x4_t alpha = vdupq_n_u32(opaque ? 0xFF000000u : 0);
    const uint16x8_t half = vdupq_n_u16(0x80);
    // The rounded byte product of overMaskPixel on eight channels: vmull_u8 widens to 16 bits, and
    // vshrn_n_u16 shifts and narrows back to bytes in one step.
    const auto mul = [&](uint8x8_t x, uint8x8_t m) {
        const uint16x8_t t = vaddq_u16(vmull_u8(x, m), half);
        return vshrn_n_u16(vaddq_u16(t, vshrq_n_u16(t, 8)), 8);
    };
    // Table indices that repeat mask byte j over the four channels of pixel j; kAlpha does the
    // same with each pixel's alpha byte.
    static const std::uint8_t kSpread[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    static const std::uint8_t kAlpha[16] = {3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint32_t m4;
        std::memcpy(&m4, mask + i, 4);
        if (m4 == 0) continue;
        const uint8x16_t s = vreinterpretq_u8_u32(vorrq_u32(vld1q_u32(src + i), alpha));
        const uint8x16_t d = vreinterpretq_u8_u32(vld1q_u32(dst + i));
        // All four words hold the same four mask bytes, so indices 0 to 3 reach them from the low
        // half.
        const uint8x16_t mb = vreinterpretq_u8_u32(vdupq_n_u32(m4));
        uint8x16_t m, sm, k;
#if defined(__aarch64__)
        m = vqtbl1q_u8(mb, vld1q_u8(kSpread));
#else
        const uint8x8x2_t mt = {{vget_low_u8(mb), vget_high_u8(mb)}};
        m = vcombine_u8(vtbl2_u8(mt, vld1_u8(kSpread)), vtbl2_u8(mt, vld1_u8(kSpread + 8)));
#endif
        sm = vcombine_u8(mul(vget_low_u8(s), vget_low_u8(m)), mul(vget_high_u8(s), vget_high_u8(m)));
#if defined(__aarch64__)
        // The alpha is looked up in sm, the source after masking, not in s; otherwise a thinly
        // covered opaque pixel would wipe out the target.
        k = vsubq_u8(vdupq_n_u8(255), vqtbl1q_u8(sm, vld1q_u8(kAlpha)));
#else
        const uint8x8x2_t st = {{vget_low_u8(sm), vget_high_u8(sm)}};
        k = vsubq_u8(vdupq_n_u8(255), vcombine_u8(vtbl2_u8(st, vld1_u8(kAlpha)), vtbl2_u8(st, vld1_u8(kAlpha + 8))));
#endif
        const uint8x16_t dk = vcombine_u8(mul(vget_low_u8(d), vget_low_u8(k)), mul(vget_high_u8(d), vget_high_u8(k)));
        vst1q_u32(dst + i, vreinterpretq_u32_u8(vqaddq_u8(sm, dk)));
    }
    for (; i < n; ++i)
        if (mask[i]) dst[i] = overMaskPixel(dst[i], src[i], mask[i], opaque);
}


#else

// The portable build applies the reference function pixel by pixel, with no shortcuts; a count of
// zero or less draws nothing.
void overRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity) {
    for (int i = 0; i < n; ++i) dst[i] = overPixel(dst[i], src[i], opacity);
}

void overMaskRow(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, int n, bool opaque) {
    for (int i = 0; i < n; ++i)
        if (mask[i]) dst[i] = overMaskPixel(dst[i], src[i], mask[i], opaque);
}

#endif

} // namespace zel::render
