// Where the desktop window shows the device frame, and where a mouse pointer lands on it.
#include "desktop/window/view_fit.h"

#include <gtest/gtest.h>

using window::PixelRect;

TEST(DesktopViewFit, FrameKeepsItsAspectWithBarsOnTheSpareSides) {
    struct Case {
        int winW, winH, frameW, frameH;
        PixelRect want;
    };
    const Case cases[] = {
        {768, 1024, 768, 1024, {0, 0, 768, 1024}},      // one to one
        {1000, 1024, 768, 1024, {116, 0, 768, 1024}},   // bars left and right
        {768, 1200, 768, 1024, {0, 88, 768, 1024}},     // bars above and below
        {384, 512, 768, 1024, {0, 0, 384, 512}},        // half size
        {1920, 1080, 1080, 1920, {656, 0, 608, 1080}},  // a phone frame on a wide screen
        {767, 1023, 768, 1024, {0, 0, 767, 1023}},      // a pixel short either way: never past the window
        {0, 600, 768, 1024, {0, 0, 0, 0}},              // a window with no area shows nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(window::fitFrame(c.winW, c.winH, c.frameW, c.frameH), c.want) << c.winW << "x" << c.winH;
}

TEST(DesktopViewFit, MouseMapsToViewPixelsOfTheDeviceFrame) {
    // A 1080x1920 frame shown at half size, with 100-pixel bars left and right.
    const PixelRect fit = window::fitFrame(740, 960, 1080, 1920);
    ASSERT_EQ(fit, (PixelRect{100, 0, 540, 960}));
    struct Case {
        float wx, wy, vx, vy;
        bool inside;
    };
    const Case cases[] = {
        {100, 0, 0, 0, true},
        {370, 480, 540, 960, true},       // the centre
        {639.5f, 959.5f, 1079, 1919, true},
        {50, 480, 0, 960, false},         // over the left bar: the nearest edge, and not on the frame
        {700, -20, 1080, 0, false},       // above and right of it
        {640, 960, 1080, 1920, false},    // the far corner is just outside
    };
    for (const Case& c : cases) {
        window::ViewPoint p = window::windowToView(fit, 1080, 1920, c.wx, c.wy);
        EXPECT_FLOAT_EQ(p.x, c.vx) << c.wx << "," << c.wy;
        EXPECT_FLOAT_EQ(p.y, c.vy) << c.wx << "," << c.wy;
        EXPECT_EQ(p.inside, c.inside) << c.wx << "," << c.wy;
    }
    EXPECT_FALSE(window::windowToView(PixelRect{}, 768, 1024, 10, 10).inside);
}

TEST(DesktopViewFit, FirstWindowFitsTheDisplayButNeverGrowsTheFrame) {
    EXPECT_EQ(window::initialWindow(1920, 1080, 768, 1024), (PixelRect{0, 0, 729, 972}));  // 0.9 of the height
    EXPECT_EQ(window::initialWindow(3840, 2160, 768, 1024), (PixelRect{0, 0, 768, 1024}));
    EXPECT_EQ(window::initialWindow(1366, 768, 1080, 1920), (PixelRect{0, 0, 389, 691}));
    EXPECT_EQ(window::initialWindow(0, 0, 768, 1024), (PixelRect{0, 0, 768, 1024}));  // display size unknown
}
