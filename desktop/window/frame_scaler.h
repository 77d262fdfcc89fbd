// Scales the device frame to the size the window shows it at, on the processor, so the window
// uploads and blits a window-sized picture and never asks SDL to scale 2 million pixels a frame.
//
// Shrinking to half or less first halves the frame (each pixel the mean of the 2 x 2 it covers),
// as often as it stays at least as large as asked, so every pixel counts and thin lines and text do
// not shimmer; what is left, less than a halving or an enlargement, is interpolated linearly
// between the four nearest pixels. The pixels are 8-bit channels weighted alike (right for
// premultiplied pixels; opaque ones stay opaque), with 8-bit fixed-point weights, four channels at
// a time with SSE2 on x86 and one at a time elsewhere: every variant gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zel {
class RowWorkers;
}

namespace window {

class FrameScaler {
public:
    // `helpers` threads besides the caller share out each frame's rows (RowWorkers); 0 scales on
    // the caller alone. The pixels do not depend on it.
    explicit FrameScaler(int helpers = 0);
    // Scales with these threads instead (the renderer's; null: on the caller alone).
    void useWorkers(std::shared_ptr<zel::RowWorkers> workers);
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    // Pixels are 32-bit words; strides are in bytes. The weights are made again when a size
    // changes; the same size is copied as it is.
    void scale(const std::uint32_t* src, int srcW, int srcH, std::size_t srcStride, std::uint32_t* dst, int dstW,
               int dstH, std::size_t dstStride);

    // One output pixel's source along an axis for the linear pass: the pixel `first`, weighing
    // `far` / 256, and the one after it the rest (far 0: `first` alone).
    struct Taps {
        int first = 0;
        int far = 0;  // the weight of the pixel after `first`, 0 to 255
    };
    // The linear pass's taps along one axis from `in` pixels to `out`, exposed for the tests.
    static std::vector<Taps> axis(int in, int out);

private:
    void prepare(int srcW, int srcH, int dstW, int dstH);
    void interpolate(const std::uint32_t* src, std::size_t srcStride, std::uint32_t* dst, std::size_t dstStride,
                     int firstRow, int endRow) const;

    int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
    std::vector<Taps> columns_, rows_;
    // The column weights as the row pass multiplies them, two output pixels at a time.
    std::vector<std::uint16_t> columnWeights_;
    std::vector<std::vector<std::uint32_t>> halved_;  // the frame halved once, twice, ...
    std::shared_ptr<zel::RowWorkers> workers_;
};

} // namespace window
