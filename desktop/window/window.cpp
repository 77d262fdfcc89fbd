#include "window.h"

#include "frame_scaler.h"
#include "frame_stats.h"
#include "host_view.h"
#include "mixer_audio.h"
#ifdef ZELVORA_HAVE_VIDEO
#include "mixer_video_sound.h"
#endif
#include "text.h"
#include "view_fit.h"

#include "app/host.h"
#include "desktop/record.h"
#include "desktop/script.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/event.h"
#include "engine/event_log.h"
#include "engine/render/png_io.h"
#include "engine/render/software_renderer.h"
#include "engine/ui/text_field.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace window {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- SDL objects ------------------------------------------------------------------------------

struct SdlVideo {
    ~SdlVideo() { SDL_Quit(); }
};

struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frame = nullptr;    // the software renderer's framebuffer at its own size
    SDL_Texture* shown = nullptr;    // the frame scaled to the size the window shows it at
    SDL_Texture* compose = nullptr;  // the device frame with the host on top, made for screenshots
    int frameTexW = 0, frameTexH = 0, shownW = 0, shownH = 0;

    ~Screen() {
        if (frame) SDL_DestroyTexture(frame);
        if (shown) SDL_DestroyTexture(shown);
        if (compose) SDL_DestroyTexture(compose);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
};

