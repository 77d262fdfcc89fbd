// The game's frames for the host: the software renderer draws the running scene when the host
// asks for a frame (not at every step: a host that draws less often than it steps pays only for
// what it shows), and the frame is copied, scaled when the host's size differs, into the host's
// RGBA bytes.
#include "jni/frame_output.h"

#if ZELVORA_JNI_RENDERER

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/render/software_renderer.h"

#include <pixman.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace game::jni {

namespace {

// The host's byte order R, G, B, A is one little-endian word 0xAABBGGRR: pixman's a8b8g8r8.
static_assert(std::endian::native == std::endian::little, "the frame copy assumes a little-endian device");

// The face that stands in for a font the pack lacks. A device has none of the build machine's
// fonts, so the pack carries it (assets/manifest/fallback.tsv).
constexpr const char* kFallbackFace = "DejaVuSans.ttf";

// The director reports every frame here instead of drawing it: the transition's progress and kind
// are what the renderer needs besides the scenes, which the director still holds when the host
// asks. The frame number tells a new frame from the one drawn already.
class FrameClock final : public zel::FrameRenderer {
public:
    void drawFrame(zel::Scene*, zel::Scene*, float transitionProgress, const zel::Transition& t) override {
        ++frame;
        progress = transitionProgress;
        transition = t;
    }
    std::uint64_t frame = 1;  // the scene set up by the launch counts as a frame of its own
    float progress = 1;
    zel::Transition transition = zel::Transition::none();
};

struct GamePicture {
    zel::SoftwareRenderer renderer;
    FrameClock clock;
    std::uint64_t drawn = 0;  // the clock's frame that the renderer holds; 0: none yet
    std::vector<std::uint32_t> scratch;  // for a host buffer pixman cannot write to directly
};
// Never destroyed: the renderer's destructor reaches engine statics that the exit may have
// destroyed before it, and a frame may be asked for up to the end.
GamePicture* g_picture = nullptr;

std::uint32_t toRgbaWord(std::uint32_t argb) {
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// The same size: one pass that only reorders the bytes, a row at a time through a function the
// compiler can make a vector loop of (nothing it reads can alias what it writes), word by word
// where the host's rows allow, byte by byte where they do not.
void reorderRow(const std::uint32_t* __restrict src, std::uint32_t* __restrict dst, int n) {
    for (int x = 0; x < n; ++x) dst[x] = toRgbaWord(src[x]);
}

void copySameSize(const zel::SoftwareRenderer& r, const PixelTarget& t) {
    const std::uint32_t* src = r.pixels();
    const std::size_t srcRow = r.strideBytes() / 4;
    const int width = t.width, height = t.height, rowBytes = t.rowBytes;
    std::uint8_t* const base = t.pixels;
    const bool words = reinterpret_cast<std::uintptr_t>(base) % 4 == 0 && rowBytes % 4 == 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* s = src + static_cast<std::size_t>(y) * srcRow;
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * rowBytes;
        if (words) {
            reorderRow(s, reinterpret_cast<std::uint32_t*>(row), width);
        } else {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t q = toRgbaWord(s[x]);
                std::memcpy(row + 4 * x, &q, 4);
            }
        }
    }
}

// Another size: pixman scales (bilinear, the edges padded) and reorders in one composite.
void copyScaled(GamePicture& p, const PixelTarget& t) {
    const zel::SoftwareRenderer& r = p.renderer;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, r.width(), r.height(),
                                                   const_cast<std::uint32_t*>(r.pixels()),
                                                   static_cast<int>(r.strideBytes()));
    // pixman writes whole words: a buffer that does not start on one, or rows that are not a whole
    // number of them, are painted through a buffer of our own.
    const bool direct = reinterpret_cast<std::uintptr_t>(t.pixels) % 4 == 0 && t.rowBytes % 4 == 0;
    std::uint32_t* bits = reinterpret_cast<std::uint32_t*>(t.pixels);
    int stride = t.rowBytes;
    if (!direct) {
        p.scratch.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
        bits = p.scratch.data();
        stride = t.width * 4;
    }
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, t.width, t.height, bits, stride);
    if (src && dst) {
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(r.width()) / t.width),
                                    pixman_double_to_fixed(static_cast<double>(r.height()) / t.height));
        pixman_image_set_transform(src, &scale);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, t.width, t.height);
    }
    if (dst) pixman_image_unref(dst);
    if (src) pixman_image_unref(src);
    if (!direct)
        for (int y = 0; y < t.height; ++y)
            std::memcpy(t.pixels + static_cast<std::ptrdiff_t>(y) * t.rowBytes,
                        p.scratch.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width),
                        static_cast<std::size_t>(t.width) * 4);
}

bool paintGame(const PixelTarget& t) {
    GamePicture& p = *g_picture;
    if (p.drawn != p.clock.frame) {
        zel::Director* d = zel::Director::getInstance();
        p.renderer.drawFrame(d->getRunningScene(), d->getOutgoingScene(), p.clock.progress, p.clock.transition);
        p.drawn = p.clock.frame;
    }
    if (p.renderer.width() == t.width && p.renderer.height() == t.height)
        copySameSize(p.renderer, t);
    else
        copyScaled(p, t);
    return true;
}

} // namespace

void attachGamePicture() {
    if (!g_picture) g_picture = new GamePicture;
    GamePicture& p = *g_picture;
    if (auto face = zel::Assets::instance().fullPath(kFallbackFace)) p.renderer.setFallbackFont(*face);
    p.drawn = 0;
    zel::Director::getInstance()->setRenderer(&p.clock);
    setFramePainter(paintGame);
}

bool buildPaints() { return true; }

} // namespace game::jni

#else

namespace game::jni {

void attachGamePicture() {}
bool buildPaints() { return false; }

} // namespace game::jni

#endif
