/*
 * Tests the two-way bridge between the game and its host. Outgoing calls go to a host backend by
 * class, method and signature, and are checked through the event log and the simulated host's own
 * state. Reports come back on the host's threads: video results set the atomic video_complete at
 * once, while listener calls wait in MainThreadQueue until runPending delivers them. Tests
 * therefore join the reporting threads first, then run the queue, then look at the results. The
 * bridge's globals, the log and the queue are shared by the process, so the fixture resets them
 * before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/bridge.h"
#include "app/globals.h"
#include "app/host.h"
#include "harness/simulated_host.h"
#include "engine/event_log.h"
#include "engine/task_queue.h"

namespace {

using game::SimulatedHost;
using zel::EventLog;
using zel::MainThreadQueue;

// Notes the name of each call and the thread it came on, in two lists that grow together. Neither
// list is locked, so this relies on the bridge delivering on the main thread alone.
class RecordingListener : public QuorvaneRewardListener {
public:
    void onRewardAdLoaded() override { record("loaded"); }
    void onRewardAdFailedToLoad() override { record("failed"); }
    void onUserEarnedReward() override { record("earned"); }

    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;

private:
    void record(const char* what) {
        calls.emplace_back(what);
        threads.push_back(std::this_thread::get_id());
    }
};

class BridgeTest : public ::testing::Test {
protected:
    // Also called by hand inside the missing-host test, so it has to leave a clean bridge and a
    // complete host however often it runs.
    void SetUp() override {
        game::resetGlobalsForNewProcess();
        EventLog::instance().clear();
        MainThreadQueue::instance().clear();
        game::resetBridgeState();
        host = std::make_shared<SimulatedHost>();
        // No waiting by default, so joining the reward threads takes next to no time. Tests about
        // the delay set their own.
        host->setRewardDelay(std::chrono::milliseconds(0));
        game::setHostBackend(host);
    }
    void TearDown() override {
        // Joined first: the reward threads still call into the bridge and may queue more work.
        // What they queued is then thrown away below, so it cannot run in the next test.
        host->joinRewardThreads();
        game::setHostBackend(nullptr);
        Quorvane::removeQuorvaneRewardListener();
        MainThreadQueue::instance().clear();
    }

    // The pointers lead to records held by the EventLog, so read them before the log is cleared.
    static std::vector<const zel::LogRecord*> hostCalls() { return EventLog::instance().find("host"); }

    std::shared_ptr<SimulatedHost> host;
};

struct MissingHostCase {
    const char* name;
    // Gets the fixture's host and takes something away from it, or removes the backend altogether.
    std::function<void(std::shared_ptr<SimulatedHost>&)> makeIncomplete;
    // True when calls to the activity class find nothing either. That is so with no host at all;
    // taking away the ads class or its methods leaves the activity in place.
    bool activityMissingToo;
};

TEST_F(BridgeTest, HostWithoutAdsMakesEveryOperationAHarmlessLoggedMiss) {
    const std::vector<MissingHostCase> cases = {
        {"no host at all", [](auto&) { game::setHostBackend(nullptr); }, true},
        {"no ads class", [](auto& h) { h->removeClass(game::adsClassPath()); }, false},
        {"ads class without its methods",
         [](auto& h) {
             // The class stays and its methods go, so here the lookup has to fail at the method
             // and not at the class.
             for (const char* m : {"bannerAdBottom", "hideBanner", "showRectangleBanner", "rectangleBannerHide",
                                   "interstitialAd", "RewardVideoAD", "moreApps", "bannerHeight"})
                 h->removeMethod(game::adsClassPath(), m);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // a fresh, complete host for each case
        c.makeIncomplete(host);
        // A usable screen height, so the scale of 1 below comes from the missing banner and not
        // from the height.
        heightY = 1920;

        game::callEveryBridgeOperation();
        EXPECT_EQ(Quorvane::getBannerHeight(), 0);
        EXPECT_EQ(BridgeClass::scaleMyView(), 1.0f);

        auto calls = hostCalls();
        ASSERT_FALSE(calls.empty());
        for (const auto* r : calls) {
            SCOPED_TRACE(r->str("method"));
            bool expectMissing = r->str("class") == "ads" || c.activityMissingToo;
            // A call that found its method carries no "missing" field at all, so its presence is
            // checked before its value.
            EXPECT_EQ(r->has("missing"), expectMissing);
            if (expectMissing) {
                EXPECT_TRUE(r->flag("missing"));
            }
        }
        EXPECT_FALSE(host->bannerShown());
        EXPECT_FALSE(host->rectangleShown());
        EXPECT_EQ(host->interstitialsShown(), 0);
        // Gives a reward thread the chance to finish and deliver its reports, so the zero below
        // shows that no video ran and not that its result was still on the way.
        host->joinRewardThreads();
        MainThreadQueue::instance().runPending();
        EXPECT_EQ(video_complete.load(), 0);  // no video was started
    }
}

// Unlike atoi, whose result is undefined for numbers out of range, the parser stops at INT_MAX and
// INT_MIN. A sign counts when a digit follows it directly, so "- 5" and "+-5" give 0, and reading
// ends at the first character that is not a digit.
TEST(BridgeParse, BannerHeightTextReadsLikeAtoiButSaturates) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"120", 120},           {"  90px", 90},          {"", 0},
        {"abc", 0},             {"-5", -5},              {"+7", 7},
        {"\t\n 42", 42},        {"12 34", 12},           {"- 5", 0},
        {"+-5", 0},             {"007", 7},              {"2147483647", INT_MAX},
        {"2147483648", INT_MAX}, {"-2147483648", INT_MIN}, {"-2147483649", INT_MIN},
        {"99999999999999", INT_MAX}, {"-99999999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(game::parseBannerHeight(c.text), c.expected) << '"' << c.text << '"';
}

// The scale is the share of the screen the banner leaves free: (1920 - 150) / 1920 = 0.921875. A
// banner of zero or negative height, one as tall as the screen or taller, and a screen height of
// zero or less all give 1. The two very long numbers reach the calculation as INT_MAX and INT_MIN.
TEST_F(BridgeTest, ScaleMyViewFitsTheBannerAndNeverCollapsesTheLayer) {
    const struct {
        const char* text;
        float screenHeight;
        float expected;
    } cases[] = {
        {"150", 1920, 0.921875f},
        {"0", 1920, 1.0f},
        {"-20", 1920, 1.0f},
        {"1920", 1920, 1.0f},
        {"2500", 1920, 1.0f},
        {"99999999999999", 1920, 1.0f},
        {"-99999999999999", 1920, 1.0f},
        {"150", 0, 1.0f},
        {"150", -100, 1.0f},
    };
    // The banner's height counts only while the bottom banner is up, so without this the first
    // case would give 1 as well.
    BridgeClass::showAd();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.screenHeight));
        host->setBannerHeightText(c.text);
        heightY = c.screenHeight;
        // Compared without a tolerance, which works because 0.921875 is 59/64 and a float holds it
        // exactly.
        EXPECT_EQ(BridgeClass::scaleMyView(), c.expected);
    }
}

TEST_F(BridgeTest, ScaleMyViewAsksTheHostEveryTimeAndIgnoresAHiddenBanner) {
    heightY = 1920;
    host->setBannerHeight(150);
    EXPECT_EQ(BridgeClass::scaleMyView(), 1.0f) << "no banner is up yet";

    BridgeClass::showAd();
    EXPECT_EQ(BridgeClass::scaleMyView(), 0.921875f);
    // The height changes while the banner is up, and the next call must see it: (1920 - 480) /
    // 1920 = 0.75. A value kept from the call before would still give 0.921875.
    host->setBannerHeight(480);
    EXPECT_EQ(BridgeClass::scaleMyView(), 0.75f);

    BridgeClass::showBoxAd();
    EXPECT_EQ(BridgeClass::scaleMyView(), 1.0f) << "the rectangle replaced the bottom banner";
    // Four calls to scaleMyView, four questions to the host. It is asked even when no bottom
    // banner is up, as in the first and the last call.
    EXPECT_EQ(EventLog::instance().count("host", "method", "bannerHeight"), 4u);
}

TEST_F(BridgeTest, BoxAdThenBannerLeavesOnlyTheBottomBanner) {
    BridgeClass::showBoxAd();
    EXPECT_TRUE(host->rectangleShown());
    // The position travels to the host as the call's integer argument and shows up again in the
    // log record checked at the end.
    EXPECT_EQ(host->rectanglePosition(), 4);
    BridgeClass::showAd();
    EXPECT_TRUE(host->bannerShown());
    EXPECT_FALSE(host->rectangleShown());

    auto calls = hostCalls();
    // An assertion that ends the test, because the loop below indexes four records.
    ASSERT_EQ(calls.size(), 4u);
    // Each way of showing an ad first hides the other kind, so the two are not on screen together:
    // showBoxAd makes the first two calls and showAd the last two.
    const char* order[] = {"hideBanner", "showRectangleBanner", "rectangleBannerHide", "bannerAdBottom"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i]->str("class"), "ads");
        EXPECT_EQ(calls[i]->str("method"), order[i]);
        EXPECT_FALSE(calls[i]->has("missing"));
        // Of the four calls, the rectangle banner alone takes an argument.
        EXPECT_EQ(calls[i]->has("arg"), i == 1);
    }
    EXPECT_EQ(calls[1]->integer("arg"), 4);
}

TEST_F(BridgeTest, OtherBridgeCallsReachTheirHostMethods) {
    BridgeClass::admobFullAd();
    BridgeClass::admobFullAd();
    BridgeClass::MoreGame();
    BridgeClass::exitGame();
    BridgeClass::RateGame();

    EXPECT_EQ(host->interstitialsShown(), 2);
    EXPECT_EQ(host->moreAppsShown(), 1);
    EXPECT_EQ(host->exitPromptsShown(), 1);
    // The exit prompt belongs to the activity class and not to the ads class, so taking away the
    // ads does not take it away.
    auto exits = EventLog::instance().find("host", "method", "popup1");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]->str("class"), "activity");
    // Rating opens the store page, which is logged as a "url" record instead of a host call.
    auto urls = EventLog::instance().find("url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0]->str("url"), game::storePageURL());
}

// A method is found when class, name and signature all match. The four misses have an extra
// argument, a missing argument, a wrong return type and a wrong class, and a miss must not show a
// banner as a side effect.
TEST_F(BridgeTest, SimulatedHostMatchesNameAndSignatureTogether) {
    int four = 4;
    EXPECT_FALSE(host->callStatic(game::adsClassPath(), "bannerAdBottom", "(I)V", &four).found);
    EXPECT_FALSE(host->callStatic(game::adsClassPath(), "showRectangleBanner", "()V", nullptr).found);
    EXPECT_FALSE(host->callStatic(game::adsClassPath(), "bannerHeight", "()V", nullptr).found);
    EXPECT_FALSE(host->callStatic(AppActivityClassName, "bannerAdBottom", "()V", nullptr).found);
    EXPECT_FALSE(host->bannerShown());
    EXPECT_FALSE(host->rectangleShown());

    // The height comes back as a Java string and not as a number, which is why the bridge has a
    // text parser for it.
    auto h = host->callStatic(game::adsClassPath(), "bannerHeight", "()Ljava/lang/String;", nullptr);
    EXPECT_TRUE(h.found);
    EXPECT_EQ(h.text, "0");
}

// With nobody registered the three reports have no receiver. Raising them and then running the
// queue must both pass without touching a null listener.
TEST_F(BridgeTest, RewardCallbackWithoutListenerDoesNothing) {
    std::thread([] {
        QuorvaneOnRewardADLoaded();
        QuorvaneOnRewardAdFailedToLoad();
        QuorvaneOnUserEarnedReward();
    }).join();
    MainThreadQueue::instance().runPending();
    EXPECT_EQ(Quorvane::rewardListener(), nullptr);
}

TEST_F(BridgeTest, RewardCallbackReachesTheListenerOnlyOnTheMainThreadLater) {
    RecordingListener listener;
    Quorvane::setQuorvaneRewardListener(&listener);
    std::thread([] {
        QuorvaneOnRewardADLoaded();
        QuorvaneOnUserEarnedReward();
        QuorvaneOnRewardAdFailedToLoad();
    }).join();
    // The thread has been joined, so its three calls are over. An empty list therefore means that
    // they were put off, not that they have yet to be made.
    EXPECT_TRUE(listener.calls.empty()) << "nothing may run on the host's thread";

    MainThreadQueue::instance().runPending();
    // Delivered in the order they were raised, even though loaded, earned, failed is no order a
    // real video would give.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded", "earned", "failed"}));
    for (auto id : listener.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// A queued report belongs to the registration that was current when it was raised. It does not go
// over to a later listener, and it is dropped even when the same object registers again, so
// comparing listener pointers would not be enough to decide.
TEST_F(BridgeTest, RewardCallbackIsDroppedWhenItsRegistrationEndedBeforeDelivery) {
    const struct {
        const char* name;
        // Runs after the report was queued and before the queue is run, which is the gap this test
        // is about.
        void (*between)(RecordingListener& first, RecordingListener& second);
        bool firstCalled, secondCalled;
    } cases[] = {
        {"kept", [](auto&, auto&) {}, true, false},
        {"removed", [](auto&, auto&) { Quorvane::removeQuorvaneRewardListener(); }, false, false},
        {"replaced", [](auto&, auto& second) { Quorvane::setQuorvaneRewardListener(&second); }, false, false},
        // A screen rebuilt at the same address must not inherit the old screen's callbacks.
        {"removed and registered again",
         [](auto& first, auto&) {
             Quorvane::removeQuorvaneRewardListener();
             Quorvane::setQuorvaneRewardListener(&first);
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListener first, second;
        Quorvane::setQuorvaneRewardListener(&first);
        std::thread(QuorvaneOnUserEarnedReward).join();
        c.between(first, second);
        MainThreadQueue::instance().runPending();
        EXPECT_EQ(!first.calls.empty(), c.firstCalled);
        EXPECT_EQ(!second.calls.empty(), c.secondCalled);
        // Both listeners are locals of this round, so the registration has to end before they do.
        Quorvane::removeQuorvaneRewardListener();
    }
}

// The flag is written on the host's own thread and can be read as soon as the call returns; the
// queue is not run here. Failure also clears an earlier success.
TEST_F(BridgeTest, VideoCallsSetTheCompletionFlag) {
    std::thread(VideoSuccessCall).join();
    EXPECT_EQ(video_complete.load(), 1);
    std::thread(VideoFailedCall).join();
    EXPECT_EQ(video_complete.load(), 0);
}

TEST_F(BridgeTest, SimulatedRewardedVideoReportsInOrder) {
    const struct {
        const char* name;
        bool fail;
        std::vector<std::string> calls;
        int videoComplete;
    } cases[] = {
        // The host reports a watched video twice; the flag, stored first, pays and the listener's
        // earned call is its echo.
        {"succeeds", false, {"loaded"}, 1},
        {"fails to load", true, {"failed"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at the opposite of the expected value, so the check fails if the host reports
        // nothing.
        video_complete = c.fail ? 1 : 0;
        host->setRewardWillFail(c.fail);
        RecordingListener listener;
        Quorvane::setQuorvaneRewardListener(&listener);

        BridgeClass::CallRewardVideoAd();
        // The reports must be queued before the queue is run. The other way round the listener
        // could miss some of them.
        host->joinRewardThreads();
        MainThreadQueue::instance().runPending();
        EXPECT_EQ(listener.calls, c.calls);
        EXPECT_EQ(video_complete.load(), c.videoComplete);
        Quorvane::removeQuorvaneRewardListener();
    }
}

TEST_F(BridgeTest, SimulatedRewardWaitsForItsDelay) {
    host->setRewardDelay(std::chrono::milliseconds(50));
    RecordingListener listener;
    Quorvane::setQuorvaneRewardListener(&listener);
    auto start = std::chrono::steady_clock::now();
    BridgeClass::CallRewardVideoAd();
    // The call returns before the delay is over: the flag is still 0 although the host is already
    // at work on its own thread.
    EXPECT_EQ(video_complete.load(), 0);
    host->joinRewardThreads();
    // A lower bound alone, since a busy machine may take longer. The clock started before the
    // call, so the full delay lies inside the measured time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    MainThreadQueue::instance().runPending();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded"}));
    EXPECT_EQ(video_complete.load(), 1);
}

TEST_F(BridgeTest, DeliverRewardPlaysTheSuccessSequenceAtOnce) {
    host->setRewardDelay(std::chrono::hours(1));  // would hang the test if deliverReward used it
    RecordingListener listener;
    Quorvane::setQuorvaneRewardListener(&listener);
    host->deliverReward();
    host->joinRewardThreads();
    MainThreadQueue::instance().runPending();
    // Here the earned call does reach the listener, next to the flag. The game asked for no video,
    // so neither report is taken for the echo of the other.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded", "earned"}));
    EXPECT_EQ(video_complete.load(), 1);
    EXPECT_EQ(EventLog::instance().count("host"), 0u) << "not a game call";
}

// A host that has every method and does nothing, so the test raises the reports itself.
class QuietHost : public game::HostBackend {
public:
    game::HostCallResult callStatic(const std::string&, const std::string&, const std::string&, const int*) override {
        // Found, with no text: the bridge takes the video as started, and no report comes except
        // those the test raises.
        return {true, std::nullopt};
    }
};

// Two reports of the same asked-for video pay once, whichever comes first. In "RRSESE" two
// requests and four reports make 2. In "RLFSE" the failure settles the request, so S and E stand
// alone and pay 2. In "RSRSE" the first S pays for the first video, the second S for the second,
// and the last E is an echo.
TEST_F(BridgeTest, EachVideoAskedForPaysOnceWhicheverReportsTellOfIt) {
    // R asks for a video; S VideoSuccessCall, E QuorvaneOnUserEarnedReward, F VideoFailedCall,
    // L QuorvaneOnRewardAdFailedToLoad, each from a thread of the host's. A reward is the flag set
    // (which a waiting screen then takes) or the listener's earned call.
    const struct {
        const char* reports;
        int rewards;
        // Without a listener an earned report has nowhere to go, so it must not use up the video:
        // in the last case the S after it still pays.
        bool listening = true;
    } cases[] = {
        {"RSE", 1},   {"RES", 1},   {"RS", 1},     {"RE", 1},
        {"RRSESE", 2}, {"RREESS", 2}, {"RLF", 0},  {"RLFSE", 2},  // nothing asked after the failure
        {"SE", 2},    {"ES", 2},     // nobody asked: each report stands on its own
        {"RSRSE", 2},  // the first video's host reported once; the second video is not short-changed
        {"RES", 1, false},  // an earned report reaching no listener leaves the video to the flag
    };
    game::setHostBackend(std::make_shared<QuietHost>());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reports) + (c.listening ? "" : " without a listener"));
        // Forgets the videos still open from the case before, which would otherwise swallow
        // reports in this one.
        game::resetBridgeState();
        video_complete = 0;
        RecordingListener listener;
        if (c.listening) Quorvane::setQuorvaneRewardListener(&listener);
        int rewards = 0;
        for (const char* r = c.reports; *r; ++r) {
            switch (*r) {
            case 'R': BridgeClass::CallRewardVideoAd(); break;
            case 'S': std::thread(VideoSuccessCall).join(); break;
            case 'E': std::thread(QuorvaneOnUserEarnedReward).join(); break;
            case 'F': std::thread(VideoFailedCall).join(); break;
            case 'L': std::thread(QuorvaneOnRewardAdFailedToLoad).join(); break;
            }
            // Counted before the queue runs, so the difference afterwards is what this one report
            // delivered.
            const std::size_t earned = std::count(listener.calls.begin(), listener.calls.end(), "earned");
            MainThreadQueue::instance().runPending();
            rewards += static_cast<int>(std::count(listener.calls.begin(), listener.calls.end(), "earned") - earned);
            // Takes the flag and clears it in one step, as a waiting screen would. Left set, it
            // would be counted again with the next letter.
            rewards += video_complete.exchange(0);
        }
        EXPECT_EQ(rewards, c.rewards);
        Quorvane::removeQuorvaneRewardListener();
    }
}

TEST_F(BridgeTest, AVideoTheHostCannotPlayIsNotWaitedFor) {
    host->removeMethod(game::adsClassPath(), "RewardVideoAD");
    BridgeClass::CallRewardVideoAd();
    // Had it been counted, these two would be taken for one video's reports.
    std::thread(QuorvaneOnUserEarnedReward).join();
    std::thread(VideoSuccessCall).join();
    RecordingListener listener;
    Quorvane::setQuorvaneRewardListener(&listener);
    // The first earned report had no listener and was dropped, and the success set the flag. Since
    // no video is on record as asked for, this second one is nobody's echo and must reach the
    // listener.
    std::thread(QuorvaneOnUserEarnedReward).join();
    MainThreadQueue::instance().runPending();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"earned"}));
    EXPECT_EQ(video_complete.load(), 1);
}

// Screens come and go on the main thread while the host keeps calling from its own threads: every
// delivered call must land on the listener registered at that moment, never on a deleted one.
class HammerListener : public QuorvaneRewardListener {
public:
    // Registers itself on creation and takes itself off in the destructor, like a screen that
    // lives as long as its registration. The counters belong to the test and outlast the
    // listeners, so totals add up over many of them.
    HammerListener(std::thread::id mainThread, int& delivered, int& misdelivered)
        : main_(mainThread), delivered_(delivered), misdelivered_(misdelivered) {
        Quorvane::setQuorvaneRewardListener(this);
    }
    ~HammerListener() override { Quorvane::removeQuorvaneRewardListener(); }
    void onRewardAdLoaded() override { check(); }
    void onRewardAdFailedToLoad() override { check(); }
    void onUserEarnedReward() override { check(); }

private:
    // A call counts as misdelivered when another listener is registered at that moment or when it
    // arrives off the main thread. The counters are plain ints, which is enough as long as
    // delivery stays on that thread.
    void check() {
        ++delivered_;
        if (Quorvane::rewardListener() != this || std::this_thread::get_id() != main_) ++misdelivered_;
    }
    std::thread::id main_;
    int& delivered_;
    int& misdelivered_;
};

TEST_F(BridgeTest, RewardCallbacksRaceListenerTeardownSafely) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&] {
            // Runs until told to stop, not for a fixed number of rounds. The finished counter goes
            // up once per thread, when its round 2000 is done, so 4 means that all the callers got
            // that far.
            for (int i = 0; !stop.load(); ++i) {
                QuorvaneOnRewardADLoaded();
                QuorvaneOnRewardAdFailedToLoad();
                QuorvaneOnUserEarnedReward();
                VideoSuccessCall();
                if (i + 1 == kRounds) finished.fetch_add(1);
            }
        });

    int delivered = 0, misdelivered = 0;
    // Keeps the loop from hanging. If time runs out first, the checks on finished and delivered
    // fail instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Callers keep going past their rounds until at least one call got through, so the delivery
    // path is raced too and not only the dropping one.
    while ((finished.load() < kThreads || delivered == 0) && std::chrono::steady_clock::now() < deadline) {
        // A new listener on each pass, so reports queued for the one before are still waiting when
        // this one registers, perhaps at the same address. They must be dropped.
        auto* listener = new HammerListener(std::this_thread::get_id(), delivered, misdelivered);
        MainThreadQueue::instance().runPending();
        // A second run picks up reports raised while the first was under way, when this listener
        // was already registered.
        MainThreadQueue::instance().runPending();
        delete listener;
    }
    stop = true;
    // After the join nobody can queue more, so the run below deals with everything that is left.
    // No listener is registered any more, and the counters must not change for the worse.
    for (auto& t : callers) t.join();
    MainThreadQueue::instance().runPending();  // leftovers addressed to deleted listeners

    EXPECT_EQ(finished.load(), kThreads);
    EXPECT_GT(delivered, 0);
    EXPECT_EQ(misdelivered, 0);
    // The callers report success and no failure, and nothing here clears the flag, so it must
    // still be 1 after all the racing.
    EXPECT_EQ(video_complete.load(), 1);
}

} // namespace
