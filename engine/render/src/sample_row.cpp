// Bilinear rows, scaled rows and additive rows; the vector variants do exactly the portable
// arithmetic (integer sums that are never rounded before the last shift), so all give one result.
#include "sample_row.h"

#include <algorithm>

// ZELVORA_NO_SIMD (the build's ZELVORA_SIMD=OFF) keeps the portable loops, which the vector ones
// are tested against.
#if defined(ZELVORA_NO_SIMD)
#elif defined(__SSE2__) || defined(_M_X64)
#include <immintrin.h>
// At most one of the two macros is set. With neither, the #else branch further down compiles the
// portable loops under the same function names, so a change to the arithmetic has to be made in
// each branch.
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
    // With dx = 64 and dy = 32 the weights are 6144, 6144, 2048 and 2048, which add up to 16384.
    const std::uint32_t wtl = (128 - dx) * (128 - dy), wtr = dx * (128 - dy), wbl = (128 - dx) * dy, wbr = dx * dy;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        // A channel's sum is at most 255 · 16384, well inside 32 bits. The shift truncates, and
        // four equal texels come back unchanged because the weights sum to exactly 2^14.
        const std::uint32_t c = ((tl >> sh) & 0xFFu) * wtl + ((tr >> sh) & 0xFFu) * wtr + ((bl >> sh) & 0xFFu) * wbl +
                                ((br >> sh) & 0xFFu) * wbr;
        out |= (c >> 14) << sh;
    }
    return out;
}

// Texels outside the image read as clear, which fades the image's edge over one texel. `stride`
// counts pixels.
inline std::uint32_t texel(const SampleSource& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.pixels[static_cast<std::ptrdiff_t>(y) * s.stride + x];
}

// The downward half of the interpolation, kept unshifted: 200 over 100 with dy = 32 gives 200 · 96
// + 100 · 32 = 22400. The largest value, 255 · 128 = 32640, also fits a signed 16-bit lane, which
// the vector multiply-add depends on. Channels are written lowest byte first: b, g, r, a.
inline void verticalPixel(std::uint32_t t, std::uint32_t b, std::uint32_t dy, std::uint16_t* out) {
    for (int ch = 0; ch < 4; ++ch)
        out[ch] = static_cast<std::uint16_t>(((t >> (8 * ch)) & 0xFFu) * (128 - dy) + ((b >> (8 * ch)) & 0xFFu) * dy);
}

// The across half, which finishes what verticalPixel began. `left` points at eight values, the
// left column's four channels and then the right's; `w` packs the left weight in its low 16 bits
// and the right in its high 16. For example 22400 and 12800 weighed 96 and 32 give 2560000 >> 14 =
// 156. The two weights must sum to 128, or a channel could spill into its neighbour.
inline std::uint32_t horizontalPixel(const std::uint16_t* left, std::int32_t w) {
    const auto wl = static_cast<std::uint32_t>(w & 0xFFFF), wr = static_cast<std::uint32_t>(w >> 16);
    std::uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) out |= ((left[ch] * wl + left[ch + 4] * wr) >> 14) << (8 * ch);
    return out;
}

// The factors come in the order a, r, g, b and are bytes from 0 to 255. Alpha is scaled like the
// colours, by its own factor.
inline std::uint32_t scalePixel(std::uint32_t p, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return mulByte(p >> 24, a) << 24 | mulByte((p >> 16) & 0xFF, r) << 16 | mulByte((p >> 8) & 0xFF, g) << 8 |
           mulByte(p & 0xFF, b);
}

// Saturates channel by channel, so 200 + 100 gives 255 and no carry reaches the next channel. This
// matches the saturating byte adds of the vector rows.
inline std::uint32_t addPixel(std::uint32_t d, std::uint32_t s) {
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t c = ((d >> sh) & 0xFF) + ((s >> sh) & 0xFF);
        out |= (c > 255 ? 255u : c) << sh;
    }
    return out;
}

} // namespace

// One sample at any position, with bounds checks that bilinearRow does not make. A column or row
// of -1 is let through because its right or lower neighbour may be inside: u = -0x8000 gives x =
// -1 and weight 64, half of column 0. The shift rounds down, so negative positions keep a
// forward-running fraction.
std::uint32_t bilinearAt(const SampleSource& src, std::int32_t u, std::int32_t v) {
    const int x = u >> 16, y = v >> 16;
    if (x < -1 || y < -1 || x >= src.width || y >= src.height) return 0;
    return interpolate(texel(src, x, y), texel(src, x + 1, y), texel(src, x, y + 1), texel(src, x + 1, y + 1), weight(u),
                       weight(v));
}

#if defined(ZEL_SAMPLE_SSE2)

namespace {

// Two samples' top (or bottom) texels as [left₀ left₁ right₀ right₁].
inline __m128i texelPairs(const std::uint32_t* p0, const std::uint32_t* p1) {
    // Each load takes exactly two neighbouring texels, giving [left₀ right₀ left₁ right₁]. The
    // shuffle then groups the left and right ones, so that unpacking the low and high bytes
    // separates them.
    const __m128i t = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)));
    return _mm_shuffle_epi32(t, _MM_SHUFFLE(3, 1, 2, 0));
}

