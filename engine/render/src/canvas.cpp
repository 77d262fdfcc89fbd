// Executing draw commands on pixman images.
//
// Blending: pixels are premultiplied, and blend factors apply to premultiplied values, with one
// convention: a source factor of SRC_ALPHA counts as ONE, because the alpha is already in the
// pixels. So {SRC_ALPHA, ONE_MINUS_SRC_ALPHA} is the ordinary alpha blend (as {ONE, ...} is),
// {SRC_ALPHA, ONE} adds, and {ZERO, ONE_MINUS_SRC_ALPHA} erases. Pairs that pixman has an operator
// for go through pixman; the others through a per-pixel loop.
#include "canvas.h"

#include "blend_row.h"
#include "sample_row.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <cstdlib>

namespace zel::render {

namespace {

// pixman's transforms and polygons are 16.16 fixed point: anything handed to it stays well inside.
constexpr double kMaxFixed = 30000;
// A third of a 768 × 1024 frame.
constexpr long kLargeRotatedPixels = 262144;
// Device pixels an image must lie beyond the target's edge to be culled. The exact placement
// moves an image by at most half a pixel (whole-pixel rounding of translations, half-pixel edges
// of scales), so a culled image is always one the exact placement would have drawn nothing of.
constexpr double kCullMargin = 2;
// Source pixels kept around an image's content: a bilinear sample reads the texels on either side
// of its point, so outside this margin every sample is transparent.
constexpr int kContentMargin = 2;
// Images stretched (never shrunk) or flipped that cover at least this much of the target
// (backdrops on a larger device frame, the flipped sky) are sampled nearest: pixman's bilinear
// scaling costs about three times a plain blend, and enlarged soft art looks the same. Shrunk
// images keep bilinear sampling, which does not drop their thin lines.
constexpr long kLargeScaledPixels = 131072;
// Stencils, and images drawn through a clip's mask, covering at least this many pixels are
// sampled once for a placement that holds (smaller ones are cheap, and many animate). Through a
// mask pixman may round a copied pixel one step from a sampled one: only large art goes so.
constexpr long kLargeCopyPixels = 131072;
// Rows of an image are shared out among the renderer's helper threads from this much work, in
// pixels plainly blended (about half a nanosecond each); a frame's helpers are awake between its
// draws, and handing them a job costs a few microseconds.
constexpr long kSharedWork = 32768;
// What a pixel costs against a plain blend: sampled bilinearly, turned or scaled.
constexpr long kRotatedBilinearCost = 6, kAxisBilinearCost = 3;

// The matrix pixman would be given for drawing the target box `placed` by `toDevice` (target
// pixels from the box's corner to source pixels), in its 16.16 fixed point: row 0 (m00 m01 m02)
// gives u, row 1 v. False when it does not fit.
struct FixedMatrix {
    std::int64_t m00 = 0, m01 = 0, m02 = 0, m10 = 0, m11 = 0, m12 = 0;
    bool axisAligned() const { return m01 == 0 && m10 == 0; }
};
bool fixedMatrix(const Affine& toDevice, const PixelBox& placed, FixedMatrix& f) {
    const Affine m = toDevice.inverse() * Affine(1, 0, 0, 1, placed.x0, placed.y0);
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(v) || std::fabs(v) > kMaxFixed) return false;
    f = {pixman_double_to_fixed(m.a), pixman_double_to_fixed(m.c), pixman_double_to_fixed(m.tx),
         pixman_double_to_fixed(m.b), pixman_double_to_fixed(m.d), pixman_double_to_fixed(m.ty)};
    return true;
}

// The rows [y0, y1) that a region (its rectangles in bands of rows, left to right within a band)
// leaves open: per row, its band's first rectangle and how many there are.
struct RegionRow {
    int y, first, count;
};
std::vector<RegionRow> regionRows(const pixman_region32_t* region, int y0, int y1, const pixman_box32_t*& parts) {
    std::vector<RegionRow> rows;
    int count = 0;
    parts = pixman_region32_rectangles(const_cast<pixman_region32_t*>(region), &count);
    for (int k = 0; k < count;) {
        int end = k;
        while (end < count && parts[end].y1 == parts[k].y1) ++end;
        for (int y = std::max(y0, parts[k].y1); y < std::min(y1, parts[k].y2); ++y) rows.push_back({y, k, end - k});
        k = end;
    }
    return rows;
}

bool isLinearIdentity(const Affine& m) {
    return std::fabs(m.a - 1) < 1e-6 && std::fabs(m.b) < 1e-6 && std::fabs(m.c) < 1e-6 && std::fabs(m.d - 1) < 1e-6;
}

bool setTransform(pixman_image_t* img, const Affine& m) {
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(v) || std::fabs(v) > kMaxFixed) return false;
    pixman_transform_t t;
    t.matrix[0][0] = pixman_double_to_fixed(m.a);
    t.matrix[0][1] = pixman_double_to_fixed(m.c);
    t.matrix[0][2] = pixman_double_to_fixed(m.tx);
    t.matrix[1][0] = pixman_double_to_fixed(m.b);
    t.matrix[1][1] = pixman_double_to_fixed(m.d);
    t.matrix[1][2] = pixman_double_to_fixed(m.ty);
    t.matrix[2][0] = 0;
    t.matrix[2][1] = 0;
    t.matrix[2][2] = pixman_fixed_1;
    return pixman_image_set_transform(img, &t) != 0;
}

void clearTransform(pixman_image_t* img) {
    pixman_image_set_transform(img, nullptr);
    pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

std::uint16_t c16(double v) { return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// The bytes a tinted, faded source's channels are multiplied by: those of the solid mask pixman
// would be given for them (a channel of a solid colour is its 16-bit value's top byte).
struct ChannelBytes {
    std::uint32_t a = 255, r = 255, g = 255, b = 255;
};
ChannelBytes channelBytes(const Color3B& tint, float alpha) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(c16(v) >> 8); };
    const double a = std::clamp(static_cast<double>(alpha), 0.0, 1.0);
    const std::uint32_t ma = byte(a);
    if (tint == Color3B::WHITE) return {ma, ma, ma, ma};
    return {ma, byte(tint.r / 255.0 * a), byte(tint.g / 255.0 * a), byte(tint.b / 255.0 * a)};
}

// Narrows [lo, hi) to the i with min ≤ start + i·step < limit, exactly, in integers. (A rotated
// image's rows each take a few of these: estimated in floating point, settled by the exact test.)
void narrowSpan(std::int64_t start, std::int64_t step, std::int64_t min, std::int64_t limit, std::int64_t& lo,
                std::int64_t& hi) {
    const auto in = [&](std::int64_t i) {
        const std::int64_t x = start + i * step;
        return x >= min && x < limit;
    };
    if (step == 0) {
        if (!in(0)) hi = lo;
        return;
    }
    const double t0 = static_cast<double>(min - start) / static_cast<double>(step);
    const double t1 = static_cast<double>(limit - start) / static_cast<double>(step);
    std::int64_t first = static_cast<std::int64_t>(std::floor(std::min(t0, t1))) - 1;
    std::int64_t last = static_cast<std::int64_t>(std::ceil(std::max(t0, t1))) + 1;
    while (first <= last && !in(first)) ++first;
    while (last >= first && !in(last)) --last;
    if (first > last) {
        hi = lo;
        return;
    }
    lo = std::max(lo, first);
    hi = std::min(hi, last + 1);
}

// A solid premultiplied colour from straight rgb (0..255) and an alpha 0..1.
pixman_image_t* solid(const Color3B& rgb, double alpha, bool componentAlpha) {
    pixman_color_t c{c16(rgb.r / 255.0 * alpha), c16(rgb.g / 255.0 * alpha), c16(rgb.b / 255.0 * alpha), c16(alpha)};
    pixman_image_t* img = pixman_image_create_solid_fill(&c);
    if (img && componentAlpha) pixman_image_set_component_alpha(img, 1);
    return img;
}

pixman_point_fixed_t point(double x, double y) { return {pixman_double_to_fixed(x), pixman_double_to_fixed(y)}; }

// Adds the coverage of a convex polygon to an a8 image whose pixel (0, 0) is device pixel
// (ox, oy). The polygon is first cut to `x0..x1 × y0..y1` (device pixels, a little larger than
// the image), so a shape far bigger than the screen stays inside fixed-point range.
void addPolygon(pixman_image_t* a8, const double* xs, const double* ys, int n, double x0, double y0, double x1, double y1,
                double ox, double oy) {
    std::vector<std::pair<double, double>> poly, next;
    for (int i = 0; i < n; ++i) poly.emplace_back(xs[i], ys[i]);
    auto cut = [&](auto inside, auto cross) {
        next.clear();
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const auto& a = poly[i];
            const auto& b = poly[(i + 1) % poly.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia) next.push_back(a);
            if (ia != ib) next.push_back(cross(a, b));
        }
        poly.swap(next);
    };
    auto atX = [](double x) {
        return [x](const std::pair<double, double>& a, const std::pair<double, double>& b) {
            const double t = (x - a.first) / (b.first - a.first);
            return std::pair<double, double>{x, a.second + (b.second - a.second) * t};
        };
    };
    auto atY = [](double y) {
        return [y](const std::pair<double, double>& a, const std::pair<double, double>& b) {
            const double t = (y - a.second) / (b.second - a.second);
            return std::pair<double, double>{a.first + (b.first - a.first) * t, y};
        };
    };
    x0 -= 1;
    y0 -= 1;
    x1 += 1;
    y1 += 1;
    cut([x0](const auto& p) { return p.first >= x0; }, atX(x0));
    if (poly.size() >= 3) cut([x1](const auto& p) { return p.first <= x1; }, atX(x1));
    if (poly.size() >= 3) cut([y0](const auto& p) { return p.second >= y0; }, atY(y0));
    if (poly.size() >= 3) cut([y1](const auto& p) { return p.second <= y1; }, atY(y1));
    if (poly.size() < 3) return;
    std::vector<pixman_triangle_t> tris;
    for (std::size_t i = 1; i + 1 < poly.size(); ++i)
        tris.push_back({point(poly[0].first - ox, poly[0].second - oy), point(poly[i].first - ox, poly[i].second - oy),
                        point(poly[i + 1].first - ox, poly[i + 1].second - oy)});
    pixman_add_triangles(a8, 0, 0, static_cast<int>(tris.size()), tris.data());
}

// The device rectangle (left, top, right, bottom) when six vertices are two triangles covering
// one axis-aligned rectangle, as a filled rectangle is drawn.
std::optional<std::array<double, 4>> rectangleOf(const double* xs, const double* ys) {
    const double l = *std::min_element(xs, xs + 6), r = *std::max_element(xs, xs + 6);
    const double t = *std::min_element(ys, ys + 6), b = *std::max_element(ys, ys + 6);
    for (int i = 0; i < 6; ++i)
        if ((xs[i] != l && xs[i] != r) || (ys[i] != t && ys[i] != b)) return std::nullopt;
    // Both triangles must have some area, and together they hold all four corners.
    int corners = 0;
    for (double x : {l, r})
        for (double y : {t, b})
            for (int i = 0; i < 6; ++i)
                if (xs[i] == x && ys[i] == y) {
                    ++corners;
                    break;
                }
    auto area = [&](int k) {
        return (xs[k + 1] - xs[k]) * (ys[k + 2] - ys[k]) - (xs[k + 2] - xs[k]) * (ys[k + 1] - ys[k]);
    };
    if (corners != 4 || area(0) == 0 || area(3) == 0 || !(r > l) || !(b > t)) return std::nullopt;
    return std::array<double, 4>{l, t, r, b};
}

// Adds an axis-aligned rectangle's coverage, each pixel by the share of it the rectangle covers.
// A scroll view's window is drawn into a stencil every frame, and the rasteriser's cost goes with
// the rows it spans even where whole pixels are covered.
void addRectangle(pixman_image_t* a8, const std::array<double, 4>& rect, double x0, double y0, double x1, double y1) {
    const double l = std::max(rect[0], x0), t = std::max(rect[1], y0), r = std::min(rect[2], x1), b = std::min(rect[3], y1);
    if (!(r > l) || !(b > t)) return;
    const int px0 = static_cast<int>(std::floor(l)), px1 = static_cast<int>(std::ceil(r));
    const int py0 = static_cast<int>(std::floor(t)), py1 = static_cast<int>(std::ceil(b));
    const int il = static_cast<int>(std::ceil(l)), ir = static_cast<int>(std::floor(r));
    const int it = static_cast<int>(std::ceil(t)), ib = static_cast<int>(std::floor(b));
    if (ir > il && ib > it) {
        const pixman_color_t full{0, 0, 0, 0xFFFF};
        const pixman_rectangle16_t inside{static_cast<std::int16_t>(il), static_cast<std::int16_t>(it),
                                          static_cast<std::uint16_t>(ir - il), static_cast<std::uint16_t>(ib - it)};
        pixman_image_fill_rectangles(PIXMAN_OP_ADD, a8, &full, 1, &inside);
    }
    auto* data = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(a8));
    const int stride = pixman_image_get_stride(a8);
    const int width = pixman_image_get_width(a8), height = pixman_image_get_height(a8);
    auto share = [](int p, double lo, double hi) { return std::max(0.0, std::min(hi, p + 1.0) - std::max(lo, static_cast<double>(p))); };
    auto add = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const double c = share(x, l, r) * share(y, t, b);
        std::uint8_t& v = data[static_cast<std::ptrdiff_t>(y) * stride + x];
        v = static_cast<std::uint8_t>(std::min(255L, v + std::lround(c * 255)));
    };
    // The rim: columns and rows of pixels the edges cross.
    for (int y = py0; y < py1; ++y) {
        const bool rimRow = (y < it) || (y >= ib);
        if (rimRow) {
            for (int x = px0; x < px1; ++x) add(x, y);
        } else {
            for (int x = px0; x < il; ++x) add(x, y);
            for (int x = std::max(ir, il); x < px1; ++x) add(x, y);
        }
    }
}

bool bounded(const BlendFunc& b) { return b.dst == BlendFactor::ONE || b.dst == BlendFactor::ONE_MINUS_SRC_ALPHA; }

int a8Stride(int width) { return (width + 3) & ~3; }

pixman_image_t* newA8(int width, int height) {
    return pixman_image_create_bits(PIXMAN_a8, width, height, nullptr, a8Stride(width));
}

void threshold(pixman_image_t* a8, float level) {
    auto* data = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(a8));
    const int stride = pixman_image_get_stride(a8), w = pixman_image_get_width(a8), h = pixman_image_get_height(a8);
    // A byte exceeds level · 255 exactly when it exceeds the floor of it.
    const float scaled = std::clamp(level * 255.0f, -1.0f, 255.0f);
    const int cut = static_cast<int>(std::floor(scaled));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) row[x] = row[x] > cut ? 255 : 0;
    }
}

// An axis-aligned quad whose corners are whole device pixels, as a box.
bool wholePixelRect(const double* xs, const double* ys, int n, int& x0, int& y0, int& x1, int& y1) {
    const double minX = *std::min_element(xs, xs + n), maxX = *std::max_element(xs, xs + n);
    const double minY = *std::min_element(ys, ys + n), maxY = *std::max_element(ys, ys + n);
    for (double v : {minX, maxX, minY, maxY})
        if (!std::isfinite(v) || std::fabs(v - std::round(v)) > 1e-6 || std::fabs(v) > kMaxFixed) return false;
    for (int i = 0; i < n; ++i) {
        const bool onX = std::fabs(xs[i] - minX) < 1e-6 || std::fabs(xs[i] - maxX) < 1e-6;
        const bool onY = std::fabs(ys[i] - minY) < 1e-6 || std::fabs(ys[i] - maxY) < 1e-6;
        if (!onX || !onY) return false;
    }
    x0 = static_cast<int>(std::round(minX));
    y0 = static_cast<int>(std::round(minY));
    x1 = static_cast<int>(std::round(maxX));
    y1 = static_cast<int>(std::round(maxY));
    return x1 > x0 && y1 > y0;
}

