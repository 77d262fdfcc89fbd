// Where a drawn frame leaves the library: into a pixel buffer the host hands over (a direct
// ByteBuffer on any JVM, the locked buffer of an ANativeWindow on Android).
//
// A build with the software renderer installs, at the launch, a painter that draws the game's
// current frame and copies it into the host's buffer (attachGamePicture). Without a painter (a
// build without the renderer) the host's buffer is left as it was and the draw calls report that
// nothing was painted.
#pragma once

#include <cstdint>
#include <functional>

namespace game::jni {

// Four bytes a pixel in the order R, G, B, A, alpha premultiplied, the top row first; rows are
// rowBytes apart (at least width * 4). That is the layout of ANativeWindow's RGBA_8888 buffers
// and of an android.graphics.Bitmap in ARGB_8888 (copyPixelsFromBuffer).
struct PixelTarget {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
};

// Fills every pixel of the target with the last drawn frame, scaled to its size. Returns false if
// it painted nothing (no frame yet). Called with the game lock held, on whatever thread the host
// draws from.
using FramePainter = std::function<bool(const PixelTarget&)>;

// Called by the launch, after the engine's boot and before the first screen: in a build with the
// renderer, makes it (labels are measured with its fonts from then on), has the director report
// each frame to it, and installs the painter of the game's frames. Nothing otherwise.
void attachGamePicture();
// Whether this build paints the game's frames.
bool buildPaints();

// Installs (or, with an empty function, removes) the painter. Hold the game lock.
void setFramePainter(FramePainter painter);
bool hasFramePainter();
// The painter's answer; false without one.
bool paintFrame(const PixelTarget& target);

#ifdef __ANDROID__
// The window the host's Surface stands for; null releases it. Hold the game lock.
void setOutputWindow(struct ANativeWindow* window);
// Paints into the window's next buffer and posts it. False without a window or a painter, or
// when the window cannot be locked (its surface is going away).
bool drawToWindow();
#endif

} // namespace game::jni