// Two samples: `y` holds each one's vertical weight in its four 16-bit lanes, `x0` and `x1` each
// one's horizontal pair (128 − dx, dx) in every 32-bit lane. Down first, at most 255 · 128 (which
// the signed multiply-add takes), then across in 32 bits; the channels come back in 16 bits.
inline __m128i twoSamples(__m128i top, __m128i bottom, __m128i y, __m128i x0, __m128i x1) {
    // After the byte unpacking, `left` holds sample 0's left texel in its low four lanes and
    // sample 1's in its high four; `right` is laid out alike.
    const __m128i zero = _mm_setzero_si128();
    const __m128i yc = _mm_sub_epi16(_mm_set1_epi16(128), y);
    const __m128i left = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), yc),
                                       _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), y));
    const __m128i right = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), yc),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), y));
    // Interleaving sets each left channel beside its right one, so a single multiply-add yields
    // left · (128 − dx) + right · dx per channel.
    const __m128i s0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(left, right), x0), 14);
    const __m128i s1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(left, right), x1), 14);
    return _mm_packs_epi32(s0, s1);
}

// The caller must keep each sample's 2 x 2 texels inside readable memory, as nothing is checked
// here. With 16.16 positions that means columns 0 to width − 2 and rows 0 to height − 2. The right
// and lower texels are read even when their weight is 0.
void bilinearRowSse2(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                 std::uint32_t* out) {
    const std::ptrdiff_t stride = src.stride;
    const std::uint32_t* const pixels = src.pixels;
    const __m128i m7f = _mm_set1_epi32(0x7F), k128 = _mm_set1_epi32(128);
    // Four samples at a time: their weights side by side, their texels loaded one by one. The
    // texel offsets (row · stride + column) come from one multiply-add of 16-bit halves, which
    // holds while the image is narrower and shorter than 2^15.
    const bool small = src.width < 0x8000 && src.height < 0x8000 && stride < 0x8000;
    // Each 32-bit lane holds the stride in its low half and 1 in its high half. Multiplied with
    // (row, column) and added, stride 100, row 3 and column 7 give 3 · 100 + 7 = 307.
    const __m128i rowAndColumn = _mm_set1_epi32(static_cast<int>(stride) | 1 << 16);
    __m128i us = _mm_set_epi32(u + 3 * du, u + 2 * du, u + du, u), vs = _mm_set_epi32(v + 3 * dv, v + 2 * dv, v + dv, v);
    const __m128i du4 = _mm_set1_epi32(4 * du), dv4 = _mm_set1_epi32(4 * dv);
    int i = 0;
    // A larger image skips this loop entirely and is sampled one by one below.
    for (; small && i + 4 <= n; i += 4) {
        // The row fills the low half of each lane and the column the high half. The OR needs rows
        // of 0 or more, since a negative row would set the column's bits.
        const __m128i at = _mm_madd_epi16(_mm_or_si128(_mm_srai_epi32(vs, 16), _mm_slli_epi32(_mm_srai_epi32(us, 16), 16)),
                                          rowAndColumn);
        const std::uint32_t* p[4] = {pixels + _mm_cvtsi128_si32(at), pixels + _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0x55)),
                                     pixels + _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0xAA)),
                                     pixels + _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0xFF))};
        // The scalar position moves along with the vectors, so the loop for the last samples
        // starts at the right place.
        u += 4 * du;
        v += 4 * dv;
        const __m128i wx = _mm_and_si128(_mm_srli_epi32(us, 9), m7f), wy = _mm_and_si128(_mm_srli_epi32(vs, 9), m7f);
        us = _mm_add_epi32(us, du4);
        vs = _mm_add_epi32(vs, dv4);
        // Left weight in the low half and right weight in the high half, the order of the
        // interleaved channels in twoSamples.
        const __m128i xw = _mm_or_si128(_mm_slli_epi32(wx, 16), _mm_sub_epi32(k128, wx));
        // The vertical weight is doubled into both 16-bit halves; the shuffles below then spread
        // it over a sample's four channels.
        const __m128i yw = _mm_or_si128(wy, _mm_slli_epi32(wy, 16));
        const __m128i a = twoSamples(texelPairs(p[0], p[1]), texelPairs(p[0] + stride, p[1] + stride),
                                     _mm_shuffle_epi32(yw, _MM_SHUFFLE(1, 1, 0, 0)), _mm_shuffle_epi32(xw, 0x00),
                                     _mm_shuffle_epi32(xw, 0x55));
        const __m128i b = twoSamples(texelPairs(p[2], p[3]), texelPairs(p[2] + stride, p[3] + stride),
                                     _mm_shuffle_epi32(yw, _MM_SHUFFLE(3, 3, 2, 2)), _mm_shuffle_epi32(xw, 0xAA),
                                     _mm_shuffle_epi32(xw, 0xFF));
        // The values are already at most 255, so the saturating pack changes nothing and simply
        // narrows them to bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    // Takes the last one to three samples, or the whole row of a large image, with pointer-sized
    // offsets that have no 2^15 limit.
    for (; i < n; ++i, u += du, v += dv) {
        const std::uint32_t* top = pixels + static_cast<std::ptrdiff_t>(v >> 16) * stride + (u >> 16);
        out[i] = interpolate(top[0], top[1], top[stride], top[stride + 1], weight(u), weight(v));
    }
}