// mask = mask · other / 255 over a box of both (a8, same coordinates), rounded as pixman's IN:
// pixman has no fast path for two a8 images, and nested clips do this over the whole frame.
void multiplyA8(pixman_image_t* mask, pixman_image_t* other, int x0, int y0, int x1, int y1) {
    auto* dst = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(mask));
    const auto* src = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(other));
    const std::ptrdiff_t ds = pixman_image_get_stride(mask), ss = pixman_image_get_stride(other);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* d = dst + y * ds;
        const std::uint8_t* o = src + y * ss;
        for (int x = x0; x < x1; ++x) {
            const unsigned t = static_cast<unsigned>(d[x]) * o[x] + 0x80;
            d[x] = static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
        }
    }
}

struct Releaser {
    pixman_image_t* img;
    ~Releaser() {
        if (img) pixman_image_unref(img);
    }
};

double factor(BlendFactor f, bool isSource, int ch, const double* s, const double* d) {
    switch (f) {
    case BlendFactor::ZERO: return 0;
    case BlendFactor::ONE: return 1;
    case BlendFactor::SRC_ALPHA: return isSource ? 1 : s[3];
    case BlendFactor::ONE_MINUS_SRC_ALPHA: return 1 - s[3];
    case BlendFactor::DST_ALPHA: return d[3];
    case BlendFactor::ONE_MINUS_DST_ALPHA: return 1 - d[3];
    case BlendFactor::SRC_COLOR: return s[ch];
    case BlendFactor::ONE_MINUS_SRC_COLOR: return 1 - s[ch];
    case BlendFactor::DST_COLOR: return d[ch];
    case BlendFactor::ONE_MINUS_DST_COLOR: return 1 - d[ch];
    }
    return 0;
}

} // namespace

bool pixmanOp(const BlendFunc& blend, pixman_op_t& op) {
    using F = BlendFactor;
    const F s = blend.src == F::SRC_ALPHA ? F::ONE : blend.src;
    const F d = blend.dst;
    struct Entry {
        F s, d;
        pixman_op_t op;
    };
    static constexpr Entry table[] = {
        {F::ZERO, F::ZERO, PIXMAN_OP_CLEAR},
        {F::ZERO, F::ONE, PIXMAN_OP_DST},
        {F::ZERO, F::SRC_ALPHA, PIXMAN_OP_IN_REVERSE},
        {F::ZERO, F::ONE_MINUS_SRC_ALPHA, PIXMAN_OP_OUT_REVERSE},
        {F::ONE, F::ZERO, PIXMAN_OP_SRC},
        {F::ONE, F::ONE, PIXMAN_OP_ADD},
        {F::ONE, F::ONE_MINUS_SRC_ALPHA, PIXMAN_OP_OVER},
        {F::DST_ALPHA, F::ZERO, PIXMAN_OP_IN},
        {F::DST_ALPHA, F::ONE_MINUS_SRC_ALPHA, PIXMAN_OP_ATOP},
        {F::ONE_MINUS_DST_ALPHA, F::ZERO, PIXMAN_OP_OUT},
        {F::ONE_MINUS_DST_ALPHA, F::ONE, PIXMAN_OP_OVER_REVERSE},
        {F::ONE_MINUS_DST_ALPHA, F::SRC_ALPHA, PIXMAN_OP_ATOP_REVERSE},
        {F::ONE_MINUS_DST_ALPHA, F::ONE_MINUS_SRC_ALPHA, PIXMAN_OP_XOR},
    };
    for (const Entry& e : table)
        if (e.s == s && e.d == d) {
            op = e.op;
            return true;
        }
    return false;
}

Canvas::Canvas(Resources& resources, pixman_image_t* target, int width, int height, const AffineTransform& worldToDevice,
               const PixelImage* self)
    : res_(resources), target_(target), width_(width), height_(height), worldToDevice_(worldToDevice), self_(self) {}

std::optional<Rect> Canvas::visibleWorldRect() const {
    const Affine toWorld = worldToDevice_.inverse();
    double xs[4], ys[4];
    const double px[4] = {0, static_cast<double>(width_), 0, static_cast<double>(width_)};
    const double py[4] = {0, 0, static_cast<double>(height_), static_cast<double>(height_)};
    for (int i = 0; i < 4; ++i) toWorld.apply(px[i], py[i], xs[i], ys[i]);
    const double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    const double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    return Rect(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX),
                static_cast<float>(maxY - minY));
}

Canvas::~Canvas() {
    for (ClipLevel& l : clips_) {
        if (l.stencil) giveBack(l.stencil, l.dirty);
        if (l.mask && l.sharedMask) pixman_image_unref(l.mask);
        else if (l.mask) giveBack(l.mask, l.dirty);
    }
}

pixman_image_t* Canvas::takeStencil() {
    while (!res_.stencils.empty()) {
        pixman_image_t* a8 = res_.stencils.back();
        res_.stencils.pop_back();
        if (pixman_image_get_width(a8) == width_ && pixman_image_get_height(a8) == height_) return a8;
        pixman_image_unref(a8);
    }
    return newA8(width_, height_);
}

void Canvas::giveBack(pixman_image_t* a8, const Box& dirty) { res_.giveBackStencil(a8, dirty); }

void Resources::giveBackStencil(pixman_image_t* a8, const PixelBox& dirty) {
    constexpr std::size_t kPool = 4;
    if (stencils.size() >= kPool) {
        pixman_image_unref(a8);
        return;
    }
    if (!dirty.empty()) {
        auto* data = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(a8));
        const int stride = pixman_image_get_stride(a8);
        for (int y = dirty.y0; y < dirty.y1; ++y)
            std::fill_n(data + static_cast<std::ptrdiff_t>(y) * stride + dirty.x0, dirty.width(), std::uint8_t{0});
    }
    stencils.push_back(a8);
}

void Resources::releaseRetained(std::uint64_t now) {
    std::erase_if(retained, [&](std::unique_ptr<RetainedClip>& r) {
        if (r->used >= now) return false;
        giveBackStencil(r->mask, r->dirty);
        r->mask = nullptr;
        return true;
    });
}

bool operator==(const StencilKey& x, const StencilKey& y) {
    const auto sameDraw = [](const StencilKey::Draw& a, const StencilKey::Draw& b) {
        if (a.image != b.image || a.sx0 != b.sx0 || a.sy0 != b.sy0 || a.sx1 != b.sx1 || a.sy1 != b.sy1 ||
            !std::equal(a.m, a.m + 6, b.m) || a.opacity != b.opacity || !(a.blend == b.blend) ||
            a.vertices.size() != b.vertices.size())
            return false;
        for (std::size_t i = 0; i < a.vertices.size(); ++i) {
            const Vertex &p = a.vertices[i], &q = b.vertices[i];
            if (!(p.position == q.position) || !(p.texCoord == q.texCoord) || !(p.color == q.color)) return false;
        }
        return true;
    };
    const auto sameLevel = [&](const StencilKey::Level& a, const StencilKey::Level& b) {
        return a.threshold == b.threshold && a.inverted == b.inverted &&
               std::equal(a.draws.begin(), a.draws.end(), b.draws.begin(), b.draws.end(), sameDraw);
    };
    return x.width == y.width && x.height == y.height && std::equal(x.worldToDevice, x.worldToDevice + 6, y.worldToDevice) &&
           std::equal(x.levels.begin(), x.levels.end(), y.levels.begin(), y.levels.end(), sameLevel);
}

void Canvas::markDirty(ClipLevel& level, const Box& box) const {
    // Polygons are cut a pixel outside their box; a pixel more for their edges.
    const Box b{std::max(0, box.x0 - 2), std::max(0, box.y0 - 2), std::min(width_, box.x1 + 2), std::min(height_, box.y1 + 2)};
    if (b.empty()) return;
    if (level.dirty.empty()) {
        level.dirty = b;
        return;
    }
    level.dirty = Box{std::min(level.dirty.x0, b.x0), std::min(level.dirty.y0, b.y0), std::max(level.dirty.x1, b.x1),
                      std::max(level.dirty.y1, b.y1)};
}

void Canvas::noteTouched(const Box& box) {
    if (box.empty()) return;
    if (touched_.empty()) {
        touched_ = box;
        return;
    }
    touched_.x0 = std::min(touched_.x0, box.x0);
    touched_.y0 = std::min(touched_.y0, box.y0);
    touched_.x1 = std::max(touched_.x1, box.x1);
    touched_.y1 = std::max(touched_.y1, box.y1);
}

bool Canvas::touchedBox(int& x0, int& y0, int& x1, int& y1) const {
    x0 = touched_.x0;
    y0 = touched_.y0;
    x1 = touched_.x1;
    y1 = touched_.y1;
    return !touched_.empty();
}

void Canvas::fillNow(std::uint32_t p, pixman_op_t op) {
    noteTouched(Box{0, 0, width_, height_});
    pixman_color_t c{static_cast<std::uint16_t>(((p >> 16) & 0xFF) * 257), static_cast<std::uint16_t>(((p >> 8) & 0xFF) * 257),
                     static_cast<std::uint16_t>((p & 0xFF) * 257), static_cast<std::uint16_t>((p >> 24) * 257)};
    pixman_rectangle16_t r{0, 0, static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(height_)};
    pixman_image_fill_rectangles(op, target_, &c, 1, &r);
}

bool Canvas::boxOf(const double* xs, const double* ys, int n, Box& box) const {
    double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    // Nodes parked far outside the screen (the game parks them at 1e8) end here.
    if (maxX <= 0 || maxY <= 0 || minX >= width_ || minY >= height_) return false;
    box.x0 = static_cast<int>(std::floor(std::max(minX, 0.0)));
    box.y0 = static_cast<int>(std::floor(std::max(minY, 0.0)));
    box.x1 = static_cast<int>(std::ceil(std::min(maxX, static_cast<double>(width_))));
    box.y1 = static_cast<int>(std::ceil(std::min(maxY, static_cast<double>(height_))));
    return !box.empty();
}

bool Canvas::outside(const DrawState& state, const Rect& dest) const {
    const Affine m = worldToDevice_ * Affine(state.transform);
    const double x0 = dest.getMinX(), x1 = dest.getMaxX(), y0 = dest.getMinY(), y1 = dest.getMaxY();
    double xs[4], ys[4];
    m.apply(x0, y0, xs[0], ys[0]);
    m.apply(x1, y0, xs[1], ys[1]);
    m.apply(x1, y1, xs[2], ys[2]);
    m.apply(x0, y1, xs[3], ys[3]);
    double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 0; i < 4; ++i) {
        // Left to the exact path, which refuses what it cannot place.
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    return maxX < -kCullMargin || maxY < -kCullMargin || minX > width_ + kCullMargin || minY > height_ + kCullMargin;
}

pixman_image_t* Canvas::clipMaskOver(const Box& box) const {
    const ClipLevel* level = clippingLevel();
    if (!level || !level->mask) return nullptr;
    const Box& in = level->solid;
    // A mask of 255 changes nothing a source gives: the unmasked paths give the same.
    if (res_.fast && !in.empty() && box.x0 >= in.x0 && box.y0 >= in.y0 && box.x1 <= in.x1 && box.y1 <= in.y1)
        return nullptr;
    return level->mask;
}

const Canvas::ClipLevel* Canvas::clippingLevel() const {
    for (auto it = clips_.rbegin(); it != clips_.rend(); ++it)
        if (!it->building && !it->passThrough) return &*it;
    return nullptr;
}

pixman_image_t* Canvas::clipMask() const {
    const ClipLevel* level = clippingLevel();
    return level ? level->mask : nullptr;
}

bool Canvas::clipToRect(Box& box) const {
    if (const ClipLevel* level = clippingLevel()) {
        box.x0 = std::max(box.x0, level->rect.x0);
        box.y0 = std::max(box.y0, level->rect.y0);
        box.x1 = std::min(box.x1, level->rect.x1);
        box.y1 = std::min(box.y1, level->rect.y1);
    }
    return !box.empty();
}

Canvas::ClipLevel* Canvas::stencilLevel() {
    for (auto it = clips_.rbegin(); it != clips_.rend(); ++it)
        if (it->building && !it->passThrough) return &*it;
    return nullptr;
}

pixman_image_t* Canvas::stencilImageOf(ClipLevel& level) {
    if (level.stencil) return level.stencil;
    level.stencil = takeStencil();
    if (level.stencil && !level.drawnNothing) {
        // Until now the stencil was exactly its one rectangle.
        const pixman_color_t white{0xffff, 0xffff, 0xffff, 0xffff};
        const pixman_rectangle16_t r{static_cast<std::int16_t>(level.drawn.x0), static_cast<std::int16_t>(level.drawn.y0),
                                     static_cast<std::uint16_t>(level.drawn.width()),
                                     static_cast<std::uint16_t>(level.drawn.height())};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, level.stencil, &white, 1, &r);
    }
    return level.stencil;
}

void Canvas::stencilDrawn(ClipLevel& level, const Box& box) {
    if (box.empty()) return;
    // What the pooled stencil must have cleared when it goes back (drawn now, or filled in when
    // the image is made).
    markDirty(level, box);
    if (level.drawnNothing) {
        level.drawn = box;
        level.drawnNothing = false;
        return;
    }
    level.drawn.x0 = std::min(level.drawn.x0, box.x0);
    level.drawn.y0 = std::min(level.drawn.y0, box.y0);
    level.drawn.x1 = std::max(level.drawn.x1, box.x1);
    level.drawn.y1 = std::max(level.drawn.y1, box.y1);
}

void Canvas::stencilRect(ClipLevel& level, const Box& wanted) {
    Box box{std::max(wanted.x0, 0), std::max(wanted.y0, 0), std::min(wanted.x1, width_), std::min(wanted.y1, height_)};
    if (box.empty()) return;
    if (!level.stencil && (level.drawnNothing || (box.x0 == level.drawn.x0 && box.y0 == level.drawn.y0 &&
                                                  box.x1 == level.drawn.x1 && box.y1 == level.drawn.y1))) {
        stencilDrawn(level, box);
        return;
    }
    if (pixman_image_t* img = stencilImageOf(level)) {
        const pixman_color_t white{0xffff, 0xffff, 0xffff, 0xffff};
        const pixman_rectangle16_t r{static_cast<std::int16_t>(box.x0), static_cast<std::int16_t>(box.y0),
                                     static_cast<std::uint16_t>(box.width()), static_cast<std::uint16_t>(box.height())};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, img, &white, 1, &r);
    }
    stencilDrawn(level, box);
}

pixman_image_t* Canvas::tintedSource(pixman_image_t* src, int srcX, int srcY, const Box& box, const Color3B& tint,
                                     float alpha) {
    const std::size_t need = static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height());
    if (res_.scratch.size() < need) res_.scratch.resize(need);
    pixman_image_t* temp =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, box.width(), box.height(), res_.scratch.data(), box.width() * 4);
    if (!temp) return nullptr;
    const bool tinted = !(tint == Color3B::WHITE);
    // SRC writes every pixel of the box. The tint is laid on afterwards in a loop of our own: with
    // a solid mask pixman leaves its fast scaled paths for its general one, and a brush stroke is
    // forty small scaled, tinted stamps a frame.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, temp, srcX, srcY, 0, 0, 0, 0, box.width(), box.height());
    if (tinted || alpha < 1) {
        // The same bytes the solid mask had, and the same rounded products pixman forms.
        const ChannelBytes m = channelBytes(tint, alpha);
        scaleRow(res_.scratch.data(), static_cast<int>(need), m.a, m.r, m.g, m.b);
    }
    return temp;
}

void Canvas::blendPixels(pixman_image_t* source, pixman_image_t* coverage, const Box& box, const BlendFunc& blend) {
    auto* dst = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(target_));
    const int dstStride = pixman_image_get_stride(target_);
    auto* src = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(source));
    const int srcStride = pixman_image_get_stride(source);
    auto* cov = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(coverage));
    const int covStride = pixman_image_get_stride(coverage);
    for (int y = 0; y < box.height(); ++y) {
        auto* drow = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(box.y0 + y) * dstStride) + box.x0;
        auto* srow = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * srcStride);
        const std::uint8_t* crow = cov + static_cast<std::ptrdiff_t>(y) * covStride;
        for (int x = 0; x < box.width(); ++x) {
            if (crow[x] == 0) continue;
            double s[4], d[4];
            // Channels in r, g, b, a order.
            for (int ch = 0; ch < 3; ++ch) {
                s[ch] = ((srow[x] >> (16 - 8 * ch)) & 0xFF) / 255.0;
                d[ch] = ((drow[x] >> (16 - 8 * ch)) & 0xFF) / 255.0;
            }
            s[3] = (srow[x] >> 24) / 255.0;
            d[3] = (drow[x] >> 24) / 255.0;
            const double m = crow[x] / 255.0;
            std::uint32_t out = 0;
            for (int ch = 0; ch < 4; ++ch) {
                double r = s[ch] * factor(blend.src, true, ch, s, d) + d[ch] * factor(blend.dst, false, ch, s, d);
                r = std::clamp(r, 0.0, 1.0);
                const double v = d[ch] + (r - d[ch]) * m;
                const auto byte = static_cast<std::uint32_t>(std::lround(v * 255));
                out |= byte << (ch == 3 ? 24 : 16 - 8 * ch);
            }
            drow[x] = out;
        }
    }
}

