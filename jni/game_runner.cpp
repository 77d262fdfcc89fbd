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
#include "engine/store.h"
#include "jni/frame_output.h"
#include "jni/jni_host.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace game::jni {

namespace {

std::mutex g_gameMutex;
thread_local const char* t_insideCall = nullptr;
std::atomic<bool> g_launched{false};
AppDelegate g_app;

// The exit, in whatever thread the VM runs it (HotSpot: its own VM thread, after stopping every
// Java thread; ART: the thread that called System.exit), must neither wait for the game lock nor
// tear the engine's statics down under game code that is still running. The thread that holds
// the lock is stopped for good inside the VM (a host method that called System.exit, or one the
// VM will not let return), or about to leave the game, or running game code: only the last
// is unsafe. g_outside counts the lock holder's stretches in the VM; g_exiting keeps it from
// going back into the game once the exit has begun.
std::atomic<bool> g_exiting{false};
std::atomic<int> g_outside{0};

// Ends the calling thread's part in the game: it waits for the process to end, counted as
// outside so that the exit does not wait for it.
[[noreturn]] void parkUntilTheProcessEnds() {
    g_outside.fetch_add(1);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// What the child has done since the last flush is written out, if the game ever launched.
void saveAtExit() {
    if (g_launched.load()) zel::KeyValueStore::instance().flush();
}

std::atomic<bool> g_exitHandlerRegistered{false};
std::atomic<bool> g_exitHandled{false};

void atProcessExit(int status, void*) {
    // Registered more than once (below): only the first call, the earliest in the exit, acts.
    if (g_exitHandled.exchange(true)) return;
    g_exiting.store(true);
    // This thread's own entry point is beneath the exit (System.exit from a host method, on ART):
    // it never resumes, so nothing runs under the teardown.
    if (t_insideCall) {
        saveAtExit();
        return;
    }
    // Game code runs for at most one frame between two trips into the VM; the deadline is for a
    // step that never returns, which the process must not wait for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        if (g_gameMutex.try_lock()) {
            // Kept: no entry point runs after this.
            t_insideCall = "exit";
            saveAtExit();
            return;
        }
        if (g_outside.load() > 0) {
            saveAtExit();
            return;
        }
        // Static destructors under a running step would crash on the way out; skip them.
        if (std::chrono::steady_clock::now() >= deadline) _exit(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void registerExitHandler() {
    g_exitHandlerRegistered.store(true);
#ifdef __GLIBC__
    // on_exit hands over the status, for the exit that cannot wait for the game.
    on_exit(atProcessExit, nullptr);
#else
    std::atexit([] { atProcessExit(0, nullptr); });
#endif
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

// Exit handlers run in the reverse order of their registration, and the engine makes some of its
// singletons only when a screen first needs them (the video player, the text input), after the
// launch: their destructors would run before the handler above, under a step that may still be
// running. libzelvora is linked with --wrap=__cxa_atexit, so each registration of a static of the
// game is followed by the handler's again, which keeps it the first to run.
extern "C" int __real___cxa_atexit(void (*fn)(void*), void* arg, void* dso);
extern "C" int __wrap___cxa_atexit(void (*fn)(void*), void* arg, void* dso) {
    const int result = __real___cxa_atexit(fn, arg, dso);
    if (g_exitHandlerRegistered.load()) registerExitHandler();
    return result;
}

GameCall::GameCall(const char* entryPoint) {
    if (t_insideCall)
        throw WrongTimeError(std::string(entryPoint) + " was called while the game was inside " + t_insideCall +
                             " on the same thread (from a host method?); call it after that returns");
    lock_ = std::unique_lock(g_gameMutex);
    if (g_exiting.load()) parkUntilTheProcessEnds();
    t_insideCall = entryPoint;
}

GameCall::~GameCall() { t_insideCall = nullptr; }

OutsideTheGame::OutsideTheGame() { g_outside.fetch_add(1); }

OutsideTheGame::~OutsideTheGame() {
    g_outside.fetch_sub(1);
    if (g_exiting.load()) parkUntilTheProcessEnds();
}

bool exiting() { return g_exiting.load(); }

LaunchSettings& launchSettings() {
    static LaunchSettings settings;
    return settings;
}

bool isLaunched() { return g_launched.load(); }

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
    platform.urlOpener = openURLThroughHost;
    platform.storeFile = request.storeFile;
    platform.keepLog = launchSettings().keepEventLog;
    // Randomness stays unseeded: on a device every game is a new one.
    boot(platform);
    if (request.storeFile.empty()) zel::logDebug("no store file given: progress lasts only as long as this process");

    // Before the launch, so labels are measured with the real fonts from the first screen on.
    attachGamePicture();

    g_app.initGLContextAttrs();
    g_launched = true;
    g_app.applicationDidFinishLaunching();
    // Exit handlers and static destructors run in the reverse order of their registration, so the
    // handler goes in after the engine's singletons exist; the launch has made most of them, these
    // are the ones it may not have touched yet, and one made later registers the handler again
    // (__wrap___cxa_atexit above).
    zel::MainThreadQueue::instance();
    zel::AutoreleasePool::instance();
    zel::TextureCache::instance();
    zel::KeyValueStore::instance();
    registerExitHandler();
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
