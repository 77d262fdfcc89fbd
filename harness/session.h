// A whole game run on the desktop platform: boots the real launch sequence with the recorder
// audio, the simulated host, the asset lookup, seeded randomness and a store file, then lets a
// caller play it as a child would — touches at design points, the back key, time passing — and
// read what happened. The tests, the benchmarks and the headless driver all play through it.
#pragma once

#include "harness/simulated_host.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/node.h"
#include "engine/ui/video_player.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace game {

struct SessionOptions {
    int frameWidth = 768;    // device pixels
    int frameHeight = 1024;
    std::uint32_t seed = 1;
    // Asset pack folders, searched in order. Empty: the manifest stands in for the files.
    std::vector<std::filesystem::path> assetDirs;
    std::filesystem::path manifest;   // read when set (sizes for manifest mode)
    std::filesystem::path storeFile;  // empty: an in-memory store
    int bannerHeight = 0;             // the simulated host's banner, device pixels
    std::ostream* logSink = nullptr;  // JSON lines as they happen
    bool keepLog = true;
    // A window's own parts in place of the headless ones. `audio`: the sound backend (null: a
    // recorder, read through audio()); `hostAround`: given the simulated host, the host the game
    // talks to (null: the simulated host itself); `urlOpener`: how links open (null: logged only).
    std::shared_ptr<zel::AudioBackend> audio;
    std::function<std::shared_ptr<HostBackend>(SimulatedHost&)> hostAround;
    std::function<void(const std::string&)> urlOpener;
    // How story videos play (null: the timing-only backend).
    std::shared_ptr<zel::ui::VideoBackend> video;
};

// The manifest that ships with the sources, for runs without an asset pack.
std::filesystem::path defaultManifestPath();

class Session {
public:
    explicit Session(SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs the launch sequence (the first scene starts). Globals start from their process-start
    // values, as in a new process; the store keeps what its file holds.
    void launch();

    // --- Time ----------------------------------------------------------------------------
    // Stops early (and every later call runs nothing) once stop() has been asked for.
    void frames(int n);
    void advance(double seconds);   // whole frames, rounded to the nearest
    double time() const;
    // Runs frames until `screenClass` is the running screen and no transition is left; false
    // after `seconds` of game time without it.
    bool runUntilShown(const std::string& screenClass, double seconds);
    // Runs frames until no scene change is running or waiting; false if one still is after
    // `seconds`. Counted in frames, so a stopped loop (time standing still) cannot hang it.
    bool runUntilScenesSettle(double seconds);

    // Ends a run from a signal handler: the frame under way finishes, no further one starts.
    // Async-signal-safe.
    static void stop();
    static bool stopped();
    static void clearStop();

    // --- Input (design coordinates, origin bottom left) -----------------------------------
    // Fingers 0..kFingers−1 touch independently; each press starts a new touch of that finger.
    // A move, release or cancel of a finger that is not down does nothing.
    static constexpr int kFingers = 10;
    void press(float x, float y, int finger = 0);
    void move(float x, float y, int finger = 0);
    void release(float x, float y, int finger = 0);
    // The system took the touch (a call came in, a gesture of the system): the game sees it
    // cancelled where it last was.
    void cancel(int finger = 0);
    // Down and up one frame apart; returns after the frame that delivered the release.
    void tap(float x, float y);
    void drag(float x1, float y1, float x2, float y2, double seconds);
    void key(int keyCode);
    void backKey();
    // Taps the centre of the on-screen box of the k-th (from 1) shown node showing `file`;
    // false when there is none.
    bool tapNode(const std::string& file, int k = 1);

    // --- Reading the game -----------------------------------------------------------------
    zel::Scene* scene() const;
    std::string sceneClass() const;   // the running screen's class
    // The k-th (from 1) node showing `file` in drawing order; `shownOnly` skips hidden ones.
    zel::Node* findNode(const std::string& file, int k = 1, bool shownOnly = false) const;
    std::vector<zel::Node*> allNodes() const;
    // The on-screen box in design coordinates.
    static zel::Rect screenBox(const zel::Node* node);
    // The running scene as `node` records, parents before children.
    std::vector<zel::LogRecord> tree() const;

    SimulatedHost& host() { return *host_; }
    // The recorder; only for a session without an audio backend of its own.
    zel::RecorderAudioBackend& audio() { return *audio_; }
    zel::EventLog& log() { return zel::EventLog::instance(); }
    const SessionOptions& options() const { return options_; }

    void enterBackground();
    void enterForeground();

private:
    zel::Vec2 toView(float x, float y) const;
    // Frames until `done()` holds, checked before each frame, at most `seconds` of them.
    template <class Done>
    bool runUntil(Done done, double seconds);

    SessionOptions options_;
    std::shared_ptr<SimulatedHost> host_;
    std::shared_ptr<zel::RecorderAudioBackend> audio_;
    int nextTouchId_ = 1;
    struct Finger {
        int id = 0;  // 0 while up
        zel::Vec2 at;
    };
    std::array<Finger, kFingers> fingers_{};
};

zel::LogRecord nodeRecord(const zel::Node* node);

} // namespace game
