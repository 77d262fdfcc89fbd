// Render textures and Node::visit.
#include "engine/render_texture.h"

#include "engine/event_log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zel {

namespace {
// Offscreen images that nodes are drawn into, routed by a stack of open textures. begin() pushes a
// texture and end() takes it off; between them Node::visit() hands the visited node to the
// innermost one, whose paint() passes it with the image to the single installed painter. With no
// texture open, or no painter installed, nothing is drawn. The image is shared with the texture of
// the child sprite, so both refer to the same pixels.
constexpr int kMaxSide = 8192;

std::shared_ptr<RenderTexturePainter>& installedPainter() {
    static std::shared_ptr<RenderTexturePainter> p;
    return p;
}

// Open textures, innermost last. A texture opened twice appears twice.
std::vector<RenderTexture*>& openTextures() {
    static std::vector<RenderTexture*> open;
    return open;
}

std::uint8_t unit(float v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 1) return 255;
    // Rounds to the nearest, so 0.5 gives 127.5 and then 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}
} // namespace

void Node::visit() {
    if (RenderTexture* rt = RenderTexture::current()) rt->paint(*this);
}

RenderTexture* RenderTexture::create(int width, int height) {
    auto* rt = new RenderTexture();
    rt->initWithSize(width, height);
    // From here the pool holds the creator's reference, so a caller that keeps the texture must
    // take its own before the pool drains.
    rt->autorelease();
    return rt;
}

bool RenderTexture::initWithSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        logDebug("render texture of " + std::to_string(width) + "x" + std::to_string(height) +
                 " pixels: sizes must be positive, the texture stays empty");
        width = std::max(width, 0);
        height = std::max(height, 0);
        // One empty side empties both: 100 by -5 becomes 0 by 0.
        if (width == 0 || height == 0) width = height = 0;
    }
    if (width > kMaxSide || height > kMaxSide) {
        logDebug("render texture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels capped at " +
                 std::to_string(kMaxSide));
        width = std::min(width, kMaxSide);
        height = std::min(height, kMaxSide);
    }
    image_ = std::make_shared<PixelImage>(width, height);
    auto tex = std::make_shared<Texture>();
    tex->size = Size(static_cast<float>(width), static_cast<float>(height));
    tex->pixels = image_;
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(tex->size);
    sprite_ = Sprite::createWithTexture(std::move(tex));
    sprite_->setPosition(static_cast<float>(width) / 2, static_cast<float>(height) / 2);
    addChild(sprite_);
    return true;
}

RenderTexture::~RenderTexture() {
    auto& open = openTextures();
    // Drops each entry for this texture, since one opened twice is listed twice and current()
    // could otherwise return a dead pointer.
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void RenderTexture::clear(float r, float g, float b, float a) {
    image_->fill(premultipliedArgb(Color4B{unit(r), unit(g), unit(b), unit(a)}));
    drawCount_ = 0;
}

void RenderTexture::begin() {
    ++openDepth_;
    openTextures().push_back(this);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    clear(r, g, b, a);
}

void RenderTexture::end() {
    auto& open = openTextures();
    auto it = std::find(open.rbegin(), open.rend(), this);
    if (it == open.rend()) {
        logDebug("render texture end() without begin()");
        return;
    }
    if (it != open.rbegin()) logDebug("render texture closed while one opened after it is still open");
    // base() of a reverse iterator points one past its element, so next() comes first. With A, B,
    // A open, end() on A removes the last A.
    open.erase(std::next(it).base());
    --openDepth_;
}

void RenderTexture::paint(const Node& node) {
    // Counted before the checks below, so skipped nodes count too.
    ++drawCount_;
    // Drawing the texture's own sprite into itself would read the pixels it writes.
    if (&node == this || &node == sprite_) return;
    if (RenderTexturePainter* p = painter()) p->paint(*image_, node);
}

void RenderTexture::setPainter(std::shared_ptr<RenderTexturePainter> p) { installedPainter() = std::move(p); }
RenderTexturePainter* RenderTexture::painter() { return installedPainter().get(); }

RenderTexture* RenderTexture::current() {
    auto& open = openTextures();
    return open.empty() ? nullptr : open.back();
}

} // namespace zel
