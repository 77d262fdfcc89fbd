// The game in a browser page: the session of the harness booted with the page's parts (sound
// through WebAudio, the simulated host drawn by the page, the store in a file the page mirrors
// into local storage), stepped by the page's animation frames and drawn by the software renderer
// into a buffer the page puts on its canvas. The page (web/page/page.js) calls the functions
// below; they run on the browser's main thread only.
#include "web_audio.h"

#include "desktop/cli.h"
#include "desktop/window/host_view.h"

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/render/software_renderer.h"
#include "engine/store.h"
#include "engine/ui/text_field.h"
#include "engine/ui/video_player.h"
#include "harness/session.h"

#include "zelvora/build_settings.h"

#include <emscripten/emscripten.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double wallSeconds() { return emscripten_get_now() / 1000.0; }

void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    out += zel::jsonEscape(s);
    out += '"';
}

void appendRect(std::string& out, const char* name, const window::PixelRect& r) {
    out += '"';
    out += name;
    out += "\":[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h) + "]";
}

// One game on the page. Members go in reverse: the session first, which may still call the host
// (through the view), play sounds and log while its screens are torn down.
struct Page {
    int W = 768, H = 1024;
    // The event log's lines since the page last took them (zw_events): kept here, not in the
    // log's memory, so a long game holds only what the page has not read yet.
    std::ostringstream events;
    std::shared_ptr<web::WebAudioBackend> audio;
    std::optional<window::HostView> view;
    std::unique_ptr<zel::SoftwareRenderer> renderer;
    std::optional<game::Session> session;
    std::vector<std::uint8_t> rgba;  // the last frame as the canvas takes it
    // Which touches began over the host's overlay (they end there, never in the game).
    std::map<int, bool> onHost;
    bool backToGame = false, backToHost = false;
};

std::unique_ptr<Page> page;
std::string answer;  // the text the last call handed back; valid until the next call

void stop() {
    if (!page) return;
    zel::Director::getInstance()->setRenderer(nullptr);
    zel::ui::TextInput::instance().setKeyboardListener(nullptr);
    page->session.reset();
    zel::EventLog::instance().setSink(nullptr);
    page.reset();
}

} // namespace

extern "C" {

// Starts the game in a W×H frame; `seed` < 0 seeds from the clock. The store is the file at
// `storeFile` (the page has put local storage's copy there).
EMSCRIPTEN_KEEPALIVE int zw_start(int w, int h, int banner, double seed, const char* storeFile) {
    stop();
    page = std::make_unique<Page>();
    page->W = w;
    page->H = h;
    game::SessionOptions so;
    so.frameWidth = w;
    so.frameHeight = h;
    so.seed = seed >= 0 ? static_cast<std::uint32_t>(seed) : cli::clockSeed();
    const fs::path manifest = ZELVORA_SOURCE_MANIFEST_DIR;
    so.assetDirs = {manifest.parent_path() / "pack"};
    so.manifest = manifest;
    so.storeFile = storeFile ? storeFile : "";
    so.bannerHeight = banner;
    so.keepLog = false;
    so.logSink = &page->events;
    page->audio = std::make_shared<web::WebAudioBackend>();
    so.audio = page->audio;
    Page* p = page.get();
    so.hostAround = [p, banner](game::SimulatedHost& host) {
        p->view.emplace(host, p->W, p->H, banner, wallSeconds);
        return std::make_shared<window::ObservedHost>(host, *p->view);
    };
    so.urlOpener = [p](const std::string& url) {
        p->view->urlOpened(url);
        EM_ASM({ if (Module.onLink) Module.onLink(UTF8ToString($0)); }, url.c_str());
    };
    page->session.emplace(std::move(so));
    auto& engineAudio = zel::AudioEngine::instance();
    page->audio->setEffectsVolume(engineAudio.getEffectsVolume());
    page->audio->setMusicVolume(engineAudio.getBackgroundMusicVolume());
    // Before the launch, so the first screen's labels are measured with the real fonts.
    page->renderer = std::make_unique<zel::SoftwareRenderer>();
    zel::ui::TextInput::instance().setKeyboardListener(
        [](bool open) { EM_ASM({ if (Module.onKeyboard) Module.onKeyboard($0); }, open ? 1 : 0); });
    page->session->launch();
    return static_cast<int>(page->session->options().seed);
}

EMSCRIPTEN_KEEPALIVE void zw_stop() { stop(); }

// Runs `due` of the engine's 1/60 s frames, drawing only the last (the others are caught up on
// and never shown). Returns 1 once the exit prompt was answered yes.
EMSCRIPTEN_KEEPALIVE int zw_frames(int due) {
    if (!page) return 0;
    auto* director = zel::Director::getInstance();
    for (int i = 0; i < due; ++i) {
        director->setRenderer(i + 1 == due ? page->renderer.get() : nullptr);
        director->mainLoop();
    }
    page->view->tick();
    return page->view->quitRequested() ? 1 : 0;
}

} // extern "C"

