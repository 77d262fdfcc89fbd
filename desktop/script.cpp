/*
 * Turns script text into steps and plays them against a game session. tokenize() and LineParser
 * make each line an Action or an error message; parseScript() does so for a whole file before
 * anything plays, while runStream() parses and runs line by line. Runner::run() offers each step
 * to runRecorded(), which handles the frames, check and input lines, and hands the rest to
 * execute(), which drives the session or judges an expectation. The Runner counts failures, which
 * become exit status 1. Steps write to the shared event log, whose active digest the check lines
 * compare.
 */
#include "script.h"

#include "cli.h"
#include "record.h"

#include "app/globals.h"
#include "app/host.h"
#include "harness/session.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/store.h"
#include "engine/ui/text_field.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <thread>

namespace script {

namespace {

// ---- Reading a line ---------------------------------------------------------------------------

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// One word of a line. The value is what commands compare and convert; the offsets let rest() cut a
// name of several words out of the original line with its spacing intact.
struct Token {
    std::string value;   // quotes removed and escapes resolved
    std::size_t begin = 0, end = 0;  // in the line as written, quotes included
    bool quoted = false;
};

// Splits on white space. A double quote opening a token runs to the next unescaped one (a
// backslash escapes a quote or a backslash); elsewhere it is an ordinary character, so file names
// need no quoting unless they hold a '#' or spaces at their ends. A '#' that opens a token outside
// quotes starts the comment.
bool tokenize(std::string_view text, std::vector<Token>& out, std::string& error) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSpace(text[i])) {
            ++i;
            continue;
        }
        // Reached only at the start of a word, so a '#' inside one, as in a#b, stays part of it.
        if (text[i] == '#') break;
        Token tok;
        tok.begin = i;
        if (text[i] == '"') {
            tok.quoted = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash before any other character is kept as it is, so "a\b" holds three
                // characters. The bounds test comes first because a backslash may be the last
                // character of the line.
                if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) c = text[i++];
                tok.value += c;
            }
            if (!closed) {
                error = "missing closing quote";
                return false;
            }
            // Without this, "a"b would split into two words with no space between them.
            if (i < text.size() && !isSpace(text[i])) {
                error = "closing quote must end the word";
                return false;
            }
        } else {
            while (i < text.size() && !isSpace(text[i])) tok.value += text[i++];
        }
        // One past the last character, closing quote included, so end - begin is the word's length
        // as written.
        tok.end = i;
        out.push_back(std::move(tok));
    }
    return true;
}

// Accepts a finite decimal that fills the whole word. from_chars takes no leading plus, so one is
// stripped first; it ignores the locale, so the decimal mark is a point everywhere.
bool parseNumber(const std::string& s, double& out) {
    std::string_view v = s;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The end test refuses trailing text such as "1.5s", and isfinite refuses "inf" and "nan",
    // which from_chars would take.
    return ec == std::errc() && end == v.data() + v.size() && std::isfinite(out);
}

// The integer counterpart of parseNumber(): a value too large for an int fails through the error
// code instead of wrapping.
bool parseInt(const std::string& s, int& out) {
    std::string_view v = s;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size();
}

// Stricter than parseInt(): no leading plus. An unsigned T also refuses a minus sign, while a
// signed T lets it through, so callers with a signed T test the range themselves.
template <class T>
bool parseWholeNumber(std::string_view v, T& out) {
    if (v.empty()) return false;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size();
}

// The most frames one `frames` line may run: a day at 60 frames a second.
constexpr long kMaxFrames = 86400L * 60;

// Tells a trailing count from the last word of a name by its shape alone; the size is left to
// integer(). Quoting a number keeps it from being taken for a count.
bool looksLikeInt(const Token& t) {
    if (t.quoted || t.value.empty()) return false;
    std::size_t i = (t.value[0] == '+' || t.value[0] == '-') ? 1 : 0;
    if (i == t.value.size()) return false;
    for (; i < t.value.size(); ++i)
        if (t.value[i] < '0' || t.value[i] > '9') return false;
    return true;
}

// Thrown only inside this file, caught by parseLine.
struct Bad {
    // Shown to the user as it stands; the callers of parseLine() put the script's name and line
    // number before it.
    std::string message;
};

// Parses one line's tokens into an Action. Token 0 is the command, so operand i is tokens_[i]. Any
// problem is thrown as Bad, which lets the helpers return plain values and be used directly inside
// the braces that build an Action.
class LineParser {
public:
    // The text is held as a view, so the line must outlive the parser, and the tokens must have
    // been cut from that same text because rest() uses their offsets.
    LineParser(std::string_view text, std::vector<Token> tokens) : text_(text), tokens_(std::move(tokens)) {}

