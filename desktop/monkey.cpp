// The seeded monkey: random input biased towards visible nodes, with a check every so often that
// the child could still leave the screen.
#include "monkey.h"

#include "engine/director.h"
#include "engine/node.h"
#include "harness/session.h"

#include <array>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace monkey {

namespace {

constexpr std::size_t kRemembered = 50;

// The last inputs as a script, kept formatted in a fixed buffer so a fatal-signal handler can
// write it without allocating.
char crashReport[kRemembered * 64 + 256];
std::size_t crashReportLength = 0;

void writeCrashReport(int sig) {
    if (crashReportLength > 0) (void)!::write(STDERR_FILENO, crashReport, crashReportLength);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

class Monkey {
public:
    Monkey(game::Session& s, const Settings& settings) : s_(s), settings_(settings), rng_(settings.seed) {}

    int run(std::ostream& report) {
        for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, writeCrashReport);
        const double end = s_.time() + settings_.minutes * 60;
        double nextCheck = s_.time() + settings_.leaveCheckEvery;
        int status = 0;
        while (s_.time() < end && !game::Session::stopped()) {
            step();
            if (s_.time() >= nextCheck) {
                nextCheck = s_.time() + settings_.leaveCheckEvery;
                if (!canLeave()) {
                    status = 1;
                    report << "monkey: seed " << settings_.seed << ", frame "
                           << zel::Director::getInstance()->getTotalFrames() << ": stuck on " << s_.sceneClass()
                           << " (no back key or panel button led off it)\n"
                           << "# shown there: " << shownFiles() << "\n"
                           << script();
                    break;
                }
            }
        }
        for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, SIG_DFL);
        return status;
    }

private:
    // ---- Random input ------------------------------------------------------------------------

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // A point on something the child can see, most of the time; anywhere otherwise.
    zel::Vec2 target() {
        if (below(10) < 8) {
            std::vector<zel::Rect> boxes;
            for (zel::Node* n : s_.allNodes()) {
                if (!shown(n)) continue;
                const zel::Rect b = game::Session::screenBox(n);
                if (b.size.width < 4 || b.size.height < 4 || b.size.width > 700 || b.size.height > 900) continue;
                if (b.getMaxX() < 0 || b.getMinX() > 768 || b.getMaxY() < 0 || b.getMinY() > 1024) continue;
                boxes.push_back(b);
            }
            if (!boxes.empty()) {
                const zel::Rect& b = boxes[static_cast<std::size_t>(below(static_cast<int>(boxes.size())))];
                return {static_cast<float>(uniform(std::max(0.0f, b.getMinX()), std::min(768.0f, b.getMaxX()))),
                        static_cast<float>(uniform(std::max(0.0f, b.getMinY()), std::min(1024.0f, b.getMaxY())))};
            }
        }
        return {static_cast<float>(uniform(0, 768)), static_cast<float>(uniform(0, 1024))};
    }

    static bool shown(const zel::Node* n) {
        for (; n; n = n->getParent())
            if (!n->isVisible()) return false;
        return true;
    }

    void step() {
        const int pick = below(100);
        if (pick < 45) {
            const zel::Vec2 p = target();
            remember("tap %.1f %.1f", p.x, p.y);
            s_.tap(p.x, p.y);
        } else if (pick < 65) {
            const zel::Vec2 a = target(), b = target();
            const double t = uniform(0.1, 1.5);
            remember("drag %.1f %.1f %.1f %.1f %.2f", a.x, a.y, b.x, b.y, t);
            s_.drag(a.x, a.y, b.x, b.y, t);
        } else if (pick < 72) {
            // Two fingers: the second presses while the first holds, then each moves and lifts.
            const zel::Vec2 a = target(), b = target();
            remember("press %.1f %.1f 0", a.x, a.y);
            s_.press(a.x, a.y, 0);
            remember("press %.1f %.1f 1", b.x, b.y);
            s_.press(b.x, b.y, 1);
            remember("move %.1f %.1f 1", b.x + 30, b.y - 20);
            s_.move(b.x + 30, b.y - 20, 1);
            remember("move %.1f %.1f 0", a.x - 25, a.y + 15);
            s_.move(a.x - 25, a.y + 15, 0);
            if (below(2)) {
                remember("release %.1f %.1f 0", a.x - 25, a.y + 15);
                s_.release(a.x - 25, a.y + 15, 0);
                remember("release %.1f %.1f 1", b.x + 30, b.y - 20);
                s_.release(b.x + 30, b.y - 20, 1);
            } else {
                remember("release %.1f %.1f 1", b.x + 30, b.y - 20);
                s_.release(b.x + 30, b.y - 20, 1);
                remember("release %.1f %.1f 0", a.x - 25, a.y + 15);
                s_.release(a.x - 25, a.y + 15, 0);
            }
        } else if (pick < 76) {
            const zel::Vec2 a = target();
            remember("press %.1f %.1f 0", a.x, a.y);
            s_.press(a.x, a.y, 0);
            remember("move %.1f %.1f 0", a.x + 10, a.y + 10);
            s_.move(a.x + 10, a.y + 10, 0);
            remember("cancel 0");
            s_.cancel(0);
        } else if (pick < 81) {
            remember("key back");
            s_.backKey();
        } else {
            const double t = uniform(0.05, pick < 96 ? 0.6 : 4.0);
            remember("wait %.2f", t);
            s_.advance(t);
        }
    }

