// Decoded images for the software renderer.
#include "canvas.h"

#include <algorithm>

#include "engine/assets.h"
#include "engine/event_log.h"
#include "engine/render/png_io.h"

#include <algorithm>

#include <utility>

namespace zel::render {

namespace {

// An embedded particle image larger than this once inflated is refused.
constexpr std::size_t kMaxInflated = 64u << 20;
// Frames an image stays decoded without being drawn (half a minute).
constexpr std::uint64_t kImageLifetime = 1800;

std::shared_ptr<SourceImage> toPixman(const png::RgbaImage& rgba) {
    bool opaque = true;
    const std::size_t n = static_cast<std::size_t>(rgba.width) * static_cast<std::size_t>(rgba.height);
    for (std::size_t i = 0; i < n && opaque; ++i) opaque = rgba.rgba[i * 4 + 3] == 255;
    // An opaque image is marked so, which lets pixman copy instead of blend.
    pixman_image_t* img = pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, rgba.width, rgba.height,
                                                   nullptr, rgba.width * 4);
    if (!img) return nullptr;
    auto* out = reinterpret_cast<std::uint32_t*>(pixman_image_get_data(img));
    int x0 = rgba.width, y0 = rgba.height, x1 = 0, y1 = 0;
    for (int y = 0; y < rgba.height; ++y)
        for (int x = 0; x < rgba.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba.width) + static_cast<std::size_t>(x);
            const std::uint8_t* p = &rgba.rgba[i * 4];
            out[i] = premultipliedArgb(Color4B{p[0], p[1], p[2], p[3]});
            if (p[3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
        }
    auto s = std::make_shared<SourceImage>();
    s->image = img;
    s->width = rgba.width;
    s->height = rgba.height;
    s->contentKnown = true;
    if (x1 > x0 && y1 > y0) {
        s->contentX0 = x0;
        s->contentY0 = y0;
        s->contentX1 = x1;
        s->contentY1 = y1;
    }
    return s;
}

} // namespace

SourceImage::~SourceImage() {
    if (image) pixman_image_unref(image);
}

std::shared_ptr<SourceImage> ImageCache::get(const TextureHandle& texture, std::uint64_t now) {
    if (!texture || texture->missing) return nullptr;
    if (const auto& pixels = texture->pixels) {
        if (pixels->width() == 0 || pixels->height() == 0) return nullptr;
        auto s = std::make_shared<SourceImage>();
        // Read through the const view: writable access would forget that the image is known clear.
        s->image = pixman_image_create_bits(PIXMAN_a8r8g8b8, pixels->width(), pixels->height(),
                                            const_cast<std::uint32_t*>(std::as_const(*pixels).data()),
                                            static_cast<int>(pixels->strideBytes()));
        s->width = pixels->width();
        s->height = pixels->height();
        return s->image ? s : nullptr;
    }
    if (auto it = byTexture_.find(texture.get()); it != byTexture_.end()) {
        if (it->second.owner.lock() == texture) {
            if (it->second.image) it->second.image->lastUsed = now;
            return it->second.image;
        }
        byTexture_.erase(it);  // an old texture's address reused by a new one
    }
    std::shared_ptr<SourceImage> image = texture->compressedPng ? loadEmbedded(*texture) : loadFile(texture->file);
    if (image) image->lastUsed = now;
    byTexture_[texture.get()] = Remembered{texture, image};
    return image;
}

std::shared_ptr<SourceImage> ImageCache::loadFile(const std::string& name) {
    // No file (manifest mode has sizes only, or the pack lacks it): nothing to draw. The engine
    // reported a missing image when its texture was made.
    auto path = Assets::instance().fullPath(name);
    if (!path) return nullptr;
    const std::string key = path->string();
    if (auto it = byPath_.find(key); it != byPath_.end()) return it->second;
    std::string why;
    std::shared_ptr<SourceImage> image;
    if (auto rgba = png::readFile(*path, &why)) image = toPixman(*rgba);
    if (!image) logDebug("image " + name + " could not be read (" + (why.empty() ? "out of memory" : why) + "); it draws as nothing");
    byPath_[key] = image;
    return image;
}

std::shared_ptr<SourceImage> ImageCache::loadEmbedded(const Texture& texture) {
    const auto& data = texture.compressedPng;
    if (auto it = byData_.find(data.get()); it != byData_.end()) {
        if (it->second.owner.lock() == data) return it->second.image;
        byData_.erase(it);
    }
    std::string why;
    std::shared_ptr<SourceImage> image;
    if (auto bytes = png::inflate(data->data(), data->size(), kMaxInflated, &why)) {
        if (auto rgba = png::readMemory(bytes->data(), bytes->size(), &why)) image = toPixman(*rgba);
    }
    if (!image)
        logDebug("embedded particle image" + (texture.file.empty() ? std::string() : " " + texture.file) +
                 " could not be read (" + why + "); the particles draw as nothing");
    byData_[data.get()] = Embedded{data, image};
    return image;
}

void ImageCache::prune(std::uint64_t now) {
    auto stale = [now](const std::shared_ptr<SourceImage>& img) { return img && now - img->lastUsed > kImageLifetime; };
    std::erase_if(byTexture_, [&](const auto& kv) { return kv.second.owner.expired() || stale(kv.second.image); });
    std::erase_if(byData_, [&](const auto& kv) { return kv.second.owner.expired() || stale(kv.second.image); });
    std::erase_if(byPath_, [&](const auto& kv) { return stale(kv.second); });
}

void ImageCache::clear() {
    byTexture_.clear();
    byPath_.clear();
    byData_.clear();
}

// ---- Resampled images --------------------------------------------------------------------------

namespace {
// Frames a resampled image is kept without being drawn.
constexpr std::uint64_t kScaledLifetime = 120;
} // namespace

pixman_image_t* ScaledCache::get(const Key& key, const std::shared_ptr<SourceImage>& owner, std::uint64_t now,
                                 const std::function<bool(pixman_image_t*)>& make) {
    std::size_t i = 0;
    while (i < entries_.size() && !(entries_[i].key == key)) ++i;
    if (i == entries_.size()) {
        Entry e;
        e.key = key;
        e.owner = owner;
        e.firstSeen = e.lastUsed = now;
        entries_.push_back(std::move(e));
        return nullptr;
    }
    entries_[i].lastUsed = now;
    if (entries_[i].image) return entries_[i].image;
    // Seen only on this frame so far: a sighting on a later frame earns it a copy.
    if (entries_[i].firstSeen == now) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(key.width) * static_cast<std::size_t>(key.height) * 4;
    if (bytes > kMaxBytes) return nullptr;
    while (bytes_ + bytes > kMaxBytes) {
        std::size_t oldest = entries_.size();
        for (std::size_t k = 0; k < entries_.size(); ++k)
            if (k != i && entries_[k].image && (oldest == entries_.size() || entries_[k].lastUsed < entries_[oldest].lastUsed))
                oldest = k;
        if (oldest == entries_.size()) return nullptr;
        drop(oldest);
        if (oldest < i) --i;
    }
    pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, key.width, key.height, nullptr, key.width * 4);
    if (!img) return nullptr;
    if (!make(img)) {
        pixman_image_unref(img);
        return nullptr;
    }
    entries_[i].image = img;
    bytes_ += bytes;
    return img;
}

void ScaledCache::drop(std::size_t index) {
    Entry& e = entries_[index];
    if (e.image) {
        pixman_image_unref(e.image);
        bytes_ -= static_cast<std::size_t>(e.key.width) * static_cast<std::size_t>(e.key.height) * 4;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ScaledCache::prune(std::uint64_t now) {
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (now - entries_[i].lastUsed > kScaledLifetime) drop(i);
}

ScaledCache::~ScaledCache() {
    while (!entries_.empty()) drop(entries_.size() - 1);
}

} // namespace zel::render