// Whether the renderer draws through an OpenGL that rasterises on the processor (Mesa's llvmpipe,
// what a virtual display has). The window already scales the frame itself, so such a GL only adds
// a texture upload and a read-back to each frame: 3 ms of a 1080 x 1920 frame's, where SDL's own
// software drawing writes the window's pixels directly.
bool drawsWithSoftwareGl(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::string_view(info.name).rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString && SDL_GL_GetCurrentContext() ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string_view gl(reinterpret_cast<const char*>(name));
    for (std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (gl.find(cpu) != std::string_view::npos) return true;
    return false;
}

bool openScreen(Screen& s, int frameW, int frameH, std::string& why) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    PixelRect size = initialWindow(usable.w, usable.h, frameW, frameH);
    s.window = SDL_CreateWindow("Zelvora Celebration", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) {
        why = std::string("SDL cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Everything is copied pixel for pixel (the window scales the frame itself), so no filter.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // A driver named in SDL_RENDER_DRIVER is kept, whatever it draws with.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (s.renderer && !(asked && *asked) && drawsWithSoftwareGl(s.renderer)) {
        SDL_DestroyRenderer(s.renderer);
        s.renderer = nullptr;
        // Nor through that GL for the window's own pixels: X11's shared memory takes them.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!s.renderer) {
        why = std::string("SDL cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    return true;
}

// ---- Frame times ------------------------------------------------------------------------------

// Stands between the director and the software renderer and keeps how long its draws took, so a
// frame's time splits into the game's logic and its drawing.
class TimedRenderer : public zel::FrameRenderer {
public:
    explicit TimedRenderer(zel::SoftwareRenderer& inner) : inner_(inner) {}
    void drawFrame(zel::Scene* running, zel::Scene* outgoing, float progress, const zel::Transition& t) override {
        const auto begin = std::chrono::steady_clock::now();
        inner_.drawFrame(running, outgoing, progress, t);
        ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    // The time drawn since the last call.
    double takeMs() { return std::exchange(ms_, 0.0); }

private:
    zel::SoftwareRenderer& inner_;
    double ms_ = 0;
};

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---- Screenshots ------------------------------------------------------------------------------

fs::path shotFolder(const WindowOptions& o) { return o.shots.empty() ? fs::current_path() : o.shots; }

fs::path newShotName(const WindowOptions& o) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    fs::path dir = shotFolder(o);
    fs::path file = dir / ("zelvora-" + std::string(stamp) + ".png");
    std::error_code ec;
    for (int n = 2; fs::exists(file, ec); ++n) file = dir / ("zelvora-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
    return file;
}

// Reads the composed frame back (the render target must be `compose`) and writes it.
bool saveComposed(SDL_Renderer* r, int w, int h, const fs::path& file, std::string& why) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0) {
        why = SDL_GetError();
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Opaque everywhere (the frame is), so straight and premultiplied agree.
    return zel::png::writeArgb(file, pixels.data(), w, h, static_cast<std::size_t>(w) * 4, &why);
}

// ---- Drawing the host -------------------------------------------------------------------------

// Draws in device pixels of the frame onto wherever the frame is shown: the window's letterboxed
// rectangle, or the frame-sized picture of a screenshot. Text is made at the size it is shown,
// so it stays sharp however the window is scaled.
struct Painter {
    SDL_Renderer* r;
    TextPainter& text;
    PixelRect place;  // where the frame lands, in output pixels
    int W, H;         // the frame

    int X(int x) const { return place.x + static_cast<int>(std::lround(static_cast<double>(x) * place.w / W)); }
    int Y(int y) const { return place.y + static_cast<int>(std::lround(static_cast<double>(y) * place.h / H)); }
    PixelRect map(const PixelRect& d) const {
        const int x0 = X(d.x), y0 = Y(d.y);
        return {x0, y0, std::max(1, X(d.x + d.w) - x0), std::max(1, Y(d.y + d.h) - y0)};
    }
    void fill(const PixelRect& d, SDL_Color c) const {
        SDL_SetRenderDrawBlendMode(r, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        PixelRect m = map(d);
        SDL_Rect sr{m.x, m.y, m.w, m.h};
        SDL_RenderFillRect(r, &sr);
    }
    void outline(const PixelRect& d, SDL_Color c, int thickness) const {
        fill({d.x, d.y, d.w, thickness}, c);
        fill({d.x, d.y + d.h - thickness, d.w, thickness}, c);
        fill({d.x, d.y, thickness, d.h}, c);
        fill({d.x + d.w - thickness, d.y, thickness, d.h}, c);
    }
    // `pixels` high in the frame, with its top at y and its centre at x; smaller when that would
    // be wider than `maxWidth` (a long link in a notice), keeping the same middle line.
    void write(const std::string& s, int pixels, SDL_Color c, int x, int y, int maxWidth = 0) const {
        int shown = std::max(1, static_cast<int>(std::lround(static_cast<double>(pixels) * place.h / H)));
        const int room = static_cast<int>(static_cast<double>(maxWidth) * place.w / W);
        if (maxWidth > 0) {
            const int w = text.width(s, shown);
            if (w > room && w > 0) {
                const int fitted = std::max(1, shown * room / w);
                y += (pixels - pixels * fitted / shown) / 2;
                shown = fitted;
            }
        }
        text.draw(s, shown, c, X(x), Y(y));
    }
};

constexpr SDL_Color kInk{40, 40, 52, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kAdBack{248, 246, 236, 255};
constexpr SDL_Color kAdEdge{196, 150, 40, 255};
constexpr SDL_Color kFullAd{28, 34, 62, 255};
constexpr SDL_Color kRewardBack{18, 62, 48, 255};
constexpr SDL_Color kAccent{255, 196, 40, 255};

void drawHost(const Painter& p, const HostView& v) {
    const int W = v.frameWidth(), H = v.frameHeight();
    auto u = [&](double d) { return std::max(1, v.units(d)); };
    const int cx = W / 2;

    if (auto b = v.bottomBanner()) {
        p.fill(*b, kAdBack);
        p.fill({b->x, b->y, b->w, std::max(1, u(3))}, kAdEdge);
        const int px = std::clamp(b->h * 2 / 5, 8, u(34));
        p.write("Ad  \xC2\xB7  banner " + std::to_string(b->h) + " px", px, kInk, cx, b->y + (b->h - px * 6 / 5) / 2);
    }
    if (auto b = v.rectangleBanner()) {
        p.fill(*b, kAdBack);
        p.outline(*b, kAdEdge, u(3));
        p.write("Ad", u(40), kInk, b->x + b->w / 2, b->y + b->h / 2 - u(48));
        p.write("rectangle banner", u(24), kInk, b->x + b->w / 2, b->y + b->h / 2 + u(6));
    }

    int noticeBottom = H - (v.bottomBanner() ? v.bottomBanner()->h : 0) - u(40);
    for (auto it = v.notices().rbegin(); it != v.notices().rend(); ++it) {
        const int h = u(64);
        PixelRect box{u(40), noticeBottom - h, W - u(80), h};
        p.fill(box, SDL_Color{20, 20, 28, 215});
        p.write(it->text, u(24), kWhite, cx, box.y + (h - u(29)) / 2, box.w - u(24));
        noticeBottom -= h + u(12);
    }

    auto overlay = v.overlay();
    if (!overlay) return;
    switch (*overlay) {
        case HostView::Overlay::Interstitial: {
            p.fill({0, 0, W, H}, kFullAd);
            p.write("Advertisement", u(64), kWhite, cx, H / 2 - u(90));
            p.write("a full-screen advertisement from the host", u(26), SDL_Color{200, 206, 230, 255}, cx, H / 2 + u(10));
            PixelRect c = v.closeButton();
            p.fill(c, kWhite);
            p.write("\xE2\x9C\x95", c.h * 3 / 5, kInk, c.x + c.w / 2, c.y + c.h / 6);  // ✕
            break;
        }
        case HostView::Overlay::Reward: {
            p.fill({0, 0, W, H}, kRewardBack);
            p.write("Rewarded video", u(56), kWhite, cx, H / 2 - u(170));
            const int left = v.rewardSecondsLeft();
            p.write(std::to_string(left), u(150), kAccent, cx, H / 2 - u(90));
            p.write("reward in " + std::to_string(left) + (left == 1 ? " second" : " seconds"), u(28), kWhite, cx,
                      H / 2 + u(90));
            const double done = 1.0 - static_cast<double>(left) / HostView::kRewardSeconds;
            PixelRect bar{u(120), H / 2 + u(150), W - u(240), u(16)};
            p.fill(bar, SDL_Color{255, 255, 255, 70});
            p.fill({bar.x, bar.y, static_cast<int>(bar.w * std::clamp(done, 0.0, 1.0)), bar.h}, kAccent);
            break;
        }
        case HostView::Overlay::ExitPrompt: {
            p.fill({0, 0, W, H}, SDL_Color{0, 0, 0, 150});
            PixelRect d = v.dialog();
            p.fill(d, kWhite);
            p.write("Exit the game?", u(40), kInk, cx, d.y + u(40));
            for (auto [button, label] : {std::pair{v.noButton(), "No"}, std::pair{v.yesButton(), "Yes"}}) {
                p.fill(button, SDL_Color{232, 236, 244, 255});
                p.outline(button, SDL_Color{120, 130, 160, 255}, u(2));
                p.write(label, u(34), kInk, button.x + button.w / 2, button.y + (button.h - u(41)) / 2);
            }
            break;
        }
    }
}


bool isBackKey(SDL_Keycode k) { return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK; }

// ---- One run of the window --------------------------------------------------------------------

// The steps of a run, in the order run() takes them: open the window, start the game in it, then
// per frame the input, the timing, the game's frames, the picture (and a screenshot when asked).
class WindowRun {
public:
    WindowRun(const WindowOptions& options, std::ostream& err, int frameW, int frameH)
        : wo_(options), err_(err), W(frameW), H(frameH) {}

    bool openWindow(std::string& why);
    void startGame(game::SessionOptions so);
    int loop();

private:
    // Input mapping: window events to the game's touches, back key and typing, or to the host's
    // overlay when one covers the game.
    void handleEvent(const SDL_Event& e);
    void onWindowEvent(const SDL_WindowEvent& e);
    void onMouseDown(const SDL_MouseButtonEvent& e);
    void onMouseUp(const SDL_MouseButtonEvent& e);
    void onKeyDown(const SDL_KeyboardEvent& e);
    void onKeyUp(const SDL_KeyboardEvent& e);
    ViewPoint mouseToView(int x, int y) const;
    void liftFinger();

    // Timing: how many 1/60 s frames are due now (0: not yet, after waiting for the next one).
    int framesDue(Clock::time_point now);
    void stepGame(int due);

    // The picture: the game's frame, then the host on top, wherever the frame is shown.
    SDL_Texture* uploadFull();
    SDL_Texture* uploadShown(const PixelRect& place);
    void compose(const PixelRect& place, SDL_Texture* frame);
    void takeShot(const fs::path& file);
    void present(FrameTimes& times);
    void finish();

    double wall() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    // The window's own lines in the event log, which a recording replays as they were.
    void say(const std::string& text);
    // A touch phase to the game, through the recorder when there is one (which may move it to
    // where its line puts it).
    void touch(record::Recorder::Phase phase, int id, ViewPoint at);
    // A replay's lines up to the next frame it runs; false when it has no frames left.
    bool feedReplay();

    const WindowOptions& wo_;
    std::ostream& err_;
    const int W, H;
    Clock::time_point start_ = Clock::now();

    // Destroyed in reverse: the session goes first, and while it tears the screens down they may
    // still call the host (through the view) and play sounds.
    std::optional<SdlVideo> sdl_;
    Screen screen_;
    std::optional<TextPainter> text_;
    std::string drawnWith_;
    std::shared_ptr<MixerAudioBackend> audio_;
    std::optional<HostView> view_;
    std::unique_ptr<zel::SoftwareRenderer> renderer_;
    std::optional<TimedRenderer> timedRenderer_;
    // The renderer's helper threads share the scaling too (one set of threads, never two
    // spinning against each other); ZELVORA_SCALE_HELPERS=N gives the scaling N of its own.
    const char* scaleHelpers_ = std::getenv("ZELVORA_SCALE_HELPERS");
    FrameScaler scaler_{scaleHelpers_ && *scaleHelpers_ ? std::clamp(std::atoi(scaleHelpers_), 0, 16) : 0};
    // The whole frame uploaded and scaled by SDL instead, as the window once did: only to compare
    // against (ZELVORA_SDL_SCALES=1).
    const bool sdlScales_ = [] {
        const char* v = std::getenv("ZELVORA_SDL_SCALES");
        return v && *v && std::string(v) != "0";
    }();
    std::optional<game::Session> session_;
    zel::Director* director_ = zel::Director::getInstance();
    zel::ui::TextInput& typing_ = zel::ui::TextInput::instance();

    FrameStats stats_;
    Clock::duration frameLength_{};
    Clock::time_point next_{};
    Clock::time_point lastPresent_{};

    enum class BackKeyTo { Nobody, Game, Host };
    BackKeyTo backKeyTo_ = BackKeyTo::Nobody;
    bool fingerDown_ = false, pressOnHost_ = false, minimised_ = false, quit_ = false, shotAsked_ = false;
    int touchId_ = 1;
    ViewPoint finger_;  // where the finger is, for a cancel

    record::Recorder* recorder_ = wo_.recorder;
    std::optional<script::Runner> replay_;
    std::size_t replayNext_ = 0;
    long replayFrames_ = 0;  // frames still due from the current line
};

void WindowRun::say(const std::string& text) {
    zel::logDebug(text);
    if (recorder_) recorder_->said(text);
}

void WindowRun::touch(record::Recorder::Phase phase, int id, ViewPoint at) {
    using Phase = record::Recorder::Phase;
    if (recorder_) {
        record::Recorder::ViewPoint v = recorder_->touch(phase, {at.x, at.y});
        at.x = v.x;
        at.y = v.y;
    }
    switch (phase) {
        case Phase::Began: director_->handleTouchBegin(id, at.x, at.y); break;
        case Phase::Moved: director_->handleTouchMove(id, at.x, at.y); break;
        case Phase::Ended: director_->handleTouchEnd(id, at.x, at.y); break;
        case Phase::Cancelled: director_->handleTouchCancel(id, at.x, at.y); break;
    }
}

bool WindowRun::feedReplay() {
    const auto& commands = wo_.replay->commands;
    while (replayFrames_ == 0 && replayNext_ < commands.size() && !replay_->diverged()) {
        const script::Command& c = commands[replayNext_++];
        if (const auto* f = std::get_if<script::Frames>(&c.action)) {
            replayFrames_ = f->count;
        } else if (const auto* w = std::get_if<script::Wait>(&c.action)) {
            replayFrames_ = std::lround(w->seconds / director_->getAnimationInterval());
        } else {
            replay_->run(c);
            using Answer = HostView::Answer;
            if (std::holds_alternative<script::HostReward>(c.action)) view_->answer(Answer::RewardWatched);
            if (const auto* a = std::get_if<script::HostAnswer>(&c.action))
                view_->answer(a->what == script::HostAnswer::What::AdClosed ? Answer::AdClosed
                              : a->what == script::HostAnswer::What::ExitYes ? Answer::ExitYes
                                                                              : Answer::ExitNo);
            if (const auto* a = std::get_if<script::AppState>(&c.action))
                a->background ? audio_->pauseAll() : audio_->resumeAll();
        }
    }
    if (replayFrames_ == 0) return false;
    --replayFrames_;
    return true;
}

bool WindowRun::openWindow(std::string& why) {
    // A game in a window, not full screen: the desktop's compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL cannot open the display: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    sdl_.emplace();
    if (!openScreen(screen_, W, H, why)) return false;
    SDL_RendererInfo info{};
    drawnWith_ = SDL_GetRendererInfo(screen_.renderer, &info) == 0 && info.name ? info.name : "unknown";
    text_.emplace(screen_.renderer);
    if (!text_->ready()) err_ << "zelvora: no font for the host's overlays (fonts-dejavu-core); they show without words\n";
    return true;
}

void WindowRun::startGame(game::SessionOptions so) {
    start_ = Clock::now();
    so.bannerHeight = wo_.bannerPixels;
    audio_ = std::make_shared<MixerAudioBackend>();
    if (!audio_->isOpen()) err_ << "zelvora: no sound (" << audio_->openError() << ")\n";
    // The window's platform: its sound, and the simulated host seen through the view that draws it.
    so.audio = audio_;
#ifdef ZELVORA_HAVE_VIDEO
    // Asked for (no --no-video): the videos' sound is heard, not logged.
    if (so.video) so.video = std::make_shared<zel::video::DecodingVideoBackend>(std::make_shared<MixerVideoSound>(audio_));
#endif
    so.hostAround = [this](game::SimulatedHost& host) {
        view_.emplace(host, W, H, wo_.bannerPixels, [this] { return wall(); });
        return std::make_shared<ObservedHost>(host, *view_);
    };
    so.urlOpener = [this](const std::string& url) { view_->urlOpened(url); };
    if (recorder_) recorder_->header(so.seed, W, H, wo_.bannerPixels);
    session_.emplace(std::move(so));
    if (recorder_)
        view_->answered = [this](HostView::Answer a, const std::string& said) {
            recorder_->said(said);
            switch (a) {
                case HostView::Answer::RewardWatched: recorder_->rewardWatched(); break;
                case HostView::Answer::AdClosed: recorder_->adClosed(); break;
                case HostView::Answer::ExitYes: recorder_->exitAnswered(true); break;
                case HostView::Answer::ExitNo: recorder_->exitAnswered(false); break;
            }
        };
    if (wo_.replay) {
        view_->scripted = true;
        replay_.emplace(*session_, err_, wo_.replayName);
    }

    auto& engineAudio = zel::AudioEngine::instance();
    audio_->setEffectsVolume(engineAudio.getEffectsVolume());
    audio_->setMusicVolume(engineAudio.getBackgroundMusicVolume());

    // Before the launch, so the labels the first screen makes are measured with the real fonts.
    renderer_ = std::make_unique<zel::SoftwareRenderer>();
    if (!scaleHelpers_ || !*scaleHelpers_) scaler_.useWorkers(renderer_->drawWorkers());
    timedRenderer_.emplace(*renderer_);
    SDL_StopTextInput();
    typing_.setKeyboardListener([](bool open) { open ? SDL_StartTextInput() : SDL_StopTextInput(); });

    session_->launch();
    say("window: SDL video " + std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?") +
                  ", drawn with " + drawnWith_ + (audio_->isOpen() ? ", sound on" : ", no sound"));
}

// ---- Input mapping ----------------------------------------------------------------------------

ViewPoint WindowRun::mouseToView(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(screen_.window, &ww, &wh);
    return windowToView(fitFrame(ww, wh, W, H), W, H, static_cast<float>(x), static_cast<float>(y));
}

void WindowRun::liftFinger() {
    if (!fingerDown_) return;
    // The finger left the game without lifting over it: the game hears a cancel, never a tap.
    touch(record::Recorder::Phase::Cancelled, touchId_++, finger_);
    fingerDown_ = false;
}

void WindowRun::handleEvent(const SDL_Event& e) {
    // A replay plays the recorded input; the person only watches (and may close the window).
    if (replay_ && e.type != SDL_QUIT && e.type != SDL_WINDOWEVENT && !(e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12))
        return;
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT: onWindowEvent(e.window); break;
        case SDL_MOUSEBUTTONDOWN: onMouseDown(e.button); break;
        case SDL_MOUSEMOTION:
            if (fingerDown_) {
                finger_ = mouseToView(e.motion.x, e.motion.y);
                touch(record::Recorder::Phase::Moved, touchId_, finger_);
            }
            break;
        case SDL_MOUSEBUTTONUP: onMouseUp(e.button); break;
        case SDL_KEYDOWN: onKeyDown(e.key); break;
        case SDL_KEYUP: onKeyUp(e.key); break;
        case SDL_TEXTINPUT:
            if (!view_->blocksGame() && typing_.focused()) {
                if (recorder_) recorder_->text(e.text.text);
                typing_.insertText(e.text.text);
            }
            break;
        default: break;
    }
}

void WindowRun::onWindowEvent(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_MINIMIZED && !minimised_) {
        minimised_ = true;
        liftFinger();
        say("window minimised: the game goes to the background");
        if (recorder_) recorder_->background();
        session_->enterBackground();
        audio_->pauseAll();
    } else if ((e.event == SDL_WINDOWEVENT_RESTORED || e.event == SDL_WINDOWEVENT_SHOWN ||
                e.event == SDL_WINDOWEVENT_MAXIMIZED) &&
               minimised_) {
        minimised_ = false;
        say("window restored: the game comes back");
        audio_->resumeAll();
        if (recorder_) recorder_->foreground();
        session_->enterForeground();
        // Time in the background is not owed to the game.
        next_ = Clock::now();
    }
}

void WindowRun::onMouseDown(const SDL_MouseButtonEvent& e) {
    if (e.button != SDL_BUTTON_LEFT || fingerDown_ || pressOnHost_) return;
    ViewPoint p = mouseToView(e.x, e.y);
    if (view_->blocksGame()) {
        pressOnHost_ = true;
    } else if (p.inside) {
        finger_ = p;
        touch(record::Recorder::Phase::Began, touchId_, p);
        fingerDown_ = true;
    }
}

void WindowRun::onMouseUp(const SDL_MouseButtonEvent& e) {
    if (e.button != SDL_BUTTON_LEFT) return;
    ViewPoint p = mouseToView(e.x, e.y);
    if (pressOnHost_) {
        pressOnHost_ = false;
        if (p.inside) view_->tap(p.x, p.y);
    } else if (fingerDown_) {
        touch(record::Recorder::Phase::Ended, touchId_++, p);
        fingerDown_ = false;
    }
}

void WindowRun::onKeyDown(const SDL_KeyboardEvent& e) {
    const SDL_Keycode k = e.keysym.sym;
    if (k == SDLK_F12) {
        if (!e.repeat) shotAsked_ = true;
    } else if (view_->blocksGame()) {
        if (isBackKey(k) && !e.repeat) backKeyTo_ = BackKeyTo::Host;
    } else if (typing_.focused()) {
        // Typing: Backspace deletes (and repeats), Esc and Enter put the keyboard away.
        if (k == SDLK_BACKSPACE) {
            if (recorder_) recorder_->deleteBackward();
            typing_.deleteBackward();
        } else if ((k == SDLK_ESCAPE || k == SDLK_RETURN || k == SDLK_KP_ENTER) && !e.repeat) {
            if (recorder_) recorder_->imeClose();
            typing_.closeIme();
        }
    } else if (isBackKey(k) && !e.repeat && backKeyTo_ == BackKeyTo::Nobody) {
        if (recorder_) recorder_->backKey(true);
        director_->handleKeyPressed(zel::KeyCode::KEY_BACK);
        backKeyTo_ = BackKeyTo::Game;
    }
}

void WindowRun::onKeyUp(const SDL_KeyboardEvent& e) {
    if (!isBackKey(e.keysym.sym)) return;
    // The key goes up where it went down, even if an overlay came or went between.
    if (backKeyTo_ == BackKeyTo::Game) {
        if (recorder_) recorder_->backKey(false);
        director_->handleKeyReleased(zel::KeyCode::KEY_BACK);
    }
    else if (backKeyTo_ == BackKeyTo::Host) view_->backKey();
    backKeyTo_ = BackKeyTo::Nobody;
}

// ---- Timing -----------------------------------------------------------------------------------

int WindowRun::framesDue(Clock::time_point now) {
    if (now < next_) {
        std::this_thread::sleep_until(next_);
        return 0;
    }
    auto due = static_cast<int>((now - next_) / frameLength_) + 1;
    if (due > 4) {
        // Far behind (the window was dragged, the machine stalled): the game slows down rather
        // than racing through the missed time in one burst.
        due = 1;
        next_ = now;
    }
    return due;
}

void WindowRun::stepGame(int due) {
    for (int i = 0; i < due; ++i) {
        // Frames that are caught up on are not shown, so they are not drawn either.
        director_->setRenderer(i + 1 == due ? &*timedRenderer_ : nullptr);
        if (replay_ && !feedReplay()) {
            zel::logDebug("replay: the recording is over");
            quit_ = true;
            break;
        }
        director_->mainLoop();
        if (recorder_) recorder_->frameRan();
    }
    next_ += frameLength_ * due;
}

// ---- The picture ------------------------------------------------------------------------------

SDL_Texture* WindowRun::uploadFull() {
    if (renderer_->width() <= 0) return nullptr;
    if (!screen_.frame || screen_.frameTexW != renderer_->width() || screen_.frameTexH != renderer_->height()) {
        if (screen_.frame) SDL_DestroyTexture(screen_.frame);
        screen_.frame = SDL_CreateTexture(screen_.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          renderer_->width(), renderer_->height());
        screen_.frameTexW = renderer_->width();
        screen_.frameTexH = renderer_->height();
        if (screen_.frame) {
            SDL_SetTextureBlendMode(screen_.frame, SDL_BLENDMODE_NONE);
            if (sdlScales_) SDL_SetTextureScaleMode(screen_.frame, SDL_ScaleModeLinear);
        } else {
            err_ << "zelvora: the frame cannot be shown: " << SDL_GetError() << '\n';
        }
    }
    if (screen_.frame)
        SDL_UpdateTexture(screen_.frame, nullptr, renderer_->pixels(), static_cast<int>(renderer_->strideBytes()));
    return screen_.frame;
}

// SDL took 3 ms a frame to take in a whole 1080 x 1920 frame and scale it down; scaled here, on a
// few threads, the window hands SDL only the pixels it shows, to copy as they are.
SDL_Texture* WindowRun::uploadShown(const PixelRect& place) {
    if (renderer_->width() <= 0 || place.w <= 0 || place.h <= 0) return nullptr;
    if ((place.w == renderer_->width() && place.h == renderer_->height()) || sdlScales_) return uploadFull();
    if (!screen_.shown || screen_.shownW != place.w || screen_.shownH != place.h) {
        if (screen_.shown) SDL_DestroyTexture(screen_.shown);
        // The frame is opaque, so where the window's pixels are 32-bit RGB with no alpha the same
        // words can say so: SDL's software drawing then copies rows rather than converting pixels.
        const Uint32 format = SDL_GetWindowPixelFormat(screen_.window) == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                                                : SDL_PIXELFORMAT_ARGB8888;
        screen_.shown = SDL_CreateTexture(screen_.renderer, format, SDL_TEXTUREACCESS_STREAMING, place.w, place.h);
        screen_.shownW = place.w;
        screen_.shownH = place.h;
        if (screen_.shown) SDL_SetTextureBlendMode(screen_.shown, SDL_BLENDMODE_NONE);
        else err_ << "zelvora: the frame cannot be shown: " << SDL_GetError() << '\n';
    }
    if (!screen_.shown) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen_.shown, nullptr, &pixels, &pitch) != 0) return nullptr;
    scaler_.scale(renderer_->pixels(), renderer_->width(), renderer_->height(), renderer_->strideBytes(),
                  static_cast<std::uint32_t*>(pixels), place.w, place.h, static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(screen_.shown);
    return screen_.shown;
}

void WindowRun::compose(const PixelRect& place, SDL_Texture* frame) {
    Painter painter{screen_.renderer, *text_, place, W, H};
    SDL_Rect dst{place.x, place.y, place.w, place.h};
    if (frame) SDL_RenderCopy(screen_.renderer, frame, nullptr, &dst);
    drawHost(painter, *view_);
}

// The frame at its own size, host and all: what the device's screen would show.
void WindowRun::takeShot(const fs::path& file) {
    std::string failure;
    if (!screen_.compose)
        screen_.compose = SDL_CreateTexture(screen_.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, W, H);
    bool saved = false;
    if (!screen_.compose) {
        failure = SDL_GetError();
    } else {
        SDL_SetRenderTarget(screen_.renderer, screen_.compose);
        compose({0, 0, W, H}, uploadFull());
        saved = saveComposed(screen_.renderer, W, H, file, failure);
        SDL_SetRenderTarget(screen_.renderer, nullptr);
    }
    if (saved) {
        say("screenshot " + file.string());
        err_ << "zelvora: screenshot " << file.string() << '\n';
    } else {
        say("screenshot " + file.string() + " not written: " + failure);
        err_ << "zelvora: screenshot " << file.string() << " not written: " << failure << '\n';
    }
}

void WindowRun::present(FrameTimes& times) {
    const auto begin = Clock::now();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(screen_.renderer, &ow, &oh);
    const PixelRect place = fitFrame(ow, oh, W, H);
    SDL_Texture* frame = uploadShown(place);
    const auto scaled = Clock::now();
    // Black bars where the frame does not reach; the frame covers the rest.
    SDL_SetRenderDrawBlendMode(screen_.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(screen_.renderer, 0, 0, 0, 255);
    if (!frame) {
        SDL_RenderClear(screen_.renderer);
    } else {
        const SDL_Rect bars[] = {{0, 0, place.x, oh}, {place.x + place.w, 0, ow - place.x - place.w, oh},
                                 {0, 0, ow, place.y}, {0, place.y + place.h, ow, oh - place.y - place.h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(screen_.renderer, &bar);
    }
    compose(place, frame);
    const auto composed = Clock::now();
    SDL_RenderPresent(screen_.renderer);
    times.scale = msBetween(begin, scaled);
    times.compose = msBetween(scaled, composed);
    times.present = msBetween(composed, Clock::now());
}

// ---- The frame loop ---------------------------------------------------------------------------

int WindowRun::loop() {
    frameLength_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(director_->getAnimationInterval()));
    next_ = Clock::now();
    while (!quit_) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e);
        if (quit_) break;
        if (minimised_) {
            // The frame loop stands still in the background; wake for the window coming back.
            if (wo_.quitAfter > 0 && wall() >= wo_.quitAfter) break;
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }

        const auto workStart = Clock::now();
        const int due = framesDue(workStart);
        if (due == 0) continue;
        stepGame(due);
        view_->tick();
        // A video's reports land before the next frame, so a recording can say which one.
        session_->host().joinRewardThreads();
        if (view_->blocksGame()) liftFinger();
        FrameTimes times;
        times.draw = timedRenderer_->takeMs();
        times.logic = std::max(0.0, msBetween(workStart, Clock::now()) - times.draw);

        const bool lastFrame = view_->quitRequested() || (wo_.quitAfter > 0 && wall() >= wo_.quitAfter);
        if (shotAsked_ || (lastFrame && !wo_.finalShot.empty())) {
            takeShot(shotAsked_ ? newShotName(wo_) : wo_.finalShot);
            shotAsked_ = false;
        }
        present(times);

        const auto presented = Clock::now();
        const zel::Scene* scene = director_->getRunningScene();
        stats_.add(scene ? scene->screenClassName() : "no scene", times,
                   lastPresent_ == Clock::time_point{} ? 0 : msBetween(lastPresent_, presented));
        lastPresent_ = presented;
        if (lastFrame) quit_ = true;
    }
    finish();
    return 0;
}

void WindowRun::finish() {
    const double budgetMs = director_->getAnimationInterval() * 1000.0;
    say(stats_.summary(budgetMs));
    if (wo_.printFps) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(screen_.renderer, &ow, &oh);
        const PixelRect place = fitFrame(ow, oh, W, H);
        err_ << "zelvora: frame rate by scene, the " << W << 'x' << H << " frame shown at " << place.w << 'x' << place.h
             << " in a " << ow << 'x' << oh << " window drawn with " << drawnWith_ << ":\n"
             << stats_.table(budgetMs);
    }
    if (recorder_) recorder_->finish();
    typing_.setKeyboardListener(nullptr);
    director_->setRenderer(nullptr);
    session_.reset();
}

} // namespace

bool displayAvailable(std::string& why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 && *x11) || (wayland && *wayland)) return true;
    why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
}

std::optional<int> run(game::SessionOptions so, const WindowOptions& wo, std::ostream& err, std::string& why) {
    if (wo.secondsGiven) err << "zelvora: --seconds is for headless runs; the window stays until it is closed (--quit-after S)\n";
    if (!displayAvailable(why)) return std::nullopt;
    WindowRun window(wo, err, so.frameWidth, so.frameHeight);
    if (!window.openWindow(why)) return std::nullopt;
    window.startGame(std::move(so));
    return window.loop();
}

} // namespace window
