// Drawing cost of the software renderer: a full 768×1024 frame of the title screen, and the sprite
// path against pixman compositing the same images with the same transforms directly.
//
// The asset pack is programmer art made here: one PNG per image of the manifest, at its size
// (full-screen art opaque, the rest soft-edged shapes with transparency, as real art has).
#include "app/screen.h"
#include "harness/session.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/render/png_io.h"
#include "engine/render/software_renderer.h"
#include "engine/sprite.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Paints the same picture for the same name within a run: the name's hash gives the base colour,
// red climbs with x and green with y, both wrapping at 256, and blue stays constant. The colour is
// straight, not premultiplied; decode() premultiplies it for the direct path.
zel::png::RgbaImage artFor(const std::string& name, int w, int h) {
    const std::size_t seed = std::hash<std::string>{}(name);
    const auto r = static_cast<std::uint8_t>(seed), g = static_cast<std::uint8_t>(seed >> 8), b = static_cast<std::uint8_t>(seed >> 16);
    // Both sides must reach the frame's size, so the 768 × 1024 background comes out opaque while
    // a 160 × 200 sprite gets the ellipse.
    const bool fullScreen = w >= 768 && h >= 1024;
    zel::png::RgbaImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            double alpha = 1;
            if (!fullScreen) {
                // An ellipse filling the image, with a soft rim.
                const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
                // The root is the distance from the centre, 1 at the ellipse's edge. Alpha is full
                // up to 0.875 and falls to 0 at 1; at 0.95 it is 0.05 * 8 = 0.4, stored as 102.
                alpha = std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * 8, 0.0, 1.0);
            }
            p[0] = static_cast<std::uint8_t>((r + x) & 0xFF);
            p[1] = static_cast<std::uint8_t>((g + y) & 0xFF);
            p[2] = b;
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    return img;
}

// The generated pack, made once per run and removed at exit.
class Pack {
public:
    // The first call builds the pack, and that resets the shared Assets instance. packOptions()
    // calls this while its result is still being worked out as a Session's argument, so the files
    // are written before that session is constructed.
    static const Pack& get() {
        static Pack pack;
        return pack;
    }
    const fs::path& dir() const { return dir_; }
    ~Pack() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // running at exit could not let out.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    Pack() {
        // mkdtemp replaces the six X's inside this very string, so it has to be a writable buffer,
        // and on success templ holds the directory's real name.
        std::string templ = (fs::temp_directory_path() / "zel-render-bench-XXXXXX").string();
        dir_ = mkdtemp(templ.data()) ? fs::path(templ) : fs::temp_directory_path() / "zel-render-bench";
        zel::Assets& assets = zel::Assets::instance();
        assets.reset();
        // Loaded here for the names, kinds and sizes alone; each session gets the manifest's path
        // again through packOptions().
        assets.loadManifest(game::defaultManifestPath());
        for (const auto& [name, e] : assets.manifest())
            if ((e.kind == "image" || e.kind == "frame") && e.size.width > 0 && e.size.height > 0)
                zel::png::writeFile(dir_ / name, artFor(name, static_cast<int>(e.size.width), static_cast<int>(e.size.height)));
        // Sizes run from 160 × 200 for sprite 0 to 280 × 140 for sprite 3. All are below
        // full-screen size, so each has transparent corners and a soft rim to blend.
        for (int i = 0; i < 4; ++i) {
            const std::string name = "bench_sprite_" + std::to_string(i) + ".png";
            zel::png::writeFile(dir_ / name, artFor(name, 160 + 40 * i, 200 - 20 * i));
        }
        zel::png::writeFile(dir_ / "bench_bg.png", artFor("bench_bg.png", 768, 1024));
        assets.reset();
    }
    fs::path dir_;
};

game::SessionOptions packOptions() {
    game::SessionOptions o;
    o.assetDirs = {Pack::get().dir()};
    o.manifest = game::defaultManifestPath();
    o.keepLog = false;
    return o;
}

