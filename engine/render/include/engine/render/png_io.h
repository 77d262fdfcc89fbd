// PNG files and compressed streams for the software renderer (libpng, zlib).
#pragma once

#include "engine/pixel_image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zel::png {

// Straight (not premultiplied) RGBA bytes, rows from the top.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Images larger than this many pixels are refused, so a hostile header cannot exhaust memory.
inline constexpr std::size_t kMaxPixels = 64u << 20;

std::optional<RgbaImage> readFile(const std::filesystem::path& file, std::string* error = nullptr);
std::optional<RgbaImage> readMemory(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);
bool writeFile(const std::filesystem::path& file, const RgbaImage& image, std::string* error = nullptr);
// Writes premultiplied ARGB words (PixelImage's layout) as a straight-alpha PNG.
bool writeArgb(const std::filesystem::path& file, const std::uint32_t* argb, int width, int height,
               std::size_t strideBytes, std::string* error = nullptr);

// Inflates a zlib or gzip stream (told apart by its header), refusing more than `limit` bytes.
std::optional<std::vector<std::uint8_t>> inflate(const std::uint8_t* data, std::size_t size, std::size_t limit,
                                                 std::string* error = nullptr);

} // namespace zel::png