// (Real x86 processors only: a WebAssembly build has SSE2's intrinsics but no AVX2.)
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define ZEL_SAMPLE_AVX2 1

// Lets a single function use AVX2 while the rest of the file keeps the build's baseline. Such a
// function may be entered only after wideVectors() has said yes; on another processor it would
// stop on an illegal instruction.
#define ZEL_AVX2 __attribute__((target("avx2")))

// Samples k, k + 1 in the low half and k + 2, k + 3 in the high half, as [left, left, right,
// right] in each half.
ZEL_AVX2 inline __m256i texelQuads(const std::uint32_t* p0, const std::uint32_t* p1, const std::uint32_t* p2,
                                   const std::uint32_t* p3) {
    // The double-precision load is used just to place eight bytes in the upper half. The casts
    // convert nothing, so the texel bits stay intact.
    const __m128i a = _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0))), reinterpret_cast<const double*>(p1)));
    const __m128i b = _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p2))), reinterpret_cast<const double*>(p3)));
    return _mm256_shuffle_epi32(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), _MM_SHUFFLE(3, 1, 2, 0));
}

// Four samples (as texelQuads holds them): their channels in 16 bits, [k, k + 1 | k + 2, k + 3].
ZEL_AVX2 inline __m256i fourSamples(__m256i top, __m256i bottom, __m256i y, __m256i xEven, __m256i xOdd) {
    // The 256-bit unpacks work within each 128-bit half. The low unpack therefore yields samples k
    // and k + 2 and the high one k + 1 and k + 3, which is why the horizontal weights arrive split
    // into even and odd. The closing pack interleaves them back.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i yc = _mm256_sub_epi16(_mm256_set1_epi16(128), y);
    const __m256i left = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(top, zero), yc),
                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(bottom, zero), y));
    const __m256i right = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(top, zero), yc),
                                           _mm256_mullo_epi16(_mm256_unpackhi_epi8(bottom, zero), y));
    const __m256i even = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(left, right), xEven), 14);
    const __m256i odd = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(left, right), xOdd), 14);
    return _mm256_packs_epi32(even, odd);
}

// Lanes a, a, b, b, c, c, d, d (or a four times, then b) of w.
ZEL_AVX2 inline __m256i pairs(__m256i w, int a, int b, int c, int d) {
    // A sample's vertical weight must cover four 16-bit lanes, that is, two 32-bit ones. This
    // permutation can cross the 128-bit halves, which the plain shuffles cannot.
    return _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(a, a, b, b, c, c, d, d));
}
// A sample's horizontal pair is needed once per channel, so four times: quads(xw, 0, 2) serves
// samples 0 and 2.
ZEL_AVX2 inline __m256i quads(__m256i w, int a, int b) {
    return _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(a, a, a, a, b, b, b, b));
}

// Where eight samples go: stored (a row), or scaled and blended into the target. `lanes` says
// which of them are wanted (all but at the end of a row).
struct StoreSamples {
    std::uint32_t* out;
    // `i` counts pixels from the start of the row. On the last, partial group the masked store
    // leaves memory beyond the row untouched, so the target needs no padding.
    ZEL_AVX2 void operator()(int i, __m256i px, bool all, __m256i lanes) const {
        if (all)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), px);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), lanes, px);
    }
};

// Eight pixels' channels times their bytes in `m` (16-bit lanes, b g r a), rounded.
ZEL_AVX2 inline __m256i scaleLanes256(__m256i x, __m256i m) {
    // Adding 128 and then folding the high byte back in divides by 255 with rounding, without a
    // division. For 200 · 128: 25600 + 128 = 25728, plus 25728 >> 8 = 100 gives 25828, and >> 8
    // gives 100. The largest case reaches 65407, which still fits an unsigned 16-bit lane.
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), m), half);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), m), half);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
    // Unpack and pack split the register at the same halves, so the pixels return in their
    // original order.
    return _mm256_packus_epi16(lo, hi);
}

// Premultiplied OVER of eight pixels: s + d · (255 − alpha(s)), rounded, saturating (overPixel).
ZEL_AVX2 inline __m256i over8(__m256i d, __m256i s) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
    // The two shuffles copy lane 3 of each pixel, its alpha, over the pixel's four channels before
    // it is taken from 255.
    const __m256i kl = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sl, 0xFF), 0xFF));
    const __m256i kh = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sh, 0xFF), 0xFF));
    __m256i tl = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), kl), _mm256_set1_epi16(0x80));
    __m256i th = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), kh), _mm256_set1_epi16(0x80));
    tl = _mm256_srli_epi16(_mm256_add_epi16(tl, _mm256_srli_epi16(tl, 8)), 8);
    th = _mm256_srli_epi16(_mm256_add_epi16(th, _mm256_srli_epi16(th, 8)), 8);
    // For d = 200, s = 64 and alpha 128: 200 · 127 / 255 rounds to 100, and the sum is 164.
    // Saturation matters where a colour exceeds its alpha, since the sum could then pass 255.
    return _mm256_adds_epu8(_mm256_packus_epi16(tl, th), s);
}

