// Shared fixture for the engine suites: a fresh director with a 768×1024 view, a manifest standing
// in for image files, and a running scene with one layer to hang nodes on.
#pragma once

#include "engine/action.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/sprite.h"
#include "engine/task_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel {
// Readable failure messages for the engine's value types.
inline void PrintTo(const Vec2& v, std::ostream* os) { *os << std::setprecision(9) << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << std::setprecision(9) << s.width << "x" << s.height; }
} // namespace zel

namespace zeltest {

// A manifest line for an image of the given pixel size.
inline zel::ManifestEntry image(const std::string& name, float width, float height) {
    zel::ManifestEntry e;
    e.name = name;
    e.kind = "image";
    e.size = {width, height};
    return e;
}

// Sets `*flag` when destroyed, so a test can tell the moment a node is really freed.
class Sentinel : public zel::Node {
public:
    explicit Sentinel(bool* freed) : freed_(freed) {}
    static Sentinel* create(bool* freed) { return zel::createNode<Sentinel>(freed); }

protected:
    ~Sentinel() override {
        if (freed_) *freed_ = true;
    }

private:
    bool* freed_;
};

// What a probe action has seen; shared by the probe and its clones.
struct ProbeLog {
    int starts = 0;
    int stops = 0;
    int updates = 0;
    float lastT = -1;
};

// A timed action that only records the calls it gets.
class ProbeAction : public zel::ActionInterval {
public:
    static ProbeAction* create(float duration, std::shared_ptr<ProbeLog> log) {
        auto* a = new ProbeAction(std::move(log));
        a->initWithDuration(duration);
        a->autorelease();
        return a;
    }
    void startWithTarget(zel::Node* t) override {
        ActionInterval::startWithTarget(t);
        ++log_->starts;
    }
    void stop() override {
        ++log_->stops;
        ActionInterval::stop();
    }
    void update(float t) override {
        ++log_->updates;
        log_->lastT = t;
    }
    ProbeAction* clone() const override { return create(duration_, log_); }

private:
    explicit ProbeAction(std::shared_ptr<ProbeLog> log) : log_(std::move(log)) {}
    std::shared_ptr<ProbeLog> log_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        director()->reset();
        zel::AutoreleasePool::instance().drain();
        baseline_ = zel::liveRefCount();
        startEngine();
    }

    // What a launch does: a view, the asset table, a fresh log, and a running scene with a layer.
    void startEngine() {
        zel::Director* d = director();
        zel::GLView* view = zel::GLView::create("t");
        view->setDesignResolutionSize(768, 1024, zel::ResolutionPolicy::EXACT_FIT);
        d->setOpenGLView(view);

        auto& assets = zel::Assets::instance();
        assets.reset();
        assets.setManifestMode(true);
        assets.addManifestEntry(image("a.png", 100, 50));
        assets.addManifestEntry(image("b.png", 40, 40));
        assets.addManifestEntry(image("c.png", 10, 20));
        zel::TextureCache::instance().clear();  // sizes cached by an earlier test's manifest
        zel::EventLog::instance().clear();

        scene = zel::Scene::create();
        layer = zel::Layer::create();
        scene->addChild(layer);
        d->runWithScene(scene);
    }

    void TearDown() override {
        director()->reset();
        zel::AutoreleasePool::instance().drain();
        // Every node, action and listener a test made must be gone once the engine is reset.
        EXPECT_EQ(zel::liveRefCount(), baseline_) << "objects outlived Director::reset()";
        zel::Assets::instance().reset();
    }

    static zel::Director* director() { return zel::Director::getInstance(); }
    static std::uint64_t frame() { return director()->getTotalFrames(); }

    static void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director()->mainLoop();
    }
    // Steps until the total frame count is `target`.
    static void stepTo(std::uint64_t target) {
        while (frame() < target) director()->mainLoop();
    }

    // One touch phase at a design point of the default 768×1024 view, delivered by the next frame.
    static void press(float x, float y, int id = 1) {
        director()->handleTouchBegin(id, x, 1024 - y);
        step();
    }
    static void move(float x, float y, int id = 1) {
        director()->handleTouchMove(id, x, 1024 - y);
        step();
    }
    static void release(float x, float y, int id = 1) {
        director()->handleTouchEnd(id, x, 1024 - y);
        step();
    }
    static void tap(float x, float y, int id = 1) {
        press(x, y, id);
        release(x, y, id);
    }

    // Calls `fn` inside the scheduler pass of frame `at` (which must still be ahead).
    void atFrame(std::uint64_t at, std::function<void()> fn) {
        auto key = "at" + std::to_string(nextKey_++);
        scene->schedule(
            [this, at, key, fn = std::move(fn)](float) {
                if (frame() != at) return;
                fn();
                scene->unschedule(key);
            },
            key);
    }

    zel::Sprite* addSprite(const std::string& file, zel::Vec2 pos, zel::Node* parent = nullptr, int z = 0) {
        zel::Sprite* s = zel::Sprite::create(file);
        s->setPosition(pos);
        (parent ? parent : layer)->addChild(s, z);
        return s;
    }

    // Live objects before the test made any.
    std::int64_t baseline() const { return baseline_; }

    zel::Scene* scene = nullptr;
    zel::Layer* layer = nullptr;

private:
    std::int64_t baseline_ = 0;
    int nextKey_ = 0;
};

} // namespace zeltest
