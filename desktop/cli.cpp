#include "cli.h"

#include "engine/asset_check.h"
#include "engine/assets.h"

#include "script.h"

#include "app/session.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#ifdef ZELVORA_HAS_RENDER
#include "engine/director.h"
#include "engine/render/software_renderer.h"
#endif
#ifdef ZELVORA_HAS_WINDOW
#include "window/window.h"
#endif

#ifndef ZELVORA_SOURCE_DIR
#define ZELVORA_SOURCE_DIR "."
#endif

namespace cli {

const char* const kUsage =
    "usage: zelvora [options]                     the game in a window (a demo headless if no display)\n"
    "       zelvora --headless [--script FILE|-] [options]\n"
    "  --headless        no window: the event log goes to stdout as JSON lines\n"
    "  --script FILE     play FILE headless after the launch ('-': read lines from stdin as they come)\n"
    "  --seconds S       headless without a script: run S seconds after the launch (default 10)\n"
    "  --frame WxH       device frame in pixels (default 768x1024)\n"
    "  --seed N          random seed (default: from the clock in the window, 1 headless; the log's\n"
    "                    first line names the one used)\n"
    "  --assets DIR      asset pack folder, repeatable (default: the pack built with the program,\n"
    "                    else the manifest stands in for the files)\n"
    "  --shots DIR       folder for screenshots (`shot` lines, F12, the demo's)\n"
    "  --log FILE        write the event log to FILE instead of stdout\n"
    "  --store FILE      saved progress (default $XDG_DATA_HOME/zelvora/store.txt; the demo: none)\n"
    "  --draw            headless: draw every frame\n"
    "  --banner PX       the simulated host's bottom banner height (window default 100, headless 0)\n"
    "  --quit-after S    window: close after S seconds of wall-clock time\n"
    "  --final-shot FILE window: save a screenshot of the last frame when it closes\n"
    "  --check-assets DIR  check an asset pack against the manifest and exit (1 when the game would\n"
    "                    miss a file or find one unreadable)\n"
    "window keys: mouse = finger, Esc / Backspace = back, typing goes to a text field (Enter ends it),\n"
    "             F12 = screenshot; minimising sends the game to the background\n"
    "exit status: 0 ok, 1 an expectation failed, 2 bad options or script\n";

// Design coordinates of the title screen's sound and play buttons and the level map's right arrow.
const char* const kDemoScript =
    "# The title screen: its entrance, then the sound button off and on again\n"
    "wait 2.5\n"
    "expect scene Main_Screen\n"
    "shot 01-title.png\n"
    "tap 697 227\n"
    "expect global isSound 0\n"
    "wait 0.5\n"
    "shot 02-sound-off.png\n"
    "tap 697 227\n"
    "expect global isSound 1\n"
    "wait 0.5\n"
    "# Play: the introduction video, the ad loading screen, then the level map\n"
    "tap 663 512\n"
    "wait 0.6\n"
    "expect scene Video_View\n"
    "wait 3\n"
    "shot 03-introduction.png\n"
    "wait 7\n"
    "expect scene loading_add\n"
    "wait 2.5\n"
    "shot 04-ad-loading.png\n"
    "wait 2\n"
    "expect scene Level_Screen\n"
    "wait 2.5\n"
    "shot 05-level-map.png\n"
    "# The next level's picture\n"
    "tap 721 512\n"
    "wait 1.5\n"
    "shot 06-next-level.png\n";

namespace {
ShotTaker& installedShotTaker() {
    static ShotTaker taker;
    return taker;
}
} // namespace

void setShotTaker(ShotTaker taker) { installedShotTaker() = std::move(taker); }
const ShotTaker& shotTaker() { return installedShotTaker(); }

namespace {

namespace fs = std::filesystem;

struct Options {
    bool headless = false;
    bool help = false;
    bool draw = false;
    std::optional<std::string> script;
    double seconds = 10;
    int width = 768, height = 1024;
    std::uint32_t seed = 1;
    bool seedGiven = false;
    std::vector<fs::path> assets;
    fs::path shots;
    std::optional<fs::path> log;
    std::optional<fs::path> store;
    bool secondsGiven = false;
    std::optional<int> banner;
    double quitAfter = 0;
    fs::path finalShot;
    std::optional<fs::path> checkAssets;
};

struct BadOption {
    std::string message;
};

// The wall clock's nanoseconds folded into 32 bits: two windows opened one after the other differ.
[[maybe_unused]] std::uint32_t clockSeed() {
    const auto ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    return static_cast<std::uint32_t>(ns ^ (ns >> 32));
}

template <class T>
bool parseWhole(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

void parseFrame(const std::string& v, Options& o) {
    auto x = v.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !parseWhole(std::string_view(v).substr(0, x), w) ||
        !parseWhole(std::string_view(v).substr(x + 1), h) || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        throw BadOption{"--frame wants WxH in pixels, like 768x1024, not '" + v + "'"};
    o.width = w;
    o.height = h;
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw BadOption{name + " needs a value"};
            return args[++i];
        };
        auto flag = [&] {
            if (inlineValue) throw BadOption{name + " takes no value"};
        };
        if (name == "--headless") {
            flag();
            o.headless = true;
        } else if (name == "--draw") {
            flag();
            o.draw = true;
        } else if (name == "--help" || name == "-h") {
            flag();
            o.help = true;
        } else if (name == "--script") {
            o.script = value();
            if (o.script->empty()) throw BadOption{"--script needs a file name or -"};
        } else if (name == "--seconds") {
            std::string v = value();
            if (!parseWhole(v, o.seconds) || !std::isfinite(o.seconds) || o.seconds < 0)
                throw BadOption{"--seconds wants a number of seconds, not '" + v + "'"};
            o.secondsGiven = true;
        } else if (name == "--quit-after") {
            std::string v = value();
            if (!parseWhole(v, o.quitAfter) || !std::isfinite(o.quitAfter) || o.quitAfter <= 0)
                throw BadOption{"--quit-after wants a number of seconds above 0, not '" + v + "'"};
        } else if (name == "--banner") {
            std::string v = value();
            int px = 0;
            if (!parseWhole(v, px) || px < 0 || px > 16384)
                throw BadOption{"--banner wants a height in pixels from 0 to 16384, not '" + v + "'"};
            o.banner = px;
        } else if (name == "--check-assets") {
            fs::path dir = value();
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) throw BadOption{"--check-assets: '" + dir.string() + "' is not a folder"};
            o.checkAssets = dir;
        } else if (name == "--final-shot") {
            o.finalShot = value();
            if (o.finalShot.empty()) throw BadOption{"--final-shot needs a file name"};
        } else if (name == "--frame") {
            parseFrame(value(), o);
        } else if (name == "--seed") {
            std::string v = value();
            if (!parseWhole(v, o.seed)) throw BadOption{"--seed wants a whole number below 2^32, not '" + v + "'"};
            o.seedGiven = true;
        } else if (name == "--assets") {
            fs::path dir = value();
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) throw BadOption{"--assets: '" + dir.string() + "' is not a folder"};
            o.assets.push_back(dir);
        } else if (name == "--shots") {
            o.shots = value();
        } else if (name == "--log") {
            o.log = value();
        } else if (name == "--store") {
            o.store = value();
        } else {
            throw BadOption{"unknown option '" + args[i] + "'"};
        }
    }
    return o;
}

