#include "cli.h"

#include "script.h"

#include "app/session.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#ifndef ZELVORA_SOURCE_DIR
#define ZELVORA_SOURCE_DIR "."
#endif

namespace cli {

const char* const kUsage =
    "usage: zelvora [--headless] [--script FILE|-] [options]\n"
    "  --headless        no window: the event log goes to stdout as JSON lines\n"
    "  --script FILE     play FILE after the launch ('-': read lines from stdin as they come)\n"
    "  --seconds S       without a script, run S seconds after the launch (default 10)\n"
    "  --frame WxH       device frame in pixels (default 768x1024)\n"
    "  --seed N          random seed (default 1)\n"
    "  --assets DIR      asset pack folder, repeatable (default: the source tree's assets/pack,\n"
    "                    else the manifest stands in for the files)\n"
    "  --shots DIR       folder for screenshots\n"
    "  --log FILE        write the event log to FILE instead of stdout\n"
    "  --store FILE      saved progress (default $XDG_DATA_HOME/zelvora/store.txt)\n"
    "  --draw            draw every frame\n"
    "exit status: 0 ok, 1 an expectation failed, 2 bad options or script\n";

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
    std::vector<fs::path> assets;
    fs::path shots;
    std::optional<fs::path> log;
    std::optional<fs::path> store;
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
        } else if (name == "--frame") {
            parseFrame(value(), o);
        } else if (name == "--seed") {
            std::string v = value();
            if (!parseWhole(v, o.seed)) throw BadOption{"--seed wants a whole number below 2^32, not '" + v + "'"};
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
    if (!o.headless) err << "zelvora: the desktop window is not built yet; running headless\n";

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
    if (so.assetDirs.empty()) {
        fs::path pack = fs::path(ZELVORA_SOURCE_DIR) / "assets" / "pack";
        if (fs::is_directory(pack, ec)) so.assetDirs.push_back(pack);
    }
    if (fs::path manifest = game::defaultManifestPath(); fs::exists(manifest, ec)) so.manifest = manifest;
    so.storeFile = o.store ? *o.store : defaultStoreFile();
    so.logSink = sink;
    // Expectations read the game's state, never the log, so nothing needs the records kept.
    so.keepLog = false;

    int status = 0;
    {
        game::Session session(so);
        session.launch();
        sink->flush();
        if (streaming)
            status = script::runStream(session, in, sink, err, "-");
        else if (o.script)
            status = script::runScript(session, parsed, err, *o.script);
        else
            session.advance(o.seconds);
    }
    sink->flush();
    return status;
}

} // namespace cli