    // Needs at least one token; parseLine() returns before this for a blank line. Each branch
    // checks the number of words before it reads any operand, which keeps the indexing in range.
    Action parse() {
        const std::string& word = tokens_[0].value;
        if (tokens_[0].quoted) throw Bad{"a command cannot be quoted"};
        if (word == "wait") {
            arity(1, "wait S");
            return Wait{duration(1)};
        }
        if (word == "tap") {
            arity(2, "tap X Y");
            return Tap{coord(1), coord(2)};
        }
        if (word == "press" || word == "move" || word == "release") {
            if (tokens_.size() != 3 && tokens_.size() != 4) throw Bad{"usage: " + word + " X Y [F]"};
            Touch::Phase phase = word == "press"  ? Touch::Phase::Press
                                 : word == "move" ? Touch::Phase::Move
                                                  : Touch::Phase::Release;
            // Braces evaluate from left to right, so with several bad operands the first one on
            // the line is reported. A missing finger means finger 0.
            return Touch{phase, coord(1), coord(2), tokens_.size() == 4 ? finger(3) : 0};
        }
        if (word == "cancel") {
            if (tokens_.size() > 2) throw Bad{"usage: cancel [F]"};
            return Cancel{tokens_.size() == 2 ? finger(1) : 0};
        }
        if (word == "drag") {
            arity(5, "drag X1 Y1 X2 Y2 S");
            return Drag{coord(1), coord(2), coord(3), coord(4), duration(5)};
        }
        if (word == "tap-node") return tapNode();
        if (word == "key") {
            arity(1, "key back");
            if (tokens_[1].value != "back") throw Bad{"unknown key '" + tokens_[1].value + "' (only back)"};
            return BackKey{};
        }
        if (word == "text") {
            if (tokens_.size() < 2) throw Bad{"usage: text \"STRING\""};
            return TextInput{rest(1, tokens_.size(), "text")};
        }
        if (word == "ime") {
            arity(1, "ime close");
            if (tokens_[1].value != "close") throw Bad{"usage: ime close"};
            return ImeClose{};
        }
        if (word == "host") return host();
        if (word == "expect") return expect();
        if (word == "shot") {
            if (tokens_.size() < 2) throw Bad{"usage: shot FILE"};
            return Shot{rest(1, tokens_.size(), "file")};
        }
        if (word == "tree") {
            arity(0, "tree");
            return Tree{};
        }
        if (word == "frames") {
            arity(1, "frames N");
            long n = 0;
            // A long accepts a minus sign, so negatives are refused separately. Zero is allowed
            // and runs no frame.
            if (!parseWholeNumber(tokens_[1].value, n) || n < 0) throw Bad{"frames wants a whole number of frames"};
            if (n > kMaxFrames) throw Bad{"frames " + tokens_[1].value + " is more than a line may run (" +
                                          std::to_string(kMaxFrames) + ")"};
            return Frames{n};
        }
        if (word == "input") return input();
        if (word == "log") {
            if (tokens_.size() < 2) throw Bad{"usage: log TEXT"};
            return LogLine{rest(1, tokens_.size(), "text")};
        }
        if (word == "app") {
            arity(1, "app background|foreground");
            if (tokens_[1].value == "background") return AppState{true};
            if (tokens_[1].value == "foreground") return AppState{false};
            throw Bad{"usage: app background|foreground"};
        }
        if (word == "check") {
            arity(2, "check FRAME DIGEST");
            std::uint64_t frame = 0;
            if (!parseWholeNumber(tokens_[1].value, frame)) throw Bad{"frame '" + tokens_[1].value + "' is not a frame number"};
            const std::string& d = tokens_[2].value;
            // Digests are compared as text, so the length and the lowercase letters must match
            // what LogDigest::hex() writes.
            if (d.size() != 16 || d.find_first_not_of("0123456789abcdef") != std::string::npos)
                throw Bad{"digest '" + d + "' is not 16 hex digits"};
            return Check{frame, d};
        }
        if (word == "seed") {
            arity(1, "seed N");
            std::uint32_t v = 0;
            // Reading straight into 32 unsigned bits refuses both a minus sign and anything from
            // 4294967296 up.
            if (!parseWholeNumber(tokens_[1].value, v)) throw Bad{"seed '" + tokens_[1].value + "' is not a whole number below 2^32"};
            return SessionSeed{v};
        }
        if (word == "frame") {
            arity(1, "frame WxH");
            const std::string& v = tokens_[1].value;
            auto x = v.find('x');
            int w = 0, h = 0;
            // Splits at the first 'x': "768x1024" gives 768 and 1024. A second 'x' lands in the
            // height part and fails there, as does an empty side.
            if (x == std::string::npos || !parseWholeNumber(v.substr(0, x), w) || !parseWholeNumber(v.substr(x + 1), h) ||
                w <= 0 || h <= 0 || w > 16384 || h > 16384)
                throw Bad{"frame wants WxH in pixels, like 768x1024, not '" + v + "'"};
            return SessionFrame{w, h};
        }
        if (word == "banner") {
            arity(1, "banner PX");
            int px = integer(1, "banner height");
            if (px < 0 || px > 16384) throw Bad{"banner height runs from 0 to 16384"};
            return SessionBanner{px};
        }
        if (word == "store") {
            if (tokens_.size() < 2) throw Bad{"usage: store FILE|none"};
            // `none`: a new install, a store file that is not there yet ("none" quoted is a file).
            if (tokens_.size() == 2 && !tokens_[1].quoted && tokens_[1].value == "none") return SessionStore{""};
            return SessionStore{rest(1, tokens_.size(), "file")};
        }
        throw Bad{"unknown command '" + word + "'"};
    }

private:
    // n counts the operands without the command, hence the one added: "drag" asks for 5 and needs
    // 6 tokens.
    void arity(std::size_t n, const std::string& usage) const {
        if (tokens_.size() != n + 1) throw Bad{"usage: " + usage};
    }

