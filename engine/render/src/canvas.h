// The software renderer's insides: decoded images, and the DrawContext that executes draw commands
// on a pixman image (the frame, or a render texture's pixels).
#pragma once

#include "engine/draw.h"
#include "engine/pixel_image.h"
#include "font_engine.h"

#include <pixman.h>

#include <compare>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zel::render {

// Affine maps in double precision: pixman's fixed-point transforms are built from their inverses.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Affine() = default;
    Affine(double a_, double b_, double c_, double d_, double tx_, double ty_) : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    explicit Affine(const AffineTransform& t) : a(t.a), b(t.b), c(t.c), d(t.d), tx(t.tx), ty(t.ty) {}
    // this ∘ o: apply `o` first.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
                b * o.tx + d * o.ty + ty};
    }
    double det() const { return a * d - b * c; }
    Affine inverse() const {
        const double k = 1.0 / det();
        return {d * k, -b * k, -c * k, a * k, (c * ty - d * tx) * k, (b * tx - a * ty) * k};
    }
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + tx;
        oy = b * x + d * y + ty;
    }
};

// A decoded image, ready to composite. Owns one pixman reference.
struct SourceImage {
    pixman_image_t* image = nullptr;
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
    // The smallest rectangle (image pixels, x1 and y1 exclusive) holding every pixel that is not
    // fully transparent; empty for an image that is transparent all over. Unknown for pixels
    // that change (a render texture's).
    bool contentKnown = false;
    int contentX0 = 0, contentY0 = 0, contentX1 = 0, contentY1 = 0;
    SourceImage() = default;
    SourceImage(const SourceImage&) = delete;
    SourceImage& operator=(const SourceImage&) = delete;
    ~SourceImage();
};

// Decoded images, one per file (and per embedded image); a texture's lookup is remembered by the
// texture, so a frame does not touch the file system.
class ImageCache {
public:
    // Null when there is nothing to draw (missing or unreadable image). A render texture's pixels
    // are wrapped, not copied.
    std::shared_ptr<SourceImage> get(const TextureHandle& texture, std::uint64_t now);
    // Forgets images not drawn for a while (they are read again when they show up), so a long
    // game does not keep every screen it has shown decoded.
    void prune(std::uint64_t now);
    void clear();

private:
    std::shared_ptr<SourceImage> loadFile(const std::string& name);
    std::shared_ptr<SourceImage> loadEmbedded(const Texture& texture);

    struct Remembered {
        std::weak_ptr<const Texture> owner;
        std::shared_ptr<SourceImage> image;
    };
    struct Embedded {
        std::weak_ptr<const std::vector<std::uint8_t>> owner;
        std::shared_ptr<SourceImage> image;
    };
    std::unordered_map<const Texture*, Remembered> byTexture_;
    std::unordered_map<std::string, std::shared_ptr<SourceImage>> byPath_;
    std::unordered_map<const void*, Embedded> byData_;
};

// Images scaled without rotation that stay in place from one frame to the next, resampled once
// at their place on the target. On a device frame larger than the design area every sprite is
// scaled, and bilinear sampling each frame costs several times the plain copy drawn from here.
// A placement is resampled the second frame in a row it is asked for, so an image that grows or
// moves every frame is never copied; a copy not asked for in a frame is dropped.
class ScaledCopies {
public:
    struct Copy {
        pixman_image_t* image = nullptr;
        int x0 = 0, y0 = 0, width = 0, height = 0;  // where it lands on the target
    };
    // `view` is the part of `image` drawn (source pixels sx0, sy0 onwards) and `toDevice` places it.
    // Null image when there is no copy (yet) or the placement is not one to copy.
    Copy get(const std::shared_ptr<SourceImage>& image, int sx0, int sy0, pixman_image_t* view, int sw, int sh,
             const Affine& toDevice, long maxPixels, std::uint64_t now);
    // Drops the copies not asked for in frame `now`.
    void prune(std::uint64_t now);
    void clear();
    ~ScaledCopies() { clear(); }

private:
    struct Key {
        const SourceImage* image;
        int sx0, sy0, sw, sh;
        double a, d, tx, ty;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        std::weak_ptr<SourceImage> owner;
        Copy copy;
        std::uint64_t firstAsked = 0, lastAsked = 0;
    };
    std::map<Key, Entry> entries_;
};

