#include "app/AppDelegate.h"

#include "app/bridge.h"
#include "app/globals.h"
#include "app/screen.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/store.h"

#include <string>

void AppDelegate::initGLContextAttrs() {
    zel::GLContextAttrs attrs;
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    attrs.multisamplingCount = 0;
    zel::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto* director = zel::Director::getInstance();
    if (!director->getOpenGLView()) director->setOpenGLView(zel::GLView::create("zelvoracelebration"));
    auto* view = director->getOpenGLView();

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60.0);
    view->setDesignResolutionSize(768, 1024, zel::ResolutionPolicy::EXACT_FIT);

    isIphon5 = true;
    SettingHeight = 80;
    heightY = view->getFrameSize().height;
    zel::logDebug("frame height: " + std::to_string(static_cast<int>(heightY)) + " px");

    auto& store = zel::KeyValueStore::instance();
    store.setBoolForKey("Level_" + std::to_string(isWhichLevel) + "_open", true);
    store.flush();

    auto& audio = zel::AudioEngine::instance();
    audio.playBackgroundMusic("zelvora_background.mp3", true);
    audio.setBackgroundMusicVolume(0);

    // The first-run keys reach the disk in one flush: a launch killed between them must not leave
    // "First" without the jigsaw defaults, which would lock the jigsaw for good. A store that has
    // "First" without some of them (written by an older build that flushed in between) gets the
    // missing ones back; progress already there stays.
    static constexpr const char* kJigsawDefaults[] = {"UnlockedJigsawCategory", "UnlockedJigsawEasy",
                                                      "UnlockedJigsawNormal", "UnlockedJigsawHard"};
    const bool firstRun = !store.getBoolForKey("First");
    bool written = false;
    if (firstRun) store.setBoolForKey("First", true);
    for (const char* key : kJigsawDefaults) {
        if (!firstRun && store.has(key)) continue;
        store.setIntegerForKey(key, 1);
        written = true;
    }
    if (firstRun || written) store.flush();
    UnlockedJigsawCategory = store.getIntegerForKey("UnlockedJigsawCategory");
    UnlockedJigsawEasy = store.getIntegerForKey("UnlockedJigsawEasy");
    UnlockedJigsawNormal = store.getIntegerForKey("UnlockedJigsawNormal");
    UnlockedJigsawHard = store.getIntegerForKey("UnlockedJigsawHard");

    BridgeClass::showAd();

    director->runWithScene(game::createScreen("Main_Screen"));
    return true;
}

// Audio keeps playing in the background: the host pauses the process's sound if it wants to.
void AppDelegate::applicationDidEnterBackground() { zel::Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { zel::Director::getInstance()->startAnimation(); }
