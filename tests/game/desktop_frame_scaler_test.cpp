// The window's own scaling of the device frame: held to the same arithmetic done in floating
// point, at the sizes the window meets and at awkward ones that reach every loop's tail.
#include "desktop/window/frame_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]; }
};

template <class Colour>
Image filled(int w, int h, Colour colour) {
    Image im{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.px[static_cast<std::size_t>(y * w + x)] = colour(x, y);
    return im;
}

Image randomImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Image im{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    for (auto& p : im.px) p = static_cast<std::uint32_t>(rng());
    return im;
}

Image scaled(const Image& src, int w, int h, int helpers = 0) {
    window::FrameScaler scaler(helpers);
    Image out{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xdeadbeef)};
    scaler.scale(src.px.data(), src.w, src.h, static_cast<std::size_t>(src.w) * 4, out.px.data(), w, h,
                 static_cast<std::size_t>(w) * 4);
    return out;
}

int channel(std::uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xffu); }

// What the scaler promises, in floating point: halvings (each channel the rounded-up mean of two
// neighbours, the rows' first) while the target is at most half as large, then linear between
// pixel centres, the edges repeating.
Image reference(Image im, int w, int h) {
    for (;;) {
        const bool hx = w * 2 <= im.w, hy = h * 2 <= im.h;
        if (!hx && !hy) break;
        Image half{hx ? im.w / 2 : im.w, hy ? im.h / 2 : im.h, {}};
        half.px.resize(static_cast<std::size_t>(half.w) * static_cast<std::size_t>(half.h));
        for (int y = 0; y < half.h; ++y)
            for (int x = 0; x < half.w; ++x) {
                std::uint32_t out = 0;
                for (int c = 0; c < 4; ++c) {
                    const auto v = [&](int dx) {
                        const int sx = hx ? 2 * x + dx : x, sy = hy ? 2 * y : y;
                        return (channel(im.at(sx, sy), c) + channel(im.at(sx, hy ? sy + 1 : sy), c) + 1) / 2;
                    };
                    const int m = hx ? (v(0) + v(1) + 1) / 2 : v(0);
                    out |= static_cast<std::uint32_t>(m) << (8 * c);
                }
                half.px[static_cast<std::size_t>(y * half.w + x)] = out;
            }
        im = std::move(half);
    }
    if (im.w == w && im.h == h) return im;
    Image out{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    const auto source = [](int i, int in, int size) {
        const double c = std::clamp((i + 0.5) * in / size - 0.5, 0.0, in - 1.0);
        const int j = std::min(static_cast<int>(c), in - 1);
        return std::pair{j, c - j};
    };
    for (int y = 0; y < h; ++y) {
        const auto [y0, fy] = source(y, im.h, h);
        for (int x = 0; x < w; ++x) {
            const auto [x0, fx] = source(x, im.w, w);
            const int x1 = std::min(x0 + 1, im.w - 1), y1 = std::min(y0 + 1, im.h - 1);
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c) {
                const double top = channel(im.at(x0, y0), c) * (1 - fx) + channel(im.at(x1, y0), c) * fx;
                const double bottom = channel(im.at(x0, y1), c) * (1 - fx) + channel(im.at(x1, y1), c) * fx;
                p |= static_cast<std::uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) << (8 * c);
            }
            out.px[static_cast<std::size_t>(y * w + x)] = p;
        }
    }
    return out;
}

int largestDifference(const Image& a, const Image& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i)
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(channel(a.px[i], c) - channel(b.px[i], c)));
    return worst;
}

struct Sizes {
    int srcW, srcH, dstW, dstH;
};
// The window's sizes (a tall frame in a 1280 x 1024 screen), exact and repeated halvings, one axis
// halving alone, enlarging, and odd widths that end the vector loops part way.
const Sizes kSizes[] = {
    {1080, 1920, 518, 921}, {768, 1024, 691, 921}, {1080, 1920, 540, 960}, {1080, 1920, 243, 432},
    {64, 64, 64, 32},       {64, 64, 29, 64},      {37, 23, 101, 61},      {103, 77, 70, 41},
    {9, 5, 3, 2},           {1, 1, 4, 3},
};

} // namespace

