// Pixels held in memory: a render texture's image. Premultiplied ARGB, one 32-bit word per pixel
// (0xAARRGGBB in the machine's byte order, the layout pixman and SDL call ARGB32 / ARGB8888), rows
// from the top of the image down, no padding between rows.
#pragma once

#include "engine/math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel {

// Packs a straight (not premultiplied) colour into a premultiplied ARGB word.
std::uint32_t premultipliedArgb(const Color4B& straight);
// Unpacks an ARGB word without changing its premultiplication.
inline Color4B unpackArgb(std::uint32_t p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
            static_cast<std::uint8_t>(p >> 24)};
}

class PixelImage {
public:
    // Transparent black. Negative sizes count as 0.
    PixelImage(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t strideBytes() const { return static_cast<std::size_t>(width_) * 4; }
    // Writable access forgets that the image is known to be clear (below).
    std::uint32_t* data() {
        knownClear_ = false;
        return pixels_.data();
    }
    const std::uint32_t* data() const { return pixels_.data(); }
    // Every pixel is transparent black for sure: nothing has been written since it was made or
    // filled with transparent black. Drawing such an image over something changes nothing.
    bool isKnownClear() const { return knownClear_; }

    // Premultiplied; (0, 0) is the top-left pixel. Outside the image: transparent black.
    Color4B pixel(int x, int y) const;
    void fill(std::uint32_t premultipliedArgbWord);

    // A box outside which every pixel is 0 (transparent black), so a reader may skip the rest:
    // fill() sets it, and whoever writes through data() widens it with notePainted. False when
    // the whole image is 0. Pixels x0..x1 − 1, rows y0..y1 − 1 from the top.
    bool paintedBounds(int& x0, int& y0, int& x1, int& y1) const;
    void notePainted(int x0, int y0, int x1, int y1);

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
    bool knownClear_ = true;
    int paintedX0_ = 0, paintedY0_ = 0, paintedX1_ = 0, paintedY1_ = 0;  // empty: nothing painted
};

} // namespace zel