    double number(std::size_t i, const char* what) const {
        double v = 0;
        if (!parseNumber(tokens_[i].value, v)) throw Bad{std::string(what) + " '" + tokens_[i].value + "' is not a number"};
        return v;
    }
    float coord(std::size_t i) const { return static_cast<float>(number(i, "coordinate")); }
    double nonNegative(std::size_t i, const char* what) const {
        double v = number(i, what);
        if (v < 0) throw Bad{std::string(what) + " cannot be negative"};
        return v;
    }
    // Used by wait and drag, which spend this much game time; the cap keeps a mistyped number from
    // running almost without end.
    double duration(std::size_t i) const {
        double v = nonNegative(i, "seconds");
        if (v > kMaxSeconds)
            throw Bad{"seconds " + tokens_[i].value + " is longer than the longest a line may run (" +
                      std::to_string(static_cast<int>(kMaxSeconds)) + " s)"};
        return v;
    }
    // The upper bound matters beyond the message: runRecorded() uses the finger as an index into
    // inputIds_.
    int finger(std::size_t i) const {
        int f = integer(i, "finger");
        if (f < 0 || f > 9) throw Bad{"finger " + tokens_[i].value + " is not 0 to 9"};
        return f;
    }
    int integer(std::size_t i, const char* what) const {
        int v = 0;
        if (!parseInt(tokens_[i].value, v)) throw Bad{std::string(what) + " '" + tokens_[i].value + "' is not an integer"};
        return v;
    }

    // Tokens [from, to) as one name: a single quoted token's contents, or the words exactly as
    // written with the spaces between them.
    std::string rest(std::size_t from, std::size_t to, const char* what) const {
        // An empty range comes from a command whose name is left out.
        if (from >= to) throw Bad{std::string("missing ") + what};
        if (to - from == 1) return tokens_[from].value;
        for (std::size_t i = from; i < to; ++i)
            if (tokens_[i].quoted) throw Bad{std::string("quote the whole ") + what + ", not part of it"};
        // Cutting from the line instead of joining the values keeps runs of spaces: for "shot my
        // file.png" the name has both spaces. A comment after the last word is not included, since
        // the cut stops at that word's end.
        return std::string(text_.substr(tokens_[from].begin, tokens_[to - 1].end - tokens_[from].begin));
    }

    // The count K is optional and stands last, after a name that may itself have several words.
    Action tapNode() const {
        std::size_t n = tokens_.size();
        if (n < 2) throw Bad{"usage: tap-node NAME [K]"};
        // With three tokens or more a last integer is K: "tap-node a b.png 2" means the second
        // node showing "a b.png". With two tokens the word is the name even if it is a number, as
        // in "tap-node 7".
        if (n >= 3 && looksLikeInt(tokens_[n - 1])) {
            int k = integer(n - 1, "K");
            if (k < 1) throw Bad{"K counts from 1"};
            return TapNode{rest(1, n - 1, "name"), k};
        }
        return TapNode{rest(1, n, "name"), 1};
    }

    // These are the raw events a recording holds. Unlike tap or press, they reach the director
    // through runRecorded() without going through the session.
    Action input() const {
        const char* usage = "usage: input began|moved|ended|cancelled X Y [F] | input back-down|back-up|delete";
        if (tokens_.size() < 2) throw Bad{usage};
        const std::string& what = tokens_[1].value;
        static const std::pair<const char*, Input::Kind> touches[] = {{"began", Input::Kind::Began},
                                                                      {"moved", Input::Kind::Moved},
                                                                      {"ended", Input::Kind::Ended},
                                                                      {"cancelled", Input::Kind::Cancelled}};
        for (auto [name, kind] : touches) {
            if (what != name) continue;
            if (tokens_.size() != 4 && tokens_.size() != 5) throw Bad{"usage: input " + what + " X Y [F]"};
            // The recorder writes no finger, so its touches read back as finger 0.
            return Input{kind, coord(2), coord(3), tokens_.size() == 5 ? finger(4) : 0};
        }
        static const std::pair<const char*, Input::Kind> keys[] = {
            {"back-down", Input::Kind::BackDown}, {"back-up", Input::Kind::BackUp}, {"delete", Input::Kind::Delete}};
        for (auto [name, kind] : keys) {
            if (what != name) continue;
            if (tokens_.size() != 2) throw Bad{"usage: input " + what};
            // Keys have no position or finger; those fields keep their defaults, and runRecorded()
            // returns before reading them.
            return Input{kind};
        }
        throw Bad{usage};
    }

