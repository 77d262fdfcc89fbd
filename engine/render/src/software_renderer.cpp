// The software renderer: frames, transitions, screenshots, and the render-texture painter.
#include "engine/render/software_renderer.h"

#include "canvas.h"
#include "engine/event_log.h"
#include "engine/node.h"
#include "engine/render/png_io.h"
#include "engine/render_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zel {

namespace {

// Caches are swept this often (in frames drawn), not every frame.
constexpr std::uint64_t kPruneEvery = 60;

// Draws a node into a render texture's own memory. It holds the same Resources as the renderer's
// frames, so both draw from one set of caches, and the shared pointer keeps them alive for as long
// as the painter is.
class Painter final : public RenderTexturePainter {
public:
    explicit Painter(std::shared_ptr<render::Resources> res) : res_(std::move(res)) {}

    void paint(PixelImage& target, const Node& node) override {
        if (target.width() == 0 || target.height() == 0) return;
        // Pixman draws straight into the texture's pixels here: the image is a view of that
        // memory, not a copy, so nothing has to be written back afterwards.
        pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, target.width(), target.height(), target.dataToPaint(),
                                                       static_cast<int>(target.strideBytes()));
        if (!img) return;
        // Caches age by frames, not by paints: a brush stroke paints dozens of stamps a frame.
        {
            // Texture pixels are design units one to one: world (x, y) is pixel (x, height − y).
            render::Canvas canvas(*res_, img, target.width(), target.height(),
                                  AffineTransform{1, 0, 0, -1, 0, static_cast<float>(target.height())}, &target);
            drawNode(node, canvas, DrawState{});
            // The box is reported only when the canvas touched something, so painting an empty
            // node leaves the texture's record of painted areas as it was.
            int x0, y0, x1, y1;
            if (canvas.touchedBox(x0, y0, x1, y1)) target.notePainted(x0, y0, x1, y1);
        }
        // The canvas draws through img, so the block above ends its life before this reference is
        // given up.
        pixman_image_unref(img);
    }

private:
    std::shared_ptr<render::Resources> res_;
};

} // namespace

// Everything the renderer owns. The order of the members matters: painter is built from res, so
// res has to be declared first.
struct SoftwareRenderer::Impl {
    std::shared_ptr<render::Resources> res = std::make_shared<render::Resources>();
    std::shared_ptr<Painter> painter = std::make_shared<Painter>(res);
    // The memory behind target, which does not own it. The destructor drops target in its body,
    // before the members are destroyed, so the image does not outlive its pixels.
    std::vector<std::uint32_t> pixels;
    std::uint64_t lastPrune = 0;
    int width = 0, height = 0;
    pixman_image_t* target = nullptr;
    Size design{768, 1024};

    ~Impl() {
        if (target) pixman_image_unref(target);
    }

    // Brings the target to the view's present size. The design size is read again on each call,
    // ahead of the early return, so a change to it takes effect even when the frame keeps its
    // size.
    void fitToView() {
        Size frame{768, 1024};
        design = Director::getInstance()->getWinSize();
        if (GLView* view = Director::getInstance()->getOpenGLView()) {
            if (view->getFrameSize().width > 0 && view->getFrameSize().height > 0) frame = view->getFrameSize();
        }
        // A frame bigger than any screen is a mistake in the caller's numbers, not a reason to
        // allocate gigabytes.
        const int w = std::clamp(static_cast<int>(std::lround(frame.width)), 1, 8192);
        const int h = std::clamp(static_cast<int>(std::lround(frame.height)), 1, 8192);
        if (w == width && h == height && target) return;
        // The old image goes before pixels.assign, which may move the memory that image points to.
        if (target) pixman_image_unref(target);
        width = w;
        height = h;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
        target = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
    }

    // Stretches the design area over the whole frame, each axis by its own factor, and turns y
    // over, since rows count downwards. A 768 × 1024 design in a 1536 × 2048 frame gives factors
    // of 2: (0, 0) goes to (0, 2048) and (768, 1024) to (1536, 0).
    AffineTransform worldToDevice() const {
        const float sx = static_cast<float>(width) / design.width, sy = static_cast<float>(height) / design.height;
        return AffineTransform{sx, 0, 0, -sy, 0, static_cast<float>(height)};
    }
};

SoftwareRenderer::SoftwareRenderer() : impl_(std::make_unique<Impl>()) {
    // ZELVORA_DRAW_HELPERS=N sets how many threads besides the caller share a frame's large images.
    const char* helpers = std::getenv("ZELVORA_DRAW_HELPERS");
    // Unset or empty means the count chosen for this machine. Text that is not a number reads as
    // 0, which means no helpers.
    setDrawHelpers(helpers && *helpers ? std::atoi(helpers) : RowWorkers::forThisMachine());
    FontMetrics::install(impl_->res->fonts);
    RenderTexture::setPainter(impl_->painter);
}

SoftwareRenderer::~SoftwareRenderer() {
    // Only undo what is still ours: a renderer made later may have installed its own.
    if (&FontMetrics::current() == impl_->res->fonts.get()) FontMetrics::install(nullptr);
    if (RenderTexture::painter() == impl_->painter.get()) RenderTexture::setPainter(nullptr);
}

