/*
 * Turns a live session into script text and keeps the running hash that a replay is judged by.
 * Window events arrive between frames and frameRan() after each one; an event first writes out the
 * frames counted since the last line, so its line sits at the right frame of the replay. When the
 * active digest has moved since the last check, frameRan() adds a check line. Lines gather in
 * pending_ and go to the file at the header, at a scene change and at finish(), which the
 * destructor also calls.
 */
#include "record.h"

#include "script.h"

#include "engine/director.h"
#include "engine/node.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <variant>

namespace record {

// ---- The log's digest ---------------------------------------------------------------------------

void LogDigest::add(const char* s, std::size_t n) {
    // FNV-1a needs the XOR before the multiplication. The cast keeps bytes from 0x80 up from being
    // sign-extended where char is signed, which would change the digest.
    for (std::size_t i = 0; i < n; ++i) {
        hash_ ^= static_cast<unsigned char>(s[i]);
        hash_ *= 1099511628211ull;
    }
}

// No put area is ever set, so single characters arrive here. An eof argument carries no character
// and must be answered with something other than eof, which would mean failure.
LogDigest::int_type LogDigest::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    add(&ch, 1);
    if (target_) target_->put(ch);
    return c;
}

// Whole blocks take this path. Both paths feed add() byte by byte, so the digest does not depend
// on how the writes were split.
std::streamsize LogDigest::xsputn(const char* s, std::streamsize n) {
    add(s, static_cast<std::size_t>(n));
    if (target_) target_->write(s, n);
    return n;
}

int LogDigest::sync() {
    if (target_) target_->flush();
    return 0;
}

// Zero-padded to 16 lowercase digits, the form a check line must have; the 17th char holds the
// terminator.
std::string LogDigest::hex() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_));
    return buf;
}

namespace {
// Not owned: the digest must outlive its time here, or be replaced by null first.
LogDigest* active = nullptr;
} // namespace

void setActiveDigest(LogDigest* digest) { active = digest; }
LogDigest* activeDigest() { return active; }

std::string floatText(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string quotedWord(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // A line break would end the line; the game's and the window's texts have none, but a
        // typed one becomes a space rather than a broken recording.
        if (c == '\n' || c == '\r') c = ' ';
        // These are the two escapes tokenize() resolves: say "hi" is written as "say \"hi\"" and
        // reads back unchanged.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// ---- The recorder -------------------------------------------------------------------------------

namespace {
std::string wallClock() {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    return stamp;
}

std::string gameTime() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", zel::Director::getInstance()->getTime());
    return buf;
}
} // namespace

// Binary mode keeps line ends as a bare newline on every platform. The constructor is private, so
// make_unique could not be used.
std::unique_ptr<Recorder> Recorder::open(const std::filesystem::path& file, std::string& why) {
    std::unique_ptr<Recorder> r(new Recorder());
    r->file_ = file;
    r->out_.open(file, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!r->out_) {
        why = "cannot write the recording to '" + file.string() + "'";
        return nullptr;
    }
    return r;
}

Recorder::~Recorder() { finish(); }

void Recorder::line(const std::string& text) {
    pending_ += text;
    pending_ += '\n';
}

void Recorder::flush() {
    if (pending_.empty()) return;
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    out_.flush();
    pending_.clear();
}

// Goes before any line that belongs to a moment: after three quiet frames a touch is written as
// "frames 3" and then its input line. With no frames counted it writes nothing.
void Recorder::writeFrames() {
    if (quietFrames_ > 0) line("frames " + std::to_string(quietFrames_));
    quietFrames_ = 0;
}

void Recorder::header(std::uint32_t seed, int frameW, int frameH, int bannerPixels) {
    line("# zelvora recording, started " + wallClock() + " (replay: zelvora --headless --script " +
         file_.filename().string() + ")");
    line("seed " + std::to_string(seed));
    line("frame " + std::to_string(frameW) + "x" + std::to_string(frameH));
    line("banner " + std::to_string(bannerPixels));
    if (storeName_ == "none") line("store none");
    else if (!storeName_.empty()) line("store " + quotedWord(storeName_));
    // The window's rewarded videos end when the person has watched them: the lines below say when.
    line("host reward-after never");
    flush();
    // What was logged up to here becomes the baseline, so the first check comes with the first
    // frame that finds the log changed.
    if (LogDigest* d = activeDigest()) checked_ = d->hex();
}

// Takes and returns view coordinates but writes design coordinates, which do not depend on the
// window's size.
Recorder::ViewPoint Recorder::touch(Phase phase, ViewPoint at) {
    static constexpr const char* kWords[] = {"began", "moved", "ended", "cancelled"};
    auto* view = zel::Director::getInstance()->getOpenGLView();
    zel::Vec2 design = view->viewToDesign({at.x, at.y});
    std::string text = std::string("input ") + kWords[static_cast<int>(phase)] + " " + floatText(design.x) + " " +
                       floatText(design.y);
    // Read back as the replay reads it, and given to the game from there: the same floats both ways.
    script::LineResult parsed = script::parseLine(text, 0);
    if (parsed.command) {
        if (const auto* in = std::get_if<script::Input>(&parsed.command->action)) design = {in->x, in->y};
    }
    writeFrames();
    line(text);
    zel::Vec2 v = view->designToView(design);
    return {v.x, v.y};
}

void Recorder::backKey(bool down) {
    writeFrames();
    line(down ? "input back-down" : "input back-up");
}

void Recorder::text(const std::string& utf8) {
    writeFrames();
    line("text " + quotedWord(utf8));
}

void Recorder::deleteBackward() {
    writeFrames();
    line("input delete");
}

void Recorder::imeClose() {
    writeFrames();
    line("ime close");
}

void Recorder::rewardWatched() {
    writeFrames();
    line("host reward");
}

void Recorder::adClosed() {
    writeFrames();
    line("host ad-closed");
}

void Recorder::exitAnswered(bool yes) {
    writeFrames();
    line(yes ? "host exit yes" : "host exit no");
}

void Recorder::background() {
    writeFrames();
    line("app background");
}

void Recorder::foreground() {
    writeFrames();
    line("app foreground");
}

void Recorder::said(const std::string& text) {
    writeFrames();
    line("log " + quotedWord(text));
}

// The frame is counted before the digest is compared, so a fifth quiet frame that logs gives
// "frames 5" and then its check, in the order the replay needs.
void Recorder::frameRan() {
    if (finished_) return;
    ++quietFrames_;
    auto* director = zel::Director::getInstance();
    if (LogDigest* d = activeDigest(); d && d->hex() != checked_) {
        checked_ = d->hex();
        writeFrames();
        line("check " + std::to_string(director->getTotalFrames()) + " " + checked_);
    }
    zel::Scene* running = director->getRunningScene();
    std::string scene = running ? running->screenClassName() : std::string();
    // A scene change is written as a comment, which the replay skips; it also marks the point
    // where the collected lines reach the file.
    if (scene != scene_) {
        scene_ = scene;
        writeFrames();
        line("# scene " + (scene.empty() ? std::string("none") : scene) + " at " + gameTime() + " s (" + wallClock() + ")");
        flush();
    }
}

void Recorder::finish() {
    if (finished_) return;
    finished_ = true;
    writeFrames();
    // Catches what was logged after the last frame's check, such as by an input that no frame
    // followed.
    if (LogDigest* d = activeDigest(); d && d->hex() != checked_)
        line("check " + std::to_string(zel::Director::getInstance()->getTotalFrames()) + " " + d->hex());
    line("# end of the session at " + gameTime() + " s (" + wallClock() + ")");
    flush();
    out_.close();
}

} // namespace record