TEST(DesktopFrameScaler, MatchesItsArithmeticDoneInFloatingPointWithAnyNumberOfThreads) {
    for (const Sizes& s : kSizes) {
        const Image src = randomImage(s.srcW, s.srcH, static_cast<unsigned>(s.srcW * 31 + s.dstW));
        const Image alone = scaled(src, s.dstW, s.dstH);
        // Fixed-point weights round where the floating point does not: a step at most.
        EXPECT_LE(largestDifference(alone, reference(src, s.dstW, s.dstH)), 1)
            << s.srcW << "x" << s.srcH << " to " << s.dstW << "x" << s.dstH;
        EXPECT_EQ(scaled(src, s.dstW, s.dstH, 3).px, alone.px) << s.srcW << "x" << s.srcH << " to " << s.dstW << "x" << s.dstH;
    }
}

TEST(DesktopFrameScaler, FlatColoursStayExactlyTheirColour) {
    // Opaque stays opaque (no seam of translucent pixels over the window's black), and a
    // premultiplied translucent colour keeps its alpha and channels.
    for (std::uint32_t colour : {0xffe08020u, 0xff000000u, 0xffffffffu, 0x80402010u}) {
        for (const Sizes& s : kSizes) {
            const Image out = scaled(filled(s.srcW, s.srcH, [colour](int, int) { return colour; }), s.dstW, s.dstH);
            EXPECT_TRUE(std::all_of(out.px.begin(), out.px.end(), [&](std::uint32_t p) { return p == colour; }))
                << std::hex << colour << std::dec << " at " << s.dstW << "x" << s.dstH;
        }
    }
}

TEST(DesktopFrameScaler, ShrinkingMissesNoPixel) {
    // A one-pixel line shows wherever it lies, where sampling a few points would drop some; and a
    // one-pixel checkerboard shrinks to an even grey rather than stripes.
    for (int column = 0; column < 12; ++column) {
        const Image out =
            scaled(filled(1080, 64, [column](int x, int) { return x == column ? 0xffffffffu : 0xff000000u; }), 518, 30);
        int brightest = 0;
        for (int x = 0; x < out.w; ++x) brightest = std::max(brightest, channel(out.at(x, 15), 0));
        EXPECT_GE(brightest, 40) << "a line in column " << column;
    }
    const Image grey = scaled(filled(1080, 1920, [](int x, int y) { return (x + y) % 2 ? 0xffffffffu : 0xff000000u; }), 518, 921);
    for (std::uint32_t p : grey.px) {
        ASSERT_NEAR(channel(p, 1), 128, 2);
        ASSERT_EQ(channel(p, 3), 255);
    }
}

TEST(DesktopFrameScaler, TheSameSizeIsCopiedAsItIs) {
    const Image src = randomImage(97, 41, 3);
    EXPECT_EQ(scaled(src, 97, 41).px, src.px);
    // Strides wider than the rows: the padding is neither read into the picture nor written.
    window::FrameScaler scaler;
    std::vector<std::uint32_t> wide(static_cast<std::size_t>(100) * 41, 0x11111111), out(static_cast<std::size_t>(60) * 20, 0x22222222);
    for (int y = 0; y < 41; ++y) std::copy_n(&src.px[static_cast<std::size_t>(y) * 97], 97, &wide[static_cast<std::size_t>(y) * 100]);
    scaler.scale(wide.data(), 97, 41, 400, out.data(), 40, 20, 240);
    const Image want = scaled(src, 40, 20);
    for (int y = 0; y < 20; ++y) {
        EXPECT_TRUE(std::equal(want.px.begin() + y * 40, want.px.begin() + y * 40 + 40, out.begin() + y * 60)) << "row " << y;
        EXPECT_TRUE(std::all_of(out.begin() + y * 60 + 40, out.begin() + y * 60 + 60, [](std::uint32_t p) { return p == 0x22222222; }));
    }
}

TEST(DesktopFrameScaler, LinearTapsStayInsideTheSourceAndMirror) {
    for (auto [in, out] : {std::pair{540, 518}, {1024, 921}, {23, 61}, {5, 5}, {1, 7}, {7, 1}}) {
        const auto taps = window::FrameScaler::axis(in, out);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(out));
        for (int i = 0; i < out; ++i) {
            const auto& t = taps[static_cast<std::size_t>(i)];
            ASSERT_TRUE(t.first >= 0 && t.first < in && t.far >= 0 && t.far < 256) << in << "->" << out << " at " << i;
            if (t.far > 0) {
                ASSERT_LT(t.first + 1, in);
            }
            if (in == out) {
                EXPECT_EQ(t.far, 0);
            }
            // The same pixel seen from the other edge.
            const auto& m = taps[static_cast<std::size_t>(out - 1 - i)];
            const double here = t.first + t.far / 256.0, there = m.first + m.far / 256.0;
            EXPECT_NEAR(here + there, in - 1, 1.0 / 256 + 1e-9) << in << "->" << out << " at " << i;
        }
    }
}
