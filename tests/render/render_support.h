// Shared fixture for the renderer suites: a temporary asset folder the tests write their own PNGs
// (and particle files) into, a fresh director with a small design area drawn one to one, the
// software renderer, and a running scene to hang nodes on.
#pragma once

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/render/png_io.h"
#include "engine/render/software_renderer.h"
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace zel {
inline void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace zel

namespace rendertest {

namespace fs = std::filesystem;

inline zel::Color4B rgba(int r, int g, int b, int a = 255) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}

// Each channel within `tolerance` (filtering and rounding move a value by a step or two).
inline testing::AssertionResult near(const zel::Color4B& actual, const zel::Color4B& expected, int tolerance = 3) {
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) && close(actual.a, expected.a))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
                                       << int(actual.a) << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                       << int(expected.b) << ", " << int(expected.a) << ") ± " << tolerance;
}

class TempDir {
public:
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "zel-render-XXXXXX").string();
        path_ = mkdtemp(templ.data()) ? fs::path(templ) : fs::temp_directory_path();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Writes a PNG whose straight RGBA pixels come from `pixel(x, y)` (y = 0 is the top row).
inline void writePng(const fs::path& file, int w, int h, const std::function<zel::Color4B(int, int)>& pixel) {
    zel::png::RgbaImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            zel::Color4B c = pixel(x, y);
            std::uint8_t* p = &img.rgba[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    std::string why;
    ASSERT_TRUE(zel::png::writeFile(file, img, &why)) << why;
}

inline void writeSolid(const fs::path& file, int w, int h, zel::Color4B c) {
    writePng(file, w, h, [c](int, int) { return c; });
}

class RenderTest : public testing::Test {
protected:
    static constexpr int kSize = 200;  // design area and frame, drawn one to one

    void SetUp() override {
        auto* d = zel::Director::getInstance();
        d->reset();
        zel::AutoreleasePool::instance().drain();
        zel::TextureCache::instance().clear();
        zel::EventLog::instance().clear();
        auto& assets = zel::Assets::instance();
        assets.reset();
        assets.addSearchPath(dir_.path());
        setFrame(kSize, kSize, kSize, kSize);
        renderer_ = std::make_unique<zel::SoftwareRenderer>();
        scene_ = zel::Scene::create();
        d->runWithScene(scene_);
    }

    void TearDown() override {
        renderer_.reset();
        zel::Director::getInstance()->reset();
        zel::TextureCache::instance().clear();
        zel::Assets::instance().reset();
        zel::AutoreleasePool::instance().drain();
    }

    // A fresh director (frame count back to 0) and scene, keeping the renderer and the assets.
    void restart() {
        auto* d = zel::Director::getInstance();
        d->reset();
        zel::AutoreleasePool::instance().drain();
        setFrame(kSize, kSize, kSize, kSize);
        scene_ = zel::Scene::create();
        d->runWithScene(scene_);
    }

    void setFrame(int frameW, int frameH, int designW, int designH) {
        auto* view = zel::GLView::createWithRect("render-test", zel::Rect(0, 0, float(frameW), float(frameH)));
        view->setDesignResolutionSize(float(designW), float(designH), zel::ResolutionPolicy::EXACT_FIT);
        zel::Director::getInstance()->setOpenGLView(view);
    }

    fs::path asset(const std::string& name) const { return dir_.path() / name; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) zel::Director::getInstance()->mainLoop();
    }
    void draw() { renderer_->drawCurrent(); }
    // The pixel under a design point of the last frame.
    zel::Color4B at(float x, float y) const { return renderer_->pixelAt({x, y}); }
    bool logged(const std::string& fragment) const {
        for (const auto* r : zel::EventLog::instance().find("log"))
            if (r->str("text").find(fragment) != std::string::npos) return true;
        return false;
    }
    // A sprite placed with its bottom-left corner at (x, y) of the scene.
    zel::Sprite* place(const std::string& file, float x, float y, int z = 0) {
        zel::Sprite* s = zel::Sprite::create(file);
        s->setAnchorPoint({0, 0});
        s->setPosition(x, y);
        scene_->addChild(s, z);
        return s;
    }

    TempDir dir_;
    std::unique_ptr<zel::SoftwareRenderer> renderer_;
    zel::Scene* scene_ = nullptr;
};

} // namespace rendertest
