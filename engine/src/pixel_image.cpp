// In-memory premultiplied images.
#include "engine/pixel_image.h"

#include <algorithm>

namespace zel {

// Keeps an image as a row-major vector of 32-bit premultiplied ARGB words, plus a rectangle around
// what has been painted. fill() resets pixels and rectangle together, and notePainted() then
// widens the rectangle, touching no pixel. The rectangle is half-open, so x1 <= x0 or y1 <= y0
// means nothing is painted.
std::uint32_t premultipliedArgb(const Color4B& c) {
    // Adding 127 rounds to the nearest: 200 at alpha 128 gives 25727 / 255 = 100.
    auto mul = [a = c.a](std::uint8_t v) { return static_cast<std::uint32_t>((v * a + 127) / 255); };
    return (static_cast<std::uint32_t>(c.a) << 24) | (mul(c.r) << 16) | (mul(c.g) << 8) | mul(c.b);
}

PixelImage::PixelImage(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u) {}

Color4B PixelImage::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    return unpackArgb(pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]);
}

void PixelImage::fill(std::uint32_t word) {
    std::fill(pixels_.begin(), pixels_.end(), word);
    knownClear_ = word == 0;
    paintedX0_ = paintedY0_ = 0;
    paintedX1_ = word == 0 ? 0 : width_;
    paintedY1_ = word == 0 ? 0 : height_;
}

bool PixelImage::paintedBounds(int& x0, int& y0, int& x1, int& y1) const {
    x0 = paintedX0_;
    y0 = paintedY0_;
    x1 = paintedX1_;
    y1 = paintedY1_;
    return x1 > x0 && y1 > y0;
}

void PixelImage::notePainted(int x0, int y0, int x1, int y1) {
    x0 = std::clamp(x0, 0, width_);
    x1 = std::clamp(x1, 0, width_);
    y0 = std::clamp(y0, 0, height_);
    y1 = std::clamp(y1, 0, height_);
    if (x1 <= x0 || y1 <= y0) return;
    // The first area replaces the empty rectangle; a plain min with its 0, 0 corner would stretch
    // the bounds to the origin.
    if (paintedX1_ <= paintedX0_ || paintedY1_ <= paintedY0_) {
        paintedX0_ = x0;
        paintedY0_ = y0;
        paintedX1_ = x1;
        paintedY1_ = y1;
        return;
    }
    paintedX0_ = std::min(paintedX0_, x0);
    paintedY0_ = std::min(paintedY0_, y0);
    paintedX1_ = std::max(paintedX1_, x1);
    paintedY1_ = std::max(paintedY1_, y1);
}

} // namespace zel