void Canvas::stencilImage(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& box,
                          SourceImage* image, int sx0, int sy0) {
    ClipLevel* level = stencilLevel();
    if (!level) return;
    if (level->threshold >= 1) {
        // The whole quad counts, transparent pixels included.
        double x[4], y[4];
        toDevice.apply(0, 0, x[0], y[0]);
        toDevice.apply(sw, 0, x[1], y[1]);
        toDevice.apply(sw, sh, x[2], y[2]);
        toDevice.apply(0, sh, x[3], y[3]);
        Box r;
        if (wholePixelRect(x, y, 4, r.x0, r.y0, r.x1, r.y1)) {
            stencilRect(*level, r);
            return;
        }
        if (pixman_image_t* img = stencilImageOf(*level)) addPolygon(img, x, y, 4, box.x0, box.y0, box.x1, box.y1, 0, 0);
        stencilDrawn(*level, box);
        return;
    }
    pixman_image_t* stencil = stencilImageOf(*level);
    if (!stencil) return;
    stencilDrawn(*level, box);
    const std::uint32_t* samples = nullptr;
    std::ptrdiff_t samplesStride = 0;  // in words
    const bool axisAligned = std::fabs(toDevice.b) < 1e-9 && std::fabs(toDevice.c) < 1e-9;
    // A large stencil drawn at one placement frame after frame (the rangoli's pattern) is
    // sampled once, as the direct path samples it.
    ScaledCopy* copy = axisAligned && image && !isLinearIdentity(toDevice) && res_.fast &&
                               static_cast<long>(box.width()) * box.height() >= kLargeCopyPixels
                           ? scaledCopy(*image, src, sx0, sy0, sw, sh, toDevice, box, PIXMAN_FILTER_BILINEAR, PIXMAN_REPEAT_NONE)
                           : nullptr;
    if (copy) {
        samplesStride = pixman_image_get_stride(copy->image) / 4;
        samples = reinterpret_cast<const std::uint32_t*>(pixman_image_get_data(copy->image));
    } else {
        Affine inv = toDevice.inverse() * Affine(1, 0, 0, 1, box.x0, box.y0);
        if (!setTransform(src, inv)) return;
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Sampled in colour first: pixman has fast bilinear paths into 32-bit images but none into
        // a8, where a stencil the size of a rangoli pattern took longer than the rest of the frame.
        const std::size_t need = static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height());
        if (res_.scratch.size() < need) res_.scratch.resize(need);
        pixman_image_t* sampled =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, box.width(), box.height(), res_.scratch.data(), box.width() * 4);
        Releaser releaseSampled{sampled};
        if (!sampled) return;
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, sampled, 0, 0, 0, 0, 0, 0, box.width(), box.height());
        clearTransform(src);
        samples = res_.scratch.data();
        samplesStride = box.width();
    }
    // Added into the stencil where the sample passes: a saturating add of 255 or 0 is an OR, so
    // no temporary a8 image of the box.
    auto* out = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(stencil));
    const int outStride = pixman_image_get_stride(stencil);
    const int cut = static_cast<int>(std::floor(std::clamp(level->threshold * 255.0f, -1.0f, 255.0f)));
    for (int y = 0; y < box.height(); ++y) {
        const std::uint32_t* in = samples + static_cast<std::ptrdiff_t>(y) * samplesStride;
        std::uint8_t* row = out + static_cast<std::ptrdiff_t>(box.y0 + y) * outStride + box.x0;
        for (int x = 0; x < box.width(); ++x)
            row[x] |= static_cast<std::uint8_t>(static_cast<int>(in[x] >> 24) > cut ? 255 : 0);
    }
}

bool Canvas::rotatedOver(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& box,
                         const Color3B& tint, float alpha, const BlendFunc& blend) {
    pixman_op_t op = PIXMAN_OP_OVER;
    if (!pixmanOp(blend, op) || op != PIXMAN_OP_OVER || !(tint == Color3B::WHITE) || clipMask()) return false;
    if (pixman_image_get_format(src) != PIXMAN_a8r8g8b8 || pixman_image_get_format(target_) != PIXMAN_a8r8g8b8)
        return false;
    // Samples are stepped in 16.16 fixed point and indexed in 32 bits.
    if (sw > 16384 || sh > 16384) return false;
    auto* dst = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(target_));
    const auto* img = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(src));
    const std::ptrdiff_t dstStride = pixman_image_get_stride(target_), srcStride = pixman_image_get_stride(src);
    if (!dst || !img) return false;
    const std::uint32_t opacity = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 256));
    const Affine inv = toDevice.inverse();
    // 16.16 fixed point; the box is clipped to the target, so the steps stay small.
    const auto fixed = [](double v) { return static_cast<std::int64_t>(std::llround(v * 65536.0)); };
    const std::int64_t du = fixed(inv.a), dv = fixed(inv.b);
    const std::int64_t w = sw, h = sh;
    // Per row: the columns [lo, hi) (from box.x0) whose samples lie in the source, and the sample
    // at lo.
    struct Span {
        std::int32_t y, lo, hi, u, v;
    };
    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(box.height()));
    // The covers above that reach into the box, left to right.
    std::vector<const Box*> above;
    if (res_.fast)
        for (std::size_t k = 0; k < coversAboveCount_; ++k) {
            const Box& c = coversAbove_[k];
            if (c.x1 > box.x0 && c.x0 < box.x1 && c.y1 > box.y0 && c.y0 < box.y1) above.push_back(&c);
        }
    std::sort(above.begin(), above.end(), [](const Box* a, const Box* b) { return a->x0 < b->x0; });
    for (int y = box.y0; y < box.y1; ++y) {
        double u0, v0;
        inv.apply(box.x0 + 0.5, y + 0.5, u0, v0);
        const std::int64_t u = fixed(u0), v = fixed(v0);
        auto* row = reinterpret_cast<std::uint32_t*>(dst + y * dstStride) + box.x0;
        const int n = box.x1 - box.x0;
        if (!res_.fast) {
            // One pixel at a time, each tested: what the spans below are held to.
            std::int64_t uu = u, vv = v;
            for (int i = 0; i < n; ++i, uu += du, vv += dv) {
                const std::int64_t sx = uu >> 16, sy = vv >> 16;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(img + sy * srcStride)[sx];
                row[i] = overPixel(row[i], p, opacity);
            }
            continue;
        }
        // The pixels i of this row whose sample lies inside the source: 0 ≤ u + i·du < w·65536,
        // and the same for v, worked out exactly in integers.
        std::int64_t lo = 0, hi = n;  // [lo, hi)
        narrowSpan(u, du, 0, w << 16, lo, hi);
        narrowSpan(v, dv, 0, h << 16, lo, hi);
        if (hi <= lo) continue;
        // What opaque images drawn later cover of this row is left out (the level map's light
        // behind its picture).
        const auto push = [&](std::int64_t a, std::int64_t b) {
            if (b > a)
                spans.push_back({y, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                                 static_cast<std::int32_t>(u + a * du), static_cast<std::int32_t>(v + a * dv)});
        };
        std::int64_t from = lo;
        for (const Box* c : above) {
            if (y < c->y0 || y >= c->y1) continue;
            const std::int64_t c0 = c->x0 - box.x0, c1 = c->x1 - box.x0;
            if (c1 <= from || c0 >= hi) continue;
            push(from, std::min<std::int64_t>(c0, hi));
            from = std::max(from, c1);
        }
        push(from, hi);
    }
    if (spans.empty()) return true;
    // Inside a span every sample is a source pixel, so 32 bits hold the steps. Row by row: the
    // target streams (bands of columns, tried, kept the source no better in the cache and cost
    // the target's streaming).
    const auto du32 = static_cast<std::int32_t>(du), dv32 = static_cast<std::int32_t>(dv);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(img);
    const auto words = static_cast<std::int32_t>(srcStride / 4);
    constexpr std::int32_t kChunk = 256;
    shareRows(static_cast<int>(spans.size()), static_cast<long>(box.width()) * box.height(), [&](int first, int end) {
        std::uint32_t gathered[kChunk];
        for (int s = first; s < end; ++s) {
            const Span& sp = spans[static_cast<std::size_t>(s)];
            auto* row = reinterpret_cast<std::uint32_t*>(dst + sp.y * dstStride) + box.x0;
            std::int32_t uu = sp.u, vv = sp.v;
            for (std::int32_t i = sp.lo; i < sp.hi; i += kChunk) {
                const int n = std::min(kChunk, sp.hi - i);
                for (int k = 0; k < n; ++k, uu += du32, vv += dv32) gathered[k] = pixels[(vv >> 16) * words + (uu >> 16)];
                overRow(row + i, gathered, n, opacity);
            }
        }
    });
    return true;
}

bool Canvas::rotatedBilinear(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& placed, const Box& box,
                             const Color3B& tint, float alpha, const BlendFunc& blendFunc, SourceImage* image, int sx0,
                             int sy0) {
    pixman_op_t op = PIXMAN_OP_OVER;
    if (!pixmanOp(blendFunc, op) || (op != PIXMAN_OP_OVER && op != PIXMAN_OP_ADD) || clipMaskOver(box)) return false;
    if (pixman_image_get_format(src) != PIXMAN_a8r8g8b8 || pixman_image_get_format(target_) != PIXMAN_a8r8g8b8) return false;
    if (pixman_image_get_width(src) != sw || pixman_image_get_height(src) != sh || sw > 16384 || sh > 16384) return false;
    auto* dst = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(target_));
    if (!dst || !pixman_image_get_data(src)) return false;
    const std::ptrdiff_t dstStride = pixman_image_get_stride(target_);
    FixedMatrix f;
    if (!fixedMatrix(toDevice, placed, f)) return false;
    const std::int64_t m00 = f.m00, m01 = f.m01, m02 = f.m02, m10 = f.m10, m11 = f.m11, m12 = f.m12;
    // A row's first sample as pixman transforms it: the pixel's centre through the matrix, the
    // fractional products rounded once.
    const std::int64_t offset = box.x0 - placed.x0;
    const auto first = [&](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t line) {
        return a * offset + b * line + c + ((a * 0x8000 + b * 0x8000 + 0x8000) >> 16);
    };
    // (Linear in the line: within 32 bits at both ends, within them throughout.)
    for (std::int64_t line : {static_cast<std::int64_t>(box.y0 - placed.y0), static_cast<std::int64_t>(box.y1 - 1 - placed.y0)})
        for (std::int64_t p : {first(m00, m01, m02, line), first(m10, m11, m12, line)})
            if (p < INT32_MIN / 2 || p > INT32_MAX / 2) return false;
    const std::uint32_t* pixels = paddedPixels(src, sw, sh, image, sx0, sy0);
    if (!pixels) return false;

    const ChannelBytes bytes = channelBytes(tint, std::min(alpha, 1.0f));
    const RowBlend blend{bytes.a, bytes.r, bytes.g, bytes.b, op == PIXMAN_OP_ADD};
    // In the padded copy every sample that reaches the image has its four texels: those beyond
    // the image are the transparent rim, as pixman takes them.
    const SampleSource source{pixels, sw + 2, sw + 2, sh + 2};
    const std::int64_t n = box.width();
    const auto du = static_cast<std::int32_t>(m00), dv = static_cast<std::int32_t>(m10);
    shareRows(box.height(), static_cast<long>(box.width()) * box.height() * kRotatedBilinearCost, [&](int firstRow, int endRow) {
        for (int y = box.y0 + firstRow; y < box.y0 + endRow; ++y) {
            const std::int64_t line = y - placed.y0;
            // Measured from the centre of the rim's first texel (half a pixel less, one texel more).
            const std::int64_t u = first(m00, m01, m02, line) - 0x8000 + 0x10000;
            const std::int64_t v = first(m10, m11, m12, line) - 0x8000 + 0x10000;
            std::int64_t lo = 0, hi = n;
            narrowSpan(u, du, 0, static_cast<std::int64_t>(sw + 1) << 16, lo, hi);
            narrowSpan(v, dv, 0, static_cast<std::int64_t>(sh + 1) << 16, lo, hi);
            if (hi <= lo) continue;
            auto* row = reinterpret_cast<std::uint32_t*>(dst + y * dstStride) + box.x0;
            bilinearBlendRow(source, static_cast<std::int32_t>(u + lo * du), static_cast<std::int32_t>(v + lo * dv), du, dv,
                             static_cast<int>(hi - lo), blend, row + lo);
        }
    });
    return true;
}

bool Canvas::axisBilinear(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& placed, const Box& box,
                          const Color3B& tint, float alpha, const BlendFunc& blendFunc) {
    pixman_op_t op = PIXMAN_OP_OVER;
    if (!pixmanOp(blendFunc, op) || (op != PIXMAN_OP_OVER && op != PIXMAN_OP_ADD) || clipMaskOver(box)) return false;
    const pixman_format_code_t format = pixman_image_get_format(src);
    if ((format != PIXMAN_a8r8g8b8 && format != PIXMAN_x8r8g8b8) || pixman_image_get_format(target_) != PIXMAN_a8r8g8b8)
        return false;
    if (pixman_image_get_width(src) != sw || pixman_image_get_height(src) != sh || sw > 16384 || sh > 16384) return false;
    auto* dst = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(target_));
    const auto* data = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(src));
    if (!dst || !data) return false;
    FixedMatrix f;
    if (!fixedMatrix(toDevice, placed, f) || !f.axisAligned()) return false;
    const std::int64_t m00 = f.m00, m02 = f.m02, m11 = f.m11, m12 = f.m12;
    // The first sample of each row and column as pixman transforms it (see rotatedBilinear),
    // measured from the centre of texel (0, 0).
    const auto first = [](std::int64_t a, std::int64_t c, std::int64_t at) { return a * at + c + ((a * 0x8000 + 0x8000) >> 16) - 0x8000; };
    const std::int64_t u0 = first(m00, m02, box.x0 - placed.x0);
    const int n = box.width();
    for (std::int64_t u : {u0, u0 + (n - 1) * m00, first(m11, m12, box.y0 - placed.y0), first(m11, m12, box.y1 - 1 - placed.y0)})
        if (u < INT32_MIN / 2 || u > INT32_MAX / 2) return false;

    // Across: the same source columns and weights on every row. Beyond an edge both texels are
    // the edge's, whatever the weight.
    auto& index = res_.columnIndex;
    auto& weights = res_.columnWeight;
    index.resize(static_cast<std::size_t>(n));
    weights.resize(static_cast<std::size_t>(n));
    std::int32_t c0 = sw, c1 = 0;
    for (int i = 0; i < n; ++i) {
        const std::int64_t u = u0 + i * m00;
        std::int32_t x = static_cast<std::int32_t>(u >> 16), dx = static_cast<std::int32_t>((u >> 9) & 0x7F);
        if (x < 0) {
            x = 0;
            dx = 0;
        } else if (x >= sw - 1) {
            x = sw - 1;
            dx = 0;
        }
        index[static_cast<std::size_t>(i)] = x;
        weights[static_cast<std::size_t>(i)] = dx << 16 | (128 - dx);
        c0 = std::min(c0, x);
        c1 = std::max(c1, x);
    }
    // Columns c0 … c1 and the one after (read at weight 0 beside the last), indexed from c0.
    for (std::int32_t& x : index) x -= c0;
    const int count = c1 - c0 + 1;
    const int down = std::min(count + 1, sw - c0);

    const ChannelBytes bytes = channelBytes(tint, std::min(alpha, 1.0f));
    const RowBlend blend{bytes.a, bytes.r, bytes.g, bytes.b, op == PIXMAN_OP_ADD};
    const bool opaque = format == PIXMAN_x8r8g8b8;
    const std::ptrdiff_t srcStride = pixman_image_get_stride(src), dstStride = pixman_image_get_stride(target_);
    shareRows(box.height(), static_cast<long>(box.width()) * box.height() * kAxisBilinearCost, [&](int firstRow, int endRow) {
        // The columns interpolated down, per band (the one after the last stays clear).
        std::vector<std::uint16_t> columns(static_cast<std::size_t>(count + 1) * 4, 0);
        for (int y = box.y0 + firstRow; y < box.y0 + endRow; ++y) {
            const std::int64_t v = first(m11, m12, y - placed.y0);
            int top = static_cast<int>(v >> 16);
            std::uint32_t dy = static_cast<std::uint32_t>((v >> 9) & 0x7F);
            int bottom = top + 1;
            if (top < 0) {
                top = bottom = 0;
            } else if (top >= sh - 1) {
                top = bottom = sh - 1;
            }
            if (top == bottom) dy = 0;
            const auto* t = reinterpret_cast<const std::uint32_t*>(data + top * srcStride) + c0;
            const auto* b = reinterpret_cast<const std::uint32_t*>(data + bottom * srcStride) + c0;
            verticalRow(t, b, down, dy, opaque, columns.data());
            auto* row = reinterpret_cast<std::uint32_t*>(dst + y * dstStride) + box.x0;
            horizontalBlendRow(columns.data(), index.data(), weights.data(), n, blend, row);
        }
    });
    return true;
}

