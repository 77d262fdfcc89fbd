// In-memory premultiplied images.
#include "engine/pixel_image.h"

#include <algorithm>

namespace zel {

std::uint32_t premultipliedArgb(const Color4B& c) {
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
}

} // namespace zel