// The blending counterpart of StoreSamples: the samplers call either one the same way, so scaling
// and blending happen while the pixels are still in registers.
struct BlendSamples {
    std::uint32_t* dst;
    bool scale, add;
    // The factors repeated for four pixels, read only when `scale` is set.
    __m256i m;
    // Samples are scaled first and blended second, the same order as in blendInPieces.
    ZEL_AVX2 void operator()(int i, __m256i px, bool all, __m256i lanes) const {
        // Clear samples (a glow's corners, a stamp's rim) leave the target as it is.
        if (_mm256_testz_si256(px, px)) return;
        if (scale) px = scaleLanes256(px, m);
        auto* at = reinterpret_cast<int*>(dst + i);
        // Lanes outside the mask are not read from memory and come in as 0. What the blend makes
        // of them does not matter, because the masked store below drops them.
        const __m256i d = all ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)) : _mm256_maskload_epi32(at, lanes);
        const __m256i out = add ? _mm256_adds_epu8(d, px) : over8(d, px);
        if (all)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), out);
        else
            _mm256_maskstore_epi32(at, lanes, out);
    }
};

// `dst` must be the start of the row, as the sink adds the pixel index itself. Blue comes first
// because lane 0 is the lowest byte of a pixel.
ZEL_AVX2 inline BlendSamples blendSink(const RowBlend& b, std::uint32_t* dst) {
    const auto c = [](std::uint32_t v) { return static_cast<short>(v); };
    return BlendSamples{dst, b.scales(), b.add,
                        _mm256_setr_epi16(c(b.b), c(b.g), c(b.r), c(b.a), c(b.b), c(b.g), c(b.r), c(b.a), c(b.b), c(b.g), c(b.r),
                                          c(b.a), c(b.b), c(b.g), c(b.r), c(b.a))};
}

// All lanes for `left` ≥ 8, else the first `left`.
ZEL_AVX2 inline __m256i tailMask(int left) {
    // left = 3 is greater than 0, 1 and 2 but not 3 to 7, so the first three lanes become all
    // ones. Masked loads and stores look at each lane's top bit.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Pixels i … i + 7 of src (those below n) through `sink`.
ZEL_AVX2 inline void blendEight(const std::uint32_t* src, int i, int n, const BlendSamples& sink) {
    const bool all = i + 8 <= n;
    const __m256i lanes = tailMask(n - i);
    // Lanes past the end load as 0, so they cannot hide that the wanted pixels are clear.
    const __m256i px = all ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))
                           : _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes);
    // Clear pixels leave the target as it is.
    if (_mm256_testz_si256(px, px)) return;
    sink(i, px, all, lanes);
}

// The same as bilinearRowSse2, eight samples at a time in 256-bit vectors, on processors that
// have them (chosen at run time: the build targets the baseline). The lanes beyond the end of the
// row repeat its last sample, so every texel read is one the row reads.
template <class Sink>
ZEL_AVX2 void bilinearRowAvx2(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv,
                              int n, const Sink& sink) {
    // Callers must have checked that width, height and stride are below 2^15, since there is no
    // scalar fallback in here. The 2 x 2 texels of each sample must be readable, as in the SSE2
    // row.
    const std::ptrdiff_t stride = src.stride;
    const std::uint32_t* const pixels = src.pixels;
    const __m256i m7f = _mm256_set1_epi32(0x7F), k128 = _mm256_set1_epi32(128);
    const __m256i rowAndColumn = _mm256_set1_epi32(static_cast<int>(stride) | 1 << 16);
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane k starts at u + k · du, and each round then moves the eight lanes on by 8 · du.
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(steps, _mm256_set1_epi32(du)));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dv)));
    const __m256i du8 = _mm256_set1_epi32(8 * du), dv8 = _mm256_set1_epi32(8 * dv);
    for (int i = 0; i < n; i += 8) {
        const bool all = i + 8 <= n;
        const __m256i lanes = tailMask(n - i);
        if (!all) {
            // Computed from the row's starting position, which this loop does not advance. With n
            // = 11 the second round has samples 8, 9 and 10 in lanes 0 to 2, and lanes 3 to 7 all
            // take sample 10's position, so their texel loads stay within what the row reads.
            const __m256i lastU = _mm256_set1_epi32(u + (n - 1) * du), lastV = _mm256_set1_epi32(v + (n - 1) * dv);
            us = _mm256_blendv_epi8(lastU, us, lanes);
            vs = _mm256_blendv_epi8(lastV, vs, lanes);
        }
        // The same row · stride + column multiply-add as in the SSE2 row, so rows must be 0 or
        // more here too.
        const __m256i at = _mm256_madd_epi16(
            _mm256_or_si256(_mm256_srai_epi32(vs, 16), _mm256_slli_epi32(_mm256_srai_epi32(us, 16), 16)), rowAndColumn);
        const __m128i lo = _mm256_castsi256_si128(at), hi = _mm256_extracti128_si256(at, 1);
        const std::uint32_t* p[8] = {pixels + _mm_cvtsi128_si32(lo), pixels + _mm_extract_epi32(lo, 1),
                                     pixels + _mm_extract_epi32(lo, 2), pixels + _mm_extract_epi32(lo, 3),
                                     pixels + _mm_cvtsi128_si32(hi), pixels + _mm_extract_epi32(hi, 1),
                                     pixels + _mm_extract_epi32(hi, 2), pixels + _mm_extract_epi32(hi, 3)};
        const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(us, 9), m7f), wy = _mm256_and_si256(_mm256_srli_epi32(vs, 9), m7f);
        us = _mm256_add_epi32(us, du8);
        vs = _mm256_add_epi32(vs, dv8);
        const __m256i xw = _mm256_or_si256(_mm256_slli_epi32(wx, 16), _mm256_sub_epi32(k128, wx));
        const __m256i yw = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        // Samples 0 to 3: vertical weights in sample order, horizontal ones split even and odd as
        // fourSamples expects.
        const __m256i first = fourSamples(texelQuads(p[0], p[1], p[2], p[3]),
                                          texelQuads(p[0] + stride, p[1] + stride, p[2] + stride, p[3] + stride),
                                          pairs(yw, 0, 1, 2, 3), quads(xw, 0, 2), quads(xw, 1, 3));
        const __m256i second = fourSamples(texelQuads(p[4], p[5], p[6], p[7]),
                                           texelQuads(p[4] + stride, p[5] + stride, p[6] + stride, p[7] + stride),
                                           pairs(yw, 4, 5, 6, 7), quads(xw, 4, 6), quads(xw, 5, 7));
        // [0 1 4 5 | 2 3 6 7] back in order.
        sink(i, _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), _MM_SHUFFLE(3, 1, 2, 0)), all, lanes);
    }
}