bool Canvas::overRows(pixman_image_t* src, int srcX, int srcY, const Box& box, pixman_image_t* mask, ClearRuns* srcRuns,
                      int runX, int runY, const RowBlend* rowBlend) {
    if (rowBlend && mask) return false;
    const pixman_format_code_t format = pixman_image_get_format(src);
    // (An image without alpha, unmasked, is a copy: pixman's.)
    if (!(format == PIXMAN_a8r8g8b8 || (format == PIXMAN_x8r8g8b8 && mask)) || pixman_image_get_format(target_) != PIXMAN_a8r8g8b8)
        return false;
    if (mask && pixman_image_get_format(mask) != PIXMAN_a8) return false;
    auto* dst = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(target_));
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(src));
    const auto* coverage = mask ? reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(mask)) : nullptr;
    if (!dst || !pixels || (mask && !coverage)) return false;
    // Beyond the source's edges it is transparent, which leaves the target as it is.
    const int w = pixman_image_get_width(src), h = pixman_image_get_height(src);
    const int x0 = std::max(box.x0, box.x0 - srcX), x1 = std::min(box.x1, box.x0 - srcX + w);
    const int y0 = std::max(box.y0, box.y0 - srcY), y1 = std::min(box.y1, box.y0 - srcY + h);
    if (x1 <= x0 || y1 <= y0) return true;
    const std::ptrdiff_t dstStride = pixman_image_get_stride(target_), srcStride = pixman_image_get_stride(src);
    const std::ptrdiff_t maskStride = mask ? pixman_image_get_stride(mask) : 0;
    const bool opaque = format == PIXMAN_x8r8g8b8;
    // What the kept mask this clip draws through says of itself.
    ClearRuns* maskRuns = nullptr;
    const RetainedClip* kept = mask ? keptWithMask(mask) : nullptr;
    if (kept) {
        auto* k = const_cast<RetainedClip*>(kept);
        if (!k->runs.made) k->runs.make(coverage, maskStride, pixman_image_get_width(mask), pixman_image_get_height(mask), 1);
        if (k->runs.made && !k->runs.dense) maskRuns = &k->runs;
    }
    if (srcRuns && (!srcRuns->made || srcRuns->dense)) srcRuns = nullptr;
    // Target x of source column c: c + (box.x0 − srcX); the runs are offset by runX, runY more.
    const int toTargetX = box.x0 - srcX - runX;
    const auto blend = [&](int y, int l, int r) {
        auto* row = reinterpret_cast<std::uint32_t*>(dst + y * dstStride) + l;
        const auto* from = reinterpret_cast<const std::uint32_t*>(pixels + (srcY + y - box.y0) * srcStride) + (srcX + l - box.x0);
        if (coverage)
            maskedSpan(y, l, r, from, mask, kept, opaque);
        else if (rowBlend)
            blendRow(row, from, r - l, *rowBlend);
        else
            overRow(row, from, r - l, 256);
    };
    // [l, r) of row y, narrowed to the mask's spans.
    const auto masked = [&](int y, int l, int r) {
        if (!maskRuns) return blend(y, l, r);
        for (std::uint32_t k = maskRuns->start[static_cast<std::size_t>(y)]; k < maskRuns->start[static_cast<std::size_t>(y) + 1]; ++k) {
            const int a = std::max(l, static_cast<int>(maskRuns->spans[k].x0)), b = std::min(r, static_cast<int>(maskRuns->spans[k].x1));
            if (b > a) blend(y, a, b);
        }
    };
    // ... and to the source's.
    const auto spans = [&](int y, int l, int r) {
        const int sy = srcY + y - box.y0 + runY;
        if (!srcRuns || sy < 0 || sy + 1 >= static_cast<int>(srcRuns->start.size())) return masked(y, l, r);
        for (std::uint32_t k = srcRuns->start[static_cast<std::size_t>(sy)]; k < srcRuns->start[static_cast<std::size_t>(sy) + 1]; ++k) {
            const int a = std::max(l, srcRuns->spans[k].x0 + toTargetX), b = std::min(r, srcRuns->spans[k].x1 + toTargetX);
            if (b > a) masked(y, a, b);
        }
    };
    const long area = static_cast<long>(x1 - x0) * (y1 - y0);
    if (!clipRegion_) {
        shareRows(y1 - y0, area, [&](int first, int end) {
            for (int y = y0 + first; y < y0 + end; ++y) spans(y, x0, x1);
        });
        return true;
    }
    const pixman_box32_t* parts = nullptr;
    const std::vector<RegionRow> open = regionRows(clipRegion_, y0, y1, parts);
    shareRows(static_cast<int>(open.size()), area, [&](int first, int end) {
        for (int k = first; k < end; ++k) {
            const RegionRow& row = open[static_cast<std::size_t>(k)];
            for (int j = row.first; j < row.first + row.count; ++j) {
                const int l = std::max(x0, parts[j].x1), r = std::min(x1, parts[j].x2);
                if (r > l) spans(row.y, l, r);
            }
        }
    });
    return true;
}

bool Canvas::nearestRows(pixman_image_t* src, int sw, int sh, const Affine& toDevice, const Box& placed, const Box& box,
                         const BlendFunc& blendFunc, pixman_image_t* mask, SourceImage* image, int sx0, int sy0) {
    pixman_op_t op = PIXMAN_OP_OVER;
    if (!pixmanOp(blendFunc, op) || op != PIXMAN_OP_OVER) return false;
    const pixman_format_code_t format = pixman_image_get_format(src);
    if ((format != PIXMAN_a8r8g8b8 && format != PIXMAN_x8r8g8b8) || pixman_image_get_format(target_) != PIXMAN_a8r8g8b8)
        return false;
    if (mask && pixman_image_get_format(mask) != PIXMAN_a8) return false;
    if (pixman_image_get_width(src) != sw || pixman_image_get_height(src) != sh || sw > 0xFFFF || sh > 0xFFFF) return false;
    auto* dst = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(target_));
    const auto* data = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(src));
    const auto* coverage = mask ? reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(mask)) : nullptr;
    if (!dst || !data || (mask && !coverage)) return false;
    FixedMatrix f;
    if (!fixedMatrix(toDevice, placed, f) || !f.axisAligned()) return false;
    const std::int64_t m00 = f.m00, m02 = f.m02, m11 = f.m11, m12 = f.m12;
    // A pixel's centre through the matrix (see rotatedBilinear), less pixman's smallest step: the
    // nearest texel's index is the integer part, held to the edges.
    const auto at = [](std::int64_t a, std::int64_t c, std::int64_t i) { return a * i + c + ((a * 0x8000 + 0x8000) >> 16) - 1; };
    const int n = box.width();
    auto& columns = res_.columnIndex;
    columns.resize(static_cast<std::size_t>(n));
    const std::int64_t u0 = at(m00, m02, box.x0 - placed.x0);
    for (int i = 0; i < n; ++i)
        columns[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::clamp<std::int64_t>((u0 + i * m00) >> 16, 0, sw - 1));
    // Where the source is clear, as target columns of a row: the columns are in order (forwards
    // or, mirrored, backwards), so each span of the source is one span of the target.
    ClearRuns* runs = nullptr;
    if (image) {
        if (!image->runs.made) {
            const auto* whole = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(image->image));
            image->runs.make(whole, pixman_image_get_stride(image->image), image->width, image->height, 4);
        }
        if (image->runs.made && !image->runs.dense) runs = &image->runs;
    }
    const bool forwards = m00 >= 0;
    const RetainedClip* kept = mask ? keptWithMask(mask) : nullptr;
    // For each source column c (and one past either end), the first target column (from box.x0)
    // whose source column is at or past c (mirrored: at or before it).
    auto& firstTarget = res_.firstTarget;
    if (runs) {
        firstTarget.resize(static_cast<std::size_t>(sw) + 2);
        int i = 0;
        for (int k = 0; k < sw + 2; ++k) {
            const int c = forwards ? k - 1 : sw - k;
            while (i < n && (forwards ? columns[static_cast<std::size_t>(i)] < c : columns[static_cast<std::size_t>(i)] > c)) ++i;
            firstTarget[static_cast<std::size_t>(c + 1)] = i;
        }
    }
    const auto firstAt = [&](int column) { return firstTarget[static_cast<std::size_t>(std::clamp(column, -1, sw) + 1)]; };
    const std::ptrdiff_t srcStride = pixman_image_get_stride(src), dstStride = pixman_image_get_stride(target_);
    const bool opaque = format == PIXMAN_x8r8g8b8;
    // The row's pieces to draw (target columns): those a region above leaves open, narrowed to
    // where the source row is not clear. A row whose source row and pieces are the previous row's
    // (an enlarged image repeats its rows) draws from the same gathered pixels. Each band of rows
    // has its own.
    struct Rows {
        std::vector<std::pair<int, int>> pieces, last;
        int lastRow = -1;
        std::vector<std::uint32_t> gathered;
    };
    const auto drawRow = [&](Rows& rs, int y, const pixman_box32_t* open, int opened) {
        const int sy = static_cast<int>(std::clamp<std::int64_t>(at(m11, m12, y - placed.y0) >> 16, 0, sh - 1));
        auto& pieces = rs.pieces;
        pieces.clear();
        const auto add = [&](int l, int r) {
            l = std::max(l, box.x0);
            r = std::min(r, box.x1);
            if (r > l) pieces.emplace_back(l, r);
        };
        const int wy = sy + sy0;
        const bool spans = runs && wy + 1 < static_cast<int>(runs->start.size());
        for (int k = 0; k < opened; ++k) {
            const int l = open[k].x1, r = open[k].x2;
            if (!spans) {
                add(l, r);
                continue;
            }
            for (std::uint32_t j = runs->start[static_cast<std::size_t>(wy)]; j < runs->start[static_cast<std::size_t>(wy) + 1]; ++j) {
                // The span's columns in the view, then in the target.
                const int c0 = std::max(0, runs->spans[j].x0 - sx0), c1 = std::min(sw, runs->spans[j].x1 - sx0);
                if (c1 <= c0) continue;
                const int a = box.x0 + (forwards ? firstAt(c0) : firstAt(c1 - 1));
                const int b = box.x0 + (forwards ? firstAt(c1) : firstAt(c0 - 1));
                add(std::max(a, l), std::min(b, r));
            }
        }
        if (sy != rs.lastRow || pieces != rs.last) {
            if (rs.gathered.size() < static_cast<std::size_t>(n)) rs.gathered.resize(static_cast<std::size_t>(n));
            const auto* line = reinterpret_cast<const std::uint32_t*>(data + sy * srcStride);
            for (const auto& [l, r] : pieces) gatherRow(line, sw, columns.data(), l - box.x0, r - box.x0, rs.gathered.data());
            rs.lastRow = sy;
            rs.last = pieces;
        }
        for (const auto& [l, r] : pieces) {
            auto* row = reinterpret_cast<std::uint32_t*>(dst + y * dstStride) + l;
            const std::uint32_t* from = rs.gathered.data() + (l - box.x0);
            if (coverage)
                maskedSpan(y, l, r, from, mask, kept, opaque);
            else if (opaque)
                for (int x = 0; x < r - l; ++x) row[x] = from[x] | 0xFF000000u;
            else
                overRow(row, from, r - l, 256);
        }
    };
    const long area = static_cast<long>(box.width()) * box.height();
    if (!clipRegion_) {
        const pixman_box32_t whole{box.x0, box.y0, box.x1, box.y1};
        shareRows(box.height(), area, [&](int first, int end) {
            Rows rs;
            for (int y = box.y0 + first; y < box.y0 + end; ++y) drawRow(rs, y, &whole, 1);
        });
        return true;
    }
    const pixman_box32_t* parts = nullptr;
    const std::vector<RegionRow> open = regionRows(clipRegion_, box.y0, box.y1, parts);
    shareRows(static_cast<int>(open.size()), area, [&](int first, int end) {
        Rows rs;
        for (int k = first; k < end; ++k) {
            const RegionRow& row = open[static_cast<std::size_t>(k)];
            drawRow(rs, row.y, parts + row.first, row.count);
        }
    });
    return true;
}

const std::uint32_t* Canvas::paddedPixels(pixman_image_t* src, int sw, int sh, SourceImage* image, int sx0, int sy0) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(src));
    const std::ptrdiff_t stride = pixman_image_get_stride(src);
    const std::size_t size = static_cast<std::size_t>(sw + 2) * static_cast<std::size_t>(sh + 2);
    const auto fill = [&](std::uint32_t* out) {
        std::fill_n(out, sw + 2, 0u);
        for (int y = 0; y < sh; ++y) {
            std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y + 1) * (sw + 2);
            row[0] = 0;
            std::copy_n(reinterpret_cast<const std::uint32_t*>(data + y * stride), sw, row + 1);
            row[sw + 1] = 0;
        }
        std::fill_n(out + static_cast<std::ptrdiff_t>(sh + 1) * (sw + 2), sw + 2, 0u);
    };
    // Kept for the pieces of atlas pages a skeleton turns every frame; not for large images.
    constexpr std::size_t kKeptPixels = 1 << 20;
    if (!image || size > kKeptPixels) {
        if (res_.padScratch.size() < size) res_.padScratch.resize(size);
        fill(res_.padScratch.data());
        return res_.padScratch.data();
    }
    for (SourceImage::Padded& p : image->padded)
        if (p.sx0 == sx0 && p.sy0 == sy0 && p.sw == sw && p.sh == sh) {
            p.seen = res_.now;
            return p.pixels.data();
        }
    constexpr std::size_t kPerImage = 8;
    if (image->padded.size() >= kPerImage) {
        const auto oldest = std::min_element(image->padded.begin(), image->padded.end(),
                                             [](const SourceImage::Padded& x, const SourceImage::Padded& y) { return x.seen < y.seen; });
        image->padded.erase(oldest);
    }
    SourceImage::Padded& p = image->padded.emplace_back();
    p.sx0 = sx0;
    p.sy0 = sy0;
    p.sw = sw;
    p.sh = sh;
    p.seen = res_.now;
    p.pixels.resize(size);
    fill(p.pixels.data());
    return p.pixels.data();
}

