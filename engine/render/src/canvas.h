// The software renderer's insides: decoded images, and the DrawContext that executes draw commands
// on a pixman image (the frame, or a render texture's pixels).
#pragma once

#include "engine/draw.h"
#include "engine/pixel_image.h"
#include "engine/row_workers.h"
#include "font_engine.h"
#include "sample_row.h"

#include <pixman.h>

#include <functional>

#include <cstdint>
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

// Where a still image (or mask) is not clear: per row, spans [x0, x1) holding every pixel (or
// byte) that is not 0, gaps of a few pixels bridged. Blending skips what lies between.
struct ClearRuns {
    struct Span {
        std::uint16_t x0 = 0, x1 = 0;
    };
    std::vector<std::uint32_t> start;  // per row, its first span; one more at the end
    std::vector<Span> spans;
    bool made = false;
    // The spans hold most of the image: walking them would cost more than it skips.
    bool dense = false;
    // `bytes` per pixel: 4 (a premultiplied image) or 1 (an a8 mask). Images wider than 65535
    // pixels are not described (no spans then; check `made`).
    void make(const std::uint8_t* data, std::ptrdiff_t stride, int width, int height, int bytes);
};

// An image (or a rectangle of one) kept scaled as one placement samples it, over the target
// pixels that placement covers: an image drawn at one place and scale frame after frame is
// sampled once, then copied. The key is the placement: the rectangle and the transform.
struct ScaledCopy {
    struct Key {
        int sx0 = 0, sy0 = 0, sw = 0, sh = 0;
        double a = 0, d = 0, tx = 0, ty = 0;
        int filter = 0, repeat = 0;  // the sampling, as pixman is given it
        bool operator==(const Key&) const = default;
    };
    Key key;
    pixman_image_t* image = nullptr;  // null while the key has been seen only once
    int offX = 0, offY = 0;           // the target pixel of the copy's first
    std::uint64_t seen = 0;           // the frame it was last drawn (or seen) in
    ClearRuns runs;                   // made when first blended by rows of our own
    ScaledCopy() = default;
    ScaledCopy(const ScaledCopy&) = delete;
    ScaledCopy& operator=(const ScaledCopy&) = delete;
    ~ScaledCopy();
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
    // Every pixel the same (a shade, a flat panel): drawn from one pixel.
    bool uniform = false;
    // A rectangle (image pixels, x1 and y1 exclusive) every pixel of which is opaque; empty when
    // unknown or none. What an opaque image covers needs no drawing below it.
    int opaqueX0 = 0, opaqueY0 = 0, opaqueX1 = 0, opaqueY1 = 0;
    // Scaled copies of it (or of rectangles of it) for the placements it is drawn at; only for
    // pixels that never change.
    std::vector<std::unique_ptr<ScaledCopy>> scaled;
    // Rectangles of it with a transparent texel all round, for rotated drawing (the same rules).
    struct Padded {
        int sx0 = 0, sy0 = 0, sw = 0, sh = 0;
        std::vector<std::uint32_t> pixels;  // (sw + 2) × (sh + 2)
        std::uint64_t seen = 0;
    };
    std::vector<Padded> padded;
    ClearRuns runs;  // of the whole image, made when first blended by rows of our own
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

// A rectangle of device pixels, x1 and y1 exclusive.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Everything a clip's mask is made from: the target, and for the clip and each clip around it
// (outermost first) its threshold, its inversion and each stencil draw (an image file's rectangle
// and placement, or untextured triangles and their node's transform). Two equal keys make the
// same mask.
struct StencilKey {
    struct Draw {
        const SourceImage* image = nullptr;  // null: triangles
        int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
        double m[6] = {};  // an image's placement on the target, or the triangles' node transform
        float opacity = 1;
        BlendFunc blend;
        std::vector<Vertex> vertices;
    };
    struct Level {
        float threshold = 1;
        bool inverted = false;
        std::vector<Draw> draws;
    };
    int width = 0, height = 0;
    double worldToDevice[6] = {};
    std::vector<Level> levels;
};
bool operator==(const StencilKey& x, const StencilKey& y);

// A clip's finished mask, kept for the frames after: a stencil drawn again from the same images
// at the same places (the rangoli's pattern, a scroll view's window) needs no drawing,
// thresholding or inverting, and the mask no clearing.
struct RetainedClip {
    StencilKey key;
    // Held, so that no other image comes to live at an address the key names.
    std::vector<std::shared_ptr<SourceImage>> images;
    pixman_image_t* mask = nullptr;
    PixelBox rect, solid, dirty;
    // Boxes (in bands of kFullBand rows from rect.y0, left to right in a band) where the mask is
    // 255: an opaque image drawn through it covers them as if unclipped, and blending there need
    // not read the mask. fullBands[b] is band b's first box; one more at the end.
    static constexpr int kFullBand = 16;
    std::vector<PixelBox> full;
    std::vector<std::uint32_t> fullBands;
    ClearRuns runs;          // of the mask, made when an image is first blended through it
    std::uint64_t used = 0;  // the frame it was last drawn (or made, or planned) in
    RetainedClip() = default;
    RetainedClip(const RetainedClip&) = delete;
    RetainedClip& operator=(const RetainedClip&) = delete;
    ~RetainedClip() {
        if (mask) pixman_image_unref(mask);
    }
};

// What every canvas of one renderer shares.
struct Resources {
    ImageCache images;
    PrescaledCache prescaled;
    std::shared_ptr<FontEngine> fonts = std::make_shared<FontEngine>();
    std::vector<std::uint32_t> scratch;  // the tinted-source temporary
    std::vector<std::uint32_t> padScratch;  // a padded source that is not kept
    // An axis-aligned bilinear draw's columns: per target column, the source column and weights
    // (read by every band of its rows).
    std::vector<std::int32_t> columnIndex, columnWeight;
    std::vector<int> firstTarget;
    // Cleared a8 images of the frame's size for clipping nodes' stencils (a scroll view clips
    // every frame): allocated once, cleared where they were drawn on.
    std::vector<pixman_image_t*> stencils;
    std::vector<std::unique_ptr<RetainedClip>> retained;
    ~Resources() {
        retained.clear();
        for (pixman_image_t* s : stencils) pixman_image_unref(s);
    }
    // A stencil image back to the pool (cleared where `dirty` says it may not be), or let go
    // when the pool is full.
    void giveBackStencil(pixman_image_t* a8, const PixelBox& dirty);
    // Lets go of the retained masks not drawn in frame `now` (all of them: any frame).
    void releaseRetained(std::uint64_t now);
    std::uint64_t now = 0;               // frames drawn, for the caches' ages
    // Images wholly outside the target are skipped before they are looked up; `culled` counts
    // them since the renderer last reset it.
    bool cull = true;
    std::uint64_t culled = 0;
    // The faster paths (spans, scaled copies, fills, skipping what is covered); off only to
    // compare against the general ones.
    bool fast = true;
    std::uint64_t covered = 0;
    // Threads that share out the rows of large images (none: the caller draws them all).
    std::shared_ptr<RowWorkers> workers;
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