    Action host() const {
        if (tokens_.size() < 2)
            throw Bad{"usage: host banner PX | host reward | host video-failed | host reward-after S|never | "
                      "host ad-closed | host exit yes|no"};
        const std::string& what = tokens_[1].value;
        if (what == "banner") {
            if (tokens_.size() != 3) throw Bad{"usage: host banner PX"};
            int px = integer(2, "banner height");
            if (px < 0) throw Bad{"banner height cannot be negative"};
            return HostBanner{px};
        }
        if (what == "reward") {
            if (tokens_.size() != 2) throw Bad{"usage: host reward"};
            return HostReward{};
        }
        if (what == "video-failed") {
            if (tokens_.size() != 2) throw Bad{"usage: host video-failed"};
            return HostVideoFailed{};
        }
        if (what == "reward-after") {
            if (tokens_.size() != 3) throw Bad{"usage: host reward-after S|never"};
            if (tokens_[2].value == "never") return HostRewardAfter{0, true};
            // Not held to the limit of duration(): this sets a delay and runs no game time, and
            // execute() caps the result.
            return HostRewardAfter{nonNegative(2, "seconds")};
        }
        if (what == "ad-closed") {
            if (tokens_.size() != 2) throw Bad{"usage: host ad-closed"};
            return HostAnswer{HostAnswer::What::AdClosed};
        }
        if (what == "exit") {
            if (tokens_.size() != 3 || (tokens_[2].value != "yes" && tokens_[2].value != "no"))
                throw Bad{"usage: host exit yes|no"};
            return HostAnswer{tokens_[2].value == "yes" ? HostAnswer::What::ExitYes : HostAnswer::What::ExitNo};
        }
        throw Bad{"unknown host event '" + what + "'"};
    }

    // Builds the expectation without judging it; apart from the global's name, which is looked up
    // here, nothing is compared until execute() reaches the line.
    Action expect() const {
        std::size_t n = tokens_.size();
        if (n < 2) throw Bad{"usage: expect scene|global|store|node ..."};
        const std::string& what = tokens_[1].value;
        if (what == "scene") {
            if (n != 3) throw Bad{"usage: expect scene CLASS"};
            return ExpectScene{tokens_[2].value};
        }
        if (what == "global") {
            if (n != 4) throw Bad{"usage: expect global NAME VALUE"};
            const std::string& name = tokens_[2].value;
            double ignored = 0;
            // Names are fixed, so a misspelt one is a script error, not a failed expectation.
            if (!game::readGlobal(name.c_str(), ignored)) throw Bad{"unknown global '" + name + "'"};
            const std::string& v = tokens_[3].value;
            // Globals are compared as numbers, so the words true and false stand for 1 and 0.
            if (v == "true") return ExpectGlobal{name, 1};
            if (v == "false") return ExpectGlobal{name, 0};
            return ExpectGlobal{name, number(3, "value")};
        }
        if (what == "store") {
            if (n != 4) throw Bad{"usage: expect store KEY true|false|INTEGER|absent"};
            const std::string& key = tokens_[2].value;
            const std::string& v = tokens_[3].value;
            // The word picks the kind as well as the value: true expects a stored bool and 1 a
            // stored integer, and the two do not match each other.
            if (v == "absent") return ExpectStore{ExpectStore::Want::Absent, key, 0};
            if (v == "true") return ExpectStore{ExpectStore::Want::Bool, key, 1};
            if (v == "false") return ExpectStore{ExpectStore::Want::Bool, key, 0};
            int value = 0;
            if (!parseInt(v, value)) throw Bad{"store value '" + v + "' is not true, false, absent or a 32-bit integer"};
            return ExpectStore{ExpectStore::Want::Integer, key, value};
        }
        if (what == "node") {
            const char* usage = "usage: expect node NAME visible|hidden|opacity N";
            // The state is read from the end of the line, so the name may have spaces: "expect
            // node big star.png visible" looks for "big star.png". Four tokens are the fewest that
            // leave a word for the name.
            if (n >= 4 && (tokens_[n - 1].value == "visible" || tokens_[n - 1].value == "hidden")) {
                auto want = tokens_[n - 1].value == "visible" ? ExpectNode::Want::Visible : ExpectNode::Want::Hidden;
                return ExpectNode{want, rest(2, n - 1, "name"), 0};
            }
            // Here two words follow the name, hence five tokens at least and a name that ends at n
            // - 2.
            if (n >= 5 && tokens_[n - 2].value == "opacity") {
                int opacity = integer(n - 1, "opacity");
                if (opacity < 0 || opacity > 255) throw Bad{"opacity runs from 0 to 255"};
                return ExpectNode{ExpectNode::Want::Opacity, rest(2, n - 2, "name"), opacity};
            }
            throw Bad{usage};
        }
        throw Bad{"unknown expectation '" + what + "'"};
    }

    std::string_view text_;
    std::vector<Token> tokens_;
};

// ---- Running ----------------------------------------------------------------------------------

