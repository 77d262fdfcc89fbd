#include "jni/frame_output.h"

#include <utility>

#ifdef __ANDROID__
#include <android/native_window.h>
#endif

namespace game::jni {

namespace {
FramePainter g_painter;
#ifdef __ANDROID__
ANativeWindow* g_window = nullptr;
#endif
} // namespace

void setFramePainter(FramePainter painter) { g_painter = std::move(painter); }
bool hasFramePainter() { return static_cast<bool>(g_painter); }

bool paintFrame(const PixelTarget& target) {
    if (!g_painter || !target.pixels || target.width <= 0 || target.height <= 0) return false;
    return g_painter(target);
}

#ifdef __ANDROID__
void setOutputWindow(ANativeWindow* window) {
    if (window == g_window) {
        if (window) ANativeWindow_release(window);  // the caller's reference; we hold one already
        return;
    }
    if (g_window) ANativeWindow_release(g_window);
    g_window = window;
    // Keep the surface's own size (0, 0) and let the compositor scale; only the format is ours.
    if (g_window) ANativeWindow_setBuffersGeometry(g_window, 0, 0, WINDOW_FORMAT_RGBA_8888);
}

bool drawToWindow() {
    if (!g_window || !g_painter) return false;
    ANativeWindow_Buffer buffer;
    if (ANativeWindow_lock(g_window, &buffer, nullptr) != 0) return false;
    bool painted = false;
    if (buffer.format == WINDOW_FORMAT_RGBA_8888 || buffer.format == WINDOW_FORMAT_RGBX_8888) {
        PixelTarget target{static_cast<std::uint8_t*>(buffer.bits), buffer.width, buffer.height, buffer.stride * 4};
        painted = paintFrame(target);
    }
    // Posted even when nothing was painted: a locked buffer must be given back.
    ANativeWindow_unlockAndPost(g_window);
    return painted;
}
#endif

} // namespace game::jni