    // While recording, draws are kept and run at flush(), leaving out what an opaque image drawn
    // later wholly covers (a frame's drawing; a render texture's is drawn at once).
    void record(bool on) { recording_ = on; }
    void flush();

private:
    using Box = PixelBox;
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
        bool sharedMask = false;            // `mask` is an enclosing level's (a reference), not pooled
        Box drawn;                          // the union of the stencil's draws
        Box rect;                           // once clipping: nothing shows outside it
        Box dirty;                          // what may be non-zero in stencil / mask (its own)
        Box solid;                          // a box where the mask is known to be 255 throughout
        // While the stencil is drawn: what it is drawn from, for keeping the mask it makes.
        std::shared_ptr<StencilKey> key;
        std::vector<std::shared_ptr<SourceImage>> keyImages;
    };
    // The mask clipped drawing over `box` goes through: none where the innermost clip lets all
    // of the box through (inside a scroll view, say), which keeps the faster paths open.
    pixman_image_t* clipMaskOver(const Box& box) const;
    void findSolid(ClipLevel& level) const;
    // A frame-sized, cleared a8 image from the pool (or new), and back to it, cleared.
    pixman_image_t* takeStencil();
    void giveBack(pixman_image_t* a8, const Box& dirty);
    void markDirty(ClipLevel& level, const Box& box) const;