void ClearRuns::make(const std::uint8_t* data, std::ptrdiff_t stride, int width, int height, int bytes) {
    made = true;
    start.assign(1, 0);
    spans.clear();
    if (width > 0xFFFF) {
        made = false;
        return;
    }
    // Gaps narrower than this are blended through: a span costs more than a few clear pixels.
    constexpr int kBridge = 32;
    const auto clear = [&](const std::uint8_t* row, int x) {
        if (bytes == 1) return row[x] == 0;
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        return p == 0;
    };
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + y * stride;
        int x = 0;
        while (x < width) {
            while (x < width && clear(row, x)) ++x;
            if (x == width) break;
            const int x0 = x;
            int end = x;  // one past the last pixel that is not clear
            while (x < width) {
                if (!clear(row, x)) {
                    end = ++x;
                    continue;
                }
                int gap = x;
                while (gap < width && gap - end < kBridge && clear(row, gap)) ++gap;
                if (gap == width || gap - end >= kBridge) break;
                x = gap;
            }
            spans.push_back({static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(end)});
            x = std::max(x, end);
        }
        start.push_back(static_cast<std::uint32_t>(spans.size()));
    }
    long covered = 0;
    for (const Span& sp : spans) covered += sp.x1 - sp.x0;
    dense = covered * 10 > static_cast<long>(width) * height * 7;
}

ScaledCopy::~ScaledCopy() {
    if (image) pixman_image_unref(image);
}

ScaledCopy* Canvas::scaledCopy(SourceImage& image, pixman_image_t* src, int sx0, int sy0, int sw, int sh,
                               const Affine& toDevice, const Box& placed, pixman_filter_t filter, pixman_repeat_t repeat) {
    const ScaledCopy::Key key{sx0, sy0, sw, sh, toDevice.a, toDevice.d, toDevice.tx, toDevice.ty,
                              static_cast<int>(filter), static_cast<int>(repeat)};
    ScaledCopy* found = nullptr;
    for (const auto& c : image.scaled)
        if (c->key == key) found = c.get();
    if (!found) {
        // Seen once: remembered, drawn the general way. A few placements per image at most,
        // enough for the pieces of an atlas page drawn at several places (five lamps of a kind,
        // each with its bowl: fewer slots than placements and every frame would miss them all).
        constexpr std::size_t kPerImage = 8;
        if (image.scaled.size() >= kPerImage) {
            auto oldest = std::min_element(image.scaled.begin(), image.scaled.end(),
                                           [](const auto& x, const auto& y) { return x->seen < y->seen; });
            image.scaled.erase(oldest);
        }
        image.scaled.push_back(std::make_unique<ScaledCopy>());
        image.scaled.back()->key = key;
        image.scaled.back()->seen = res_.now;
        return nullptr;
    }
    if (!found->image) {
        // Made once the placement has held from one frame to the next: a brush going to and fro
        // comes back to a place now and then, and a copy made then would hardly be used.
        if (found->seen + 1 != res_.now) {
            found->seen = res_.now;
            return nullptr;
        }
        // The placement's pixels on the target, sampled with the very transform the general path
        // gives pixman (so the same fixed-point steps and the same samples).
        const int w = placed.width(), h = placed.height();
        // (Beyond the edge of an unpadded source the samples are transparent: alpha is kept.)
        const pixman_format_code_t format = pixman_image_get_format(src) == PIXMAN_x8r8g8b8 && repeat == PIXMAN_REPEAT_PAD
                                                ? PIXMAN_x8r8g8b8
                                                : PIXMAN_a8r8g8b8;
        pixman_image_t* copy = pixman_image_create_bits(format, w, h, nullptr, w * 4);
        if (!copy) return nullptr;
        if (!setTransform(src, toDevice.inverse() * Affine(1, 0, 0, 1, placed.x0, placed.y0))) {
            pixman_image_unref(copy);
            return nullptr;
        }
        pixman_image_set_filter(src, filter, nullptr, 0);
        pixman_image_set_repeat(src, repeat);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, copy, 0, 0, 0, 0, 0, 0, w, h);
        clearTransform(src);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
        found->image = copy;
        found->offX = placed.x0;
        found->offY = placed.y0;
    }
    found->seen = res_.now;
    return found;
}

PrescaledCache::~PrescaledCache() { clear(); }

void PrescaledCache::clear() {
    for (PrescaledImage& e : entries_) release(e);
    entries_.clear();
}

void PrescaledCache::release(PrescaledImage& e) {
    if (e.image) pixman_image_unref(e.image);
    pixman_image_unref(e.source);
}

const PrescaledImage* PrescaledCache::get(pixman_image_t* source, const Affine& toSource, int width, int height, bool pad,
                                          std::uint64_t now) {
    for (PrescaledImage& e : entries_) {
        const Affine& t = e.toSource;
        if (e.source == source && e.width == width && e.height == height && e.pad == pad && t.a == toSource.a &&
            t.b == toSource.b && t.c == toSource.c && t.d == toSource.d && t.tx == toSource.tx && t.ty == toSource.ty) {
            e.lastUsed = now;
            if (!e.image) resample(e);
            return e.image ? &e : nullptr;
        }
    }
    // Seen once, only remembered: a stamp drawn once never pays for a copy it does not use.
    if (entries_.size() >= kEntries) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const PrescaledImage& x, const PrescaledImage& y) { return x.lastUsed < y.lastUsed; });
        release(*oldest);
        entries_.erase(oldest);
    }
    PrescaledImage e;
    e.source = pixman_image_ref(source);
    e.toSource = toSource;
    e.width = width;
    e.height = height;
    e.pad = pad;
    e.lastUsed = now;
    entries_.push_back(e);
    return nullptr;
}

void PrescaledCache::resample(PrescaledImage& e) {
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, e.width, e.height, nullptr, 0);
    if (!image) return;
    if (!setTransform(e.source, e.toSource)) {
        pixman_image_unref(image);
        return;
    }
    pixman_image_set_filter(e.source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(e.source, e.pad ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
    pixman_image_composite32(PIXMAN_OP_SRC, e.source, nullptr, image, 0, 0, 0, 0, 0, 0, e.width, e.height);
    clearTransform(e.source);
    pixman_image_set_repeat(e.source, PIXMAN_REPEAT_NONE);
    e.image = image;
}

void PrescaledCache::prune(std::uint64_t now) {
    // A second of frames unused: the stroke is over.
    constexpr std::uint64_t kUnused = 60;
    std::erase_if(entries_, [&](PrescaledImage& e) {
        if (now - e.lastUsed < kUnused) return false;
        release(e);
        return true;
    });
}

void Canvas::composite(pixman_image_t* src, int sw, int sh, const Affine& toDeviceIn, const Color3B& tint, float alpha,
                       const BlendFunc& blend, const Box* content, SourceImage* image, int sx0, int sy0) {
    if (!src || sw <= 0 || sh <= 0) return;
    Affine toDevice = toDeviceIn;
    // Three kinds of placement. A whole-pixel translation (unscaled, unrotated: most sprites)
    // copies pixels, crisp and on pixman's fastest path. An axis-aligned scale covers the pixels
    // whose centres it covers, edge texels held out to its edge, so a stretched background has no
    // see-through fringe. Anything rotated or skewed is sampled against transparent surroundings,
    // which gives it a soft one-pixel edge.
    const bool translation = isLinearIdentity(toDevice);
    const bool axisAligned = !translation && std::fabs(toDevice.b) < 1e-9 && std::fabs(toDevice.c) < 1e-9;
    if (translation) {
        toDevice = Affine(1, 0, 0, 1, std::round(toDevice.tx), std::round(toDevice.ty));
    } else if (std::fabs(toDevice.det()) < 1e-12) {
        return;
    }
    double xs[4], ys[4];
    toDevice.apply(0, 0, xs[0], ys[0]);
    toDevice.apply(sw, 0, xs[1], ys[1]);
    toDevice.apply(sw, sh, xs[2], ys[2]);
    toDevice.apply(0, sh, xs[3], ys[3]);
    Box box;
    if (!boxOf(xs, ys, 4, box)) return;

    if (stencilLevel()) {
        stencilImage(src, sw, sh, toDevice, box, image, sx0, sy0);
        return;
    }
    if (alpha <= 0 && bounded(blend)) return;
    if (axisAligned) {
        const double minX = std::min(xs[0], xs[2]), maxX = std::max(xs[0], xs[2]);
        const double minY = std::min(ys[0], ys[2]), maxY = std::max(ys[0], ys[2]);
        box.x0 = std::max(box.x0, static_cast<int>(std::floor(minX + 0.5)));
        box.x1 = std::min(box.x1, static_cast<int>(std::floor(maxX + 0.5)));
        box.y0 = std::max(box.y0, static_cast<int>(std::floor(minY + 0.5)));
        box.y1 = std::min(box.y1, static_cast<int>(std::floor(maxY + 0.5)));
        if (box.empty()) return;
    }
    // A scaled stamp under an operator without a scaling fast path (the erase brush: about 20 ns
    // a pixel through pixman's general path) is scaled once onto whole pixels and then copied.
    // (Decoded files, drawn whole: the cache holds the source by its address.)
    const bool stableSource = image && src == image->image;
    if (res_.fast && axisAligned && stableSource && !clipMask() && alpha >= 1 && tint == Color3B::WHITE) {
        pixman_op_t op = PIXMAN_OP_OVER;
        if (pixmanOp(blend, op) && bounded(blend) && op != PIXMAN_OP_OVER && op != PIXMAN_OP_SRC) {
            const int ux0 = static_cast<int>(std::floor(std::min(xs[0], xs[2]) + 0.5));
            const int ux1 = static_cast<int>(std::floor(std::max(xs[0], xs[2]) + 0.5));
            const int uy0 = static_cast<int>(std::floor(std::min(ys[0], ys[2]) + 0.5));
            const int uy1 = static_cast<int>(std::floor(std::max(ys[0], ys[2]) + 0.5));
            if (ux1 > ux0 && uy1 > uy0) {
                // Stretched to the whole pixels it lands on, mirrored as drawn.
                const double kx = static_cast<double>(sw) / (ux1 - ux0), ky = static_cast<double>(sh) / (uy1 - uy0);
                const Affine toSource(toDevice.a < 0 ? -kx : kx, 0, 0, toDevice.d < 0 ? -ky : ky, toDevice.a < 0 ? sw : 0,
                                      toDevice.d < 0 ? sh : 0);
                if (const PrescaledImage* scaled = res_.prescaled.get(src, toSource, ux1 - ux0, uy1 - uy0, true, res_.now)) {
                    pixman_image_composite32(op, scaled->image, nullptr, target_, box.x0 - ux0, box.y0 - uy0, 0, 0, box.x0,
                                             box.y0, box.width(), box.height());
                    return;
                }
            }
        }
    }

    // A transparent source pixel leaves the target as it is under a bounded blend, so only the
    // part of the box the content can reach is composited: full-screen overlays (hair, a face)
    // are mostly margin. Sampling keeps the untrimmed box as its origin, so every pixel gets the
    // very sample it got before; rotated placements are left alone (their own path's choice and
    // stepping depend on the box).
    const Box placed = box;
    if (content && bounded(blend) && (translation || axisAligned)) {
        if (content->empty()) return;
        const double cx0 = std::max(0, content->x0 - kContentMargin), cy0 = std::max(0, content->y0 - kContentMargin);
        const double cx1 = std::min(sw, content->x1 + kContentMargin), cy1 = std::min(sh, content->y1 + kContentMargin);
        if (cx0 > 0 || cy0 > 0 || cx1 < sw || cy1 < sh) {
            double cxs[4], cys[4];
            toDevice.apply(cx0, cy0, cxs[0], cys[0]);
            toDevice.apply(cx1, cy0, cxs[1], cys[1]);
            toDevice.apply(cx1, cy1, cxs[2], cys[2]);
            toDevice.apply(cx0, cy1, cxs[3], cys[3]);
            box.x0 = std::max(box.x0, static_cast<int>(std::floor(*std::min_element(cxs, cxs + 4))) - 1);
            box.x1 = std::min(box.x1, static_cast<int>(std::ceil(*std::max_element(cxs, cxs + 4))) + 1);
            box.y0 = std::max(box.y0, static_cast<int>(std::floor(*std::min_element(cys, cys + 4))) - 1);
            box.y1 = std::min(box.y1, static_cast<int>(std::ceil(*std::max_element(cys, cys + 4))) + 1);
            if (box.empty()) return;
        }
    }
    // Likewise only what the clips let show: the same samples, fewer pixels.
    if (!clipToRect(box)) return;
    noteTouched(box);

    // A rotated image covering a good part of the frame (the level map's turning light) would cost
    // pixman's bilinear path about 19 ns a pixel; on soft full-screen art nearest sampling cannot
    // be told apart, and a loop of our own does it in a few.
    if (!translation && !axisAligned && static_cast<long>(box.width()) * box.height() >= kLargeRotatedPixels &&
        rotatedOver(src, sw, sh, toDevice, box, tint, alpha, blend))
        return;

    // Smaller rotated images (a lamp's swaying flame, a fruit in the air) are sampled bilinearly
    // as pixman's general path samples them, in a loop of our own over the spans they reach.
    if (!translation && !axisAligned && res_.fast && rotatedBilinear(src, sw, sh, toDevice, placed, box, tint, alpha, blend, image, sx0, sy0))
        return;

    int srcX = 0, srcY = 0;
    // One pixel stands for a uniform image; a scaled copy for an image drawn at this scale
    // before. Either is placed as a whole-pixel translation with the samples the general path
    // would take.
    pixman_image_t* stand = nullptr;
    bool copied = false;  // `stand` is a scaled copy (not a uniform image's one pixel)
    ScaledCopy* copyUsed = nullptr;
    Releaser releaseStand{nullptr};
    pixman_image_t* const clip = clipMaskOver(box);
    // (kLargeScaledPixels: copies are sampled as the direct path samples.)
    const bool large = axisAligned && std::fabs(toDevice.a) > 1 - 1e-6 && std::fabs(toDevice.d) > 1 - 1e-6 &&
                       static_cast<long>(box.width()) * box.height() >= kLargeScaledPixels;
    const pixman_filter_t filter = large ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR;
    // Enlarged on the nearest texels (a backdrop on a phone's frame): gathered row by row as it is
    // drawn, each source row once, rather than kept as a copy the size of the frame.
    if (large && res_.fast && !(image && image->uniform) && alpha >= 1 && tint == Color3B::WHITE &&
        nearestRows(src, sw, sh, toDevice, placed, box, blend, clip, image, sx0, sy0))
        return;
    if (image && res_.fast && image->uniform && (translation || axisAligned) && !clip) {
        stand = pixman_image_create_bits(pixman_image_get_format(src), 1, 1, pixman_image_get_data(src),
                                         pixman_image_get_stride(src));
        releaseStand.img = stand;
        if (stand) pixman_image_set_repeat(stand, PIXMAN_REPEAT_NORMAL);
    } else if (image && res_.fast && axisAligned && recording_ &&
               (!clip || static_cast<long>(placed.width()) * placed.height() >= kLargeCopyPixels)) {
        // (Only in a frame: what is painted into a render texture is a stroke's stamps, each
        // landing anew, or a picture painted once.)
        if (ScaledCopy* copy = scaledCopy(*image, src, sx0, sy0, sw, sh, toDevice, placed, filter, PIXMAN_REPEAT_PAD)) {
            stand = copy->image;
            copied = true;
            copyUsed = copy;
            srcX = box.x0 - copy->offX;
            srcY = box.y0 - copy->offY;
        }
    }
    // Scaled and drawn anew (a brush's stamps, a pulsing icon): down, then across, as pixman's
    // bilinear scaling samples.
    if (!stand && axisAligned && filter == PIXMAN_FILTER_BILINEAR && res_.fast &&
        axisBilinear(src, sw, sh, toDevice, placed, box, tint, alpha, blend))
        return;
    if (stand) {
        src = stand;
    } else if (translation) {
        clearTransform(src);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
        srcX = box.x0 - static_cast<int>(toDevice.tx);
        srcY = box.y0 - static_cast<int>(toDevice.ty);
    } else {
        if (!setTransform(src, toDevice.inverse() * Affine(1, 0, 0, 1, placed.x0, placed.y0))) return;
        srcX = box.x0 - placed.x0;
        srcY = box.y0 - placed.y0;
        pixman_image_set_filter(src, filter, nullptr, 0);
        pixman_image_set_repeat(src, axisAligned ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
    }
    struct Restore {
        pixman_image_t* img;
        ~Restore() {
            clearTransform(img);
            pixman_image_set_repeat(img, PIXMAN_REPEAT_NONE);
        }
    } restore{src};

    pixman_op_t op = PIXMAN_OP_OVER;
    const bool mapped = pixmanOp(blend, op);
    const bool tinted = !(tint == Color3B::WHITE);
    const float a = std::min(alpha, 1.0f);

    // Placed on whole pixels (as it is, or as a copy) and drawn over or added: by rows of our own,
    // tinted and faded on the way, through a mask when plainly drawn over.
    if (mapped && bounded(blend) && res_.fast && (op == PIXMAN_OP_OVER || op == PIXMAN_OP_ADD) &&
        (copied || (translation && !stand))) {
        const ChannelBytes bytes = channelBytes(tint, a);
        const RowBlend rowBlend{bytes.a, bytes.r, bytes.g, bytes.b, op == PIXMAN_OP_ADD};
        const bool plain = op == PIXMAN_OP_OVER && !rowBlend.scales();
        if (plain || !clip) {
            // Where the source is clear, known once for pixels that never change.
            ClearRuns* runs = nullptr;
            int runX = 0, runY = 0;
            if (copied) {
                runs = &copyUsed->runs;
            } else if (image) {
                runs = &image->runs;
                runX = sx0;
                runY = sy0;
            }
            if (runs && !runs->made) {
                pixman_image_t* whole = copied ? copyUsed->image : image->image;
                runs->make(reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(whole)), pixman_image_get_stride(whole),
                           pixman_image_get_width(whole), pixman_image_get_height(whole), 4);
            }
            if (overRows(src, srcX, srcY, box, clip, runs, runX, runY, plain ? nullptr : &rowBlend)) return;
        }
    }
    if (mapped && bounded(blend) && !tinted && (a >= 1 || !clip)) {
        pixman_image_t* opacity = a < 1 ? solid(Color3B::WHITE, a, false) : nullptr;
        Releaser release{opacity};
        pixman_image_composite32(op, src, opacity ? opacity : clip, target_, srcX, srcY, box.x0, box.y0, box.x0, box.y0,
                                 box.width(), box.height());
        return;
    }

    // Tint, opacity and masks together: the tinted source first, then blend that.
    pixman_image_t* temp = tintedSource(src, srcX, srcY, box, tint, a);
    if (!temp) return;
    Releaser releaseTemp{temp};
    if (mapped && bounded(blend)) {
        pixman_image_composite32(op, temp, clip, target_, 0, 0, box.x0, box.y0, box.x0, box.y0, box.width(), box.height());
        return;
    }
    // Blend functions that change the target where the source is transparent (a copy, say) must
    // be held to the quad itself: the per-pixel path takes the quad's coverage.
    pixman_image_t* coverage = newA8(box.width(), box.height());
    if (!coverage) return;
    Releaser releaseCoverage{coverage};
    addPolygon(coverage, xs, ys, 4, box.x0, box.y0, box.x1, box.y1, box.x0, box.y0);
    if (clip)
        pixman_image_composite32(PIXMAN_OP_IN, clip, nullptr, coverage, box.x0, box.y0, 0, 0, 0, 0, box.width(), box.height());
    blendPixels(temp, coverage, box, blend);
}

bool Canvas::prepareImage(const DrawState& state, const ImageCommand& cmd, PreparedImage& p) {
    if (!cmd.texture || cmd.texture->missing) return false;
    if (self_ && cmd.texture->pixels.get() == self_) return false;
    // A render texture that is all transparent (the spa's paint texture between applications)
    // would cost a full-screen composite for nothing.
    if (cmd.texture->pixels && cmd.texture->pixels->isKnownClear() && cmd.blend == BlendFunc::ALPHA_PREMULTIPLIED &&
        !(recording_ ? buildingStencil() : stencilLevel() != nullptr))
        return false;
    // A long strip of thumbnails or a parked sprite costs nothing: not even its lookup.
    if (res_.cull && outside(state, cmd.dest)) {
        ++res_.culled;
        return false;
    }
    p.img = res_.images.get(cmd.texture, res_.now);
    if (!p.img || !p.img->image) return false;
    const SourceImage& img = *p.img;

    Rect src = cmd.source;
    if (src.size.width <= 0 || src.size.height <= 0) src = Rect(0, 0, static_cast<float>(img.width), static_cast<float>(img.height));
    p.sx0 = std::clamp(static_cast<int>(std::floor(src.getMinX())), 0, img.width);
    p.sy0 = std::clamp(static_cast<int>(std::floor(src.getMinY())), 0, img.height);
    p.sx1 = std::clamp(static_cast<int>(std::ceil(src.getMaxX())), 0, img.width);
    p.sy1 = std::clamp(static_cast<int>(std::ceil(src.getMaxY())), 0, img.height);
    if (p.sx1 <= p.sx0 || p.sy1 <= p.sy0 || cmd.dest.size.width == 0 || cmd.dest.size.height == 0) return false;

    // Source pixels (rows down) onto the destination rectangle (node space, y up).
    const double kx = cmd.dest.size.width / src.size.width, ky = cmd.dest.size.height / src.size.height;
    const double dx = cmd.dest.origin.x, dy = cmd.dest.origin.y, dw = cmd.dest.size.width, dh = cmd.dest.size.height;
    const double offX = (p.sx0 - src.origin.x) * kx, offY = (p.sy0 - src.origin.y) * ky;
    const Affine viewToNode(cmd.flipX ? -kx : kx, 0, 0, cmd.flipY ? ky : -ky, cmd.flipX ? dx + dw - offX : dx + offX,
                            cmd.flipY ? dy + offY : dy + dh - offY);
    p.toDevice = worldToDevice_ * Affine(state.transform) * viewToNode;
    p.alpha = state.opacity * static_cast<float>(cmd.color.a) / 255.0f;
    p.tint = Color3B{cmd.color.r, cmd.color.g, cmd.color.b};
    p.blend = cmd.blend;
    p.pixels = cmd.texture->pixels;
    return true;
}

void Canvas::drawImage(const DrawState& state, const ImageCommand& cmd) {
    if (recording_) {
        // Nothing to show, and no stencil being built that would count it.
        if (state.opacity * cmd.color.a <= 0 && bounded(cmd.blend) && !buildingStencil()) return;
        Op op;
        op.kind = Op::Kind::Image;
        if (!prepareImage(state, cmd, op.image)) return;
        ops_.push_back(std::move(op));
        return;
    }
    PreparedImage p;
    if (prepareImage(state, cmd, p)) drawPrepared(p);
}

void Canvas::drawPrepared(const PreparedImage& p) {
    const std::shared_ptr<SourceImage>& img = p.img;
    const int sx0 = p.sx0, sy0 = p.sy0, sx1 = p.sx1, sy1 = p.sy1;
    pixman_image_t* view = img->image;
    bool ownView = false;
    if (sx0 != 0 || sy0 != 0 || sx1 != img->width || sy1 != img->height) {
        const int stride = pixman_image_get_stride(img->image);
        auto* base = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(img->image));
        view = pixman_image_create_bits(pixman_image_get_format(img->image), sx1 - sx0, sy1 - sy0,
                                        reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(sy0) * stride + sx0 * 4),
                                        stride);
        if (!view) return;
        ownView = true;
    }
    Box content;
    int cx0 = img->contentX0, cy0 = img->contentY0, cx1 = img->contentX1, cy1 = img->contentY1;
    // A render texture keeps the box its paint lies in: a canvas the size of the window with a
    // few strokes in it is mostly transparent.
    if (p.pixels && !p.pixels->paintedBounds(cx0, cy0, cx1, cy1)) cx0 = cy0 = cx1 = cy1 = 0;
    const bool known = res_.cull && (img->contentKnown || p.pixels);
    if (known) {
        // In the view's pixels; an empty box when none of the content is in the source rectangle.
        content.x0 = std::clamp(cx0, sx0, sx1) - sx0;
        content.x1 = std::clamp(cx1, sx0, sx1) - sx0;
        content.y0 = std::clamp(cy0, sy0, sy1) - sy0;
        content.y1 = std::clamp(cy1, sy0, sy1) - sy0;
    }
    // Only decoded files are copied scaled: a render texture's pixels change under them.
    composite(view, sx1 - sx0, sy1 - sy0, p.toDevice, p.tint, p.alpha, p.blend, known ? &content : nullptr,
              img->contentKnown && !p.pixels ? img.get() : nullptr, sx0, sy0);
    if (ownView) pixman_image_unref(view);
}

