#include "cli.h"

#include "monkey.h"
#include "record.h"
#include "script.h"
#include "window/window.h"

#include "engine/asset_check.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/render/software_renderer.h"
#include "harness/session.h"
#ifdef ZELVORA_HAVE_VIDEO
#include "engine/video/decoding_backend.h"
#endif
#include "zelvora/build_settings.h"

#include <algorithm>
#include <csignal>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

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
    "  --no-video        story videos play no pictures and no sound, timed by the manifest's lengths\n"
    "  --banner PX       the simulated host's bottom banner height (window default 100, headless 0)\n"
    "  --quit-after S    window: close after S seconds of wall-clock time\n"
    "  --final-shot FILE window: save a screenshot of the last frame when it closes\n"
    "  --fps             window: when it closes, print the frame rate and where the frames' time went\n"
    "                    (logic, drawing, scaling, composing, presenting), scene by scene\n"
    "  --record FILE     window: save the session as a script FILE (with --store: the starting store\n"
    "                    copied to FILE.store), which --headless --script FILE replays exactly\n"
    "  --replay FILE     window: play a recording (or any script) back for a person to watch\n"
    "  --monkey SEED     headless: random play from SEED (taps, drags, two fingers, cancels, back\n"
    "                    keys, waits); exit 1, with the last inputs as a script, when a screen\n"
    "                    cannot be left\n"
    "  --minutes M       how long the monkey plays, in game minutes (default 5)\n"
    "  --check-assets DIR  check an asset pack against the manifest and exit (1 when the game would\n"
    "                    miss a file or find one unreadable)\n"
    "window keys: mouse = finger, Esc / Backspace = back, typing goes to a text field (Enter ends it),\n"
    "             F12 = screenshot; minimising sends the game to the background\n"
    "exit status: 0 ok, 1 an expectation failed, 2 bad options or script\n";

namespace {
ShotTaker& installedShotTaker() {
    static ShotTaker taker;
    return taker;
}
} // namespace

std::uint32_t clockSeed() {
    const auto ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    return static_cast<std::uint32_t>(ns ^ (ns >> 32));
}

void setShotTaker(ShotTaker taker) { installedShotTaker() = std::move(taker); }
const ShotTaker& shotTaker() { return installedShotTaker(); }