    // Draws the `sw`×`sh` image `src` placed by `toDevice` (source pixels → device pixels).
    // Nearest-sampled premultiplied OVER of a large rotated image; false when the case is not one
    // it handles (blend, tint, clip or pixel format), and nothing was drawn.
    bool rotatedOver(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& box, const Color3B& tint,
                     float alpha, const BlendFunc& blend);
    // Bilinear OVER or ADD of a rotated (or skewed) image with any tint and opacity, unclipped:
    // pixman's general path's pixels, each row sampled only over the span the source reaches and
    // without a bounds test inside it; false (nothing drawn) for a case it does not take.
    // `placed` is the box the placement's transform is taken from, `box` what is drawn of it.
    bool rotatedBilinear(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& placed, const Box& box,
                         const Color3B& tint, float alpha, const BlendFunc& blendFunc, SourceImage* image, int sx0, int sy0);
    // Bilinear OVER or ADD of an image scaled (and mirrored) without turning, edge texels held,
    // any tint and opacity, unclipped: pixman's pixels for the placement, down then across.
    bool axisBilinear(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& placed, const Box& box,
                      const Color3B& tint, float alpha, const BlendFunc& blendFunc);
    // OVER of an image placed on whole pixels (source pixel srcX, srcY at box.x0, box.y0), through
    // `mask` (a8, target coordinates) if given, in rows of our own: pixman's pixels, eight or four
    // at a time with clear ones skipped. False for a case it does not take.
    // `srcRuns` (in the source's pixels, offset by runX, runY) and `maskRuns` (target pixels), when
    // given, say where the source and the mask are clear; only what lies within both is blended.
    // `blend`, when given (no mask then), scales the source and draws it over or adds it.
    bool overRows(pixman_image_t* src, int srcX, int srcY, const Box& box, pixman_image_t* mask, ClearRuns* srcRuns = nullptr,
                  int runX = 0, int runY = 0, const RowBlend* blend = nullptr);
    // OVER of an image enlarged on its nearest texels (as pixman samples them, edges held),
    // unfaded and untinted, through `mask` if given: each target row gathered from its source row
    // (once for the rows that share it), then blended as overRows blends. `image`, when given, is
    // the decoded image `src` is a rectangle at sx0, sy0 of: where it is clear is skipped.
    bool nearestRows(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& placed, const Box& box,
                     const BlendFunc& blendFunc, pixman_image_t* mask, SourceImage* image, int sx0, int sy0);
    // Calls job(first, end) over bands of [0, count) (rows, or pieces of rows, in order), on the
    // helper threads as well when `work` (pixels, weighted by what each costs against a plain
    // blend) is enough to share. Bands write disjoint pixels and only read what the canvas holds,
    // so the picture is the same either way.
    void shareRows(int count, long work, const std::function<void(int first, int end)>& job) const;
    // Target row y's pixels [l, r) blended from `from` (pixel l's source) through `mask`, whose
    // kept clip `kept` (if any) says where it is full: there the mask is not read.
    void maskedSpan(int y, int l, int r, const std::uint32_t* from, pixman_image_t* mask, const RetainedClip* kept, bool opaque);
    // The kept clip whose mask `mask` is, if any.
    const RetainedClip* keptWithMask(const pixman_image_t* mask) const;
    // `src` (sw × sh) with a transparent texel all round, its stride sw + 2: kept with `image`
    // (the decoded image it is a rectangle at sx0, sy0 of) when there is one, made anew otherwise.
    const std::uint32_t* paddedPixels(pixman_image_t* src, int sw, int sh, SourceImage* image, int sx0, int sy0);
    // `content`, when known, is where the source's not fully transparent pixels are (source
    // pixels): under a bounded blend the rest of it cannot change the target.
    // `image`, when given, is the decoded image `src` is (a rectangle at sx0, sy0 of): its scaled
    // copies and its single pixel are used where they give the same pixels.
    void composite(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Color3B& tint, float alpha,
                   const BlendFunc& blend, const Box* content = nullptr, SourceImage* image = nullptr, int sx0 = 0,
                   int sy0 = 0);
    // The copy of `image` scaled as `toDevice` places it over the target pixels `placed`, sampled
    // with `filter` and `repeat` as the direct path would, once it has been placed so in an
    // earlier frame; null otherwise.
    ScaledCopy* scaledCopy(SourceImage& image, pixman_image_t* src, int sx0, int sy0, int sw, int sh,
                           const Affine& toDevice, const Box& placed, pixman_filter_t filter, pixman_repeat_t repeat);
    void stencilImage(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& box,
                      SourceImage* image = nullptr, int sx0 = 0, int sy0 = 0);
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