// The shortest text that reads back as the value; a float global read as double keeps its float
// spelling ("0.8", not "0.800000011920929").
std::string formatNumber(double v) {
    char buf[64];
    // A value that survives the trip through float is printed as a float. The double 0.1 does not
    // survive it, so it is printed from the double, also as "0.1".
    float f = static_cast<float>(v);
    std::to_chars_result r = static_cast<double>(f) == v ? std::to_chars(buf, buf + sizeof buf, f)
                                                         : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Cuts the ends only. A comment at the end of a line stays in Command::source and so appears in
// the message of a failed expectation.
std::string trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Merges the call operators of several lambdas into one visitor, so std::visit picks the handler
// by the alternative's type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the compiler deduce the lambdas' types from the braces, as they have no names to write.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// What a step came to. With isExpect set, run() logs the result whether it held or not and quotes
// found; otherwise only a failure is logged, with error as its text. A default Outcome is a step
// that worked.
struct Outcome {
    bool ok = true;
    std::string found;  // for expectations
    bool isExpect = false;
    std::string error;  // a step that could not be done
};

// Carries out one step on the session. std::visit needs a handler for every alternative of Action,
// so a new command does not compile until it has one here, even if it has nothing to do.
Outcome execute(game::Session& s, const Action& action) {
    auto& log = zel::EventLog::instance();
    return std::visit(
        Overloaded{
            [&](const Wait& a) {
                s.advance(a.seconds);
                return Outcome{};
            },
            [&](const Tap& a) {
                s.tap(a.x, a.y);
                return Outcome{};
            },
            [&](const Touch& a) {
                switch (a.phase) {
                    case Touch::Phase::Press: s.press(a.x, a.y, a.finger); break;
                    case Touch::Phase::Move: s.move(a.x, a.y, a.finger); break;
                    case Touch::Phase::Release: s.release(a.x, a.y, a.finger); break;
                }
                return Outcome{};
            },
            [&](const Cancel& a) {
                s.cancel(a.finger);
                return Outcome{};
            },
            [&](const Drag& a) {
                s.drag(a.x1, a.y1, a.x2, a.y2, a.seconds);
                return Outcome{};
            },
            [&](const TapNode& a) {
                // The count is made after a failed tap, just for the message. With K 3 and two
                // shown nodes the search finds the first and second, stops at the third, and
                // reports "only 2 shown node(s)".
                if (s.tapNode(a.file, a.k)) return Outcome{};
                int shown = 0;
                while (s.findNode(a.file, shown + 1, true)) ++shown;
                std::string what = "no shown node showing '" + a.file + "'";
                if (shown > 0) what = "only " + std::to_string(shown) + " shown node(s) showing '" + a.file + "', not " + std::to_string(a.k);
                return Outcome{false, {}, false, what};
            },
            [&](const BackKey&) {
                s.backKey();
                return Outcome{};
            },
            [&](const TextInput& a) {
                // Typing with no field focused leaves a line in the log but does not fail the
                // step; ime close behaves the same way.
                if (!zel::ui::TextInput::instance().insertText(a.text)) log.debug("no text field is focused");
                return Outcome{};
            },
            [&](const ImeClose&) {
                if (!zel::ui::TextInput::instance().closeIme()) log.debug("no text field is focused");
                return Outcome{};
            },
            [&](const HostBanner& a) {
                s.host().setBannerHeight(a.pixels);
                return Outcome{};
            },
            [&](const HostReward&) {
                s.host().deliverReward();
                // Joined before the step ends, so the lines after it do not run alongside the
                // threads that deliver the reward.
                s.host().joinRewardThreads();
                return Outcome{};
            },
            [&](const HostRewardAfter& a) {
                if (a.never) {
                    // There is no separate switch for never: the largest int stands for a wait no
                    // run reaches.
                    s.host().setRewardAfterFrames(std::numeric_limits<int>::max());
                    return Outcome{};
                }
                // Capped at about eight months of frames: the int must hold it.
                const double frames = std::min(a.seconds / zel::Director::getInstance()->getAnimationInterval(), 1e9);
                // Seconds become frames by dividing by the frame interval and rounding: at 1/60 s,
                // 2 seconds give 120. The cap is applied while the value is still a double, before
                // the conversion could overflow.
                s.host().setRewardAfterFrames(static_cast<int>(std::lround(frames)));
                return Outcome{};
            },
            [&](const HostVideoFailed&) {
                // The host calls in from its own thread; the game must cope with that.
                std::thread caller([] { VideoFailedCall(); });
                // Waiting here keeps the script in order: the call has returned before the next
                // line runs.
                caller.join();
                return Outcome{};
            },
            [&](const ExpectScene& a) {
                // This expectation can advance the game, by up to 10 s, so a script needs no exact
                // wait before it. The other expectations look at the state as it stands.
                bool settled = s.runUntilScenesSettle(10.0);
                std::string cls = s.sceneClass();
                // Both must hold: the right class still fails if the scenes have not settled, and
                // found then says so.
                Outcome o{settled && cls == a.screenClass, cls.empty() ? "no scene" : cls, true, {}};
                if (!settled) o.found += " (still changing scenes after 10 s)";
                return o;
            },
            [&](const ExpectGlobal& a) {
                double v = 0;
                if (!game::readGlobal(a.name.c_str(), v)) return Outcome{false, "unknown global", true, {}};
                // The tolerance absorbs the float to double difference: a float 0.8 reads as
                // 0.800000011920929, about 0.00000001 away from the 0.8 of the script.
                return Outcome{std::fabs(v - a.value) <= 1e-4, formatNumber(v), true, {}};
            },
            [&](const ExpectStore& a) {
                auto& store = zel::KeyValueStore::instance();
                // The stored kind is looked up first and the value read with the matching getter,
                // so a key of the wrong kind fails and found shows what is really there.
                switch (store.kind(a.key)) {
                    case zel::KeyValueStore::Kind::Absent:
                        return Outcome{a.want == ExpectStore::Want::Absent, "absent", true, {}};
                    case zel::KeyValueStore::Kind::Bool: {
                        bool b = store.getBoolForKey(a.key);
                        return Outcome{a.want == ExpectStore::Want::Bool && a.value == (b ? 1 : 0), b ? "true" : "false",
                                       true, {}};
                    }
                    case zel::KeyValueStore::Kind::Integer: {
                        int i = store.getIntegerForKey(a.key);
                        return Outcome{a.want == ExpectStore::Want::Integer && a.value == i, std::to_string(i), true, {}};
                    }
                }
                return Outcome{false, "unknown kind", true, {}};
            },
            [&](const ExpectNode& a) {
                zel::Node* n = s.findNode(a.file);
                // A missing node fails every form of the check, hidden included, so a misspelt
                // name cannot pass as a hidden node.
                if (!n) return Outcome{false, "no node showing '" + a.file + "'", true, {}};
                switch (a.want) {
                    // Asks isShown(), while opacity below is compared as a separate value.
                    case ExpectNode::Want::Visible: return Outcome{n->isShown(), n->isShown() ? "visible" : "hidden", true, {}};
                    case ExpectNode::Want::Hidden: return Outcome{!n->isShown(), n->isShown() ? "visible" : "hidden", true, {}};
                    case ExpectNode::Want::Opacity:
                        return Outcome{n->getOpacity() == a.opacity, "opacity " + std::to_string(n->getOpacity()), true, {}};
                }
                return Outcome{false, "unknown check", true, {}};
            },
            [&](const Shot& a) {
                const cli::ShotTaker& take = cli::shotTaker();
                // With no taker installed the step still succeeds and leaves a log line, so one
                // script can run with or without a renderer. A taker that fails does fail the
                // step.
                if (!take) {
                    log.debug("screenshots need the renderer");
                    return Outcome{};
                }
                std::string why;
                if (take(a.file, why)) return Outcome{};
                return Outcome{false, {}, false, "screenshot " + a.file + " not written: " + why};
            },
            [&](const Tree&) {
                // The records go into the event log like any others, so they also count towards a
                // digest kept on that log.
                for (zel::LogRecord& r : s.tree()) log.add(std::move(r.ev), std::move(r.fields));
                return Outcome{};
            },
            // Headless there is no overlay to close; the window's own line about it is a `log` line.
            [&](const HostAnswer&) { return Outcome{}; },
            [&](const LogLine& a) {
                log.debug(a.text);
                return Outcome{};
            },
            [&](const AppState& a) {
                a.background ? s.enterBackground() : s.enterForeground();
                return Outcome{};
            },
            // Read before the game started (cli); nothing to do now.
            [&](const SessionSeed&) { return Outcome{}; },
            [&](const SessionFrame&) { return Outcome{}; },
            [&](const SessionBanner&) { return Outcome{}; },
            [&](const SessionStore&) { return Outcome{}; },
            // The runner's own (Runner::runRecorded).
            [&](const Frames&) { return Outcome{}; },
            [&](const Input&) { return Outcome{}; },
            [&](const Check&) { return Outcome{}; },
        },
        action);
}

} // namespace