    // ---- Leaving -------------------------------------------------------------------------------

    bool atAMenu() const {
        static const std::set<std::string> menus{"Main_Screen", "Level_Screen", "Minigame_Selection", "Jigsaw_Selection",
                                                 "Jigsaw_SubLevel"};
        return menus.count(s_.sceneClass()) > 0;
    }

    // What a parent would do to get a child off a screen: the back key, the panel's menu button,
    // yes in the exit popup, the completion popup's menu button, skip on a video; each followed
    // by the time the screens take to move on.
    bool canLeave() {
        // In the order a parent tries them: yes if the back key opened the exit popup; the menu
        // button and then yes; the completion popup's menu; skip; the settings button that
        // unfolds a folded panel, and its menu button again.
        static const char* const kButtons[] = {"UP_ExitYes.png", "Btn_Menu.png",      "UP_ExitYes.png",
                                               "Setting_menu.png", "Btn_skip.png",    "Btn_setting.png",
                                               "Btn_Menu.png",     "UP_ExitYes.png"};
        s_.cancel(0);
        s_.cancel(1);
        for (int round = 0; round < 8; ++round) {
            if (settle()) return true;
            remember("key back");
            s_.backKey();
            s_.advance(0.6);
            for (const char* button : kButtons) {
                if (settle()) return true;
                if (auto at = onScreen(button)) {
                    remember("tap %.1f %.1f", at->x, at->y);
                    s_.tap(at->x, at->y);
                    s_.advance(0.6);
                }
            }
        }
        return settle();
    }

    // The centre of a shown node showing `file` whose centre is on the screen (a parked copy of
    // the same button does not count).
    std::optional<zel::Vec2> onScreen(const char* file) const {
        for (zel::Node* n : s_.allNodes()) {
            if (!shown(n) || n->displayedFile() != file) continue;
            const zel::Rect b = game::Session::screenBox(n);
            if (b.size.width <= 0 || b.size.height <= 0) continue;
            const zel::Vec2 c{b.getMidX(), b.getMidY()};
            if (c.x >= 0 && c.x <= 768 && c.y >= 0 && c.y <= 1024) return c;
        }
        return std::nullopt;
    }

    // Lets a transition, a video or the ad loading screen run out; true once at a menu.
    bool settle() {
        for (int i = 0; i < 40 && !atAMenu(); ++i) {
            const std::string cls = s_.sceneClass();
            if (cls != "loading_add" && cls != "Video_View" && !zel::Director::getInstance()->isInTransition()) break;
            s_.advance(0.5);
        }
        s_.runUntilScenesSettle(3);
        return atAMenu();
    }

    // What the stuck screen shows, to tell a missing way out from a hidden one.
    std::string shownFiles() const {
        std::string out;
        for (zel::Node* n : s_.allNodes()) {
            if (!shown(n) || n->displayedFile().empty()) continue;
            const zel::Rect b = game::Session::screenBox(n);
            if (b.getMaxX() < 0 || b.getMinX() > 768 || b.getMaxY() < 0 || b.getMinY() > 1024) continue;
            char where[64];
            std::snprintf(where, sizeof where, "@(%.0f,%.0f) o%d ", b.getMidX(), b.getMidY(), n->getOpacity());
            out += n->displayedFile() + where;
        }
        return out;
    }

    // ---- The record ----------------------------------------------------------------------------

    [[gnu::format(printf, 2, 3)]] void remember(const char* format, ...) {
        char line[96];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        lines_.emplace_back(line);
        if (lines_.size() > kRemembered) lines_.pop_front();
        const std::string text = script();
        crashReportLength = std::min(text.size(), sizeof crashReport);
        std::memcpy(crashReport, text.data(), crashReportLength);
    }

    std::string script() const {
        std::string out = "# the last " + std::to_string(lines_.size()) + " inputs of zelvora --headless --monkey " +
                          std::to_string(settings_.seed) + ":\n";
        for (const std::string& l : lines_) out += l + "\n";
        return out;
    }

    game::Session& s_;
    Settings settings_;
    std::mt19937 rng_;
    std::deque<std::string> lines_;
};

} // namespace

int play(game::Session& session, const Settings& settings, std::ostream& report) {
    return Monkey(session, settings).run(report);
}

} // namespace monkey