// Pixels k and k + 1 across (see horizontalRow), in the two halves.
ZEL_AVX2 inline __m256i twoAcross(const std::uint16_t* columns, const std::int32_t* index, int k, __m256i w) {
    // Loads eight 16-bit values, column index[k] and the one after it, so `columns` must hold one
    // column beyond the largest index.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 4 * index[k]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 4 * index[k + 1]));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    // Shifting by eight bytes brings the right column's channels down beside the left's, ready for
    // the multiply-add with the packed weights.
    return _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 8)), w), 14);
}

// horizontalRow, eight pixels at a time: two pixels to a 256-bit register. The lanes beyond the
// end of the row repeat its last pixel.
template <class Sink>
ZEL_AVX2 void horizontalRowAvx2(const std::uint16_t* columns, const std::int32_t* index, const std::int32_t* weights, int n,
                                const Sink& sink) {
    // `index` and `weights` have n entries, and the last group must not read past them.
    for (int i = 0; i < n; i += 8) {
        const bool all = i + 8 <= n;
        std::int32_t at[8], w8[8];
        const std::int32_t* ix = index + i;
        __m256i w;
        if (all) {
            w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + i));
        } else {
            // With n = 10 the group at 8 takes entries 8 and 9 and then repeats 9 six times. The
            // repeats are computed but masked out by the sink.
            for (int k = 0; k < 8; ++k) {
                at[k] = index[std::min(i + k, n - 1)];
                w8[k] = weights[std::min(i + k, n - 1)];
            }
            ix = at;
            w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w8));
        }
        // [0 2 | 1 3] and [4 6 | 5 7] in 16 bits, then bytes [0 2 4 6 | 1 3 5 7].
        const __m256i a = _mm256_packs_epi32(twoAcross(columns, ix, 0, quads(w, 0, 1)), twoAcross(columns, ix, 2, quads(w, 2, 3)));
        const __m256i b = _mm256_packs_epi32(twoAcross(columns, ix, 4, quads(w, 4, 5)), twoAcross(columns, ix, 6, quads(w, 6, 7)));
        // Pixel 1 sits in lane 4 after the packs, pixel 2 in lane 1 and so on; taking lanes 0, 4,
        // 1, 5, 2, 6, 3, 7 restores the order.
        const __m256i px = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        sink(i, px, all, tailMask(n - i));
    }
}

// Scales in place. It finishes the row itself and returns n, so the loops that follow in scaleRow
// find nothing left to do.
ZEL_AVX2 int scaleRowAvx2(std::uint32_t* px, int n, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const auto s = [](std::uint32_t v) { return static_cast<short>(v); };
    const __m256i m = _mm256_setr_epi16(s(b), s(g), s(r), s(a), s(b), s(g), s(r), s(a), s(b), s(g), s(r), s(a), s(b), s(g), s(r), s(a));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* p = reinterpret_cast<__m256i*>(px + i);
        _mm256_storeu_si256(p, scaleLanes256(_mm256_loadu_si256(p), m));
    }
    if (i < n) {
        // The last few through a mask: loaded and stored, the lanes beyond n left alone.
        const __m256i lanes = tailMask(n - i);
        auto* p = reinterpret_cast<int*>(px + i);
        _mm256_maskstore_epi32(p, lanes, scaleLanes256(_mm256_maskload_epi32(p, lanes), m));
    }
    return n;
}