// Three results are possible: a command, an error, or neither for a blank or comment line. Nothing
// runs here, so the recorder can use it to read back a line it is about to write.
LineResult parseLine(std::string_view text, int line) {
    LineResult result;
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, result.error)) return result;
    if (tokens.empty()) return result;
    try {
        // The tokens are moved into the parser, but the text stays with the caller, which keeps
        // the parser's view of it valid.
        Action action = LineParser(text, std::move(tokens)).parse();
        result.command = Command{line, trimmed(text), std::move(action)};
    } catch (const Bad& bad) {
        // Only Bad is caught; any other exception passes through to the caller.
        result.error = bad.message;
    }
    return result;
}

// Reads the whole script before anything plays. A bad line is noted and skipped, so one pass
// reports all the errors it finds.
Script parseScript(std::istream& in) {
    Script script;
    std::string text;
    int line = 0;
    bool stepped = false;  // a line that plays has come
    while (std::getline(in, text)) {
        LineResult r = parseLine(text, ++line);
        if (!r.ok()) {
            script.errors.push_back({line, r.error});
            continue;
        }
        if (!r.command) continue;
        SessionLines& s = script.session;
        const Action& a = r.command->action;
        const bool sessionLine = std::holds_alternative<SessionSeed>(a) || std::holds_alternative<SessionFrame>(a) ||
                                 std::holds_alternative<SessionBanner>(a) || std::holds_alternative<SessionStore>(a);
        // These values are needed to set up the session, so they would come too late after a step.
        // Blank lines and comments do not count as steps.
        if (sessionLine && stepped) {
            script.errors.push_back({line, "seed, frame, banner and store lines come before the first step"});
            continue;
        }
        // A repeated session line replaces the earlier value. Session lines also stay in the
        // command list, where execute() passes over them.
        if (const auto* seed = std::get_if<SessionSeed>(&a)) s.seed = seed->value;
        else if (const auto* frame = std::get_if<SessionFrame>(&a)) s.frame = std::pair{frame->width, frame->height};
        else if (const auto* banner = std::get_if<SessionBanner>(&a)) s.banner = banner->pixels;
        else if (const auto* store = std::get_if<SessionStore>(&a)) s.store = store->file;
        else stepped = true;
        // Set by any check line, so it is known before the run starts whether the script has
        // digests to compare.
        if (std::holds_alternative<Check>(a)) s.checked = true;
        script.commands.push_back(std::move(*r.command));
    }
    return script;
}

