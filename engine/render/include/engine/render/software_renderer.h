// The software renderer: draws the running scene on pixman images into a premultiplied ARGB
// framebuffer of the device frame's size (the design area stretched to it by exact fit).
//
// Creating one also installs, for as long as it lives:
//  - FreeType font metrics (FontMetrics::install), so labels made from then on have their real size;
//  - the painter of render textures, so the game's drawing into them happens at once, headless too.
//
// Frame layout: 32-bit words, 0xAARRGGBB premultiplied (pixman a8r8g8b8, SDL ARGB8888), rows from
// the top of the screen down, `strideBytes()` apart. Design point (x, y) (origin bottom left)
// lands on device pixel (x · frameWidth / designWidth, frameHeight − y · frameHeight / designHeight).
//
// Blending: pixels are premultiplied and blend factors apply to premultiplied values, except that
// a source factor of SRC_ALPHA counts as ONE (the alpha is already in the pixels): so
// {SRC_ALPHA, ONE_MINUS_SRC_ALPHA} is the ordinary alpha blend, {SRC_ALPHA, ONE} adds, and
// {ZERO, ONE_MINUS_SRC_ALPHA} erases. Unscaled, unrotated images land on whole pixels.
//
// Transitions: a fade goes through black (the outgoing scene fades out in the first half, the
// incoming one in during the second); a slide-in draws the incoming scene, which the director moves
// in from the right, over the outgoing one.
#pragma once

#include "engine/director.h"
#include "engine/math.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace zel {

class RowWorkers;

class SoftwareRenderer : public FrameRenderer {
public:
    SoftwareRenderer();
    ~SoftwareRenderer() override;
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    // Draws a frame: the director calls this once a frame when the renderer is attached
    // (Director::setRenderer); a headless driver may call it itself before a screenshot.
    void drawFrame(Scene* running, Scene* outgoing, float transitionProgress, const Transition& t) override;
    // Draws the director's running scene as it stands (a transition's scenes without its effect).
    void drawCurrent();

    // The last frame drawn (0×0 before the first).
    int width() const;
    int height() const;
    std::size_t strideBytes() const;
    const std::uint32_t* pixels() const;
    // Premultiplied; (0, 0) is the top-left device pixel. Outside the frame: transparent black.
    Color4B pixel(int x, int y) const;
    // The device pixel under a design point.
    Color4B pixelAt(const Vec2& design) const;

    // Writes the last frame as a PNG (straight alpha). False, with a debug line, on failure.
    bool savePng(const std::filesystem::path& file) const;

    // Skipping what cannot show: images whose box lies wholly outside the frame (or the render
    // texture drawn into) are skipped before they are looked up, and of the others only the part
    // their non-transparent pixels can reach is blended. Neither ever changes a pixel. On by
    // default; off only to compare against.
    void setCulling(bool on);
    // Images skipped so while the last frame was drawn.
    std::uint64_t culledLastFrame() const;

    // The faster ways to the same pixels: a large rotated image blended only over the span of
    // each row its source reaches, several pixels at a time; images drawn at one scale frame
    // after frame scaled once and then copied; a uniform translucent image drawn as a fill; what
    // an opaque image above covers, or what has opacity 0, not drawn at all. Each gives the
    // general path's pixels (or differs by one step where only the order of rounding does). On
    // by default; off only to compare against.
    void setFastPaths(bool on);
    // Draws skipped while the last frame was drawn because an opaque image above covered them.
    std::uint64_t coveredLastFrame() const;

    // Threads besides the caller that share out the rows of a frame's large images (the level
    // map's turning light, a backdrop enlarged to a phone's frame); 0 draws on the caller alone.
    // The pixels do not depend on it. Default: a few, as the machine allows
    // (ZELVORA_DRAW_HELPERS=N sets it).
    void setDrawHelpers(int helpers);
    int drawHelpers() const;
    // Those threads (null: none), for other per-frame pixel work done on the drawing thread
    // between frames (the window scaling a frame), so that one set of threads serves both.
    std::shared_ptr<RowWorkers> drawWorkers() const;

    // Forgets decoded images and text (after the asset pack changed).
    void clearCaches();
    // The face that stands in for fonts the pack lacks (default: DejaVu Sans from the system).
    void setFallbackFont(const std::filesystem::path& file);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zel
