// PNG reading and writing through libpng's simplified interface, and zlib inflation.
#include "engine/render/png_io.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace zel::png {

namespace {

// Takes the message by value and moves it into the caller's string. A null `error` drops it, so
// callers report without checking.
void say(std::string* error, std::string what) {
    if (error) *error = std::move(what);
}

// The shared second half of both readers. It expects `img` straight after a begin-read call, when
// the header is known but no pixels are decoded, and it releases libpng's state before it returns
// a failure; a finished read has released that state itself.
std::optional<RgbaImage> finishRead(png_image& img, std::string* error) {
    // A libpng warning alone does not count as failure here.
    if (PNG_IMAGE_FAILED(img)) {
        say(error, img.message);
        png_image_free(&img);
        return std::nullopt;
    }
    // Checked before the buffer is sized, so a header claiming huge dimensions costs no memory.
    // The factors are widened first: 65536 x 65536 would wrap to 0 in 32 bits and pass.
    if (img.width == 0 || img.height == 0 ||
        static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) > kMaxPixels) {
        say(error, "image of " + std::to_string(img.width) + "x" + std::to_string(img.height) + " pixels refused");
        png_image_free(&img);
        return std::nullopt;
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the byte count from it: 10 x 4 pixels need
    // 160 bytes. It also makes libpng convert grey, palette and 16-bit files to 8-bit RGBA with
    // unmultiplied alpha.
    img.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means tightly packed rows, which matches the buffer size above.
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        say(error, img.message);
        png_image_free(&img);
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<RgbaImage> readFile(const std::filesystem::path& file, std::string* error) {
    png_image img;
    // libpng wants the struct cleared and its version set before the begin call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) {
        say(error, img.message);
        png_image_free(&img);
        return std::nullopt;
    }
    return finishRead(img, error);
}

// `data` must stay valid until the return, as libpng reads from it during finishRead too.
std::optional<RgbaImage> readMemory(const std::uint8_t* data, std::size_t size, std::string* error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        say(error, img.message);
        png_image_free(&img);
        return std::nullopt;
    }
    return finishRead(img, error);
}

bool writeFile(const std::filesystem::path& file, const RgbaImage& image, std::string* error) {
    // A larger buffer passes and its extra bytes are ignored; 2 x 2 pixels need at least 16.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        say(error, "no pixels to write");
        return false;
    }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(image.width);
    img.height = static_cast<png_uint_32>(image.height);
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&img, file.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        say(error, img.message);
        png_image_free(&img);
        return false;
    }
    return true;
}

// Takes premultiplied native-endian ARGB words and divides the alpha back out, since PNG stores
// unmultiplied colour. `strideBytes` counts bytes, not pixels, so row padding is skipped.
bool writeArgb(const std::filesystem::path& file, const std::uint32_t* argb, int width, int height,
               std::size_t strideBytes, std::string* error) {
    RgbaImage out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(argb) +
                                                                  static_cast<std::size_t>(y) * strideBytes);
        std::uint8_t* o = out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x, o += 4) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            // Rounded division by alpha: c = 64 with a = 128 gives (16320 + 64) / 128 = 128. Zero
            // alpha gives 0 instead of dividing by zero, and a colour above its alpha is capped at
            // 255.
            auto un = [a](std::uint32_t c) {
                return static_cast<std::uint8_t>(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            o[0] = un((p >> 16) & 0xFF);
            o[1] = un((p >> 8) & 0xFF);
            o[2] = un(p & 0xFF);
            o[3] = static_cast<std::uint8_t>(a);
        }
    }
    return writeFile(file, out, error);
}

// Inflates one whole stream and returns nothing on failure, so a partial result is not handed out.
// Bytes after the end of the stream are ignored.
std::optional<std::vector<std::uint8_t>> inflate(const std::uint8_t* data, std::size_t size, std::size_t limit,
                                                 std::string* error) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // 15 window bits, +32: accept both zlib and gzip headers.
    if (inflateInit2(&z, 15 + 32) != Z_OK) {
        say(error, "zlib could not start");
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = ::inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR lands here too, which is how empty input is refused.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            say(error, std::string("not a zlib or gzip stream") + (z.msg ? std::string(" (") + z.msg + ")" : ""));
            inflateEnd(&z);
            return std::nullopt;
        }
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // Checked after each chunk, so `out` can pass the limit by at most one chunk of 16384
        // bytes before it is given up.
        if (out.size() > limit) {
            say(error, "inflates to more than " + std::to_string(limit) + " bytes");
            inflateEnd(&z);
            return std::nullopt;
        }
        // Input used up with room left in the chunk means that zlib has nothing more to give. With
        // a full chunk, output may still be pending, so the loop goes round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            say(error, "the stream ends early");
            inflateEnd(&z);
            return std::nullopt;
        }
    }
    inflateEnd(&z);
    return out;
}

} // namespace zel::png