Runner::Runner(game::Session& session, std::ostream& diagnostics, std::string scriptName)
    : session_(session), diagnostics_(diagnostics), name_(std::move(scriptName)) {}

// Counts the failure and prints it as name:line: message. It returns false so that run() can pass
// the result straight on.
bool Runner::fail(const Command& command, const std::string& message) {
    ++failures_;
    diagnostics_ << name_ << ':' << command.line << ": " << message << '\n';
    return false;
}

// Counts as one failure and sets diverged_, which makes runScript() stop. The digest was read by
// the caller beforehand, because the record added here changes it.
void Runner::divergedAt(std::uint64_t frame, const std::string& expected, const std::string& found) {
    diverged_ = true;
    ++failures_;
    zel::EventLog::instance().add("diverged", {{"frame", static_cast<std::int64_t>(frame)},
                                               {"expected", expected},
                                               {"found", found}});
    diagnostics_ << name_ << ": the replay diverged from its recording at frame " << frame << '\n';
}

// The lines only a recording has: frames one by one, judged against the recording's digests when
// it carries them; input queued for the next frame; the digest checks themselves.
bool Runner::runRecorded(const Command& command, bool checkFollows, bool& handled) {
    handled = true;
    auto* director = zel::Director::getInstance();
    record::LogDigest* digest = record::activeDigest();
    if (const auto* f = std::get_if<Frames>(&command.action)) {
        // Checked: a frame that the recording shows logging nothing must log nothing here either;
        // the last one is judged by the check after it, if there is one.
        const bool judge = digest && lastDigest_;
        // One frame at a time, so that a difference is pinned to its frame and an interrupt takes
        // effect within a long line.
        for (long i = 1; i <= f->count && !game::Session::stopped(); ++i) {
            session_.frames(1);
            // For "frames 5" followed by a check, frames 1 to 4 must leave the digest as it was,
            // while the fifth may log and is judged by the check. With no check following, the
            // fifth must be quiet too.
            if (judge && (i < f->count || !checkFollows) && digest->hex() != *lastDigest_) {
                divergedAt(director->getTotalFrames(), *lastDigest_, digest->hex());
                return false;
            }
        }
        return true;
    }
    if (const auto* c = std::get_if<Check>(&command.action)) {
        if (!digest) return true;  // read from a pipe or in a test without a digest: nothing to judge by
        const std::string found = digest->hex();
        // The frame must match as well as the digest, since the same log reached at another frame
        // is no longer the same session. If the replay is at frame 120 and the check says 118,
        // frame 118 is reported.
        if (director->getTotalFrames() != c->frame || found != c->digest) {
            // Frames out of step: the recording's frame is the first the logs can differ at.
            divergedAt(std::min<std::uint64_t>(director->getTotalFrames(), c->frame), c->digest, found);
            return false;
        }
        // From here on this is the digest that quiet frames must keep.
        lastDigest_ = found;
        return true;
    }
    if (const auto* in = std::get_if<Input>(&command.action)) {
        auto& typing = zel::ui::TextInput::instance();
        // Keys and delete have no touch, so they return before the finger is used as an index.
        switch (in->kind) {
            case Input::Kind::BackDown: director->handleKeyPressed(zel::KeyCode::KEY_BACK); return true;
            case Input::Kind::BackUp: director->handleKeyReleased(zel::KeyCode::KEY_BACK); return true;
            case Input::Kind::Delete:
                if (!typing.deleteBackward()) zel::EventLog::instance().debug("no text field is focused");
                return true;
            default: break;
        }
        int& id = inputIds_[static_cast<std::size_t>(in->finger)];
        // The script holds design coordinates and the director takes view coordinates, the reverse
        // of what Recorder::touch() did.
        zel::Vec2 v = director->getOpenGLView()->designToView({in->x, in->y});
        if (in->kind == Input::Kind::Began) {
            // Every press gets a new id, so a finger that lifts and comes down again is a new
            // touch. The label is set before the begin event, so it is in place when the game
            // handles the touch.
            id = nextInputId_++;
            director->labelTouchFinger(id, in->finger);
            director->handleTouchBegin(id, v.x, v.y);
            return true;
        }
        // A finger that is not down: the game ignores a touch it never saw begin.
        const int touch = id ? id : nextInputId_++;
        if (in->kind == Input::Kind::Moved) {
            director->handleTouchMove(touch, v.x, v.y);
            return true;
        }
        if (in->kind == Input::Kind::Ended) director->handleTouchEnd(touch, v.x, v.y);
        else director->handleTouchCancel(touch, v.x, v.y);
        // Marks the finger as up after an end or a cancel, so a later move cannot reach the
        // finished touch.
        id = 0;
        return true;
    }
    // Tells run() that the step belongs to execute(); the returned value is not used in this case.
    handled = false;
    return true;
}