fs::path defaultStoreFile() {
    // A relative XDG_DATA_HOME is to be ignored, as the base-directory convention says.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "zelvora" / "store.txt";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "zelvora" / "store.txt";
    return {};
}

// Relative screenshot names are taken in the shots folder, when there is one.
[[maybe_unused]] fs::path shotPath(const Options& o, const fs::path& file) {
    return o.shots.empty() || file.is_absolute() ? file : o.shots / file;
}

fs::path newDemoFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string templ = (base / "zelvora-demo-XXXXXX").string();
    if (mkdtemp(templ.data())) return templ;
    return base / "zelvora-demo";
}

} // namespace

int runProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    Options o;
    try {
        o = parseOptions(args);
    } catch (const BadOption& bad) {
        err << "zelvora: " << bad.message << " (zelvora --help lists the options)\n";
        return 2;
    }
    if (o.help) {
        out << kUsage;
        return 0;
    }
    if (o.checkAssets) {
        auto& assets = zel::Assets::instance();
        if (!assets.loadManifest(game::defaultManifestPath()) || assets.manifest().empty()) {
            err << "zelvora: cannot read the manifest " << game::defaultManifestPath().string() << '\n';
            return 2;
        }
        zel::AssetCheckReport report = zel::checkAssetPack(*o.checkAssets, assets.manifest());
        out << report.text();
        return report.exitStatus();
    }
    // A script is the headless driver's; the window is for playing by hand.
    const bool wantWindow = !o.headless && !o.script;
#ifndef ZELVORA_HAS_WINDOW
    if (wantWindow)
        err << "zelvora: the desktop window is not built yet (SDL2 or SDL2_mixer was missing when this program was "
               "built: install libsdl2-dev and libsdl2-mixer-dev, then build again); running headless\n";