// gatherRow's blocks of eight (at multiples of eight): the eight texels lie within eight of the
// first, so one load and one permutation fetch them. Returns where it stopped.
ZEL_AVX2 int gatherRowAvx2(const std::uint32_t* row, int width, const std::int32_t* columns, int from, int to, std::uint32_t* out) {
    int i = from;
    // Single pixels up to the next multiple of eight: from = 5 takes 5, 6 and 7 here and starts
    // the first block at 8.
    for (; i < to && (i & 7); ++i) out[i] = row[columns[i]];
    for (; i + 8 <= to; i += 8) {
        // Just the two end columns are looked at, so the columns in a block must run steadily in
        // one direction. A stray one in the middle could lie outside the eight loaded texels.
        const std::int32_t first = columns[i], last = columns[i + 7];
        // The smaller end is the base, which lets mirrored rows with falling columns use the same
        // load.
        const std::int32_t base = std::min(first, last);
        // Falls back to single reads when the block spans more than eight texels, as in a shrunk
        // image, or when eight texels from `base` would pass the row's end: base 40 in a row 45
        // wide would read up to 47.
        if (std::max(first, last) - base > 7 || base + 8 > width) {
            for (int k = 0; k < 8; ++k) out[i + k] = row[columns[i + k]];
            continue;
        }
        // Columns 40 40 41 41 42 42 43 43 become lane numbers 0 0 1 1 2 2 3 3.
        const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i)), _mm256_set1_epi32(base));
        const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(texels, at));
    }
    // Up to seven pixels may remain, which gatherRow copies singly.
    return i;
}

// Like scaleRowAvx2, it covers the whole row, using a mask for the last few pixels, and returns n.
ZEL_AVX2 int addRowAvx2(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* d = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(d, _mm256_adds_epu8(_mm256_loadu_si256(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))));
    }
    if (i < n) {
        const __m256i lanes = tailMask(n - i);
        auto* d = reinterpret_cast<int*>(dst + i);
        const __m256i sum = _mm256_adds_epu8(_mm256_maskload_epi32(d, lanes),
                                             _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes));
        _mm256_maskstore_epi32(d, lanes, sum);
    }
    return n;
}
#endif

} // namespace

void bilinearRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                 std::uint32_t* out) {
#if defined(ZEL_SAMPLE_AVX2)
    // The size test guards the 16-bit offset arithmetic. Larger images go to the SSE2 row, which
    // makes its own test and samples them singly.
    if (wideVectors() && src.width < 0x8000 && src.height < 0x8000 && src.stride < 0x8000)
        return bilinearRowAvx2(src, u, v, du, dv, n, StoreSamples{out});
#endif
    bilinearRowSse2(src, u, v, du, dv, n, out);
}

// First pass of scaling: blends two source rows into 16-bit columns, four values to a pixel, for
// horizontalRow to finish. `columns` needs room for 4 · n values. `bottom` is read even when dy is
// 0, so it must be a valid row.
void verticalRow(const std::uint32_t* top, const std::uint32_t* bottom, int n, std::uint32_t dy, bool opaque,
                 std::uint16_t* columns) {
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(opaque ? static_cast<int>(0xFF000000u) : 0);
    const __m128i wt = _mm_set1_epi16(static_cast<short>(128 - dy)), wb = _mm_set1_epi16(static_cast<short>(dy));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Alpha is forced to 255 before weighing when `opaque` is set, so the top byte of the
        // source need not hold an alpha. It becomes 255 · 128 here and comes out of the second
        // pass as exactly 255.
        const __m128i t = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)), alpha);
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)), alpha);
        auto* out = reinterpret_cast<__m128i*>(columns + 4 * i);
        _mm_storeu_si128(out, _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wt),
                                            _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb)));
        _mm_storeu_si128(out + 1, _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wt),
                                                _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb)));
    }
    const std::uint32_t a = opaque ? 0xFF000000u : 0;
    for (; i < n; ++i) verticalPixel(top[i] | a, bottom[i] | a, dy, columns + 4 * i);
}

// Second pass, run on verticalRow's output. index[i] names the left column of output pixel i,
// counted in pixels, and weights[i] packs the pair as horizontalPixel describes. The column after
// index[i] is read as well, even at weight 0.
void horizontalRow(const std::uint16_t* columns, const std::int32_t* index, const std::int32_t* weights, int n,
                   std::uint32_t* out) {
    int i = 0;
#if defined(ZEL_SAMPLE_AVX2)
    if (wideVectors()) return horizontalRowAvx2(columns, index, weights, n, StoreSamples{out});
#endif
    const auto across = [&](int k, __m128i w) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 4 * index[k]));
        return _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)), w), 14);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        // Each shuffle repeats one pixel's packed weights over four lanes, one for each channel.
        const __m128i a = _mm_packs_epi32(across(i, _mm_shuffle_epi32(w, 0x00)), across(i + 1, _mm_shuffle_epi32(w, 0x55)));
        const __m128i b = _mm_packs_epi32(across(i + 2, _mm_shuffle_epi32(w, 0xAA)), across(i + 3, _mm_shuffle_epi32(w, 0xFF)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    for (; i < n; ++i) out[i] = horizontalPixel(columns + 4 * index[i], weights[i]);
}

void scaleRow(std::uint32_t* px, int n, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const auto s = [](std::uint32_t v) { return static_cast<short>(v); };
    // _mm_set_epi16 lists the highest lane first, so this puts blue in lane 0, the same layout as
    // the _mm256_setr_epi16 calls that list blue first.
    const __m128i m = _mm_set_epi16(s(a), s(r), s(g), s(b), s(a), s(r), s(g), s(b));
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    // The same rounded division by 255 as scaleLanes256, on two pixels.
    const auto lanes = [&](__m128i x) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, m), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    int i = 0;
#if defined(ZEL_SAMPLE_AVX2)
    // After the AVX2 pass i equals n and both loops below are skipped; without it they do the
    // whole row.
    if (wideVectors()) i = scaleRowAvx2(px, n, a, r, g, b);
#endif
    for (; i + 4 <= n; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(px + i);
        const __m128i x = _mm_loadu_si128(p);
        _mm_storeu_si128(p, _mm_packus_epi16(lanes(_mm_unpacklo_epi8(x, zero)), lanes(_mm_unpackhi_epi8(x, zero))));
    }
    for (; i < n; ++i) px[i] = scalePixel(px[i], a, r, g, b);
}

