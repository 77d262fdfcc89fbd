// Play scripts for the headless driver: one step per line, read into commands first so a typo on
// the last line is reported before the first line has changed any state.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace game {
class Session;
}

namespace script {

struct Wait {
    double seconds = 0;
    bool operator==(const Wait&) const = default;
};
struct Tap {
    float x = 0, y = 0;
    bool operator==(const Tap&) const = default;
};
struct Touch {
    enum class Phase { Press, Move, Release } phase = Phase::Press;
    float x = 0, y = 0;
    int finger = 0;
    bool operator==(const Touch&) const = default;
};
struct Cancel {
    int finger = 0;
    bool operator==(const Cancel&) const = default;
};
// The longest `wait` or `drag` a line may ask for, in seconds: a day of play. Longer ones are a
// parse error rather than a count of frames that overflows.
inline constexpr double kMaxSeconds = 86400;
// The status of a run ended by SIGINT, as shells report a process the signal ended.
inline constexpr int kInterruptedStatus = 130;
struct Drag {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double seconds = 0;
    bool operator==(const Drag&) const = default;
};
struct TapNode {
    std::string file;
    int k = 1;
    bool operator==(const TapNode&) const = default;
};
struct BackKey {
    bool operator==(const BackKey&) const = default;
};
struct TextInput {
    std::string text;
    bool operator==(const TextInput&) const = default;
};
struct ImeClose {
    bool operator==(const ImeClose&) const = default;
};
struct HostBanner {
    int pixels = 0;
    bool operator==(const HostBanner&) const = default;
};
struct HostReward {
    bool operator==(const HostReward&) const = default;
};
struct HostVideoFailed {
    bool operator==(const HostVideoFailed&) const = default;
};
// How long a rewarded video the game asks for takes to pay (or fail), in seconds of frames;
// `never`: only a `host reward` or `host video-failed` line ends it (what a recording says).
struct HostRewardAfter {
    double seconds = 0;
    bool never = false;
    bool operator==(const HostRewardAfter&) const = default;
};
// The window's host answers that only the window shows: a full-screen advertisement closed, the
// exit prompt answered. Headless they have nothing to close; a window replaying closes it.
struct HostAnswer {
    enum class What { AdClosed, ExitYes, ExitNo } what = What::AdClosed;
    bool operator==(const HostAnswer&) const = default;
};

// ---- Lines of recordings (desktop/record.h writes them) -----------------------------------------

// Read before the game starts, from the lines at the top of a script file: the session a recording
// was made in. The command line's --seed, --frame, --banner and --store win over them.
struct SessionSeed {
    std::uint32_t value = 0;
    bool operator==(const SessionSeed&) const = default;
};
struct SessionFrame {
    int width = 0, height = 0;
    bool operator==(const SessionFrame&) const = default;
};
struct SessionBanner {
    int pixels = 0;
    bool operator==(const SessionBanner&) const = default;
};
struct SessionStore {
    std::string file;  // relative to the script's folder; empty: `store none`, a new install
    bool operator==(const SessionStore&) const = default;
};
// Exactly N frames.
struct Frames {
    long count = 0;
    bool operator==(const Frames&) const = default;
};
// Input queued for the next frame, as a window delivers it: no frame runs, so several phases can
// reach the game in one frame, and the back key goes down and up on frames of its own.
struct Input {
    enum class Kind { Began, Moved, Ended, Cancelled, BackDown, BackUp, Delete } kind = Kind::Began;
    float x = 0, y = 0;
    int finger = 0;
    bool operator==(const Input&) const = default;
};
// A `log` record with this text: what the window itself said during the session.
struct LogLine {
    std::string text;
    bool operator==(const LogLine&) const = default;
};
// The game going to the background and coming back (the window minimised and restored).
struct AppState {
    bool background = true;
    bool operator==(const AppState&) const = default;
};
// The event log so far had this digest after frame `frame` (record::LogDigest). A replay whose log
// differs ends with a `diverged` record.
struct Check {
    std::uint64_t frame = 0;
    std::string digest;
    bool operator==(const Check&) const = default;
};
struct ExpectScene {
    std::string screenClass;
    bool operator==(const ExpectScene&) const = default;
};
struct ExpectGlobal {
    std::string name;
    double value = 0;
    bool operator==(const ExpectGlobal&) const = default;
};
struct ExpectStore {
    enum class Want { Absent, Bool, Integer } want = Want::Absent;
    std::string key;
    int value = 0;  // the bool as 0 or 1
    bool operator==(const ExpectStore&) const = default;
};
struct ExpectNode {
    enum class Want { Visible, Hidden, Opacity } want = Want::Visible;
    std::string file;
    int opacity = 0;
    bool operator==(const ExpectNode&) const = default;
};
struct Shot {
    std::string file;
    bool operator==(const Shot&) const = default;
};
struct Tree {
    bool operator==(const Tree&) const = default;
};

using Action = std::variant<Wait, Tap, Touch, Cancel, Drag, TapNode, BackKey, TextInput, ImeClose, HostBanner, HostReward,
                            HostVideoFailed, HostRewardAfter, HostAnswer, ExpectScene, ExpectGlobal, ExpectStore, ExpectNode, Shot,
                            Tree, SessionSeed, SessionFrame, SessionBanner, SessionStore, Frames, Input, LogLine,
                            AppState, Check>;

// The session lines (seed, frame, banner, store) a script starts with; unset ones are not there.
struct SessionLines {
    std::optional<std::uint32_t> seed;
    std::optional<std::pair<int, int>> frame;
    std::optional<int> banner;
    std::optional<std::string> store;
    bool checked = false;  // the script carries `check` lines
};

struct Command {
    int line = 0;
    std::string source;  // the line as written, for messages
    Action action;
};

struct LineResult {
    std::optional<Command> command;  // none for a blank or comment-only line
    std::string error;               // set when the line does not parse
    bool ok() const { return error.empty(); }
};

LineResult parseLine(std::string_view text, int line);

struct ParseError {
    int line = 0;
    std::string message;
};

struct Script {
    std::vector<Command> commands;
    std::vector<ParseError> errors;
    SessionLines session;
};

Script parseScript(std::istream& in);

// Runs commands against a launched session. Expect results go to the event log; failures are also
// described on `diagnostics` as "<name>:<line>: ...".
class Runner {
public:
    Runner(game::Session& session, std::ostream& diagnostics, std::string scriptName);