// A scaled stamp drawn under an operator without a scaling fast path (the spa's erase brush: a
// stroke draws it a hundred times at one scale) is resampled once onto whole pixels and copied
// after. An entry keeps a reference to its source, so a key's pointer cannot come back as another
// image; entries not used for a while are let go.
struct PrescaledImage {
    pixman_image_t* source = nullptr;
    Affine toSource;
    int width = 0, height = 0;
    bool pad = false;
    pixman_image_t* image = nullptr;
    std::uint64_t lastUsed = 0;
};
class PrescaledCache {
public:
    PrescaledCache() = default;
    PrescaledCache(const PrescaledCache&) = delete;
    PrescaledCache& operator=(const PrescaledCache&) = delete;
    ~PrescaledCache();
    // A `width`×`height` image whose pixel (i, j) is `source` sampled bilinearly at
    // toSource(i + ½, j + ½), edges held when `pad`, transparent beyond them otherwise. Null the
    // first time a key is asked for (the caller draws directly) and when it cannot be made.
    const PrescaledImage* get(pixman_image_t* source, const Affine& toSource, int width, int height, bool pad,
                              std::uint64_t now);
    void prune(std::uint64_t now);
    void clear();

private:
    static constexpr std::size_t kEntries = 64;
    static void release(PrescaledImage& e);
    static void resample(PrescaledImage& e);
    std::vector<PrescaledImage> entries_;
};

// Large images drawn again and again at the same scale (full-screen art stretched over a frame
// of another size) kept resampled at that scale, so a frame copies them instead of filtering
// every pixel anew. An entry is made the second time its image is drawn at that scale and with
// the same sub-pixel offset, so an image whose scale animates never fills the cache.
class ScaledCache {
public:
    struct Key {
        const SourceImage* image;
        double a, d, fracX, fracY;
        int width, height;
        bool pad;  // edge texels held out to the edge (drawing) or transparent beyond it (stencils)
        bool operator==(const Key&) const = default;
    };
    // The resampled image for `key` (null until it has been asked for on two frames); `make`
    // fills a new one of width × height.
    pixman_image_t* get(const Key& key, const std::shared_ptr<SourceImage>& owner, std::uint64_t now,
                        const std::function<bool(pixman_image_t*)>& make);
    void prune(std::uint64_t now);
    void clear() {
        while (!entries_.empty()) drop(entries_.size() - 1);
    }
    ScaledCache() = default;
    ScaledCache(const ScaledCache&) = delete;
    ScaledCache& operator=(const ScaledCache&) = delete;
    ~ScaledCache();

    // Footprints below this many device pixels are filtered directly: cheap, and many animate.
    static constexpr long kMinPixels = 131072;
    // Past this many bytes of resampled images the least recently drawn go first.
    static constexpr std::size_t kMaxBytes = 96u << 20;

private:
    struct Entry {
        Key key;
        std::shared_ptr<SourceImage> owner;  // keeps the source (and its address) alive
        pixman_image_t* image = nullptr;
        std::uint64_t firstSeen = 0, lastUsed = 0;
    };
    std::vector<Entry> entries_;
    std::size_t bytes_ = 0;
    void drop(std::size_t index);
};

// What every canvas of one renderer shares.
struct Resources {
    ImageCache images;
    ScaledCopies scaledCopies;
    PrescaledCache prescaled;
    ScaledCache scaled;
    std::shared_ptr<FontEngine> fonts = std::make_shared<FontEngine>();
    std::vector<std::uint32_t> scratch;  // the tinted-source temporary
    std::uint64_t now = 0;               // frames drawn, for the caches' ages
    // Images wholly outside the target are skipped before they are looked up; `culled` counts
    // them since the renderer last reset it.
    bool cull = true;
    std::uint64_t culled = 0;
};

// Pixman op for a blend function, or none (the per-pixel path blends those).
bool pixmanOp(const BlendFunc& blend, pixman_op_t& op);

class Canvas final : public DrawContext {
public:
    // `worldToDevice` maps world (design) coordinates to the target's pixels. `self` is the pixel
    // buffer behind `target` when it is a render texture's, so that texture is never drawn into
    // itself.
    Canvas(Resources& resources, pixman_image_t* target, int width, int height, const AffineTransform& worldToDevice,
           const PixelImage* self = nullptr);
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void drawImage(const DrawState& state, const ImageCommand& cmd) override;
    void drawTriangles(const DrawState& state, const TrianglesCommand& cmd) override;
    void drawText(const DrawState& state, const TextCommand& cmd) override;
    void beginStencil(float alphaThreshold) override;
    void beginClipped(bool inverted) override;
    void endClip() override;
    std::optional<Rect> visibleWorldRect() const override;

