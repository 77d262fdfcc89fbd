// Recording a window session as a driver script, and the digest of the event log that lets the
// replay of a recording tell where it stopped reproducing it.
//
// A recording is a script like any other (README: "Recording a session"): the session lines
// first (seed, frame, banner, store), then every input at its frame — `input` lines for touches and
// keys, `text`, `ime close`, the host's answers — with `frames N` for the frames between them, and a
// `check FRAME DIGEST` after each frame that logged something, so a replay that logs otherwise
// names the first frame that differs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace record {

// FNV-1a over every byte written through it, passed on to `target` (which may be null).
class LogDigest : public std::streambuf {
public:
    explicit LogDigest(std::ostream* target) : target_(target) {}
    std::string hex() const;
    std::ostream& stream() { return stream_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void add(const char* s, std::size_t n);
    std::ostream* target_;
    std::uint64_t hash_ = 14695981039346656037ull;
    std::ostream stream_{this};
};

// The digest `check` lines compare with: the one the running program's log goes through (null: no
// digest kept, so `check` lines cannot be judged).
void setActiveDigest(LogDigest* digest);
LogDigest* activeDigest();

// The shortest decimal text that reads back as the same float: what a recording writes, so a
// replay delivers the very coordinates the window did.
std::string floatText(float v);

// Writes a session as a script, line by line as it goes. Lines collect in memory and reach the file
// whole at every scene change and at finish(), so a file cut off by a killed process ends on a
// complete line, after the last scene it flushed.
class Recorder {
public:
    // Null, with the reason in `why`, when `file` cannot be written.
    static std::unique_ptr<Recorder> open(const std::filesystem::path& file, std::string& why);
    ~Recorder();

    const std::filesystem::path& file() const { return file_; }

    // The copy of the starting store, named relative to the recording (empty: the session had no
    // store file); before header().
    void setStoreName(std::string name) { storeName_ = std::move(name); }
    // The session lines, written before the game starts.
    void header(std::uint32_t seed, int frameW, int frameH, int bannerPixels);

    // Between frames, in the order the window gives them to the game.
    enum class Phase { Began, Moved, Ended, Cancelled };
    // Returns the view point to give the game: the one the written line gives in a replay.
    struct ViewPoint {
        float x = 0, y = 0;
    };
    ViewPoint touch(Phase phase, ViewPoint at);
    void backKey(bool down);
    void text(const std::string& utf8);
    void deleteBackward();
    void imeClose();
    void rewardWatched();
    void adClosed();
    void exitAnswered(bool yes);
    void background();
    void foreground();
    // A line the window wrote into the event log, which the replay writes again.
    void said(const std::string& text);

    // After every frame the game ran.
    void frameRan();
    // The session is over: the rest is written and the file closed. Idempotent.
    void finish();

private:
    Recorder() = default;
    void line(const std::string& text);
    void writeFrames();
    void flush();

    std::filesystem::path file_;
    std::ofstream out_;
    std::string pending_;
    long quietFrames_ = 0;   // frames run since the last line
    std::string checked_;    // the log's digest at the last check written
    std::string scene_;      // the running scene's class after the last frame
    std::string storeName_;
    bool finished_ = false;
};

// Text as a double-quoted script word.
std::string quotedWord(const std::string& text);

} // namespace record
