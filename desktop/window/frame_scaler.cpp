#include "frame_scaler.h"

#include "engine/row_workers.h"

#include <algorithm>
#include <cstring>

// ZELVORA_NO_SIMD (the build's ZELVORA_SIMD=OFF) keeps the portable loops, which the vector ones
// are tested against.
#if !defined(ZELVORA_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64))
#include <emmintrin.h>
#define ZEL_SCALE_SSE2 1
#endif

namespace window {

namespace {

const std::uint8_t* rowAt(const std::uint32_t* base, std::size_t stride, int y) {
    return reinterpret_cast<const std::uint8_t*>(base) + static_cast<std::size_t>(y) * stride;
}
std::uint8_t* rowAt(std::uint32_t* base, std::size_t stride, int y) {
    return reinterpret_cast<std::uint8_t*>(base) + static_cast<std::size_t>(y) * stride;
}

// Rows [firstRow, endRow) of `src` halved in the axes asked, `outW` wide: each output channel the rounded-up mean
// of two neighbours, (a + b + 1) / 2, the two rows' first when both axes halve. An odd last
// column or row is left out.
void halve(const std::uint32_t* src, std::size_t srcStride, bool halveX, bool halveY, std::uint32_t* dst,
           std::size_t dstStride, int outW, int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) {
        const std::uint8_t* a = rowAt(src, srcStride, halveY ? 2 * y : y);
        const std::uint8_t* b = halveY ? a + srcStride : a;
        std::uint8_t* out = rowAt(dst, dstStride, y);
        int x = 0;
#if defined(ZEL_SCALE_SSE2)
        const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        if (halveX) {
            for (; x + 4 <= outW; x += 4) {
                const std::size_t i = static_cast<std::size_t>(x) * 8;
                const __m128 lo = _mm_castsi128_ps(_mm_avg_epu8(load(a + i), load(b + i)));
                const __m128 hi = _mm_castsi128_ps(_mm_avg_epu8(load(a + i + 16), load(b + i + 16)));
                const __m128i even = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
                const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 4), _mm_avg_epu8(even, odd));
            }
        } else {
            for (; x + 4 <= outW; x += 4) {
                const std::size_t i = static_cast<std::size_t>(x) * 4;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu8(load(a + i), load(b + i)));
            }
        }
#endif
        const auto mean = [](unsigned p, unsigned q) { return (p + q + 1) >> 1; };
        for (; x < outW; ++x)
            for (std::size_t c = 0; c < 4; ++c) {
                const std::size_t i = static_cast<std::size_t>(x) * (halveX ? 8 : 4) + c;
                const unsigned v = mean(a[i], b[i]);
                out[static_cast<std::size_t>(x) * 4 + c] = static_cast<std::uint8_t>(halveX ? mean(v, mean(a[i + 4], b[i + 4])) : v);
            }
    }
}

// Fixed point of the linear pass: the column pass weighs two rows' 8-bit channels in 1/256ths
// (at most 255 · 256, a 16-bit lane) and halves that, rounded, to keep 7 bits of fraction in 15.
// The row pass multiplies two of those by their weights in 1/512ths of 2^16 and keeps the high
// 16 bits (a 16-bit lane again, 6 bits of fraction), then rounds the sum to 8 bits. The truncated
// products lose under 2/64 of a step together: a flat colour stays exactly that colour.

// One output row's column pass into `mid`, four 16-bit channels a pixel, plus one clear pixel
// that the last column's unweighted second tap reads.
void columnPass(const std::uint8_t* a, const std::uint8_t* b, int far, int width, std::int16_t* mid) {
    int x = 0;
#if defined(ZEL_SCALE_SSE2)
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_set1_epi16(static_cast<short>(256 - far)), vb = _mm_set1_epi16(static_cast<short>(far));
    for (; x + 4 <= width; x += 4) {
        const std::size_t i = static_cast<std::size_t>(x) * 4;
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), va),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), vb));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), va),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), vb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + i), _mm_avg_epu16(lo, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + i + 8), _mm_avg_epu16(hi, zero));
    }
#endif
    const auto wa = static_cast<unsigned>(256 - far), wb = static_cast<unsigned>(far);
    for (std::size_t c = static_cast<std::size_t>(x) * 4; c < static_cast<std::size_t>(width) * 4; ++c)
        mid[c] = static_cast<std::int16_t>((a[c] * wa + b[c] * wb + 1) >> 1);
    std::memset(mid + static_cast<std::ptrdiff_t>(width) * 4, 0, 4 * sizeof(std::int16_t));
}

// `weights` holds, for each two output pixels, the near weights (four lanes each) and then the
// far ones, as 16-bit multipliers.
void rowPass(const std::int16_t* mid, const FrameScaler::Taps* columns, [[maybe_unused]] const std::uint16_t* weights, int width,
             std::uint8_t* out) {
    const auto at = [mid](int first) { return mid + static_cast<std::ptrdiff_t>(first) * 4; };
    int x = 0;
#if defined(ZEL_SCALE_SSE2)
    const __m128i half = _mm_set1_epi16(32);
    for (; x + 2 <= width; x += 2, weights += 16) {
        // Each load: an output pixel's near source pixel, then its far one.
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at(columns[x].first)));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at(columns[x + 1].first)));
        const __m128i nearWeights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
        const __m128i farWeights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8));
        const __m128i sum = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi64(p, q), nearWeights),
                                          _mm_mulhi_epu16(_mm_unpackhi_epi64(p, q), farWeights));
        const __m128i c = _mm_srli_epi16(_mm_add_epi16(sum, half), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 4), _mm_packus_epi16(c, c));
    }
