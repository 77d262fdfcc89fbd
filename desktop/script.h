// Play scripts for the headless driver: one step per line, read into commands first so a typo on
// the last line is reported before the first line has changed any state.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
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
// How long a rewarded video the game asks for takes to pay (or fail), in seconds of frames.
struct HostRewardAfter {
    double seconds = 0;
    bool operator==(const HostRewardAfter&) const = default;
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
                            HostVideoFailed, HostRewardAfter, ExpectScene, ExpectGlobal, ExpectStore, ExpectNode, Shot, Tree>;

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
};

Script parseScript(std::istream& in);

// Runs commands against a launched session. Expect results go to the event log; failures are also
// described on `diagnostics` as "<name>:<line>: ...".
class Runner {
public:
    Runner(game::Session& session, std::ostream& diagnostics, std::string scriptName);

    // Returns false when the step failed: an expect that did not hold, or a step that could not be
    // carried out (no node to tap).
    bool run(const Command& command);
    int failures() const { return failures_; }

private:
    bool fail(const Command& command, const std::string& message);

    game::Session& session_;
    std::ostream& diagnostics_;
    std::string name_;
    int failures_ = 0;
};

// The whole script, already parsed clean. Returns 0, or 1 when any step failed.
int runScript(game::Session& session, const Script& script, std::ostream& diagnostics, const std::string& name);

// Line by line as they arrive, for a driver on the other end of a pipe: each line's records end
// with a "done" record and `flushTo` is flushed. A line that does not parse gives an "error" record
// and the rest still run. Returns 0, 1 when a step failed, 2 when a line did not parse.
int runStream(game::Session& session, std::istream& in, std::ostream* flushTo, std::ostream& diagnostics,
              const std::string& name = "-");

} // namespace script
