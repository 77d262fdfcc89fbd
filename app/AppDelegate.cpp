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

    if (!store.getBoolForKey("First")) {
        store.setBoolForKey("First", true);
        store.flush();
        store.setIntegerForKey("UnlockedJigsawCategory", 1);
        store.setIntegerForKey("UnlockedJigsawEasy", 1);
        store.setIntegerForKey("UnlockedJigsawNormal", 1);
        store.setIntegerForKey("UnlockedJigsawHard", 1);
        // Without this flush a first run that ends before anything else flushes keeps "First"
        // but loses the jigsaw defaults, and every later run finds the jigsaw locked at 0.
        store.flush();
    }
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