void Canvas::drawTextNow(const DrawState& state, const TextCommand& cmd) {
    const Affine m = worldToDevice_ * Affine(state.transform);
    // Rasterised at the size it shows on the target, in quarter steps so a scaling label does
    // not make a new raster every frame.
    double k = std::sqrt(std::fabs(m.det()));
    if (!(k > 0) || !std::isfinite(k)) return;
    k = std::clamp(std::round(k * 4) / 4, 0.25, 8.0);
    const TextRaster* r = res_.fonts->raster(cmd, static_cast<float>(k), res_.now);
    if (!r) return;
    const Affine rasterToNode(1 / k, 0, 0, -1 / k, r->origin.x, r->origin.y);
    composite(r->image, r->width, r->height, m * rasterToNode, cmd.tint, state.opacity, BlendFunc::ALPHA_PREMULTIPLIED);
}

namespace {

// Premultiplied texel with bilinear filtering, edges held (as the pixman paths sample).
void sampleBilinear(pixman_image_t* img, double u, double v, double out[4]) {
    const int w = pixman_image_get_width(img), h = pixman_image_get_height(img);
    const auto* data = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(img));
    const int stride = pixman_image_get_stride(img);
    const bool opaque = pixman_image_get_format(img) == PIXMAN_x8r8g8b8;
    u -= 0.5;
    v -= 0.5;
    const double fu = std::floor(u), fv = std::floor(v);
    const double tu = u - fu, tv = v - fv;
    for (double& o : std::span<double>(out, 4)) o = 0;
    for (int k = 0; k < 4; ++k) {
        const int x = std::clamp(static_cast<int>(fu) + (k & 1), 0, w - 1);
        const int y = std::clamp(static_cast<int>(fv) + (k >> 1), 0, h - 1);
        const double weight = ((k & 1) ? tu : 1 - tu) * ((k >> 1) ? tv : 1 - tv);
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
        out[0] += weight * ((p >> 16) & 0xFF);
        out[1] += weight * ((p >> 8) & 0xFF);
        out[2] += weight * (p & 0xFF);
        out[3] += weight * (opaque ? 255 : (p >> 24));
    }
}

} // namespace

void Canvas::shadeTriangles(pixman_image_t* temp, const Box& box, const std::vector<double>& xs, const std::vector<double>& ys,
                            const TrianglesCommand& cmd, pixman_image_t* texture, float opacity) {
    const int w = box.width(), h = box.height();
    auto* out = reinterpret_cast<std::uint32_t*>(pixman_image_get_data(temp));
    const int stride = pixman_image_get_stride(temp) / 4;
    std::vector<std::uint8_t> written(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const double tw = texture ? pixman_image_get_width(texture) : 0, th = texture ? pixman_image_get_height(texture) : 0;
    // First the pixels whose centres lie inside a triangle; then the antialiased fringe just
    // outside, coloured from the nearest triangle.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t t = 0; t * 3 + 2 < xs.size(); ++t) {
            const double* x = &xs[t * 3];
            const double* y = &ys[t * 3];
            const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
            if (std::fabs(area) < 1e-9) continue;
            const double len[3] = {std::hypot(x[2] - x[1], y[2] - y[1]), std::hypot(x[0] - x[2], y[0] - y[2]),
                                   std::hypot(x[1] - x[0], y[1] - y[0])};
            const int px0 = std::max(box.x0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))) - 1);
            const int px1 = std::min(box.x1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))) + 1);
            const int py0 = std::max(box.y0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))) - 1);
            const int py1 = std::min(box.y1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))) + 1);
            const Vertex* v = &cmd.vertices[t * 3];
            for (int py = py0; py < py1; ++py) {
                for (int px = px0; px < px1; ++px) {
                    const std::size_t i = static_cast<std::size_t>(py - box.y0) * static_cast<std::size_t>(w) +
                                          static_cast<std::size_t>(px - box.x0);
                    if (written[i]) continue;
                    const double cx = px + 0.5, cy = py + 0.5;
                    double l[3];
                    l[0] = ((x[1] - cx) * (y[2] - cy) - (x[2] - cx) * (y[1] - cy)) / area;
                    l[1] = ((x[2] - cx) * (y[0] - cy) - (x[0] - cx) * (y[2] - cy)) / area;
                    l[2] = 1 - l[0] - l[1];
                    if (pass == 0) {
                        if (l[0] < 0 || l[1] < 0 || l[2] < 0) continue;
                    } else {
                        bool near = true;
                        for (int k = 0; k < 3; ++k)
                            if (l[k] * std::fabs(area) / len[k] < -1.5) near = false;
                        if (!near) continue;
                        double sum = 0;
                        for (double& lk : l) sum += (lk = std::max(lk, 0.0));
                        for (double& lk : l) lk /= sum;
                    }
                    double c[4] = {0, 0, 0, 0};
                    double uv[2] = {0, 0};
                    for (int k = 0; k < 3; ++k) {
                        c[0] += l[k] * v[k].color.r;
                        c[1] += l[k] * v[k].color.g;
                        c[2] += l[k] * v[k].color.b;
                        c[3] += l[k] * v[k].color.a;
                        uv[0] += l[k] * v[k].texCoord.x;
                        uv[1] += l[k] * v[k].texCoord.y;
                    }
                    const double a = c[3] / 255.0 * opacity;
                    double p[4] = {255, 255, 255, 255};
                    if (texture) sampleBilinear(texture, uv[0] * tw, uv[1] * th, p);
                    const auto byte = [](double value) { return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 255.0))); };
                    out[static_cast<std::ptrdiff_t>(py - box.y0) * stride + (px - box.x0)] =
                        byte(p[3] * a) << 24 | byte(p[0] * c[0] / 255.0 * a) << 16 | byte(p[1] * c[1] / 255.0 * a) << 8 |
                        byte(p[2] * c[2] / 255.0 * a);
                    written[i] = 1;
                }
            }
        }
    }
    for (std::size_t i = 0; i < written.size(); ++i)
        if (!written[i]) out[static_cast<std::ptrdiff_t>(i / static_cast<std::size_t>(w)) * stride + static_cast<std::ptrdiff_t>(i % static_cast<std::size_t>(w))] = 0;
}