// Draws one frame into the pixel buffer: fit the target, advance the frame count, draw the scenes,
// flush, then now and then sweep the caches.
void SoftwareRenderer::drawFrame(Scene* running, Scene* outgoing, float progress, const Transition& t) {
    Impl& m = *impl_;
    m.fitToView();
    if (!m.target) return;
    ++m.res->now;
    m.res->culled = 0;
    m.res->covered = 0;
    render::Canvas canvas(*m.res, m.target, m.width, m.height, m.worldToDevice());
    // Kept until the frame is known, so what ends up covered is never drawn.
    canvas.record(m.res->fast);
    canvas.fill(0xFF000000u, PIXMAN_OP_SRC);
    // A NaN would pass through clamp unchanged, so progress that is not finite counts as a
    // completed transition.
    const float p = std::clamp(std::isfinite(progress) ? progress : 1.0f, 0.0f, 1.0f);
    if (!outgoing || t.kind == Transition::Kind::None) {
        if (running) drawNode(*running, canvas);
    } else if (t.kind == Transition::Kind::Fade) {
        // Through black: the old scene darkens over the first half, the new one brightens after.
        const bool firstHalf = p < 0.5f;
        if (Scene* shown = firstHalf ? outgoing : running) drawNode(*shown, canvas);
        // The scene has to be in the target before the dark fill is blended over it.
        canvas.flush();
        const float dark = firstHalf ? p * 2 : (1 - p) * 2;
        // At p = 0.25 dark is 0.5, giving alpha 128; at p = 0.5 it is 1 and the frame is fully
        // black; p = 0.75 gives 128 again.
        const auto a = static_cast<std::uint32_t>(std::lround(std::clamp(dark, 0.0f, 1.0f) * 255));
        if (a > 0) canvas.fill(a << 24, PIXMAN_OP_OVER);
    } else {
        drawNode(*outgoing, canvas);
        if (running) drawNode(*running, canvas);
    }
    // Whatever is still recorded is drawn now, before the pruning below can drop cached images.
    canvas.flush();
    if (m.res->now - m.lastPrune >= kPruneEvery) {
        m.lastPrune = m.res->now;
        m.res->images.prune(m.res->now);
        m.res->prescaled.prune(m.res->now);
        m.res->fonts->prune(m.res->now);
    }
}

// Clamps the count to 0 … 16 and keeps the present workers if it already matches. Zero leaves no
// pool at all, which drawHelpers reports as 0.
void SoftwareRenderer::setDrawHelpers(int helpers) {
    helpers = std::clamp(helpers, 0, 16);
    if (impl_->res->workers && impl_->res->workers->helpers() == helpers) return;
    impl_->res->workers = helpers > 0 ? std::make_shared<RowWorkers>(helpers) : nullptr;
}

int SoftwareRenderer::drawHelpers() const { return impl_->res->workers ? impl_->res->workers->helpers() : 0; }

std::shared_ptr<RowWorkers> SoftwareRenderer::drawWorkers() const { return impl_->res->workers; }

void SoftwareRenderer::drawCurrent() {
    Director* d = Director::getInstance();
    drawFrame(d->getRunningScene(), d->getOutgoingScene(), 1.0f, Transition::none());
}

int SoftwareRenderer::width() const { return impl_->width; }
int SoftwareRenderer::height() const { return impl_->height; }
std::size_t SoftwareRenderer::strideBytes() const { return static_cast<std::size_t>(impl_->width) * 4; }
const std::uint32_t* SoftwareRenderer::pixels() const { return impl_->pixels.data(); }

// Points outside the frame give four zeros. Before the first frame both sizes are 0, so that holds
// for any point and the empty buffer is not read.
Color4B SoftwareRenderer::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return {0, 0, 0, 0};
    return unpackArgb(impl_->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(impl_->width) +
                                    static_cast<std::size_t>(x)]);
}

Color4B SoftwareRenderer::pixelAt(const Vec2& design) const {
    double x = 0, y = 0;
    render::Affine(impl_->worldToDevice()).apply(design.x, design.y, x, y);
    // Rounding down keeps −0.5 outside the frame, where a plain cast would make it 0. Design y = 0
    // lands on row `height`, just past the last row, and so gives zeros.
    return pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

bool SoftwareRenderer::savePng(const std::filesystem::path& file) const {
    std::string why = "nothing has been drawn yet";
    if (impl_->width > 0 &&
        png::writeArgb(file, impl_->pixels.data(), impl_->width, impl_->height, strideBytes(), &why))
        return true;
    logDebug("screenshot " + file.string() + " not written: " + why);
    return false;
}

void SoftwareRenderer::setCulling(bool on) { impl_->res->cull = on; }
std::uint64_t SoftwareRenderer::culledLastFrame() const { return impl_->res->culled; }
void SoftwareRenderer::setFastPaths(bool on) { impl_->res->fast = on; }
std::uint64_t SoftwareRenderer::coveredLastFrame() const { return impl_->res->covered; }

void SoftwareRenderer::clearCaches() {
    impl_->res->releaseRetained(UINT64_MAX);
    impl_->res->prescaled.clear();
    impl_->res->images.clear();
}

void SoftwareRenderer::setFallbackFont(const std::filesystem::path& file) { impl_->res->fonts->setFallbackFont(file); }

} // namespace zel