// Adds with saturation per byte, alpha included; the source is taken as already scaled.
void addRow(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
#if defined(ZEL_SAMPLE_AVX2)
    if (wideVectors()) i = addRowAvx2(dst, src, n);
#endif
    for (; i + 4 <= n; i += 4) {
        auto* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(d, _mm_adds_epu8(_mm_loadu_si128(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
    }
    for (; i < n; ++i) dst[i] = addPixel(dst[i], src[i]);
}

#elif defined(ZEL_SAMPLE_NEON)

// One sample per step. Offsets are pointer-sized, so there is no 2^15 limit on the image, but the
// four texels of each sample must be readable just as on x86.
void bilinearRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                 std::uint32_t* out) {
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        const std::uint32_t* top = src.pixels + static_cast<std::ptrdiff_t>(v >> 16) * src.stride + (u >> 16);
        const uint8x8_t t = vreinterpret_u8_u32(vld1_u32(top));
        const uint8x8_t b = vreinterpret_u8_u32(vld1_u32(top + src.stride));
        const auto dx = static_cast<std::uint16_t>(weight(u));
        const auto dy = static_cast<std::uint8_t>(weight(v));
        // Down first (left texel in the low half, right in the high), then across in 32 bits.
        const uint16x8_t col = vmlal_u8(vmull_u8(t, vdup_n_u8(static_cast<std::uint8_t>(128 - dy))), b, vdup_n_u8(dy));
        // The products are widened to 32 bits, since 32640 · 128 does not fit in 16.
        uint32x4_t sum = vmull_n_u16(vget_low_u16(col), static_cast<std::uint16_t>(128 - dx));
        sum = vmlal_n_u16(sum, vget_high_u16(col), dx);
        const uint16x4_t c = vshrn_n_u32(sum, 14);
        // The narrowing step takes eight lanes, so the pixel is doubled and its first copy read
        // back.
        out[i] = vget_lane_u32(vreinterpret_u32_u8(vmovn_u16(vcombine_u16(c, c))), 0);
    }
}

void verticalRow(const std::uint32_t* top, const std::uint32_t* bottom, int n, std::uint32_t dy, bool opaque,
                 std::uint16_t* columns) {
    const uint8x8_t wt = vdup_n_u8(static_cast<std::uint8_t>(128 - dy)), wb = vdup_n_u8(static_cast<std::uint8_t>(dy));
    const uint32x2_t alpha = vdup_n_u32(opaque ? 0xFF000000u : 0);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint8x8_t t = vreinterpret_u8_u32(vorr_u32(vld1_u32(top + i), alpha));
        const uint8x8_t b = vreinterpret_u8_u32(vorr_u32(vld1_u32(bottom + i), alpha));
        // Both weights fit a byte, as 128 − dy is at most 128, and the widened sum of at most
        // 32640 fits 16 bits.
        vst1q_u16(columns + 4 * i, vmlal_u8(vmull_u8(t, wt), b, wb));
    }
    const std::uint32_t a = opaque ? 0xFF000000u : 0;
    for (; i < n; ++i) verticalPixel(top[i] | a, bottom[i] | a, dy, columns + 4 * i);
}

void horizontalRow(const std::uint16_t* columns, const std::int32_t* index, const std::int32_t* weights, int n,
                   std::uint32_t* out) {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        uint16x4_t c[2];
        for (int k = 0; k < 2; ++k) {
            // Loads the left and right columns together; the low half is weighed by the low 16
            // bits of w and the high half by the high 16.
            const uint16x8_t v = vld1q_u16(columns + 4 * index[i + k]);
            const auto w = static_cast<std::uint32_t>(weights[i + k]);
            uint32x4_t sum = vmull_n_u16(vget_low_u16(v), static_cast<std::uint16_t>(w & 0xFFFF));
            sum = vmlal_n_u16(sum, vget_high_u16(v), static_cast<std::uint16_t>(w >> 16));
            c[k] = vshrn_n_u32(sum, 14);
        }
        vst1_u32(out + i, vreinterpret_u32_u8(vmovn_u16(vcombine_u16(c[0], c[1]))));
    }
    for (; i < n; ++i) out[i] = horizontalPixel(columns + 4 * index[i], weights[i]);
}

