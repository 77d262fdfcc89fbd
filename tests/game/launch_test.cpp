// The launch sequence and the state that outlives a scene.
#include "harness.h"

#include "engine/application.h"
#include "engine/audio.h"

using testing_support::GameTest;

using LaunchTest = GameTest;

// Starts with an empty store, so everything found in the file was put there by this one boot.
TEST_F(LaunchTest, FirstRunWritesDefaultsAndUnlocksLevelOne) {
    boot();
    // Read what reached the disk, not what is in memory.
    zel::KeyValueStore onDisk;
    onDisk.open(options_.storeFile);
    EXPECT_TRUE(onDisk.getBoolForKey("First"));
    for (const char* key : {"UnlockedJigsawCategory", "UnlockedJigsawEasy", "UnlockedJigsawNormal", "UnlockedJigsawHard"})
        EXPECT_EQ(onDisk.getIntegerForKey(key), 1) << key;
    // Level 1 is written as open, while the other levels have no key at all. has() is used for
    // those because reading a missing key as false wouldn't show the difference.
    EXPECT_TRUE(onDisk.getBoolForKey("Level_1_open"));
    for (int level = 2; level <= 9; ++level)
        EXPECT_FALSE(onDisk.has("Level_" + std::to_string(level) + "_open")) << level;
    EXPECT_EQ(UnlockedJigsawCategory, 1);
    EXPECT_EQ(s().sceneClass(), "Main_Screen");
}

// Each boot is a new run on the same store file. The first creates the defaults, the edits stand
// in for progress, and the second has to load them without treating the run as a first one.
TEST_F(LaunchTest, SecondRunRestoresProgressWithoutRewritingFirst) {
    boot();
    store().setIntegerForKey("UnlockedJigsawCategory", 3);
    store().setIntegerForKey("UnlockedJigsawNormal", 7);
    store().setBoolForKey("Level_2_open", true);
    store().setBoolForKey("Level_3_open", true);
    store().flush();

    boot();
    EXPECT_EQ(s().log().count("store", "key", "First"), 0u);
    EXPECT_EQ(UnlockedJigsawCategory, 3);
    // Wasn't edited, so it keeps the default that the first boot wrote.
    EXPECT_EQ(UnlockedJigsawEasy, 1);
    EXPECT_EQ(UnlockedJigsawNormal, 7);
    EXPECT_TRUE(store().getBoolForKey("Level_3_open"));
    EXPECT_EQ(isWhichLevel, 1);
}

// A first launch killed between its first-run keys used to leave "First" without the jigsaw
// defaults, locking the jigsaw for good; they reach the disk together, and a store that has
// "First" without them gets them back.
TEST_F(LaunchTest, FirstRunKeysLandTogetherAndMissingJigsawDefaultsComeBack) {
    boot();
    // Five keys belong together: First and the four that begin with UnlockedJigsaw. A flush counts
    // only once one to four of them have been written, since stopping there would leave a partial
    // set on disk. Flushes before the first key or after the fifth are fine.
    auto firstRunFlushes = [&] {
        int keys = 0, flushesBetween = 0;
        for (const auto* r : s().log().find("store")) {
            if (r->flag("flush") && keys > 0 && keys < 5) ++flushesBetween;
            const std::string key = r->str("key");
            if (key == "First" || key.rfind("UnlockedJigsaw", 0) == 0) ++keys;
        }
        return flushesBetween;
    };
    EXPECT_EQ(firstRunFlushes(), 0) << "no flush between the first-run keys";

    // Ends the run and moves the shared store to memory, so the file can be edited without the
    // shared store writing over it.
    session_.reset();
    zel::KeyValueStore::instance().openInMemory();
    {
        // Leaves a file that has First but lacks three of the four jigsaw keys. The inner block
        // closes this store before the next boot opens the same file.
        zel::KeyValueStore edited;
        edited.open(options_.storeFile);
        edited.clear();
        edited.setBoolForKey("First", true);
        edited.setIntegerForKey("UnlockedJigsawEasy", 4);   // progress that must stay
        ASSERT_TRUE(edited.flush());
    }
    boot();
    EXPECT_EQ(UnlockedJigsawCategory, 1);
    EXPECT_EQ(UnlockedJigsawEasy, 4);
    EXPECT_EQ(UnlockedJigsawNormal, 1);
    EXPECT_EQ(UnlockedJigsawHard, 1);
    // Detached from the file again, so the last check reads what was really saved.
    session_.reset();
    zel::KeyValueStore::instance().openInMemory();
    zel::KeyValueStore reread;
    reread.open(options_.storeFile);
    EXPECT_EQ(reread.getIntegerForKey("UnlockedJigsawHard"), 1) << "restored on disk too";
}