    // Returns false when the step failed: an expect that did not hold, or a step that could not be
    // carried out (no node to tap).
    // `checkFollows`: the next line is a `check`, which judges the log of this line's last frame.
    bool run(const Command& command, bool checkFollows = false);
    int failures() const { return failures_; }
    // A `check` did not hold (a `diverged` record was logged): the replay goes no further.
    bool diverged() const { return diverged_; }

private:
    bool fail(const Command& command, const std::string& message);
    bool runRecorded(const Command& command, bool checkFollows, bool& handled);
    void divergedAt(std::uint64_t frame, const std::string& expected, const std::string& found);

    game::Session& session_;
    std::ostream& diagnostics_;
    std::string name_;
    int failures_ = 0;
    // `input` lines' touches, one per finger; far above the session's own touch numbers.
    std::array<int, 10> inputIds_{};
    int nextInputId_ = 1 << 24;
    std::optional<std::string> lastDigest_;  // the log's digest at the last check that held
    bool diverged_ = false;
};

// The whole script, already parsed clean. Returns 0, or 1 when any step failed.
int runScript(game::Session& session, const Script& script, std::ostream& diagnostics, const std::string& name);

// Line by line as they arrive, for a driver on the other end of a pipe: each line's records end
// with a "done" record and `flushTo` is flushed. A line that does not parse gives an "error" record
// and the rest still run. Returns 0, 1 when a step failed, 2 when a line did not parse.
int runStream(game::Session& session, std::istream& in, std::ostream* flushTo, std::ostream& diagnostics,
              const std::string& name = "-");

} // namespace script