// The title screen in its steady state, one frame of the game between draws (not timed).
void BM_TitleScreenDraw(benchmark::State& state) {
    // The options are evaluated first, so the pack is on disk before the session exists.
    game::Session session(packOptions());
    zel::SoftwareRenderer renderer;  // before launch: labels take their real sizes
    session.launch();
    session.advance(3);
    for (auto _ : state) {
        state.PauseTiming();
        // Steps the game outside the timing, so that each timed draw follows a new step instead of
        // repeating the last frame.
        session.frames(1);
        state.ResumeTiming();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
    }
    state.counters["pixels"] = renderer.width() * renderer.height();
    // To see what was measured: ZELVORA_BENCH_SHOT=title.png
    if (const char* shot = std::getenv("ZELVORA_BENCH_SHOT")) renderer.savePng(shot);
}
BENCHMARK(BM_TitleScreenDraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The level map, whose full-screen light turns for ever: every frame draws a rotated image.
void BM_LevelMapDraw(benchmark::State& state) {
    game::Session session(packOptions());
    zel::SoftwareRenderer renderer;
    session.launch();
    session.advance(1);
    game::replaceWithScreen("Level_Screen", zel::Transition::none());
    session.advance(2);
    for (auto _ : state) {
        state.PauseTiming();
        session.frames(1);
        state.ResumeTiming();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
    }
    if (const char* shot = std::getenv("ZELVORA_BENCH_LEVEL_SHOT")) renderer.savePng(shot);
}
BENCHMARK(BM_LevelMapDraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- Our sprite path against pixman's own composite -------------------------------------------

struct SpriteSpec {
    std::string file;
    // The position is that of the sprite's centre, in a 768 × 1024 space with y upwards; the
    // rotation is in degrees, clockwise.
    float x, y, scaleX, scaleY, rotation;
    std::uint8_t opacity;
};

// Fixed arithmetic, not random numbers, so both paths and every run get the same layout. For i =
// 5: sprite file 1, x = 100 + 485 = 585, y = 120 + 655 = 775, rotated by 45 degrees, opacity 200.
// Because files go by i % 4 and opacity by i % 2, files 1 and 3 are always the translucent ones.
std::vector<SpriteSpec> spriteSpecs() {
    std::vector<SpriteSpec> out;
    for (int i = 0; i < 24; ++i) {
        SpriteSpec s;
        s.file = "bench_sprite_" + std::to_string(i % 4) + ".png";
        s.x = 100.0f + static_cast<float>((i * 97) % 560);
        s.y = 120.0f + static_cast<float>((i * 131) % 780);
        const int kind = i % 3;  // placed, scaled, rotated
        s.scaleX = kind == 1 ? 1.25f : 1;
        s.scaleY = kind == 1 ? 0.75f : 1;
        s.rotation = kind == 2 ? 10.0f + 7.0f * static_cast<float>(i) : 0;
        s.opacity = i % 2 ? 200 : 255;
        out.push_back(s);
    }
    return out;
}

// One placement ready to composite. The image is borrowed: several placements share one, and the
// benchmark that decoded it releases it.
struct Direct {
    pixman_image_t* image = nullptr;
    pixman_transform_t transform{};
    bool translated = false, axisAligned = false;
    int srcX = 0, srcY = 0, x0 = 0, y0 = 0, w = 0, h = 0;
    std::uint8_t opacity = 255;
};

// Returns null when the file cannot be read; otherwise the caller owns the image and must unref
// it. Pixman allocates the pixels itself, as no buffer is passed, so they outlive the PNG data. An
// image whose alpha is 255 throughout gets the format without alpha, which lets pixman skip
// blending for it.
pixman_image_t* decode(const fs::path& file) {
    auto rgba = zel::png::readFile(file);
    if (!rgba) return nullptr;
    bool opaque = true;
    const std::size_t n = static_cast<std::size_t>(rgba->width) * static_cast<std::size_t>(rgba->height);
    for (std::size_t i = 0; i < n; ++i) opaque = opaque && rgba->rgba[i * 4 + 3] == 255;
    pixman_image_t* img = pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, rgba->width, rgba->height,
                                                   nullptr, rgba->width * 4);
    auto* out = reinterpret_cast<std::uint32_t*>(pixman_image_get_data(img));
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &rgba->rgba[i * 4];
        out[i] = zel::premultipliedArgb(zel::Color4B{p[0], p[1], p[2], p[3]});
    }
    return img;
}

