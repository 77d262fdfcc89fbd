// The window's sound: which mixer channel plays which of the engine's effect ids.
#include "desktop/window/effect_channels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using window::EffectChannels;

TEST(DesktopAudio, StopFindsItsOwnEffectButNeverTheOneThatReusedTheChannel) {
    EffectChannels ch(4);
    std::set<int> busy;
    // Ending by itself is seen only through this predicate: `ch` gets no call for it, so its
    // record of the effect stays until the channel is started again.
    auto playing = [&](int c) { return busy.count(c) > 0; };

    int first = ch.pick(playing);
    ch.started(first, 7, 1.0f, false);
    busy.insert(first);
    EXPECT_EQ(ch.channelOf(7), first);

    // Effect 7 ends by itself and its channel goes to effect 8.
    busy.erase(first);
    int reused = ch.pick(playing);
    EXPECT_EQ(reused, first);
    ch.started(reused, 8, 1.0f, false);
    busy.insert(reused);
    // Starting 8 replaced the record of 7 on that channel, so the old id no longer leads anywhere.
    EXPECT_FALSE(ch.channelOf(7));  // stopping 7 now must leave 8 playing
    EXPECT_EQ(ch.channelOf(8), reused);

    ch.stopped(reused);
    EXPECT_FALSE(ch.channelOf(8));
    EXPECT_FALSE(ch.channelOf(0));  // no effect has id 0
}

TEST(DesktopAudio, AllChannelsBusyTakesTheOldestOneShotBeforeAnyLoop) {
    EffectChannels ch(3);
    auto allBusy = [](int) { return true; };
    ch.started(0, 1, 1.0f, true);   // a loop, oldest
    ch.started(1, 2, 1.0f, false);
    ch.started(2, 3, 1.0f, false);
    EXPECT_EQ(ch.pick(allBusy), 1);
    // Restarting channel 1 makes it the newest, so effect 3 on channel 2 is now the oldest
    // one-shot; the older loop on channel 0 is still passed over.
    ch.started(1, 4, 1.0f, false);
    EXPECT_EQ(ch.pick(allBusy), 2);

    EffectChannels loops(2);
    loops.started(0, 1, 1.0f, true);
    loops.started(1, 2, 1.0f, true);
    EXPECT_EQ(loops.pick(allBusy), 0);  // only loops left: the oldest goes

    ch.clear();
    for (unsigned id : {1u, 2u, 3u, 4u}) EXPECT_FALSE(ch.channelOf(id));
}

TEST(DesktopAudio, AnIdLivesOnOneChannelOnly) {
    EffectChannels ch(3);
    ch.started(0, 5, 1.0f, false);
    ch.started(2, 5, 1.0f, false);
    EXPECT_EQ(ch.channelOf(5), 2);
    // An empty answer here shows that the second start also dropped id 5 from channel 0.
    ch.stopped(2);
    EXPECT_FALSE(ch.channelOf(5));
    ch.started(-1, 6, 1.0f, false);  // out of range: ignored
    ch.started(3, 6, 1.0f, false);
    EXPECT_FALSE(ch.channelOf(6));
}

TEST(DesktopAudio, VolumesComeFromTheEffectsGainAndTheEffectsVolume) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float gain, volume;
        int want;
    };
    // The result is gain times volume times 128, held to 0..128: 0.5 * 0.5 gives 32, while a gain
    // of 2 would give 256 and is capped. NaN in either factor means silence.
    const Case cases[] = {
        {1, 1, 128}, {1, 0, 0}, {0.5f, 1, 64}, {0.5f, 0.5f, 32}, {2, 1, 128}, {1, -1, 0}, {nan, 1, 0}, {1, nan, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(EffectChannels::mixerVolume(c.gain, c.volume), c.want) << c.gain << " " << c.volume;

    EffectChannels ch(2);
    // The gain given at the start is kept per channel: 0.25 * 128 is 32, and half the effects
    // volume makes it 16. Channel 5 does not exist among two, so it reads as 0.
    ch.started(1, 9, 0.25f, false);
    EXPECT_EQ(ch.volume(1, 1.0f), 32);
    EXPECT_EQ(ch.volume(1, 0.5f), 16);
    EXPECT_EQ(ch.volume(5, 1.0f), 0);
}