namespace {

// The story video is shown by the page's <video> element under the canvas, so the frame is made
// transparent where the clip should show: inside the playing player's box, wherever nothing the
// game draws above the player covers it (its skip button and caption stay on top). What covers
// it is found by drawing the frame again with everything drawn before the player hidden.
void cutOutVideo(int w, int h, std::size_t stride) {
    zel::Scene* scene = page->session->scene();
    if (!scene || zel::Director::getInstance()->isInTransition()) return;
    std::vector<zel::Node*> order;
    zel::collectInDrawOrder(scene, order);
    auto at = std::find_if(order.begin(), order.end(), [](zel::Node* n) {
        auto* p = dynamic_cast<zel::ui::VideoPlayer*>(n);
        return p && p->isShown() && (p->isPlaying() || p->isPaused());
    });
    if (at == order.end()) return;
    auto* player = static_cast<zel::ui::VideoPlayer*>(*at);
    std::set<zel::Node*> keep;
    for (auto it = at; it != order.end(); ++it)
        for (zel::Node* n = *it; n; n = n->getParent()) keep.insert(n);
    std::vector<zel::Node*> hidden;
    for (auto it = order.begin(); it != at; ++it) {
        if (keep.count(*it) || !(*it)->isVisible()) continue;
        (*it)->setVisible(false);
        hidden.push_back(*it);
    }
    page->renderer->drawCurrent();
    for (zel::Node* n : hidden) n->setVisible(true);

    int x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (!player->isFullScreenEnabled()) {
        zel::Rect box = game::Session::screenBox(player);
        auto* glview = zel::Director::getInstance()->getOpenGLView();
        zel::Vec2 a = glview->designToView({box.getMinX(), box.getMaxY()});
        zel::Vec2 b = glview->designToView({box.getMaxX(), box.getMinY()});
        x0 = std::clamp(static_cast<int>(std::lround(std::min(a.x, b.x))), 0, w);
        x1 = std::clamp(static_cast<int>(std::lround(std::max(a.x, b.x))), 0, w);
        y0 = std::clamp(static_cast<int>(std::lround(std::min(a.y, b.y))), 0, h);
        y1 = std::clamp(static_cast<int>(std::lround(std::max(a.y, b.y))), 0, h);
    }
    const std::uint32_t* above = page->renderer->pixels();
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row = above + static_cast<std::size_t>(y) * stride;
        std::uint8_t* out = page->rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x0) * 4;
        for (int x = x0; x < x1; ++x, out += 4) {
            const std::uint32_t v = row[x];
            if (v == 0xFF000000u) {
                out[3] = 0;
            } else if (v >> 24 != 0xFF) {
                out[3] = static_cast<std::uint8_t>(v >> 24);
            }
        }
    }
}

// The renderer's pixels (0xAARRGGBB words, so B, G, R, A in memory) as the canvas's R, G, B, A
// bytes, opaque: four pixels a vector, the frame being every frame's largest copy in the page.
void toCanvasBytes(const std::uint32_t* src, std::uint8_t* dst, std::size_t n) {
    const v128_t opaque = wasm_i32x4_splat(static_cast<std::int32_t>(0xFF000000u));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const v128_t v = wasm_v128_load(src + i);
        wasm_v128_store(dst + i * 4, wasm_v128_or(wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15), opaque));
    }
    for (; i < n; ++i) {
        const std::uint32_t v = src[i];
        dst[i * 4] = static_cast<std::uint8_t>(v >> 16);
        dst[i * 4 + 1] = static_cast<std::uint8_t>(v >> 8);
        dst[i * 4 + 2] = static_cast<std::uint8_t>(v);
        dst[i * 4 + 3] = 255;
    }
}

} // namespace