// The same placements worked out once, the way anyone using pixman directly would: device
// transform from position, anchor (the centre), scale and rotation; bilinear unless it is a
// whole-pixel translation; pad for scales, transparent surroundings for rotations.
Direct placeDirect(pixman_image_t* img, const SpriteSpec& s) {
    Direct d;
    d.image = img;
    d.opacity = s.opacity;
    const double w = pixman_image_get_width(img), h = pixman_image_get_height(img);
    const double r = s.rotation * M_PI / 180, c = std::cos(r), sn = std::sin(r);
    // Source pixel (u, v) → device: centre, scale, rotate clockwise, place; y flipped.
    const double a = c * s.scaleX, b = sn * s.scaleX, cc = -sn * s.scaleY, dd = c * s.scaleY;
    // Chosen so that the image's centre lands on the sprite's position. A 160 × 200 image at (100,
    // 120), unscaled, gets tx = 100 - 80 = 20 and ty = 904 - 100 = 804.
    const double tx = s.x - (a * w / 2 + cc * h / 2), ty = (1024 - s.y) - (b * w / 2 + dd * h / 2);
    double xs[4], ys[4];
    const double us[4] = {0, w, w, 0}, vs[4] = {0, 0, h, h};
    for (int k = 0; k < 4; ++k) {
        // The box has to come from all four corners, since under rotation any of them can be the
        // outermost.
        xs[k] = a * us[k] + cc * vs[k] + tx;
        ys[k] = b * us[k] + dd * vs[k] + ty;
    }
    double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    // Exact comparison is enough here: spriteSpecs() assigns literal 0 and 1 to sprites that are
    // not rotated or scaled.
    d.translated = s.rotation == 0 && s.scaleX == 1 && s.scaleY == 1;
    d.axisAligned = s.rotation == 0 && !d.translated;
    if (d.translated) {
        d.x0 = static_cast<int>(std::round(tx));
        d.y0 = static_cast<int>(std::round(ty));
        d.w = static_cast<int>(w);
        d.h = static_cast<int>(h);
        return d;
    }
    // Scaled sprites round each edge to the nearest pixel, while rotated ones grow outwards to
    // whole pixels so no corner is cut. Sprite 1 is 200 × 180 scaled to 250 × 135 and centred at
    // device y 773: its edges 705.5 and 840.5 become 706 and 841, keeping the height at 135.
    d.x0 = static_cast<int>(std::floor(d.axisAligned ? minX + 0.5 : minX));
    d.y0 = static_cast<int>(std::floor(d.axisAligned ? minY + 0.5 : minY));
    d.w = static_cast<int>(std::floor(d.axisAligned ? maxX + 0.5 : std::ceil(maxX))) - d.x0;
    d.h = static_cast<int>(std::floor(d.axisAligned ? maxY + 0.5 : std::ceil(maxY))) - d.y0;
    // Equals scaleX * scaleY whatever the rotation, so neither scale may be 0: the divisions below
    // depend on it.
    const double det = a * dd - b * cc;
    const double ia = dd / det, ib = -b / det, ic = -cc / det, id = a / det;
    const double itx = (cc * ty - dd * tx) / det, ity = (b * tx - a * ty) / det;
    // Inverse, starting from the box origin.
    d.transform.matrix[0][0] = pixman_double_to_fixed(ia);
    d.transform.matrix[0][1] = pixman_double_to_fixed(ic);
    // Pixman maps destination pixels back to the source, counting from the corner of the
    // composited box, so the box's origin is folded into the translation. For sprite 1, ia = 0.8,
    // x0 = 72 and itx = -57.6, which gives 0: the box's left edge reads the image's left edge.
    d.transform.matrix[0][2] = pixman_double_to_fixed(ia * d.x0 + ic * d.y0 + itx);
    d.transform.matrix[1][0] = pixman_double_to_fixed(ib);
    d.transform.matrix[1][1] = pixman_double_to_fixed(id);
    d.transform.matrix[1][2] = pixman_double_to_fixed(ib * d.x0 + id * d.y0 + ity);
    d.transform.matrix[2][2] = pixman_fixed_1;
    return d;
}

