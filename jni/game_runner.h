// The game as a host runs it: one launch per process, then frames, touches, the back key and the
// trips to the background. The JNI entry points are thin wrappers over this; a native host (or a
// test) can call it directly.
//
// The engine is single-threaded. Every operation here must run inside a GameCall, which holds
// one lock for the whole game, so a host may call from its UI thread and its drawing thread alike
// without the two ever running game code at once. The host callbacks of app/host.h are the
// exception: they are thread-safe by themselves and never take the lock.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>

namespace game::jni {

// Raised for a call the host makes at the wrong time (before start, or from inside one of its
// own methods while the game is calling it); the JNI layer turns it into IllegalStateException.
class WrongTimeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Holds the game lock for its lifetime. A host method that calls back into the game on the same
// thread would otherwise wait on itself for ever, so that is refused with WrongTimeError.
class GameCall {
public:
    explicit GameCall(const char* entryPoint);
    ~GameCall();
    GameCall(const GameCall&) = delete;
    GameCall& operator=(const GameCall&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

// Marks a stretch in which the thread holding the game lock is in the Java VM (a host method, a
// JNI call) with the game's state whole between two of its statements. The process may end
// meanwhile (System.exit from the host method itself or from another thread): the exit then saves
// the store and lets the process go without waiting for the lock, and the thread, should the VM
// let it return, never goes back into the game.
class OutsideTheGame {
public:
    OutsideTheGame();
    ~OutsideTheGame();
    OutsideTheGame(const OutsideTheGame&) = delete;
    OutsideTheGame& operator=(const OutsideTheGame&) = delete;
};

// True once the process has begun to exit: the host callbacks, which take no lock, stop reaching
// the game, whose statics are about to go.
bool exiting();

// Read once, by start().
struct LaunchSettings {
    // The event log grows by a record per sound, scene and host call; on a device nobody reads
    // it, so by default nothing is kept. Tests that read the log switch it on.
    bool keepEventLog = false;
};
LaunchSettings& launchSettings();

struct StartRequest {
    int frameWidth = 0;        // device pixels; 0 when the host does not know yet
    int frameHeight = 0;
    // The asset pack's folder, which the host copied it to. A folder of manifest tables (*.tsv)
    // and nothing else plays in manifest mode: the tables' sizes stand in for the files.
    std::string assetsDir;
    std::string storeFile;     // the saved progress; empty: kept in memory for this process only
};

// Boots the engine with the JNI host and runs the launch sequence. Only the first successful
// call launches; later ones (a re-created activity in the same process) change nothing and
// return false. Throws std::invalid_argument for a negative size, or an assets folder that is
// not given or does not exist.
bool start(const StartRequest& request);
bool isLaunched();

// One 1/60 s frame; nothing happens while the game is in the background. WrongTimeError before start.
void step();

// View pixels, origin at the top left of the frame given to start. Queued for the next frame.
// Before start there is no screen to touch, so they are dropped.
enum class TouchPhase { Down, Move, Up, Cancel };
void touch(TouchPhase phase, int id, float x, float y);
// The back key, released. Dropped before start.
void backKey();

// The application's lifecycle hooks (frame updates stop and start again). Dropped before start.
void enterBackground();
void enterForeground();

} // namespace game::jni