    // Covers the whole target with a premultiplied colour.
    void fill(std::uint32_t premultipliedArgb, pixman_op_t op);
    // A box holding every pixel this canvas has written; false when it has written none.
    bool touchedBox(int& x0, int& y0, int& x1, int& y1) const;

private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int width() const { return x1 - x0; }
        int height() const { return y1 - y0; }
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };
    // A clip level is built (its stencil drawn), then clips. A stencil that is one whole-pixel
    // rectangle (a strip's window, a full-screen picture at threshold 1) never gets an image:
    // the level then clips by its rectangle alone, which costs nothing per pixel.
    struct ClipLevel {
        pixman_image_t* stencil = nullptr;  // coverage being built, made when a draw is not `drawn` itself
        pixman_image_t* mask = nullptr;     // effective mask once clipped drawing starts; null: `rect` alone
        float threshold = 1;
        bool passThrough = false;           // a clip inside a stencil: its children add to that stencil
        bool building = true;               // between beginStencil and beginClipped
        bool drawnNothing = true;           // no stencil draw has covered a pixel yet
        Box drawn;                          // the union of the stencil's draws
        Box rect;                           // once clipping: nothing shows outside it
    };

    // Draws the `sw`×`sh` image `src` placed by `toDevice` (source pixels → device pixels).
    // Nearest-sampled premultiplied OVER of a large rotated image; false when the case is not one
    // it handles (blend, tint, clip or pixel format), and nothing was drawn.
    bool rotatedOver(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& box, const Color3B& tint,
                     float alpha, const BlendFunc& blend);
    // `content`, when known, is where the source's not fully transparent pixels are (source
    // pixels): under a bounded blend the rest of it cannot change the target.
    // `whole`, when set, is the decoded image `src` is all of: its resampling may be cached.
    void composite(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Color3B& tint, float alpha,
                   const BlendFunc& blend, const Box* content = nullptr,
                   const std::shared_ptr<SourceImage>* whole = nullptr, bool stableSource = false);
    // The cached resampling of `whole` for an axis-aligned placement, with the device box it
    // covers; null when there is none (yet).
    pixman_image_t* scaledCopy(const std::shared_ptr<SourceImage>& whole, int sw, int sh, const Affine& toDevice,
                               bool pad, Box& footprint);
    void stencilImage(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& box,
                      const std::shared_ptr<SourceImage>* whole = nullptr);
    // Per-pixel colours (and texels) interpolated across triangles whose vertices differ.
    void shadeTriangles(pixman_image_t* temp, const Box& box, const std::vector<double>& xs, const std::vector<double>& ys,
                        const TrianglesCommand& cmd, pixman_image_t* texture, float opacity);
    void blendPixels(pixman_image_t* source, pixman_image_t* coverage, const Box& box, const BlendFunc& blend);
    bool boxOf(const double* xs, const double* ys, int n, Box& box) const;
    // True when `dest` (node space) lands wholly outside the target, by a margin.
    bool outside(const DrawState& state, const Rect& dest) const;
    // The source over `box` (from source pixel srcX, srcY under its current transform), tinted
    // and scaled by alpha, in the scratch buffer.
    pixman_image_t* tintedSource(pixman_image_t* src, int srcX, int srcY, const Box& box, const Color3B& tint,
                                 float alpha);
    pixman_image_t* clipMask() const;
    ClipLevel* stencilLevel();
    // The innermost level that clips (null: none).
    const ClipLevel* clippingLevel() const;
    // Trims `box` to where the clips let anything show; false when nothing is left.
    bool clipToRect(Box& box) const;
    // The stencil's image, made (with what was drawn so far) when first needed.
    pixman_image_t* stencilImageOf(ClipLevel& level);
    // A stencil draw covering `box` wholly (a whole-pixel rectangle at full coverage).
    void stencilRect(ClipLevel& level, const Box& box);
    void stencilDrawn(ClipLevel& level, const Box& box);

    Resources& res_;
    pixman_image_t* target_;
    int width_, height_;
    Affine worldToDevice_;
    const PixelImage* self_;
    std::vector<ClipLevel> clips_;
    Box touched_;
    void noteTouched(const Box& box);
};

} // namespace zel::render