void Canvas::drawTrianglesNow(const DrawState& state, const TrianglesCommand& cmd) {
    const std::size_t count = cmd.vertices.size() / 3;
    if (count == 0) return;
    std::shared_ptr<SourceImage> img;
    if (cmd.texture) {
        if (cmd.texture->missing || (self_ && cmd.texture->pixels.get() == self_)) return;
        img = res_.images.get(cmd.texture, res_.now);
        if (!img || !img->image) return;
    }
    const Affine m = worldToDevice_ * Affine(state.transform);
    std::vector<double> xs(count * 3), ys(count * 3);
    for (std::size_t i = 0; i < count * 3; ++i) m.apply(cmd.vertices[i].position.x, cmd.vertices[i].position.y, xs[i], ys[i]);
    Box box;
    if (!boxOf(xs.data(), ys.data(), static_cast<int>(xs.size()), box)) return;

    // One colour for the whole command, and (textured) one placement of the texture: then pixman
    // draws it in one pass through the triangles' coverage.
    const Color4B first = cmd.vertices[0].color;
    bool uniform = true;
    for (std::size_t i = 0; i < count * 3 && uniform; ++i) uniform = cmd.vertices[i].color == first;
    std::optional<Affine> placement;
    if (img && uniform) {
        for (std::size_t t = 0; t < count && uniform; ++t) {
            const Vertex* v = &cmd.vertices[t * 3];
            const double sx[3] = {v[0].texCoord.x * img->width, v[1].texCoord.x * img->width, v[2].texCoord.x * img->width};
            const double sy[3] = {v[0].texCoord.y * img->height, v[1].texCoord.y * img->height, v[2].texCoord.y * img->height};
            const Affine s(sx[1] - sx[0], sy[1] - sy[0], sx[2] - sx[0], sy[2] - sy[0], sx[0], sy[0]);
            const double* x = &xs[t * 3];
            const double* y = &ys[t * 3];
            const Affine p(x[1] - x[0], y[1] - y[0], x[2] - x[0], y[2] - y[0], x[0], y[0]);
            if (std::fabs(s.det()) < 1e-9) continue;
            const Affine a = p * s.inverse();
            if (!placement) {
                placement = a;
            } else {
                const Affine& q = *placement;
                uniform = std::fabs(a.a - q.a) < 1e-6 && std::fabs(a.b - q.b) < 1e-6 && std::fabs(a.c - q.c) < 1e-6 &&
                          std::fabs(a.d - q.d) < 1e-6 && std::fabs(a.tx - q.tx) < 1e-3 && std::fabs(a.ty - q.ty) < 1e-3;
            }
        }
        if (!placement) return;  // every triangle maps the texture to a line
    }
    const Color3B tint{first.r, first.g, first.b};
    const float alpha = std::min(1.0f, state.opacity * first.a / 255.0f);

    ClipLevel* level = stencilLevel();
    if (level && (level->threshold >= 1 || (!img && uniform))) {
        if (level->threshold >= 1 || first.a / 255.0f > level->threshold) {
            // Two triangles making a whole-pixel rectangle (a strip's window) are that rectangle.
            Box r;
            if (count == 2 && wholePixelRect(xs.data(), ys.data(), 6, r.x0, r.y0, r.x1, r.y1) &&
                std::fabs(((xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0])) +
                          ((xs[4] - xs[3]) * (ys[5] - ys[3]) - (xs[5] - xs[3]) * (ys[4] - ys[3]))) ==
                    2.0 * r.width() * r.height()) {
                stencilRect(*level, r);
                return;
            }
            // Any other rectangle (a scroll view's window on a scaled frame): each pixel by its share.
            const auto rect = count == 2 ? rectangleOf(xs.data(), ys.data()) : std::nullopt;
            const bool inRange = rect && std::fabs((*rect)[0]) < kMaxFixed && std::fabs((*rect)[2]) < kMaxFixed &&
                                 std::fabs((*rect)[1]) < kMaxFixed && std::fabs((*rect)[3]) < kMaxFixed;
            if (pixman_image_t* stencil = stencilImageOf(*level)) {
                if (inRange)
                    addRectangle(stencil, *rect, box.x0, box.y0, box.x1, box.y1);
                else
                    for (std::size_t t = 0; t < count; ++t)
                        addPolygon(stencil, &xs[t * 3], &ys[t * 3], 3, box.x0, box.y0, box.x1, box.y1, 0, 0);
            }
            stencilDrawn(*level, box);
        }
        return;
    }
    if (!level && state.opacity <= 0 && bounded(cmd.blend)) return;
    if (!level && !clipToRect(box)) return;
    if (!level) noteTouched(box);

    // The union of the triangles: neighbours' antialiased edges add up, so no seam shows.
    pixman_image_t* coverage = newA8(box.width(), box.height());
    if (!coverage) return;
    Releaser releaseCoverage{coverage};
    for (std::size_t t = 0; t < count; ++t)
        addPolygon(coverage, &xs[t * 3], &ys[t * 3], 3, box.x0, box.y0, box.x1, box.y1, box.x0, box.y0);
    pixman_image_t* clip = level ? nullptr : clipMask();
    if (clip)
        pixman_image_composite32(PIXMAN_OP_IN, clip, nullptr, coverage, box.x0, box.y0, 0, 0, 0, 0, box.width(), box.height());

    pixman_op_t op = PIXMAN_OP_OVER;
    const bool direct = pixmanOp(cmd.blend, op) && bounded(cmd.blend) && !level;
    pixman_image_t* source = nullptr;
    Releaser releaseSource{nullptr};
    if (uniform && !img && direct) {
        source = solid(tint, alpha, false);
    } else if (uniform && img) {
        if (!setTransform(img->image, placement->inverse() * Affine(1, 0, 0, 1, box.x0, box.y0))) return;
        pixman_image_set_filter(img->image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(img->image, PIXMAN_REPEAT_PAD);
        source = tintedSource(img->image, 0, 0, box, tint, alpha);
        clearTransform(img->image);
        pixman_image_set_repeat(img->image, PIXMAN_REPEAT_NONE);
    } else {
        const std::size_t need = static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height());
        if (res_.scratch.size() < need) res_.scratch.resize(need);
        source = pixman_image_create_bits(PIXMAN_a8r8g8b8, box.width(), box.height(), res_.scratch.data(), box.width() * 4);
        if (source) {
            if (uniform) {
                pixman_image_t* fillColour = solid(tint, alpha, false);
                Releaser releaseFill{fillColour};
                pixman_image_composite32(PIXMAN_OP_SRC, fillColour, nullptr, source, 0, 0, 0, 0, 0, 0, box.width(), box.height());
            } else {
                shadeTriangles(source, box, xs, ys, cmd, img ? img->image : nullptr, state.opacity);
            }
        }
    }
    releaseSource.img = source;
    if (!source) return;

    if (level) {
        // A stencil with a threshold: what the triangles draw counts where its alpha is enough.
        pixman_image_t* a8 = newA8(box.width(), box.height());
        Releaser releaseA8{a8};
        if (!a8) return;
        pixman_image_composite32(PIXMAN_OP_SRC, source, coverage, a8, 0, 0, 0, 0, 0, 0, box.width(), box.height());
        threshold(a8, level->threshold);
        pixman_image_t* stencil = stencilImageOf(*level);
        if (!stencil) return;
        stencilDrawn(*level, box);
        pixman_image_composite32(PIXMAN_OP_ADD, a8, nullptr, stencil, 0, 0, 0, 0, box.x0, box.y0, box.width(),
                                 box.height());
        return;
    }
    if (direct)
        pixman_image_composite32(op, source, coverage, target_, 0, 0, 0, 0, box.x0, box.y0, box.width(), box.height());
    else
        blendPixels(source, coverage, box, cmd.blend);
}

void Canvas::beginStencilNow(float alphaThreshold) {
    if (stencilLevel()) {
        // A clipping node inside a stencil: what it draws counts towards that stencil, unclipped.
        ClipLevel through;
        through.passThrough = true;
        clips_.push_back(through);
        return;
    }
    ClipLevel level;
    level.threshold = alphaThreshold;
    clips_.push_back(level);
}

void Canvas::beginClippedNow(bool inverted) {
    if (clips_.empty()) return;
    ClipLevel& level = clips_.back();
    if (level.passThrough || !level.building) return;
    level.building = false;
    const ClipLevel* outer = nullptr;
    for (auto it = std::next(clips_.rbegin()); it != clips_.rend() && !outer; ++it)
        if (!it->building && !it->passThrough) outer = &*it;
    const Box whole{0, 0, width_, height_};
    const Box outerRect = outer ? outer->rect : whole;
    pixman_image_t* outerMask = outer ? outer->mask : nullptr;
    auto shareOuter = [&] {
        level.mask = outerMask;
        level.sharedMask = level.mask != nullptr;
        if (level.mask) pixman_image_ref(level.mask);
    };

    if (!inverted) {
        if (level.drawnNothing) {
            level.rect = Box{};
            return;
        }
        level.rect = Box{std::max(level.drawn.x0, outerRect.x0), std::max(level.drawn.y0, outerRect.y0),
                         std::min(level.drawn.x1, outerRect.x1), std::min(level.drawn.y1, outerRect.y1)};
        if (!level.stencil) {
            shareOuter();
            return;
        }
        level.mask = level.stencil;
        level.stencil = nullptr;
    } else {
        level.rect = outerRect;
        if (level.drawnNothing) {
            shareOuter();
            return;
        }
        if (!stencilImageOf(level)) {
            level.rect = Box{};
            return;
        }
        level.mask = level.stencil;
        level.stencil = nullptr;
        // Only where anything can show; outside `rect` the mask is never read.
        auto* data = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(level.mask));
        const int stride = pixman_image_get_stride(level.mask);
        for (int y = level.rect.y0; y < level.rect.y1; ++y) {
            std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = level.rect.x0; x < level.rect.x1; ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
        }
        level.dirty = Box{0, 0, width_, height_};
    }
    // (Masking by an enclosing clip only lowers values: what was clear stays clear.)
    struct FindSolid {
        Canvas& canvas;
        ClipLevel& level;
        bool inverted;
        ~FindSolid() {
            if (!inverted && canvas.res_.fast) canvas.findSolid(level);
        }
    } findSolid{*this, level, inverted};
    // Inside an enclosing clip, only what both let through shows.
    if (outerMask && !level.rect.empty())
        multiplyA8(level.mask, outerMask, level.rect.x0, level.rect.y0, level.rect.x1, level.rect.y1);
}

void Canvas::findSolid(ClipLevel& level) const {
    // A rectangle drawn as the stencil (a scroll view's): the written area a few pixels in, if
    // every mask pixel there is 255.
    level.solid = Box{};
    const Box& d = level.dirty;
    const Box in{d.x0 + 3, d.y0 + 3, d.x1 - 3, d.y1 - 3};
    if (in.empty() || static_cast<long>(in.width()) * in.height() < 64 * 64) return;
    const auto* data = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(level.mask));
    const int stride = pixman_image_get_stride(level.mask);
    for (int y = in.y0; y < in.y1; ++y) {
        const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        if (!std::all_of(row + in.x0, row + in.x1, [](std::uint8_t v) { return v == 255; })) return;
    }
    level.solid = in;
}

void Canvas::endClipNow() {
    if (clips_.empty()) return;
    ClipLevel& level = clips_.back();
    if (level.stencil) giveBack(level.stencil, level.dirty);
    if (level.mask && level.sharedMask) pixman_image_unref(level.mask);
    else if (level.mask) giveBack(level.mask, level.dirty);
    clips_.pop_back();
}

// ---- Recording, and leaving out what is covered ---------------------------------------------

bool Canvas::buildingStencil() const {
    return std::find(recordedLevels_.begin(), recordedLevels_.end(), true) != recordedLevels_.end();
}

void Canvas::fill(std::uint32_t p, pixman_op_t op) {
    if (!recording_) return fillNow(p, op);
    Op o;
    o.kind = Op::Kind::Fill;
    o.colour = p;
    o.fillOp = op;
    ops_.push_back(std::move(o));
}

void Canvas::drawTriangles(const DrawState& state, const TrianglesCommand& cmd) {
    if (!recording_) return drawTrianglesNow(state, cmd);
    if (state.opacity <= 0 && bounded(cmd.blend) && !buildingStencil()) return;
    Op o;
    o.kind = Op::Kind::Triangles;
    o.state = state;
    o.texture = cmd.texture;
    o.vertices.assign(cmd.vertices.begin(), cmd.vertices.end());
    o.blend = cmd.blend;
    ops_.push_back(std::move(o));
}

void Canvas::drawText(const DrawState& state, const TextCommand& cmd) {
    if (!recording_) return drawTextNow(state, cmd);
    if (state.opacity <= 0 && !buildingStencil()) return;
    Op o;
    o.kind = Op::Kind::Text;
    o.state = state;
    o.text = cmd;
    o.textString = cmd.text;
    o.fontString = cmd.fontFile;
    ops_.push_back(std::move(o));
}

void Canvas::beginStencil(float alphaThreshold) {
    if (!recording_) return beginStencilNow(alphaThreshold);
    recordedLevels_.push_back(true);
    Op o;
    o.kind = Op::Kind::Stencil;
    o.threshold = alphaThreshold;
    ops_.push_back(std::move(o));
}

void Canvas::beginClipped(bool inverted) {
    if (!recording_) return beginClippedNow(inverted);
    if (!recordedLevels_.empty()) recordedLevels_.back() = false;
    Op o;
    o.kind = Op::Kind::Clipped;
    o.inverted = inverted;
    ops_.push_back(std::move(o));
}

void Canvas::endClip() {
    if (!recording_) return endClipNow();
    if (!recordedLevels_.empty()) recordedLevels_.pop_back();
    Op o;
    o.kind = Op::Kind::EndClip;
    ops_.push_back(std::move(o));
}