extern "C" {

// The last frame as RGBA bytes, top row first; null before the first frame. The frame is opaque,
// so its premultiplied pixels are its straight ones.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zw_pixels() {
    if (!page || page->renderer->width() <= 0) return nullptr;
    const int w = page->renderer->width(), h = page->renderer->height();
    const std::size_t stride = page->renderer->strideBytes() / 4;
    page->rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const std::uint32_t* src = page->renderer->pixels();
    if (stride == static_cast<std::size_t>(w)) {
        toCanvasBytes(src, page->rgba.data(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    } else {
        for (int y = 0; y < h; ++y)
            toCanvasBytes(src + static_cast<std::size_t>(y) * stride,
                          page->rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4,
                          static_cast<std::size_t>(w));
    }
    cutOutVideo(w, h, stride);
    return page->rgba.data();
}
EMSCRIPTEN_KEEPALIVE int zw_frame_width() { return page ? page->renderer->width() : 0; }
EMSCRIPTEN_KEEPALIVE int zw_frame_height() { return page ? page->renderer->height() : 0; }

// A touch in view pixels of the frame (origin top left). Phase 0 begins, 1 moves, 2 ends, 3 is
// taken by the system; `finger` (0..9, on phase 0) is which of the fingers down it is, as the
// event log names it. A touch that begins while the host covers the game is the host's.
EMSCRIPTEN_KEEPALIVE void zw_touch(int phase, int id, int finger, float x, float y) {
    if (!page) return;
    auto* d = zel::Director::getInstance();
    if (phase == 0) {
        const bool host = page->view->blocksGame();
        page->onHost[id] = host;
        if (!host) {
            d->labelTouchFinger(id, finger);
            d->handleTouchBegin(id, x, y);
        }
        return;
    }
    auto it = page->onHost.find(id);
    if (it == page->onHost.end()) return;
    const bool host = it->second;
    if (phase == 1) {
        if (!host) d->handleTouchMove(id, x, y);
        return;
    }
    page->onHost.erase(it);
    if (host) {
        if (phase == 2) page->view->tap(x, y);
    } else if (phase == 2) {
        d->handleTouchEnd(id, x, y);
    } else {
        d->handleTouchCancel(id, x, y);
    }
}

// The back key (Escape, Backspace outside a text field); `down` 1 or 0. The key goes up where it
// went down, even if an overlay came or went between.
EMSCRIPTEN_KEEPALIVE void zw_back(int down) {
    if (!page) return;
    auto* d = zel::Director::getInstance();
    if (down) {
        if (page->backToGame || page->backToHost) return;
        if (page->view->blocksGame()) {
            page->backToHost = true;
        } else {
            d->handleKeyPressed(zel::KeyCode::KEY_BACK);
            page->backToGame = true;
        }
    } else {
        if (page->backToGame) d->handleKeyReleased(zel::KeyCode::KEY_BACK);
        else if (page->backToHost) page->view->backKey();
        page->backToGame = page->backToHost = false;
    }
}

// Typing into the focused text field: 0 text, 1 delete backward, 2 put the keyboard away.
// Returns 1 when a field took it.
EMSCRIPTEN_KEEPALIVE int zw_type(int what, const char* text) {
    if (!page || page->view->blocksGame()) return 0;
    auto& typing = zel::ui::TextInput::instance();
    if (!typing.focused()) return 0;
    if (what == 0) return typing.insertText(text ? text : "") ? 1 : 0;
    if (what == 1) return typing.deleteBackward() ? 1 : 0;
    return typing.closeIme() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int zw_typing() {
    return page && zel::ui::TextInput::instance().focused() ? 1 : 0;
}

// The game goes to the background (the page was hidden) and back.
EMSCRIPTEN_KEEPALIVE void zw_visibility(int visible) {
    if (!page) return;
    if (visible) {
        page->audio->resumeAll();
        page->session->enterForeground();
    } else {
        page->audio->pauseAll();
        page->session->enterBackground();
    }
}

EMSCRIPTEN_KEEPALIVE const char* zw_scene() {
    answer = page ? page->session->sceneClass() : std::string();
    if (page && zel::Director::getInstance()->isInTransition()) answer += " (in transition)";
    return answer.c_str();
}

// A design point (origin bottom left) in view pixels of the frame, as "x,y".
EMSCRIPTEN_KEEPALIVE const char* zw_design_to_view(float x, float y) {
    answer.clear();
    if (!page) return answer.c_str();
    zel::Vec2 v = zel::Director::getInstance()->getOpenGLView()->designToView({x, y});
    answer = std::to_string(v.x) + "," + std::to_string(v.y);
    return answer.c_str();
}

// The on-screen box (view pixels: x, y of the top left, w, h) of the k-th shown node showing
// `file`, as JSON; null when there is none.
EMSCRIPTEN_KEEPALIVE const char* zw_node_box(const char* file, int k) {
    answer = "null";
    if (!page) return answer.c_str();
    zel::Node* n = page->session->findNode(file, k, true);
    if (!n) return answer.c_str();
    zel::Rect box = game::Session::screenBox(n);
    auto* glview = zel::Director::getInstance()->getOpenGLView();
    zel::Vec2 a = glview->designToView({box.getMinX(), box.getMaxY()});
    zel::Vec2 b = glview->designToView({box.getMaxX(), box.getMinY()});
    answer = "[" + std::to_string(std::min(a.x, b.x)) + "," + std::to_string(std::min(a.y, b.y)) + "," +
             std::to_string(std::fabs(b.x - a.x)) + "," + std::to_string(std::fabs(b.y - a.y)) + "]";
    return answer.c_str();
}

// What the simulated host shows over the game, as JSON, for the page to draw.
EMSCRIPTEN_KEEPALIVE const char* zw_host() {
    answer = "{}";
    if (!page) return answer.c_str();
    const window::HostView& v = *page->view;
    std::string o = "{";
    o += "\"unit\":" + std::to_string(v.units(1000) / 1000.0);
    if (auto b = v.bottomBanner()) {
        o += ",";
        appendRect(o, "banner", *b);
    }
    if (auto b = v.rectangleBanner()) {
        o += ",";
        appendRect(o, "rectangle", *b);
    }
    o += ",\"notices\":[";
    bool first = true;
    for (const auto& n : v.notices()) {
        if (!first) o += ",";
        first = false;
        appendJsonString(o, n.text);
    }
    o += "]";
    if (auto overlay = v.overlay()) {
        using O = window::HostView::Overlay;
        o += ",\"overlay\":";
        o += *overlay == O::Interstitial ? "\"interstitial\"" : *overlay == O::Reward ? "\"reward\"" : "\"exit\"";
        o += ",\"secondsLeft\":" + std::to_string(v.rewardSecondsLeft());
        o += ",\"rewardSeconds\":" + std::to_string(window::HostView::kRewardSeconds);
        o += ",";
        appendRect(o, "close", v.closeButton());
        o += ",";
        appendRect(o, "dialog", v.dialog());
        o += ",";
        appendRect(o, "yes", v.yesButton());
        o += ",";
        appendRect(o, "no", v.noButton());
    }
    o += "}";
    answer = std::move(o);
    return answer.c_str();
}

// The video players of the running scene that have a clip open, as JSON: file, box in view
// pixels, state and playhead, for the page's <video> elements to follow.
EMSCRIPTEN_KEEPALIVE const char* zw_videos() {
    answer = "[]";
    if (!page) return answer.c_str();
    std::string o = "[";
    bool first = true;
    auto* glview = zel::Director::getInstance()->getOpenGLView();
    for (zel::Node* n : page->session->allNodes()) {
        auto* player = dynamic_cast<zel::ui::VideoPlayer*>(n);
        if (!player || !player->clip() || !player->isShown()) continue;
        const char* state = player->isPlaying() ? "playing" : player->isPaused() ? "paused"
                            : player->isCompleted() ? "completed" : "stopped";
        float x = 0, y = 0, w = static_cast<float>(page->W), h = static_cast<float>(page->H);
        if (!player->isFullScreenEnabled()) {
            zel::Rect box = game::Session::screenBox(player);
            zel::Vec2 a = glview->designToView({box.getMinX(), box.getMaxY()});
            zel::Vec2 b = glview->designToView({box.getMaxX(), box.getMinY()});
            x = std::min(a.x, b.x);
            y = std::min(a.y, b.y);
            w = std::fabs(b.x - a.x);
            h = std::fabs(b.y - a.y);
        }
        auto path = zel::Assets::instance().fullPath(player->getFileName());
        if (!first) o += ",";
        first = false;
        o += "{\"file\":";
        appendJsonString(o, player->getFileName());
        o += ",\"path\":";
        appendJsonString(o, path ? path->string() : std::string());
        o += ",\"state\":\"" + std::string(state) + "\"";
        o += ",\"time\":" + std::to_string(player->getCurrentTime());
        o += ",\"box\":[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
             std::to_string(h) + "]}";
    }
    o += "]";
    answer = std::move(o);
    return answer.c_str();
}

// Plays a driver script as `zelvora --headless --script FILE --store STORE [--draw]` does, with the page's
// game stopped meanwhile (the engine is one per process); returns the exit status. The event log
// is read with zw_answer(). The page starts its game again afterwards.
EMSCRIPTEN_KEEPALIVE int zw_run(const char* script, const char* storeFile, int drawEveryFrame) {
    stop();
    const std::string file = "/tmp/zelvora-run.script";
    {
        std::ofstream s(file, std::ios::binary | std::ios::trunc);
        s << (script ? script : "");
    }
    std::vector<std::string> args{"--headless", "--script", file};
    if (drawEveryFrame) args.push_back("--draw");
    if (storeFile && *storeFile) {
        args.push_back("--store");
        args.push_back(storeFile);
    }
    std::istringstream in;
    std::ostringstream out, err;
    int status = 2;
    try {
        status = cli::runProgram(args, in, out, err);
    } catch (const std::exception& e) {
        err << "zelvora: the run stopped: " << e.what() << '\n';
    }
    answer = out.str();
    if (!err.str().empty()) EM_ASM({ console.log(UTF8ToString($0)); }, err.str().c_str());
    return status;
}

// The store as the game sees it, as JSON {key: value}.
EMSCRIPTEN_KEEPALIVE const char* zw_store() {
    auto& store = zel::KeyValueStore::instance();
    std::string o = "{";
    bool first = true;
    for (const std::string& key : store.keys()) {
        if (!first) o += ",";
        first = false;
        appendJsonString(o, key);
        o += ":";
        if (store.kind(key) == zel::KeyValueStore::Kind::Bool) o += store.getBoolForKey(key) ? "true" : "false";
        else o += std::to_string(store.getIntegerForKey(key));
    }
    o += "}";
    answer = std::move(o);
    return answer.c_str();
}

// The event log's JSON lines since the last call, as the native program prints them.
EMSCRIPTEN_KEEPALIVE const char* zw_events() {
    answer.clear();
    if (!page) return answer.c_str();
    answer = page->events.str();
    page->events.str(std::string());
    return answer.c_str();
}

// The running scene's tree as the driver's `tree` line logs it: one `node` record a line,
// parents before children.
EMSCRIPTEN_KEEPALIVE const char* zw_tree() {
    answer.clear();
    if (!page) return answer.c_str();
    for (const zel::LogRecord& r : page->session->tree()) {
        answer += r.toJson();
        answer += '\n';
    }
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* zw_answer() { return answer.c_str(); }

EMSCRIPTEN_KEEPALIVE const char* zw_manifest_dir() {
    answer = ZELVORA_SOURCE_MANIFEST_DIR;
    return answer.c_str();
}

} // extern "C"

int main() {
    // The page starts the game once the first screen's files are in (zw_start).
    return 0;
}
