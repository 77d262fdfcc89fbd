// What the simulated host shows on top of the game in the desktop window: the bottom banner, the
// rectangle banner, full-screen advertisements, rewarded videos, the exit prompt and short notices
// for the store page and more games. Layout is in device pixels of the frame; time is wall-clock
// seconds from the clock it is given. No SDL here, so the tests can play it through the real game.
#pragma once

#include "view_fit.h"

#include "app/host.h"
#include "harness/simulated_host.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace window {

class HostView {
public:
    static constexpr double kRewardSeconds = 5.0;
    static constexpr double kNoticeSeconds = 2.5;

    enum class Overlay { Interstitial, Reward, ExitPrompt };

    struct Notice {
        std::string text;
        double until = 0;
    };

    // `clock` gives wall-clock seconds; it is read on the main thread only.
    HostView(game::SimulatedHost& host, int frameW, int frameH, int bannerPixels, std::function<double()> clock);

    // --- What the game asked of the host (main thread, from the observing backend) ----------
    void hostCalled(const std::string& method);
    void urlOpened(const std::string& url);

    // --- Time and input -----------------------------------------------------------------------
    // Ends a rewarded video whose countdown is over (its success comes from a worker thread, as
    // the device's host reports it) and drops expired notices.
    void tick();
    // Overlays cover the whole screen: while one is up the game gets no touches or keys.
    bool blocksGame() const { return !overlays_.empty(); }
    // A tap in view pixels. True when the host took it.
    bool tap(float viewX, float viewY);
    // The back key. True when the host took it.
    bool backKey();
    // The exit prompt was answered yes.
    bool quitRequested() const { return quit_; }

    // The answers a person gives the host, each told (with the line the view logged for it) to
    // `answered` when set: what a recording keeps.
    enum class Answer { RewardWatched, AdClosed, ExitYes, ExitNo };
    std::function<void(Answer, const std::string& said)> answered;
    // Scripted (a window replaying a recording): the person's answers come from the script through
    // answer(), and a rewarded video's countdown ends nothing by itself.
    bool scripted = false;
    void answer(Answer a);

    // --- What to draw ---------------------------------------------------------------------------
    std::optional<Overlay> overlay() const;
    int rewardSecondsLeft() const;  // whole seconds, rounded up
    const std::deque<Notice>& notices() const { return notices_; }
    std::optional<PixelRect> bottomBanner() const;
    std::optional<PixelRect> rectangleBanner() const;
    PixelRect closeButton() const;  // on a full-screen advertisement
    PixelRect dialog() const;       // the exit prompt's box
    PixelRect yesButton() const;
    PixelRect noButton() const;
    int frameWidth() const { return frameW_; }
    int frameHeight() const { return frameH_; }
    // A length in device pixels for one of a 768-pixel-wide frame, so the overlays keep their
    // proportions at every frame size.
    int units(double designPixels) const;

private:
    void open(Overlay o);
    void close();
    void notice(std::string text);
    void say(Answer a, const std::string& text);

    game::SimulatedHost& host_;
    int frameW_, frameH_, bannerPixels_;
    std::function<double()> clock_;
    std::deque<Overlay> overlays_;  // the front one is on screen; the rest wait their turn
    double shownAt_ = 0;            // when the front one came on screen
    std::deque<Notice> notices_;
    bool quit_ = false;
};

// Stands between the game's bridge and the simulated host and tells the view what the host was
// asked. The rewarded video is played by the view (it shows the countdown), so that one call is
// answered here; everything else goes on to the host, which keeps its state as in the tests.
class ObservedHost : public game::HostBackend {
public:
    ObservedHost(game::SimulatedHost& host, HostView& view) : host_(host), view_(view) {}
    game::HostCallResult callStatic(const std::string& classPath, const std::string& method,
                                    const std::string& signature, const int* intArg) override;

private:
    game::SimulatedHost& host_;
    HostView& view_;
};

} // namespace window
