#include "jni/game_runner.h"

#include "app/AppDelegate.h"
#include "app/boot.h"
#include "app/host.h"
#include "engine/director.h"
#include "engine/event.h"
#include "engine/event_log.h"
#include "engine/ref.h"
#include "engine/sprite.h"
#include "engine/task_queue.h"
#include "jni/host_video.h"
#include "jni/jni_host.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace game::jni {

namespace {

std::mutex g_gameMutex;
thread_local const char* t_insideCall = nullptr;
bool g_launched = false;
AppDelegate g_app;

// exit() destroys the engine's statics (the task queue, the event log, the store) while another
// thread of the host may still be inside step(): a host that ends with System.exit from its UI
// thread would crash on the way out. So exit takes the game lock and keeps it: it waits for the
// call in progress, and no call starts after it. A thread that calls exit from inside a host
// method holds the lock already.
void holdGameLockAtExit() {
    if (t_insideCall) return;
    g_gameMutex.lock();
    t_insideCall = "exit";
}

// Manifest tables and no other file: the folder describes a pack rather than holding one.
bool isManifestFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    bool tables = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".tsv") return false;
        tables = true;
    }
    return tables;
}

} // namespace

GameCall::GameCall(const char* entryPoint) {
    if (t_insideCall)
        throw WrongTimeError(std::string(entryPoint) + " was called while the game was inside " + t_insideCall +
                             " on the same thread (from a host method?); call it after that returns");
    lock_ = std::unique_lock(g_gameMutex);
    t_insideCall = entryPoint;
}

GameCall::~GameCall() { t_insideCall = nullptr; }

LaunchSettings& launchSettings() {
    static LaunchSettings settings;
    return settings;
}

bool isLaunched() { return g_launched; }

bool start(const StartRequest& request) {
    if (g_launched) return false;
    if (request.frameWidth < 0 || request.frameHeight < 0)
        throw std::invalid_argument("the frame size must not be negative, got " + std::to_string(request.frameWidth) +
                                    " x " + std::to_string(request.frameHeight));
    if (request.assetsDir.empty())
        throw std::invalid_argument("no assets folder: start needs the folder the host copied the asset pack to "
                                    "(docs/android-build.md, Assets)");
    std::error_code ec;
    if (!std::filesystem::is_directory(request.assetsDir, ec))
        throw std::invalid_argument("the assets folder does not exist: " + request.assetsDir);

    Platform platform;
    platform.frameWidth = request.frameWidth;
    platform.frameHeight = request.frameHeight;
    if (isManifestFolder(request.assetsDir))
        platform.manifest = request.assetsDir;
    else
        platform.assetDirs = {request.assetsDir};
    // No sound backend is built for the device yet: the audio engine still logs every call.
    platform.audio = nullptr;
    platform.host = std::make_shared<JniHost>();
    platform.video = std::make_shared<HostVideoBackend>(std::make_shared<JniHostVideo>());
    platform.urlOpener = openURLThroughHost;
    platform.storeFile = request.storeFile;
    platform.keepLog = launchSettings().keepEventLog;
    // Randomness stays unseeded: on a device every game is a new one.
    boot(platform);
    if (request.storeFile.empty()) zel::logDebug("no store file given: progress lasts only as long as this process");

    g_app.initGLContextAttrs();
    g_launched = true;
    g_app.applicationDidFinishLaunching();
    // Exit handlers and static destructors run in the reverse order of their registration, so the
    // handler goes in after the engine's singletons exist; the launch has made most of them, these
    // are the ones it may not have touched yet.
    zel::MainThreadQueue::instance();
    zel::AutoreleasePool::instance();
    zel::TextureCache::instance();
    std::atexit(holdGameLockAtExit);
    return true;
}

void step() {
    if (!g_launched) throw WrongTimeError("step() before start(): the game has not been launched");
    zel::Director::getInstance()->mainLoop();
}

void touch(TouchPhase phase, int id, float x, float y) {
    if (!g_launched) return;
    auto* d = zel::Director::getInstance();
    switch (phase) {
    case TouchPhase::Down: d->handleTouchBegin(id, x, y); break;
    case TouchPhase::Move: d->handleTouchMove(id, x, y); break;
    case TouchPhase::Up: d->handleTouchEnd(id, x, y); break;
    case TouchPhase::Cancel: d->handleTouchCancel(id, x, y); break;
    }
}

void backKey() {
    if (g_launched) zel::Director::getInstance()->handleKeyReleased(zel::KeyCode::KEY_BACK);
}

void enterBackground() {
    if (g_launched) g_app.applicationDidEnterBackground();
}

void enterForeground() {
    if (g_launched) g_app.applicationWillEnterForeground();
}

} // namespace game::jni