    // An image command worked out as far as its placement.
    struct PreparedImage {
        std::shared_ptr<SourceImage> img;
        int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
        Affine toDevice;
        float alpha = 1;
        Color3B tint;
        BlendFunc blend;
        // A render texture's pixels (null for a decoded file): blended only where painted.
        std::shared_ptr<PixelImage> pixels;
    };
    struct Op {
        enum class Kind { Image, Triangles, Text, Stencil, Clipped, EndClip, Fill } kind = Kind::Image;
        PreparedImage image;
        DrawState state;
        TextureHandle texture;
        std::vector<Vertex> vertices;
        BlendFunc blend;
        TextCommand text;
        std::string textString, fontString;
        float threshold = 1;
        bool inverted = false;
        std::uint32_t colour = 0;
        pixman_op_t fillOp = PIXMAN_OP_SRC;
        bool skip = false;
        std::size_t coversAbove = 0;  // how many of flush's covers come after this op
    };
    bool prepareImage(const DrawState& state, const ImageCommand& cmd, PreparedImage& p);
    void drawPrepared(const PreparedImage& p);
    void drawTrianglesNow(const DrawState& state, const TrianglesCommand& cmd);
    void drawTextNow(const DrawState& state, const TextCommand& cmd);
    void beginStencilNow(float alphaThreshold);
    void beginClippedNow(bool inverted);
    void endClipNow();
    void fillNow(std::uint32_t premultipliedArgb, pixman_op_t op);
    bool buildingStencil() const;
    // The device pixels an op can change, and (for an opaque image drawn unclipped) those it
    // wholly covers; false when not known.
    bool reach(const Op& op, Box& box) const;
    bool covers(const Op& op, Box& box) const;

    // The level of a key for the clip whose stencil ops[begin] starts and ops[clipped] ends (its
    // images added to `images`); false when a draw there is not one a key can name.
    bool keyLevel(const std::vector<Op>& ops, std::size_t begin, std::size_t clipped, StencilKey::Level& level,
                  std::vector<std::shared_ptr<SourceImage>>& images) const;
    // Starts a clip from a retained mask, drawn clipped at once.
    void beginRetained(RetainedClip& r, float threshold);
    // Keeps the mask the innermost clip has just made, under its key.
    void retainMask();
    // Runs one op; `clipTo`, when given, is where its pixels can still show (a pixman region of
    // the target): what lies outside it an op above covers.
    void run(Op& op, const pixman_region32_t* clipTo);

    bool recording_ = false;
    // The clip region set on the target for the op being run, if any: pixman honours it, and so
    // does overRows (the other rows of our own draw under it too, which changes no pixel that
    // shows).
    const pixman_region32_t* clipRegion_ = nullptr;
    std::vector<Op> ops_;
    // While recording: what is being built at each clip level (true: a stencil).
    std::vector<bool> recordedLevels_;
    // Device boxes that opaque images drawn later cover wholly; while an op runs, the ones above it.
    std::vector<Box> covers_;
    const Box* coversAbove_ = nullptr;
    std::size_t coversAboveCount_ = 0;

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
