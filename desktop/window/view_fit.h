// Where the device frame sits in the desktop window, and where the mouse falls on it. No SDL here,
// so the tests can check the arithmetic on its own.
#pragma once

#include <algorithm>
#include <cmath>

namespace window {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The largest rectangle with the frame's aspect that fits the window, centred: bars above and
// below or left and right, never a stretched picture.
inline PixelRect fitFrame(int windowW, int windowH, int frameW, int frameH) {
    if (windowW <= 0 || windowH <= 0 || frameW <= 0 || frameH <= 0) return {};
    const double scale = std::min(static_cast<double>(windowW) / frameW, static_cast<double>(windowH) / frameH);
    // Rounded, then clamped: at a window a pixel short of the aspect the rounding could overshoot.
    const int w = std::clamp(static_cast<int>(std::lround(frameW * scale)), 1, windowW);
    const int h = std::clamp(static_cast<int>(std::lround(frameH * scale)), 1, windowH);
    return {(windowW - w) / 2, (windowH - h) / 2, w, h};
}

struct ViewPoint {
    float x = 0, y = 0;   // view pixels of the device frame, origin top left
    bool inside = false;  // the pointer was over the frame, not over a bar
};

// Window pixels (origin top left) to view pixels of the device frame shown in `fit`. A point over
// a bar is clamped to the frame's nearest edge: a finger that slides off the glass is still at
// its edge when it lifts.
inline ViewPoint windowToView(const PixelRect& fit, int frameW, int frameH, float windowX, float windowY) {
    if (fit.w <= 0 || fit.h <= 0) return {};
    const float fx = (windowX - static_cast<float>(fit.x)) * static_cast<float>(frameW) / static_cast<float>(fit.w);
    const float fy = (windowY - static_cast<float>(fit.y)) * static_cast<float>(frameH) / static_cast<float>(fit.h);
    ViewPoint p;
    p.inside = fx >= 0 && fy >= 0 && fx < static_cast<float>(frameW) && fy < static_cast<float>(frameH);
    p.x = std::clamp(fx, 0.0f, static_cast<float>(frameW));
    p.y = std::clamp(fy, 0.0f, static_cast<float>(frameH));
    return p;
}

// The window to open for a frame on a display whose usable area is given: as large as fits in
// nine tenths of it (room for the title bar and the panels), never larger than the frame itself.
inline PixelRect initialWindow(int usableW, int usableH, int frameW, int frameH) {
    if (frameW <= 0 || frameH <= 0) return {};
    double scale = 1.0;
    if (usableW > 0 && usableH > 0)
        scale = std::min({1.0, 0.9 * usableW / frameW, 0.9 * usableH / frameH});
    const int w = std::max(1, static_cast<int>(std::lround(frameW * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(frameH * scale)));
    return {0, 0, w, h};
}

} // namespace window
