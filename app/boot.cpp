/*
 * Returns the engine's singletons to a fresh state and connects them to the platform's parts. Old
 * scenes go first, and the log is set up before anything else is configured. The view comes last,
 * ready for the launch to pick up.
 */
#include "app/boot.h"

#include "app/bridge.h"
#include "app/build_info.h"
#include "app/globals.h"
#include "engine/application.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/random.h"
#include "engine/ref.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "engine/task_queue.h"

namespace game {

void boot(const Platform& p) {
    auto* director = zel::Director::getInstance();
    director->reset();
    zel::AutoreleasePool::instance().drain();
    zel::TextureCache::instance().clear();

    auto& log = zel::EventLog::instance();
    log.clear();
    log.setSink(p.logSink);
    log.setKeepRecords(p.keepLog);
    // First of all, so that any run, recorded or not, can be played again from its log.
    log.add("seed", {{"value", p.seed ? zel::LogValue(static_cast<std::int64_t>(*p.seed)) : zel::LogValue(nullptr)},
                     {"build", std::string(buildId())}});

    auto& assets = zel::Assets::instance();
    assets.reset();
    for (const auto& dir : p.assetDirs) assets.addSearchPath(dir);
    if (!p.manifest.empty()) assets.loadManifest(p.manifest);
    // With asset folders given, a manifest is still loaded but does not replace the files.
    assets.setManifestMode(p.assetDirs.empty());

    zel::AudioEngine::instance().setBackend(p.audio);
    zel::AudioEngine::instance().reset();

    setHostBackend(p.host);
    zel::setURLOpener(p.urlOpener);
    // Also makes reward callbacks still queued from an earlier run stale, so they are dropped.
    resetBridgeState();

    if (p.seed) {
        zel::random::seed(*p.seed);
        zel::random::seedArc4(*p.seed);
        zel::random::setFixedTimeSeed(*p.seed);
    }

    auto& store = zel::KeyValueStore::instance();
    // Cleared before opening; the other order would lose what the file supplies.
    store.clear();
    if (p.storeFile.empty()) {
        store.openInMemory();
    } else {
        store.open(p.storeFile);
    }

    resetGlobalsForNewProcess();

    // The launch creates a view only if none is set, so this frame size is the one it reads.
    director->setOpenGLView(zel::GLView::createWithRect(
        "zelvoracelebration",
        zel::Rect(0, 0, static_cast<float>(p.frameWidth), static_cast<float>(p.frameHeight))));
}

void shutdown() {
    // Scenes go while the backends are still connected, and the queue is cleared afterwards so
    // that work posted during teardown goes too.
    zel::Director::getInstance()->reset();
    zel::MainThreadQueue::instance().clear();
    setHostBackend(nullptr);
    zel::setURLOpener(nullptr);
    zel::AudioEngine::instance().setBackend(nullptr);
    zel::EventLog::instance().setSink(nullptr);
    zel::TextureCache::instance().clear();
}

} // namespace game