TEST_F(LaunchTest, LaunchOrderAndSettings) {
    options_.frameWidth = 1080;
    options_.frameHeight = 1920;
    boot();
    EXPECT_EQ(zel::Director::getInstance()->getOpenGLView()->getViewName(), "zelvoracelebration");
    EXPECT_FALSE(zel::Director::getInstance()->isDisplayStats());
    EXPECT_DOUBLE_EQ(zel::Director::getInstance()->getAnimationInterval(), 1.0 / 60.0);
    // The design size stays 768 × 1024 although the frame is 1080 × 1920; only heightY takes the
    // frame's height.
    EXPECT_EQ(zel::Director::getInstance()->getWinSize(), zel::Size(768, 1024));
    EXPECT_TRUE(isIphon5);
    EXPECT_EQ(SettingHeight, 80);
    EXPECT_FLOAT_EQ(heightY, 1920);
    EXPECT_EQ(isSound, 1);
    EXPECT_EQ(zel::AudioEngine::instance().backgroundMusic(), "zelvora_background.mp3");
    EXPECT_EQ(zel::AudioEngine::instance().getBackgroundMusicVolume(), 0.0f);

    const auto& attrs = zel::glContextAttrs();
    // Only the total of the colour bits is fixed, not how they are split between the channels.
    EXPECT_EQ(attrs.redBits + attrs.greenBits + attrs.blueBits + attrs.alphaBits, 32);
    EXPECT_EQ(attrs.depthBits, 24);
    EXPECT_EQ(attrs.stencilBits, 8);
    EXPECT_EQ(attrs.multisamplingCount, 0);

    // The banner is asked for before the first scene runs.
    const auto& records = s().log().records();
    // The record count stands for not found, and each index keeps its first match. If the music or
    // the banner record were missing, its index would be too large for one of the comparisons
    // below.
    std::size_t banner = records.size(), scene = records.size(), music = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].ev == "host" && records[i].str("method") == "bannerAdBottom" && banner == records.size()) banner = i;
        if (records[i].ev == "scene" && scene == records.size()) scene = i;
        if (records[i].ev == "music" && music == records.size()) music = i;
    }
    EXPECT_LT(music, banner);
    EXPECT_LT(banner, scene);
    EXPECT_EQ(hostCalls("rectangleBannerHide"), 1u);
}

TEST_F(LaunchTest, IphoneFlagOnEveryFrameSize) {
    // Portrait, landscape and even a single pixel: the flag must not depend on the frame.
    for (auto [w, h] : {std::pair{720, 1280}, {1536, 2048}, {2048, 1536}, {1, 1}}) {
        options_.frameWidth = w;
        options_.frameHeight = h;
        boot();
        EXPECT_TRUE(isIphon5) << w << "x" << h;
    }
}

TEST_F(LaunchTest, BackgroundStopsFramesButNotMusic) {
    boot();
    s().frames(10);
    s().enterBackground();
    auto before = zel::Director::getInstance()->getTotalFrames();
    s().frames(30);
    // Frames asked for in the background aren't counted, and the check after the return shows that
    // they aren't made up for either: 30 more frames add exactly 30.
    EXPECT_EQ(zel::Director::getInstance()->getTotalFrames(), before);
    EXPECT_EQ(s().log().count("sound_stop_all"), 0u);
    EXPECT_TRUE(zel::AudioEngine::instance().isBackgroundMusicPlaying());
    s().enterForeground();
    s().frames(30);
    EXPECT_EQ(zel::Director::getInstance()->getTotalFrames(), before + 30);
}