#endif

    // A script file is read and checked whole before the game starts, so a bad line near the end
    // has not already changed the saved progress.
    bool streaming = o.script && *o.script == "-";
    script::Script parsed;
    if (o.script && !streaming) {
        std::error_code ec;
        std::ifstream file;
        if (!fs::is_directory(*o.script, ec)) file.open(*o.script);
        if (!file) {
            err << *o.script << ": cannot read the script\n";
            return 2;
        }
        parsed = script::parseScript(file);
        if (file.bad()) {
            err << *o.script << ": cannot read the script\n";
            return 2;
        }
        for (const auto& e : parsed.errors) err << *o.script << ':' << e.line << ": " << e.message << '\n';
        if (!parsed.errors.empty()) return 2;
    }

    // Declared before the session so it outlives the session's last log line.
    std::ofstream logFile;
    std::ostream* sink = &out;
    if (o.log) {
        logFile.open(*o.log, std::ios::out | std::ios::trunc);
        if (!logFile) {
            err << "zelvora: cannot write the log to '" << o.log->string() << "'\n";
            return 2;
        }
        sink = &logFile;
    }

    game::SessionOptions so;
    so.frameWidth = o.width;
    so.frameHeight = o.height;
    so.seed = o.seed;
    so.assetDirs = o.assets;
    std::error_code ec;
    // Folders given with --assets come first, so a partial folder of real art lies over the
    // stand-in pack the build generates, which fills in every file it lacks.
    {
        fs::path pack = fs::path(ZELVORA_SOURCE_DIR) / "assets" / "pack";
#ifdef ZELVORA_PACK_DIR
        if (!fs::is_directory(pack, ec)) pack = ZELVORA_PACK_DIR;
#endif
        if (fs::is_directory(pack, ec) && std::find(so.assetDirs.begin(), so.assetDirs.end(), pack) == so.assetDirs.end())
            so.assetDirs.push_back(pack);
    }
    if (fs::path manifest = game::defaultManifestPath(); fs::exists(manifest, ec)) so.manifest = manifest;
    so.storeFile = o.store ? *o.store : defaultStoreFile();
    so.logSink = sink;
    // Expectations read the game's state, never the log, so nothing needs the records kept.
    so.keepLog = false;
    if (o.banner) so.bannerHeight = *o.banner;

#ifdef ZELVORA_HAS_WINDOW
    if (wantWindow) {
        if (o.secondsGiven) err << "zelvora: --seconds is for headless runs; the window stays until it is closed (--quit-after S)\n";
        window::WindowOptions wo;
        wo.bannerPixels = o.banner.value_or(100);
        wo.quitAfter = o.quitAfter;
        // A child playing should meet other pictures each time; the log's seed record keeps the
        // session replayable. Headless runs stay on the fixed default, so scripts repeat.
        if (!o.seedGiven) so.seed = clockSeed();
        wo.shots = o.shots;
        if (!o.finalShot.empty()) wo.finalShot = shotPath(o, o.finalShot);
        std::string why;
        if (std::optional<int> status = window::run(so, wo, err, why)) {
            sink->flush();
            return *status;
        }
        err << "zelvora: " << why << "; running headless\n";
        so.seed = o.seed;
    }
#endif

    // Nothing asked for and no window: the demo shows what the game looks like, in pictures. It
    // starts from a new install unless a store is named, so it never changes anyone's progress.
    const bool demo = wantWindow && !o.secondsGiven;
    if (demo) {
        std::istringstream text(kDemoScript);
        parsed = script::parseScript(text);
        if (!o.store) so.storeFile.clear();
        if (o.shots.empty()) o.shots = newDemoFolder();
        fs::create_directories(o.shots, ec);
    }

    int status = 0;
#ifdef ZELVORA_HAS_RENDER
    // Outlives the session, and is made after it: a new session clears the director's renderer.
    std::unique_ptr<zel::SoftwareRenderer> renderer;
#endif
    {
        game::Session session(so);
#ifdef ZELVORA_HAS_RENDER
        // Made before the launch, so labels are measured with the real fonts from the first
        // screen on, whether or not anything is ever drawn.
        renderer = std::make_unique<zel::SoftwareRenderer>();
        if (o.draw) zel::Director::getInstance()->setRenderer(renderer.get());
        setShotTaker([&o, &renderer](const std::string& name, std::string& why) {
            fs::path file = shotPath(o, name);
            std::error_code dirError;
            if (file.has_parent_path()) fs::create_directories(file.parent_path(), dirError);
            // Drawn every frame, the last frame is already there, transition effect and all.
            if (!o.draw) renderer->drawCurrent();
            if (renderer->savePng(file)) return true;
            why = "cannot write " + file.string();
            return false;
        });
#endif
        session.launch();
        sink->flush();
        if (streaming)
            status = script::runStream(session, in, sink, err, "-");
        else if (o.script || demo)
            status = script::runScript(session, parsed, err, demo ? "demo" : *o.script);
        else
            session.advance(o.seconds);
        setShotTaker(nullptr);
    }
    sink->flush();
    if (demo) {
#ifdef ZELVORA_HAS_RENDER
        err << "zelvora: demo screenshots are in " << o.shots.string() << '\n';
#else
        err << "zelvora: the demo ran, but this build has no renderer, so " << o.shots.string() << " holds no screenshots\n";
#endif
    }
    return status;
}

} // namespace cli