// Opacity is applied through a solid mask whose alpha multiplies the source; an opaque sprite goes
// without one.
void compositeDirect(pixman_image_t* fb, const Direct& d) {
    pixman_image_t* mask = nullptr;
    if (d.opacity < 255) {
        // Pixman colours have 16 bits a channel. Multiplying by 257 maps 255 to exactly 65535, and
        // 200 to 51400.
        pixman_color_t c{0, 0, 0, static_cast<std::uint16_t>(d.opacity * 257)};
        mask = pixman_image_create_solid_fill(&c);
    }
    if (d.translated) {
        pixman_image_composite32(PIXMAN_OP_OVER, d.image, mask, fb, 0, 0, 0, 0, d.x0, d.y0, d.w, d.h);
    } else {
        pixman_image_set_transform(d.image, &d.transform);
        pixman_image_set_filter(d.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(d.image, d.axisAligned ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
        pixman_image_composite32(PIXMAN_OP_OVER, d.image, mask, fb, 0, 0, 0, 0, d.x0, d.y0, d.w, d.h);
        // The image is shared with other placements, and the translated branch sets no transform
        // of its own, so one left behind would distort the next sprite drawn from it.
        pixman_image_set_transform(d.image, nullptr);
        pixman_image_set_repeat(d.image, PIXMAN_REPEAT_NONE);
    }
    if (mask) pixman_image_unref(mask);
}

// Draws one scene of a background and 24 sprites twice in each iteration, first through the
// renderer and then with bare pixman calls. It reports the median of each, their ratio and how
// many pixels differ.
void BM_SpritePathAgainstPixman(benchmark::State& state) {
    const fs::path dir = Pack::get().dir();
    game::Session session(packOptions());  // a fresh engine with the pack on the search path
    zel::SoftwareRenderer renderer;
    zel::Scene* scene = zel::Scene::create();
    zel::Sprite* bg = zel::Sprite::create("bench_bg.png");
    bg->setAnchorPoint({0, 0});
    scene->addChild(bg);
    const auto placements = spriteSpecs();
    for (const SpriteSpec& s : placements) {
        zel::Sprite* sp = zel::Sprite::create(s.file);
        sp->setPosition(s.x, s.y);
        sp->setScale(s.scaleX, s.scaleY);
        sp->setRotation(s.rotation);
        sp->setOpacity(s.opacity);
        scene->addChild(sp);
    }
    zel::Director::getInstance()->runWithScene(scene);

    // The framebuffer image draws straight into this vector, so the vector must not be resized or
    // destroyed while the image is in use.
    std::vector<std::uint32_t> pixels(768 * 1024);
    pixman_image_t* fb = pixman_image_create_bits(PIXMAN_a8r8g8b8, 768, 1024, pixels.data(), 768 * 4);
    pixman_image_t* bgImage = decode(dir / "bench_bg.png");
    std::vector<pixman_image_t*> images;
    for (int i = 0; i < 4; ++i) images.push_back(decode(dir / ("bench_sprite_" + std::to_string(i) + ".png")));
    std::vector<Direct> direct;
    // Character 13 is the digit after "bench_sprite_", so "bench_sprite_2.png" selects images[2].
    // A change to that file name pattern has to be matched here.
    for (const SpriteSpec& s : placements) direct.push_back(placeDirect(images[static_cast<std::size_t>(s.file.back() == 'g' ? s.file[13] - '0' : 0)], s));
    const pixman_color_t black{0, 0, 0, 0xFFFF};
    const pixman_rectangle16_t all{0, 0, 768, 1024};

    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, theirs;
    renderer.drawCurrent();  // decode and cache before timing
    for (auto _ : state) {
        auto t0 = Clock::now();
        renderer.drawCurrent();
        benchmark::DoNotOptimize(renderer.pixels());
        auto t1 = Clock::now();
        // Replaces the previous iteration's result with opaque black, so every iteration
        // composites from the same start.
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, fb, &black, 1, &all);
        pixman_image_composite32(PIXMAN_OP_OVER, bgImage, nullptr, fb, 0, 0, 0, 0, 0, 0, 768, 1024);
        // Runs in the order the sprites were added to the scene; they overlap and blend, so
        // another order would give another picture.
        for (const Direct& d : direct) compositeDirect(fb, d);
        benchmark::DoNotOptimize(pixels.data());
        auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    // Takes a copy because sorting reorders it. For an even count it picks the upper of the two
    // middle values: index 150 of 300.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double m1 = median(ours), m2 = median(theirs);
    state.counters["ours_ms"] = m1;
    state.counters["pixman_ms"] = m2;
    // Above 1 means the renderer took longer than plain pixman.
    state.counters["ratio"] = m2 > 0 ? m1 / m2 : 0;

    // The two frames must agree, or the comparison compares different work.
    int differing = 0;
    // Compares the frames of the last iteration. Both buffers are walked with one index, so the
    // renderer's frame must also be 768 × 1024. A channel may be off by up to 8 before its pixel
    // counts, which leaves room for rounding, and alpha is not compared.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const zel::Color4B a = zel::unpackArgb(renderer.pixels()[i]), b = zel::unpackArgb(pixels[i]);
        if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) ++differing;
    }
    state.counters["differing_pixels"] = differing;

    // The placements in direct still point at these images, so they may only go once the last
    // composite is done.
    for (pixman_image_t* img : images) pixman_image_unref(img);
    pixman_image_unref(bgImage);
    pixman_image_unref(fb);
}
// A fixed count gives both medians 300 samples, however fast the machine is.
BENCHMARK(BM_SpritePathAgainstPixman)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