// Runs one step and returns whether it held. checkFollows says that the next command is a check,
// which decides who judges the last frame of a frames line.
bool Runner::run(const Command& command, bool checkFollows) {
    bool handled = false;
    const bool ok = runRecorded(command, checkFollows, handled);
    if (handled) return ok;
    Outcome o = execute(session_, command.action);
    auto& log = zel::EventLog::instance();
    auto line = static_cast<std::int64_t>(command.line);
    if (o.isExpect) {
        // Expectations are logged when they hold too, so the log shows each one that ran and what
        // it found.
        log.add("expect", {{"line", line}, {"ok", o.ok}, {"found", o.found}});
        if (!o.ok) return fail(command, "failed: " + command.source + " (found " + o.found + ")");
        return true;
    }
    if (!o.ok) {
        log.add("error", {{"line", line}, {"text", o.error}});
        return fail(command, o.error);
    }
    return true;
}

// An interrupted run (SIGINT) says where it stopped; its log so far is kept and flushed.
static int interrupted(std::ostream& diagnostics, const std::string& name, int line) {
    zel::EventLog::instance().add("log", {{"text", "interrupted at line " + std::to_string(line)}});
    diagnostics << name << ':' << line << ": interrupted\n";
    return kInterruptedStatus;
}

// Plays a script that has already been parsed. A failed step does not end the run, so later
// failures are reported too; an interrupt or a divergence does end it.
int runScript(game::Session& session, const Script& script, std::ostream& diagnostics, const std::string& name) {
    Runner runner(session, diagnostics, name);
    const auto& commands = script.commands;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // Looks at the next command, not the next line: comments and blank lines between the
        // frames and their check were dropped by the parser.
        const bool checkFollows = i + 1 < commands.size() && std::holds_alternative<Check>(commands[i + 1].action);
        runner.run(commands[i], checkFollows);
        // Tested before divergence and failures, so an interrupted run returns its own status even
        // if something had failed.
        if (game::Session::stopped()) return interrupted(diagnostics, name, commands[i].line);
        // Once the replay has left the recording, later checks would fail as a consequence and say
        // nothing new.
        if (runner.diverged()) break;
    }
    return runner.failures() > 0 ? 1 : 0;
}

// Plays lines as they arrive, for a driver that waits for each answer. With no way to look ahead
// it does not say whether a check follows, and session lines are accepted but change nothing, as
// the game is already running.
int runStream(game::Session& session, std::istream& in, std::ostream* flushTo, std::ostream& diagnostics,
              const std::string& name) {
    Runner runner(session, diagnostics, name);
    auto& log = zel::EventLog::instance();
    bool badLine = false;
    std::string text;
    int line = 0;
    while (!game::Session::stopped() && std::getline(in, text)) {
        ++line;
        LineResult r = parseLine(text, line);
        // A bad line is answered and remembered but does not end the stream; the lines after it
        // still run.
        if (!r.ok()) {
            badLine = true;
            log.add("error", {{"line", static_cast<std::int64_t>(line)}, {"text", r.error}});
            diagnostics << name << ':' << line << ": " << r.error << '\n';
        } else if (r.command) {
            runner.run(*r.command);
        }
        // Every line answers, blank ones too, so a driver can wait for "done" after each send.
        log.add("done", {{"line", static_cast<std::int64_t>(line)}});
        // Flushed after every line, or the "done" could sit in a buffer while the driver waits for
        // it before sending more.
        if (flushTo) flushTo->flush();
    }
    // The order sets which status wins: an interrupt first, then 2 for a line that could not be
    // parsed, then 1 for failed steps.
    if (game::Session::stopped()) return interrupted(diagnostics, name, line);
    if (badLine) return 2;
    return runner.failures() > 0 ? 1 : 0;
}

} // namespace script
