#include "host_view.h"

#include "app/bridge.h"
#include "engine/event_log.h"

#include <algorithm>
#include <cmath>

namespace window {

namespace {
bool inside(const PixelRect& r, float x, float y) {
    return x >= static_cast<float>(r.x) && y >= static_cast<float>(r.y) && x < static_cast<float>(r.x + r.w) &&
           y < static_cast<float>(r.y + r.h);
}
} // namespace

HostView::HostView(game::SimulatedHost& host, int frameW, int frameH, int bannerPixels, std::function<double()> clock)
    : host_(host), frameW_(frameW), frameH_(frameH), bannerPixels_(std::max(0, bannerPixels)), clock_(std::move(clock)) {}

int HostView::units(double designPixels) const {
    return static_cast<int>(std::lround(designPixels * frameW_ / 768.0));
}

void HostView::hostCalled(const std::string& method) {
    if (method == "interstitialAd") open(Overlay::Interstitial);
    else if (method == "RewardVideoAD") open(Overlay::Reward);
    else if (method == "popup1") open(Overlay::ExitPrompt);
    else if (method == "moreApps") notice("More games");
}

void HostView::urlOpened(const std::string& url) { notice("Store page: " + url); }

void HostView::open(Overlay o) {
    // One at a time, as the host's activities stack: the next comes up when this one is done.
    if (overlays_.empty()) shownAt_ = clock_();
    overlays_.push_back(o);
}

void HostView::close() {
    if (overlays_.empty()) return;
    overlays_.pop_front();
    shownAt_ = clock_();
}

void HostView::notice(std::string text) {
    notices_.push_back({std::move(text), clock_() + kNoticeSeconds});
    // A child hammering a button must not fill the screen with notices.
    while (notices_.size() > 3) notices_.pop_front();
}

void HostView::tick() {
    const double now = clock_();
    while (!notices_.empty() && notices_.front().until <= now) notices_.pop_front();
    if (!scripted && !overlays_.empty() && overlays_.front() == Overlay::Reward && now - shownAt_ >= kRewardSeconds) {
        say(Answer::RewardWatched, "rewarded video watched to the end");
        host_.deliverReward();
        close();
    }
}

bool HostView::tap(float x, float y) {
    if (overlays_.empty()) return false;
    switch (overlays_.front()) {
        case Overlay::Interstitial:
            if (inside(closeButton(), x, y)) {
                say(Answer::AdClosed, "advertisement closed");
                close();
            }
            break;
        case Overlay::Reward: break;  // a rewarded video cannot be cut short
        case Overlay::ExitPrompt:
            if (inside(yesButton(), x, y)) {
                say(Answer::ExitYes, "exit prompt: yes");
                quit_ = true;
                close();
            } else if (inside(noButton(), x, y)) {
                say(Answer::ExitNo, "exit prompt: no");
                close();
            }
            break;
    }
    return true;
}

bool HostView::backKey() {
    if (overlays_.empty()) return false;
    // As on the device: back closes an advertisement and says no to the prompt, but does not
    // skip a rewarded video.
    if (overlays_.front() == Overlay::Interstitial) {
        say(Answer::AdClosed, "advertisement closed");
        close();
    } else if (overlays_.front() == Overlay::ExitPrompt) {
        say(Answer::ExitNo, "exit prompt: no");
        close();
    }
    return true;
}

void HostView::say(Answer a, const std::string& text) {
    zel::logDebug(text);
    if (answered) answered(a, text);
}

void HostView::answer(Answer a) {
    if (overlays_.empty()) return;
    const Overlay front = overlays_.front();
    const bool fits = a == Answer::RewardWatched ? front == Overlay::Reward
                      : a == Answer::AdClosed    ? front == Overlay::Interstitial
                                                 : front == Overlay::ExitPrompt;
    if (!fits) return;
    if (a == Answer::ExitYes) quit_ = true;
    close();
}

std::optional<HostView::Overlay> HostView::overlay() const {
    if (overlays_.empty()) return std::nullopt;
    return overlays_.front();
}

int HostView::rewardSecondsLeft() const {
    if (overlays_.empty() || overlays_.front() != Overlay::Reward) return 0;
    return std::max(0, static_cast<int>(std::ceil(kRewardSeconds - (clock_() - shownAt_))));
}

std::optional<PixelRect> HostView::bottomBanner() const {
    // The same rule as the height the host reports: the bottom banner shows unless the rectangle
    // one took its place.
    if (!host_.bannerShown() || host_.rectangleShown() || bannerPixels_ == 0) return std::nullopt;
    int h = std::min(bannerPixels_, frameH_);
    return PixelRect{0, frameH_ - h, frameW_, h};
}

namespace {
// The exit popup's layout in design units: the top of its question (the text at the bottom, with
// a margin) and the left edge of its button column.
constexpr double kExitQuestionTop = 180;
constexpr double kExitButtonsLeft = 600;
} // namespace

std::optional<PixelRect> HostView::rectangleBanner() const {
    if (!host_.rectangleShown()) return std::nullopt;
    const int w = std::min(units(300), frameW_), h = std::min(units(250), frameH_);
    const int left = 0, centreX = (frameW_ - w) / 2, right = frameW_ - w;
    const int top = 0, middle = (frameH_ - h) / 2, bottom = frameH_ - h;
    // The game asks for centre bottom while its exit popup is open: the popup's question fills the
    // bottom strip and its buttons the right-hand column, so a host sets the advertisement in the
    // free space left of the buttons, just above the question.
    const int questionTop = frameH_ - static_cast<int>(std::lround(kExitQuestionTop * frameH_ / 1024.0));
    const int aboveQuestion = std::max(0, questionTop - h);
    const int leftOfButtons = std::max(0, units(kExitButtonsLeft / 2) - w / 2);
    switch (host_.rectanglePosition()) {
        case RECT_TOP_LEFT: return PixelRect{left, top, w, h};
        case RECT_TOP_CENTER: return PixelRect{centreX, top, w, h};
        case RECT_TOP_RIGHT: return PixelRect{right, top, w, h};
        case RECT_CENTER_BOTTOM: return PixelRect{leftOfButtons, aboveQuestion, w, h};
        case RECT_BOTTOM_LEFT: return PixelRect{left, bottom, w, h};
        case RECT_BOTTOM_RIGHT: return PixelRect{right, bottom, w, h};
        default: return PixelRect{centreX, middle, w, h};  // RECT_CENTER, and numbers the host does not know
    }
}

PixelRect HostView::closeButton() const {
    const int size = units(72), margin = units(24);
    return {frameW_ - margin - size, margin, size, size};
}

PixelRect HostView::dialog() const {
    const int w = std::min(units(560), frameW_), h = std::min(units(280), frameH_);
    return {(frameW_ - w) / 2, (frameH_ - h) / 2, w, h};
}

PixelRect HostView::noButton() const {
    PixelRect d = dialog();
    const int w = units(200), h = units(80), gap = units(40);
    return {d.x + d.w / 2 - gap / 2 - w, d.y + d.h - units(32) - h, w, h};
}

PixelRect HostView::yesButton() const {
    PixelRect d = dialog();
    const int w = units(200), h = units(80), gap = units(40);
    return {d.x + d.w / 2 + gap / 2, d.y + d.h - units(32) - h, w, h};
}

game::HostCallResult ObservedHost::callStatic(const std::string& classPath, const std::string& method,
                                              const std::string& signature, const int* intArg) {
    if (method == "RewardVideoAD" && classPath == game::adsClassPath() && signature == "()V") {
        view_.hostCalled(method);
        return {true, std::nullopt};
    }
    game::HostCallResult r = host_.callStatic(classPath, method, signature, intArg);
    if (r.found) view_.hostCalled(method);
    return r;
}

} // namespace window