void scaleRow(std::uint32_t* px, int n, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // Byte order b, g, r, a, repeated for two pixels, to line up with the pixel bytes in memory.
    const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r),
                                   static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(a)};
    const uint8x8_t m = vld1_u8(bytes);
    const uint16x8_t half = vdupq_n_u16(0x80);
    const auto lanes = [&](uint8x8_t x) {
        const uint16x8_t t = vaddq_u16(vmull_u8(x, m), half);
        // The narrowing shift takes the high byte of each lane, the last step of the rounded
        // division by 255.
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

// The plain form of the arithmetic that the vector rows must reproduce bit for bit. Like them it
// reads four texels for each sample without bounds checks.
void bilinearRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                 std::uint32_t* out) {
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        const std::uint32_t* top = src.pixels + static_cast<std::ptrdiff_t>(v >> 16) * src.stride + (u >> 16);
        out[i] = interpolate(top[0], top[1], top[src.stride], top[src.stride + 1], weight(u), weight(v));
    }
}

void verticalRow(const std::uint32_t* top, const std::uint32_t* bottom, int n, std::uint32_t dy, bool opaque,
                 std::uint16_t* columns) {
    const std::uint32_t a = opaque ? 0xFF000000u : 0;
    for (int i = 0; i < n; ++i) verticalPixel(top[i] | a, bottom[i] | a, dy, columns + 4 * i);
}

void horizontalRow(const std::uint16_t* columns, const std::int32_t* index, const std::int32_t* weights, int n,
                   std::uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = horizontalPixel(columns + 4 * index[i], weights[i]);
}

void scaleRow(std::uint32_t* px, int n, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    for (int i = 0; i < n; ++i) px[i] = scalePixel(px[i], a, r, g, b);
}

void addRow(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = addPixel(dst[i], src[i]);
}

#endif

namespace {

// A row sampled in pieces, each scaled and blended as `blend` says.
template <class Sample>
void blendInPieces(int n, const RowBlend& blend, std::uint32_t* dst, const Sample& sample) {
    // The buffer lives on the stack and bounds the memory whatever the row's length: n = 600 is
    // done as 256, 256 and 88 pixels. `sample` receives the offset of the piece and must fill
    // `count` pixels.
    constexpr int kPiece = 256;
    std::uint32_t row[kPiece];
    for (int i = 0; i < n; i += kPiece) {
        const int count = std::min(kPiece, n - i);
        sample(i, count, row);
        // The factors apply to the sampled pixels, not to the target, so this has to come before
        // the blend.
        if (blend.scales()) scaleRow(row, count, blend.a, blend.r, blend.g, blend.b);
        if (blend.add)
            addRow(dst + i, row, count);
        else
            overRow(dst + i, row, count, 256);
    }
}

} // namespace

// Writes out[from] up to out[to − 1] from the source columns of the same positions; `out` and
// `columns` are both indexed from the start of the row, not from `from`. Each column must lie
// inside `row`.
void gatherRow(const std::uint32_t* row, int width, const std::int32_t* columns, int from, int to, std::uint32_t* out) {
    int i = from;
#if defined(ZEL_SAMPLE_AVX2)
    if (wideVectors()) i = gatherRowAvx2(row, width, columns, from, to, out);
#else
    (void)width;
#endif
    // Finishes what the block version left over, or does the whole range without it.
    for (; i < to; ++i) out[i] = row[columns[i]];
}

void bilinearBlendRow(const SampleSource& src, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n,
                      const RowBlend& blend, std::uint32_t* dst) {
#if defined(ZEL_SAMPLE_AVX2)
    // The wide path samples and blends in one pass without an intermediate buffer.
    if (wideVectors() && src.width < 0x8000 && src.height < 0x8000 && src.stride < 0x8000)
        return bilinearRowAvx2(src, u, v, du, dv, n, blendSink(blend, dst));
#endif
    // Each piece starts at u + i · du. The steps are integers, so piece 256 begins exactly where
    // an unbroken row would be and no seam shows.
    blendInPieces(n, blend, dst, [&](int i, int count, std::uint32_t* row) { bilinearRow(src, u + i * du, v + i * dv, du, dv, count, row); });
}

void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, const RowBlend& blend) {
#if defined(ZEL_SAMPLE_AVX2)
    if (wideVectors()) {
        const BlendSamples sink = blendSink(blend, dst);
        // The last call may cover fewer than eight pixels; blendEight masks off the rest.
        for (int i = 0; i < n; i += 8) blendEight(src, i, n, sink);
        return;
    }
#endif
    // The copy is needed because scaleRow works in place and `src` must stay unchanged.
    blendInPieces(n, blend, dst, [&](int i, int count, std::uint32_t* row) { std::copy_n(src + i, count, row); });
}

void horizontalBlendRow(const std::uint16_t* columns, const std::int32_t* index, const std::int32_t* weights, int n,
                        const RowBlend& blend, std::uint32_t* dst) {
#if defined(ZEL_SAMPLE_AVX2)
    if (wideVectors()) return horizontalRowAvx2(columns, index, weights, n, blendSink(blend, dst));
#endif
    // `index` and `weights` move on with the piece but `columns` does not, since the index entries
    // count from its start.
    blendInPieces(n, blend, dst, [&](int i, int count, std::uint32_t* row) { horizontalRow(columns, index + i, weights + i, count, row); });
}

} // namespace zel::render