bool Canvas::reach(const Op& op, Box& box) const {
    if (op.kind == Op::Kind::Fill) {
        box = Box{0, 0, width_, height_};
        return true;
    }
    double xs[4], ys[4];
    int n = 0;
    if (op.kind == Op::Kind::Image) {
        const PreparedImage& p = op.image;
        const double w = p.sx1 - p.sx0, h = p.sy1 - p.sy0;
        p.toDevice.apply(0, 0, xs[0], ys[0]);
        p.toDevice.apply(w, 0, xs[1], ys[1]);
        p.toDevice.apply(w, h, xs[2], ys[2]);
        p.toDevice.apply(0, h, xs[3], ys[3]);
        n = 4;
    } else if (op.kind == Op::Kind::Triangles && !op.vertices.empty()) {
        const Affine m = worldToDevice_ * Affine(op.state.transform);
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const Vertex& v : op.vertices) {
            double x, y;
            m.apply(v.position.x, v.position.y, x, y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        xs[0] = xs[3] = minX;
        xs[1] = xs[2] = maxX;
        ys[0] = ys[1] = minY;
        ys[2] = ys[3] = maxY;
        n = 4;
    } else {
        return false;  // text: its raster may reach beyond its box
    }
    double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    // A pixel of margin: rounding of translations, antialiased edges.
    box.x0 = static_cast<int>(std::floor(std::max(minX, -2.0))) - 2;
    box.y0 = static_cast<int>(std::floor(std::max(minY, -2.0))) - 2;
    box.x1 = static_cast<int>(std::ceil(std::min(maxX, width_ + 2.0))) + 2;
    box.y1 = static_cast<int>(std::ceil(std::min(maxY, height_ + 2.0))) + 2;
    return true;
}

bool Canvas::covers(const Op& op, Box& box) const {
    if (op.kind != Op::Kind::Image) return false;
    const PreparedImage& p = op.image;
    const SourceImage& img = *p.img;
    if (p.alpha < 1 || !img.contentKnown) return false;
    // Only blends that leave an opaque source pixel as it is.
    pixman_op_t pop = PIXMAN_OP_OVER;
    if (!pixmanOp(p.blend, pop) || (pop != PIXMAN_OP_OVER && pop != PIXMAN_OP_SRC)) return false;
    const Affine& m = p.toDevice;
    if (std::fabs(m.b) > 1e-9 || std::fabs(m.c) > 1e-9 || std::fabs(m.det()) < 1e-12) return false;
    // The opaque rectangle in the view's pixels. Where it reaches the view's edge, the samples
    // beyond are held to that edge (opaque too) and the covered pixels go out to the placement's
    // edge; elsewhere a texel in (bilinear samples read the texel beyond) and a pixel more.
    const int vw = p.sx1 - p.sx0, vh = p.sy1 - p.sy0;
    const int ox0 = std::max(img.opaqueX0, p.sx0) - p.sx0, ox1 = std::min(img.opaqueX1, p.sx1) - p.sx0;
    const int oy0 = std::max(img.opaqueY0, p.sy0) - p.sy0, oy1 = std::min(img.opaqueY1, p.sy1) - p.sy0;
    if (ox1 <= ox0 || oy1 <= oy0) return false;
    const bool translation = isLinearIdentity(m);
    // One side: source coordinate `at` (an edge of the view when `edge`), mapped through scale
    // `k` and offset `t`; `low` for the side the box starts at.
    const auto side = [&](int at, bool edge, double k, double t, bool low) {
        if (translation) {
            const double v = at + std::round(t);
            return static_cast<int>(edge ? v : low ? v + 1 : v - 1);
        }
        const double inset = edge ? 0 : (k > 0) == low ? 1 : -1;
        const double v = k * (at + inset) + t;
        if (edge) return static_cast<int>(std::floor(v + 0.5));
        return low ? static_cast<int>(std::ceil(v)) + 1 : static_cast<int>(std::floor(v)) - 1;
    };
    // x: the low device side comes from the source's left edge when the scale is positive.
    const bool fx = m.a > 0, fy = m.d > 0;
    const int left = fx ? ox0 : ox1, right = fx ? ox1 : ox0;
    const bool leftEdge = fx ? ox0 == 0 : ox1 == vw, rightEdge = fx ? ox1 == vw : ox0 == 0;
    const int top = fy ? oy0 : oy1, bottom = fy ? oy1 : oy0;
    const bool topEdge = fy ? oy0 == 0 : oy1 == vh, bottomEdge = fy ? oy1 == vh : oy0 == 0;
    box.x0 = std::max(0, side(left, leftEdge, m.a, m.tx, true));
    box.x1 = std::min(width_, side(right, rightEdge, m.a, m.tx, false));
    box.y0 = std::max(0, side(top, topEdge, m.d, m.ty, true));
    box.y1 = std::min(height_, side(bottom, bottomEdge, m.d, m.ty, false));
    return !box.empty();
}

void Canvas::flush() {
    std::vector<Op> ops;
    ops.swap(ops_);
    recordedLevels_.clear();
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const std::size_t n = ops.size();
    // Per op: whether it builds a stencil (never left out), and the clip it draws through (the
    // Stencil op that starts it; kNone: unclipped, and only those cover as they stand). Per clip
    // whose stencil draws images and shapes only (and so do the clips round it): its key, and
    // the mask kept for that key, if there is one.
    struct Plan {
        std::size_t clipped = kNone;  // its Clipped op
        std::shared_ptr<StencilKey> key;
        std::vector<std::shared_ptr<SourceImage>> images;
        RetainedClip* kept = nullptr;
    };
    std::vector<Plan> plans(n);
    std::vector<std::uint8_t> building(n, 0);
    std::vector<std::size_t> clipOf(n, kNone);
    {
        struct Open {
            std::size_t at;
            bool building;
        };
        std::vector<Open> open;
        const auto anyBuilding = [&] { return std::any_of(open.begin(), open.end(), [](const Open& o) { return o.building; }); };
        for (std::size_t i = 0; i < n; ++i) {
            switch (ops[i].kind) {
            case Op::Kind::Stencil: {
                Plan& p = plans[i];
                for (std::size_t j = i + 1; j < n; ++j) {
                    const Op::Kind kind = ops[j].kind;
                    if (kind == Op::Kind::Clipped) p.clipped = j;
                    if (kind != Op::Kind::Image && kind != Op::Kind::Triangles) break;
                }
                const Plan* parent = open.empty() ? nullptr : &plans[open.back().at];
                StencilKey::Level level;
                if (res_.fast && !anyBuilding() && p.clipped != kNone && (!parent || parent->key)) {
                    if (parent) p.images = parent->images;
                    if (keyLevel(ops, i, p.clipped, level, p.images)) {
                        auto key = std::make_shared<StencilKey>();
                        if (parent) {
                            *key = *parent->key;
                        } else {
                            key->width = width_;
                            key->height = height_;
                            const Affine& w = worldToDevice_;
                            const double world[6] = {w.a, w.b, w.c, w.d, w.tx, w.ty};
                            std::copy(world, world + 6, key->worldToDevice);
                        }
                        key->levels.push_back(std::move(level));
                        p.key = std::move(key);
                        for (const auto& r : res_.retained)
                            if (r->key == *p.key) {
                                // Planned in: not let go while this frame may draw it.
                                p.kept = r.get();
                                r->used = res_.now;
                                break;
                            }
                    } else {
                        p.images.clear();
                    }
                }
                open.push_back({i, true});
                break;
            }
            case Op::Kind::Clipped:
                if (!open.empty()) open.back().building = false;
                break;
            case Op::Kind::EndClip:
                if (!open.empty()) open.pop_back();
                break;
            default: break;
            }
            building[i] = anyBuilding();
            if (!open.empty() && !building[i]) clipOf[i] = open.back().at;
        }
    }
    // From the top down: an op whose reach lies inside a box an op above covers is left out. An
    // opaque image drawn through a kept mask covers where the mask is full; what lies below is
    // drawn only outside that region (`regionAbove`: the snapshot of it an op is drawn under).
    covers_.clear();
    constexpr std::size_t kMaxCovers = 16;
    constexpr long kMinCoverPixels = 64 * 64;
    std::vector<std::size_t> regionAbove(n, 0);
    std::vector<pixman_region32_t> snapshots;
    struct Regions {
        std::vector<pixman_region32_t>& list;
        ~Regions() {
            for (pixman_region32_t& r : list) pixman_region32_fini(&r);
        }
    } finiSnapshots{snapshots};
    for (std::size_t k = n; k-- > 0;) {
        Op& op = ops[k];
        op.coversAbove = covers_.size();
        regionAbove[k] = snapshots.size();
        if (building[k]) continue;
        Box r;
        if (reach(op, r)) {
            for (const Box& c : covers_)
                if (r.x0 >= c.x0 && r.y0 >= c.y0 && r.x1 <= c.x1 && r.y1 <= c.y1) {
                    op.skip = true;
                    break;
                }
            if (!op.skip && !snapshots.empty()) {
                pixman_box32_t b{r.x0, r.y0, r.x1, r.y1};
                op.skip = pixman_region32_contains_rectangle(&snapshots.back(), &b) == PIXMAN_REGION_IN;
            }
        }
        if (op.skip) {
            ++res_.covered;
            continue;
        }
        Box c;
        if (!covers(op, c)) continue;
        if (clipOf[k] == kNone) {
            // A small cover is hardly worth the tests.
            const auto area = [](const Box& b) { return static_cast<long>(b.width()) * b.height(); };
            if (area(c) < kMinCoverPixels) continue;
            // Once full, no more: the ops above count on the ones they were given staying put.
            if (covers_.size() < kMaxCovers) covers_.push_back(c);
            continue;
        }
        const RetainedClip* kept = plans[clipOf[k]].kept;
        if (!kept) continue;
        std::vector<pixman_box32_t> boxes;
        for (const Box& f : kept->full) {
            const Box b{std::max({f.x0, c.x0, kept->rect.x0}), std::max({f.y0, c.y0, kept->rect.y0}),
                        std::min({f.x1, c.x1, kept->rect.x1}), std::min({f.y1, c.y1, kept->rect.y1})};
            if (!b.empty()) boxes.push_back({b.x0, b.y0, b.x1, b.y1});
        }
        if (boxes.empty()) continue;
        pixman_region32_t added;
        pixman_region32_init_rects(&added, boxes.data(), static_cast<int>(boxes.size()));
        pixman_region32_t& next = snapshots.emplace_back();
        pixman_region32_init(&next);
        if (snapshots.size() > 1)
            pixman_region32_union(&next, &snapshots[snapshots.size() - 2], &added);
        else
            pixman_region32_copy(&next, &added);
        pixman_region32_fini(&added);
    }
    // What is left to draw under the snapshot in use: the target less the covered region.
    pixman_region32_t open;
    pixman_region32_init(&open);
    std::size_t openFor = 0;
    for (std::size_t k = 0; k < n; ++k) {
        Op& op = ops[k];
        if (op.skip) continue;
        coversAbove_ = covers_.data();
        coversAboveCount_ = op.coversAbove;
        if (op.kind == Op::Kind::Stencil) {
            const Plan& p = plans[k];
            if (p.kept) {
                // Its stencil's draws and the step to clipped drawing are done already.
                beginRetained(*p.kept, op.threshold);
                k = p.clipped;
                continue;
            }
            beginStencilNow(op.threshold);
            if (p.key) {
                clips_.back().key = p.key;
                clips_.back().keyImages = p.images;
            }
            continue;
        }
        const pixman_region32_t* clipTo = nullptr;
        if (regionAbove[k] > 0 && (op.kind == Op::Kind::Image || op.kind == Op::Kind::Fill)) {
            if (openFor != regionAbove[k]) {
                pixman_region32_fini(&open);
                pixman_region32_init_rect(&open, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
                pixman_region32_subtract(&open, &open, &snapshots[regionAbove[k] - 1]);
                openFor = regionAbove[k];
            }
            clipTo = &open;
        }
        run(op, clipTo);
    }
    pixman_region32_fini(&open);
    coversAbove_ = nullptr;
    coversAboveCount_ = 0;
    // (A frame on the general paths, drawn to compare, leaves them alone.)
    if (res_.fast) res_.releaseRetained(res_.now);
}

void Canvas::run(Op& op, const pixman_region32_t* clipTo) {
    switch (op.kind) {
    case Op::Kind::Image:
        if (clipTo) pixman_image_set_clip_region32(target_, const_cast<pixman_region32_t*>(clipTo));
        clipRegion_ = clipTo;
        drawPrepared(op.image);
        clipRegion_ = nullptr;
        if (clipTo) pixman_image_set_clip_region32(target_, nullptr);
        break;
    case Op::Kind::Triangles: drawTrianglesNow(op.state, TrianglesCommand{op.texture, op.vertices, op.blend}); break;
    case Op::Kind::Text:
        op.text.text = op.textString;
        op.text.fontFile = op.fontString;
        drawTextNow(op.state, op.text);
        break;
    case Op::Kind::Stencil: beginStencilNow(op.threshold); break;
    case Op::Kind::Clipped:
        beginClippedNow(op.inverted);
        if (!clips_.empty() && clips_.back().key) retainMask();
        break;
    case Op::Kind::EndClip: endClipNow(); break;
    case Op::Kind::Fill:
        if (clipTo) {
            noteTouched(Box{0, 0, width_, height_});
            const std::uint32_t p = op.colour;
            const pixman_color_t c{static_cast<std::uint16_t>(((p >> 16) & 0xFF) * 257), static_cast<std::uint16_t>(((p >> 8) & 0xFF) * 257),
                                   static_cast<std::uint16_t>((p & 0xFF) * 257), static_cast<std::uint16_t>((p >> 24) * 257)};
            int count = 0;
            const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(clipTo), &count);
            if (count > 0) pixman_image_fill_boxes(op.fillOp, target_, &c, count, boxes);
        } else {
            fillNow(op.colour, op.fillOp);
        }
        break;
    }
}

bool Canvas::keyLevel(const std::vector<Op>& ops, std::size_t begin, std::size_t clipped, StencilKey::Level& level,
                      std::vector<std::shared_ptr<SourceImage>>& images) const {
    level.threshold = ops[begin].threshold;
    level.inverted = ops[clipped].inverted;
    for (std::size_t i = begin + 1; i < clipped; ++i) {
        const Op& op = ops[i];
        StencilKey::Draw d;
        if (op.kind == Op::Kind::Image) {
            const PreparedImage& p = op.image;
            // Only pixels that never change (files, not render textures).
            if (p.pixels || !p.img || !p.img->contentKnown) return false;
            d.image = p.img.get();
            d.sx0 = p.sx0;
            d.sy0 = p.sy0;
            d.sx1 = p.sx1;
            d.sy1 = p.sy1;
            const Affine& m = p.toDevice;
            const double placed[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
            std::copy(placed, placed + 6, d.m);
            d.opacity = p.alpha;
            d.blend = p.blend;
            images.push_back(p.img);
        } else if (op.kind == Op::Kind::Triangles && !op.texture) {
            const AffineTransform& t = op.state.transform;
            const double node[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
            std::copy(node, node + 6, d.m);
            d.opacity = op.state.opacity;
            d.blend = op.blend;
            d.vertices = op.vertices;
        } else {
            return false;
        }
        level.draws.push_back(std::move(d));
    }
    return true;
}

void Canvas::beginRetained(RetainedClip& r, float threshold) {
    r.used = res_.now;
    ClipLevel level;
    level.threshold = threshold;
    level.building = false;
    level.drawnNothing = false;
    level.mask = pixman_image_ref(r.mask);
    level.sharedMask = true;
    level.drawn = r.rect;
    level.rect = r.rect;
    level.solid = r.solid;
    clips_.push_back(std::move(level));
}

void Canvas::retainMask() {
    ClipLevel& level = clips_.back();
    const std::shared_ptr<StencilKey> key = std::move(level.key);
    std::vector<std::shared_ptr<SourceImage>> images = std::move(level.keyImages);
    // Only a mask of its own (a clip that is a rectangle, or shows nothing, has none to keep).
    if (!key || level.building || level.passThrough || !level.mask || level.sharedMask) return;
    constexpr std::size_t kRetained = 4;
    if (res_.retained.size() >= kRetained) {
        // Not one drawn (or planned) this frame: a clip still open may be showing it.
        const auto oldest = std::min_element(res_.retained.begin(), res_.retained.end(),
                                             [](const auto& x, const auto& y) { return x->used < y->used; });
        if ((*oldest)->used >= res_.now) return;
        res_.giveBackStencil((*oldest)->mask, (*oldest)->dirty);
        (*oldest)->mask = nullptr;
        res_.retained.erase(oldest);
    }
    auto r = std::make_unique<RetainedClip>();
    r->key = *key;
    r->images = std::move(images);
    r->mask = pixman_image_ref(level.mask);
    r->rect = level.rect;
    r->solid = level.solid;
    r->dirty = level.dirty;
    r->used = res_.now;
    // Where the mask is full, in bands of rows: the columns full on every row of a band, in runs
    // wide enough to be worth a box.
    constexpr int kBand = RetainedClip::kFullBand, kMinRun = 16;
    const auto* data = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(level.mask));
    const std::ptrdiff_t stride = pixman_image_get_stride(level.mask);
    const Box& rect = level.rect;
    std::vector<std::uint8_t> least(static_cast<std::size_t>(std::max(0, rect.width())));
    for (int y0 = rect.y0; y0 < rect.y1; y0 += kBand) {
        r->fullBands.push_back(static_cast<std::uint32_t>(r->full.size()));
        const int y1 = std::min(rect.y1, y0 + kBand);
        std::copy_n(data + y0 * stride + rect.x0, least.size(), least.begin());
        for (int y = y0 + 1; y < y1; ++y) {
            const std::uint8_t* row = data + y * stride + rect.x0;
            for (std::size_t x = 0; x < least.size(); ++x) least[x] = std::min(least[x], row[x]);
        }
        for (std::size_t x = 0; x < least.size();) {
            if (least[x] != 255) {
                ++x;
                continue;
            }
            std::size_t end = x;
            while (end < least.size() && least[end] == 255) ++end;
            if (end - x >= kMinRun)
                r->full.push_back(Box{rect.x0 + static_cast<int>(x), y0, rect.x0 + static_cast<int>(end), y1});
            x = end;
        }
    }
    r->fullBands.push_back(static_cast<std::uint32_t>(r->full.size()));
    // The kept reference is the store's; the level lets go of its own at its end.
    level.sharedMask = true;
    res_.retained.push_back(std::move(r));
}

void Canvas::shareRows(int count, long work, const std::function<void(int first, int end)>& job) const {
    if (count <= 0) return;
    if (!res_.workers || res_.workers->helpers() == 0 || work < kSharedWork) {
        job(0, count);
        return;
    }
    // About four bands a thread, so one the system holds up for a while delays little.
    const int threads = res_.workers->helpers() + 1;
    res_.workers->run(count, std::clamp(count / (4 * threads), 8, 64), job);
}

const RetainedClip* Canvas::keptWithMask(const pixman_image_t* mask) const {
    for (const auto& r : res_.retained)
        if (r->mask == mask) return r.get();
    return nullptr;
}

void Canvas::maskedSpan(int y, int l, int r, const std::uint32_t* from, pixman_image_t* mask, const RetainedClip* kept,
                        bool opaque) {
    auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixman_image_get_data(target_)) +
                                                 y * pixman_image_get_stride(target_));
    const auto* coverage = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(mask)) + y * pixman_image_get_stride(mask);
    const auto through = [&](int a, int b) {
        if (b > a) overMaskRow(row + a, from + (a - l), coverage + a, b - a, opaque);
    };
    const int band = kept ? (y - kept->rect.y0) / RetainedClip::kFullBand : -1;
    if (!kept || y < kept->rect.y0 || band + 1 >= static_cast<int>(kept->fullBands.size())) {
        through(l, r);
        return;
    }
    int at = l;
    for (std::uint32_t k = kept->fullBands[static_cast<std::size_t>(band)]; k < kept->fullBands[static_cast<std::size_t>(band) + 1]; ++k) {
        const Box& f = kept->full[k];
        const int a = std::max(at, f.x0), b = std::min(r, f.x1);
        if (b <= a) continue;
        through(at, a);
        // A full mask: the source as it is (over, or without alpha, in place of the target).
        std::uint32_t* out = row + a;
        const std::uint32_t* in = from + (a - l);
        if (opaque)
            for (int x = 0; x < b - a; ++x) out[x] = in[x] | 0xFF000000u;
        else
            overRow(out, in, b - a, 256);
        at = b;
    }
    through(at, r);
}

} // namespace zel::render