namespace {

namespace fs = std::filesystem;

struct Options {
    bool headless = false;
    bool help = false;
    bool draw = false;
    bool noVideo = false;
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
    bool fps = false;
    std::optional<fs::path> checkAssets;
    std::optional<std::uint32_t> monkey;
    double minutes = 5;
    bool frameGiven = false;
    std::optional<fs::path> record;
    std::optional<fs::path> replay;
};

struct BadOption {
    std::string message;
};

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
        } else if (name == "--fps") {
            flag();
            o.fps = true;
        } else if (name == "--no-video") {
            flag();
            o.noVideo = true;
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
            o.frameGiven = true;
        } else if (name == "--record") {
            o.record = value();
            if (o.record->empty()) throw BadOption{"--record needs a file name"};
        } else if (name == "--replay") {
            o.replay = value();
            if (o.replay->empty()) throw BadOption{"--replay needs a file name"};
        } else if (name == "--monkey") {
            std::string v = value();
            std::uint32_t seed = 0;
            if (!parseWhole(v, seed)) throw BadOption{"--monkey wants a seed, a whole number below 2^32, not '" + v + "'"};
            o.monkey = seed;
            o.headless = true;
        } else if (name == "--minutes") {
            std::string v = value();
            if (!parseWhole(v, o.minutes) || !std::isfinite(o.minutes) || o.minutes <= 0 || o.minutes > 24 * 60)
                throw BadOption{"--minutes wants game minutes above 0, at most a day, not '" + v + "'"};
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
fs::path shotPath(const Options& o, const fs::path& file) {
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

// ---- The steps of a run ------------------------------------------------------------------------

int checkAssets(const fs::path& dir, std::ostream& out, std::ostream& err) {
    auto& assets = zel::Assets::instance();
    if (!assets.loadManifest(game::defaultManifestPath()) || assets.manifest().empty()) {
        err << "zelvora: cannot read the manifest " << game::defaultManifestPath().string() << '\n';
        return 2;
    }
    zel::AssetCheckReport report = zel::checkAssetPack(dir, assets.manifest());
    out << report.text();
    return report.exitStatus();
}

// A script file is read and checked whole before the game starts, so a bad line near the end
// has not already changed the saved progress. False (with the reasons written) when it cannot be.
bool readScriptFile(const std::string& name, script::Script& parsed, std::ostream& err) {
    std::error_code ec;
    std::ifstream file;
    if (!fs::is_directory(name, ec)) file.open(name);
    if (!file) {
        err << name << ": cannot read the script\n";
        return false;
    }
    parsed = script::parseScript(file);
    if (file.bad()) {
        err << name << ": cannot read the script\n";
        return false;
    }
    for (const auto& e : parsed.errors) err << name << ':' << e.line << ": " << e.message << '\n';
    return parsed.errors.empty();
}

// The session the options describe, its log going to `sink`.
game::SessionOptions sessionOptions(const Options& o, std::ostream* sink) {
    game::SessionOptions so;
    so.frameWidth = o.width;
    so.frameHeight = o.height;
    so.seed = o.seed;
    // One number replays a monkey run: its seed drives the game's draws too, unless --seed says.
    if (o.monkey && !o.seedGiven) so.seed = *o.monkey;
    so.assetDirs = o.assets;
    std::error_code ec;
    // Folders given with --assets come first, so a partial folder of real art lies over the
    // stand-in pack the build generates, which fills in every file it lacks.
    {
        fs::path pack = fs::path(ZELVORA_SOURCE_MANIFEST_DIR).parent_path() / "pack";
        if (!fs::is_directory(pack, ec)) pack = ZELVORA_PACK_DIR;
        if (fs::is_directory(pack, ec) && std::find(so.assetDirs.begin(), so.assetDirs.end(), pack) == so.assetDirs.end())
            so.assetDirs.push_back(pack);
    }
    if (fs::path manifest = game::defaultManifestPath(); fs::exists(manifest, ec)) so.manifest = manifest;
    so.storeFile = o.store ? *o.store : defaultStoreFile();
    so.logSink = sink;
    // Expectations read the game's state, never the log, so nothing needs the records kept.
    so.keepLog = false;
    if (o.banner) so.bannerHeight = *o.banner;
#ifdef ZELVORA_HAVE_VIDEO
    // Decoded pictures for a clip the pack has (the window puts its sound through the mixer);
    // the manifest's timing for any other.
    if (!o.noVideo)
        so.video = std::make_shared<zel::video::DecodingVideoBackend>(std::make_shared<zel::video::LoggedVideoSound>());
#endif
    return so;
}

// The game in a window; nullopt (with the reason written) when no window can be opened.
std::optional<int> windowRun(Options& o, game::SessionOptions so, std::ostream& err, record::Recorder* recorder,
                             const script::Script* replay, const std::string& replayName) {
    // A child playing should meet other pictures each time; the log's seed record keeps the
    // session replayable. Headless runs stay on the fixed default, so scripts repeat.
    if (!o.seedGiven) so.seed = clockSeed();
    window::WindowOptions wo;
    wo.bannerPixels = o.banner.value_or(100);
    wo.quitAfter = o.quitAfter;
    wo.secondsGiven = o.secondsGiven;
    wo.shots = o.shots;
    if (!o.finalShot.empty()) wo.finalShot = shotPath(o, o.finalShot);
    wo.printFps = o.fps;
    wo.recorder = recorder;
    wo.replay = replay;
    wo.replayName = replayName;
    std::string why;
    if (std::optional<int> status = window::run(so, wo, err, why)) return status;
    err << "zelvora: " << why << "; running headless\n";
    return std::nullopt;
}

// What is played headless: the script read from a file, lines from stdin as they come, the demo,
// or just the launch for a while.
struct HeadlessPlan {
    script::Script parsed;
    bool streaming = false;
    std::string scriptName;  // empty: no script, the launch runs for `seconds`
};

// Plays `plan` on a session of `so`, with the renderer for `shot` lines (and every frame with
// --draw).
int headlessRun(const Options& o, game::SessionOptions so, const HeadlessPlan& plan, std::istream& in,
                std::ostream* sink, std::ostream& err) {
    int status = 0;
    // Outlives the session, and is made after it: a new session clears the director's renderer.
    std::unique_ptr<zel::SoftwareRenderer> renderer;
    {
        game::Session session(so);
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
        // Ctrl-C ends the run between two frames, with what it logged so far written out. No
        // SA_RESTART: a read of the next script line from a terminal stops waiting too.
        game::Session::clearStop();
        struct sigaction stopOnInterrupt {}, previous {};
        stopOnInterrupt.sa_handler = [](int) { game::Session::stop(); };
        sigemptyset(&stopOnInterrupt.sa_mask);
        sigaction(SIGINT, &stopOnInterrupt, &previous);
        session.launch();
        sink->flush();
        if (plan.streaming)
            status = script::runStream(session, in, sink, err, "-");
        else if (o.monkey)
            status = monkey::play(session, monkey::Settings{.seed = *o.monkey, .minutes = o.minutes}, err);
        else if (!plan.scriptName.empty())
            status = script::runScript(session, plan.parsed, err, plan.scriptName);
        else
            session.advance(o.seconds);
        sigaction(SIGINT, &previous, nullptr);
        if (game::Session::stopped() && status == 0) status = script::kInterruptedStatus;
        game::Session::clearStop();
        setShotTaker(nullptr);
    }
    sink->flush();
    return status;
}

int badCombination(std::ostream& err, const std::string& why) {
    err << "zelvora: " << why << " (zelvora --help lists the options)\n";
    return 2;
}

// A script's own session lines, where the command line says nothing of its own. A store it names
// is copied to a file of the run's, so a recording replays from the same progress every time.
bool applySessionLines(Options& o, const script::Script& parsed, const fs::path& scriptFile,
                       std::optional<fs::path>& storeCopy, std::ostream& err) {
    const script::SessionLines& s = parsed.session;
    if (s.seed && !o.seedGiven) {
        o.seed = *s.seed;
        o.seedGiven = true;
    }
    if (s.frame && !o.frameGiven) {
        o.width = s.frame->first;
        o.height = s.frame->second;
    }
    if (s.banner && !o.banner) o.banner = *s.banner;
    if (s.store && !o.store) {
        fs::path original = fs::path(*s.store).is_absolute() ? fs::path(*s.store) : scriptFile.parent_path() / *s.store;
        std::error_code ec;
        if (!s.store->empty() && !fs::is_regular_file(original, ec)) {
            err << scriptFile.string() << ": the store " << original.string() << " it names cannot be read\n";
            return false;
        }
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string templ = (base / "zelvora-replay-XXXXXX").string();
        if (!mkdtemp(templ.data())) {
            err << "zelvora: cannot make a folder for the replay's copy of the store\n";
            return false;
        }
        fs::path copy = fs::path(templ) / "store.txt";
        if (!s.store->empty()) fs::copy_file(original, copy, ec);
        if (ec) {
            err << "zelvora: cannot copy the store " << original.string() << ": " << ec.message() << '\n';
            return false;
        }
        storeCopy = copy;
        o.store = copy;
    }
    return true;
}

// The starting store beside the recording, as FILE.store; its name as the recording gives it
// (`none`: a new install, no file yet). Nothing (a message written) when it cannot be copied.
std::optional<std::string> copyStartingStore(const fs::path& store, const fs::path& recording, std::ostream& err) {
    fs::path copy = recording.string() + ".store";
    std::error_code ec;
    if (!fs::exists(store, ec)) {
        fs::remove(copy, ec);
        return "none";
    }
    fs::copy_file(store, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        err << "zelvora: cannot copy the store to " << copy.string() << ": " << ec.message() << '\n';
        return std::nullopt;
    }
    return copy.filename().string();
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
    if (o.record && (o.headless || o.script || o.replay))
        return badCombination(err, "--record saves a session played in the window; a script or a replay is one already");
    if (o.replay && (o.headless || o.script))
        return badCombination(err, "--replay plays in the window; headless, give the recording to --script");
    if (o.checkAssets) return checkAssets(*o.checkAssets, out, err);

    // A script is the headless driver's; the window is for playing by hand.
    const bool wantWindow = !o.headless && !o.script;
    HeadlessPlan plan;
    plan.streaming = o.script && *o.script == "-";
    if (o.script && !plan.streaming) {
        if (!readScriptFile(*o.script, plan.parsed, err)) return 2;
        plan.scriptName = *o.script;
    }
    if (plan.streaming) plan.scriptName = "-";
    script::Script replayed;
    if (o.replay && !readScriptFile(o.replay->string(), replayed, err)) return 2;
    // The replay's copy of a recording's store goes when the run ends.
    std::optional<fs::path> storeCopy;
    struct RemoveCopy {
        std::optional<fs::path>& copy;
        ~RemoveCopy() {
            std::error_code ec;
            if (copy) fs::remove_all(copy->parent_path(), ec);
        }
    } removeCopy{storeCopy};
    if (o.script && !plan.streaming && !applySessionLines(o, plan.parsed, *o.script, storeCopy, err)) return 2;
    if (o.replay && !applySessionLines(o, replayed, *o.replay, storeCopy, err)) return 2;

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
    // A recording keeps the digest of its log, and a replay of one compares with it.
    std::optional<record::LogDigest> digest;
    // A window replaying writes lines of its own (its drawing, its frame times), so only a headless
    // replay is judged by the recording's digests.
    if (o.record || (o.script && plan.parsed.session.checked)) {
        digest.emplace(sink);
        sink = &digest->stream();
        record::setActiveDigest(&*digest);
    }
    struct ClearDigest {
        ~ClearDigest() { record::setActiveDigest(nullptr); }
    } clearDigest;
    game::SessionOptions so = sessionOptions(o, sink);

    if (wantWindow) {
        std::unique_ptr<record::Recorder> recorder;
        if (o.record) {
            std::string why;
            recorder = record::Recorder::open(*o.record, why);
            if (!recorder) {
                err << "zelvora: " << why << '\n';
                return 2;
            }
            std::string storeName;
            if (!so.storeFile.empty()) {
                std::optional<std::string> name = copyStartingStore(so.storeFile, *o.record, err);
                if (!name) return 2;
                storeName = *name;
            }
            recorder->setStoreName(storeName);
        }
        if (std::optional<int> status =
                windowRun(o, so, err, recorder.get(), o.replay ? &replayed : nullptr, o.replay ? o.replay->string() : "")) {
            if (recorder) recorder->finish();
            sink->flush();
            return *status;
        }
        if (o.record || o.replay) {
            // Nothing was played: no recording is left behind.
            if (recorder) {
                recorder.reset();
                std::error_code ec;
                fs::remove(*o.record, ec);
                fs::remove(o.record->string() + ".store", ec);
            }
            err << "zelvora: " << (o.record ? "--record" : "--replay") << " needs the window\n";
            return 2;
        }
    }

    // Nothing asked for and no window: the demo shows what the game looks like, in pictures. It
    // starts from a new install unless a store is named, so it never changes anyone's progress.
    const bool demo = wantWindow && !o.secondsGiven;
    if (demo) {
        std::istringstream text(kDemoScript);
        plan.parsed = script::parseScript(text);
        plan.scriptName = "demo";
        if (!o.store) so.storeFile.clear();
        if (o.shots.empty()) o.shots = newDemoFolder();
        std::error_code ec;
        fs::create_directories(o.shots, ec);
    }
    int status = headlessRun(o, so, plan, in, sink, err);
    if (demo) err << "zelvora: demo screenshots are in " << o.shots.string() << '\n';
    return status;
}

} // namespace cli