#endif
    for (; x < width; ++x) {
        const std::int16_t* m = at(columns[x].first);
        const auto far = static_cast<unsigned>(columns[x].far) << 7, near = (256u << 7) - far;
        for (std::size_t c = 0; c < 4; ++c) {
            const unsigned sum = ((static_cast<unsigned>(m[c]) * near) >> 16) + ((static_cast<unsigned>(m[c + 4]) * far) >> 16);
            out[static_cast<std::size_t>(x) * 4 + c] = static_cast<std::uint8_t>(std::min((sum + 32) >> 6, 255u));
        }
    }
}

} // namespace

std::vector<FrameScaler::Taps> FrameScaler::axis(int in, int out) {
    std::vector<Taps> taps;
    if (in <= 0 || out <= 0) return taps;
    taps.reserve(static_cast<std::size_t>(out));
    const long long twoOut = 2LL * out;
    for (int i = 0; i < out; ++i) {
        // The output pixel's centre in input pixels, in units of 1/(2·out): between the centres
        // of `j` and `j + 1`, `frac` of the way. The edges repeat.
        const long long centre = static_cast<long long>(2 * i + 1) * in - out;
        if (centre <= 0) {
            taps.push_back({0, 0});
            continue;
        }
        const int j = static_cast<int>(centre / twoOut);
        if (j >= in - 1) {
            taps.push_back({in - 1, 0});
            continue;
        }
        const int far = static_cast<int>(((centre % twoOut) * 256 + out) / twoOut);
        taps.push_back(far == 256 ? Taps{j + 1, 0} : Taps{j, far});
    }
    return taps;
}

void FrameScaler::prepare(int srcW, int srcH, int dstW, int dstH) {
    if (srcW == srcW_ && srcH == srcH_ && dstW == dstW_ && dstH == dstH_) return;
    srcW_ = srcW;
    srcH_ = srcH;
    dstW_ = dstW;
    dstH_ = dstH;
    columns_ = axis(srcW, dstW);
    rows_ = axis(srcH, dstH);
    columnWeights_.clear();
    for (std::size_t x = 0; x + 1 < columns_.size(); x += 2)
        for (int far : {0, 1})
            for (std::size_t px : {x, x + 1}) {
                const auto w = static_cast<std::uint16_t>(far ? columns_[px].far << 7 : (256 - columns_[px].far) << 7);
                columnWeights_.insert(columnWeights_.end(), 4, w);
            }
}

void FrameScaler::interpolate(const std::uint32_t* src, std::size_t srcStride, std::uint32_t* dst, std::size_t dstStride,
                              int firstRow, int endRow) const {
    // A row after the column pass, one for each thread: 8.6 KB for a 1080-pixel frame.
    thread_local std::vector<std::int16_t> rowSums;
    rowSums.resize(static_cast<std::size_t>(srcW_ + 1) * 4);
    std::int16_t* mid = rowSums.data();
    for (int y = firstRow; y < endRow; ++y) {
        const Taps& r = rows_[static_cast<std::size_t>(y)];
        const std::uint8_t* a = rowAt(src, srcStride, r.first);
        columnPass(a, r.far > 0 ? a + srcStride : a, r.far, srcW_, mid);
        rowPass(mid, columns_.data(), columnWeights_.data(), dstW_, rowAt(dst, dstStride, y));
    }
}

FrameScaler::FrameScaler(int helpers) : workers_(std::make_shared<zel::RowWorkers>(helpers)) {}

void FrameScaler::useWorkers(std::shared_ptr<zel::RowWorkers> workers) {
    workers_ = workers ? std::move(workers) : std::make_shared<zel::RowWorkers>(0);
}
FrameScaler::~FrameScaler() = default;

void FrameScaler::scale(const std::uint32_t* src, int srcW, int srcH, std::size_t srcStride, std::uint32_t* dst, int dstW,
                        int dstH, std::size_t dstStride) {
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    // Bands of rows for the threads: a few dozen a frame, each some tens of microseconds.
    constexpr int kBand = 32;
    const std::uint32_t* from = src;
    int w = srcW, h = srcH;
    std::size_t stride = srcStride;
    // Halvings read each pixel once and cost little; the linear pass after them then never skips
    // a pixel, as it would shrinking by more than half.
    for (std::size_t stage = 0;; ++stage) {
        const bool halveX = dstW * 2 <= w, halveY = dstH * 2 <= h;
        if (!halveX && !halveY) break;
        const int nw = halveX ? w / 2 : w, nh = halveY ? h / 2 : h;
        std::uint32_t* to = dst;
        std::size_t toStride = dstStride;
        const bool last = nw == dstW && nh == dstH;
        if (!last) {
            if (halved_.size() <= stage) halved_.emplace_back();
            halved_[stage].resize(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh));
            to = halved_[stage].data();
            toStride = static_cast<std::size_t>(nw) * 4;
        }
        workers_->run(nh, kBand, [&](int first, int end) { halve(from, stride, halveX, halveY, to, toStride, nw, first, end); });
        if (last) return;
        from = to;
        w = nw;
        h = nh;
        stride = toStride;
    }
    if (w == dstW && h == dstH) {
        for (int y = 0; y < h; ++y)
            std::memcpy(rowAt(dst, dstStride, y), rowAt(from, stride, y), static_cast<std::size_t>(w) * 4);
        return;
    }
    prepare(w, h, dstW, dstH);
    workers_->run(dstH, kBand, [&](int first, int end) { interpolate(from, stride, dst, dstStride, first, end); });
}

} // namespace window
