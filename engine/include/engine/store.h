// The game's saved settings and progress: a small typed key-value store kept in one text file.
//
// The file is written whole on every flush, through a temporary file that is synced and renamed
// over the old one, so a crash or power loss leaves either the previous or the new contents.
// A file whose contents are malformed is never overwritten in place: it is set aside under a new
// name so a player's progress can still be recovered by hand, and the store starts empty. A file
// that cannot be opened or is not a regular file (no permission, a folder, a pipe, a device) is
// left alone: the store then runs in memory and says why. A symbolic link is written through.
// One process at a time writes a store: it holds an advisory lock on "<file>.lock" while open;
// a second process reads the file but keeps its changes in memory only.
//
// Format (version 1), UTF-8 or any other bytes, every line ending in '\n':
//     zel-store 1
//     <key>\t<value>
// where <value> is `true`, `false` or a 32-bit signed decimal integer, and in <key> the bytes
// backslash, tab, newline, carriage return and NUL are written as \\ \t \n \r \0. The writer
// sorts lines by key; the reader does not insist on it, and it also reads a leading UTF-8
// byte-order mark and CRLF line ends, which editors add. Anything else (unknown version, bad
// escape, out-of-range number, duplicate key, a missing final newline) makes the whole file count
// as corrupt: a half-trusted save is worse than a clean start with the old one kept.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zel {

// Main-thread only.
class KeyValueStore {
public:
    static KeyValueStore& instance();

    KeyValueStore() = default;   // in memory until open() is called
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Binds the store to `file` and replaces the values in memory with its contents. A missing
    // file gives an empty store. A corrupt one is renamed to "<file>.corrupt-<N>" (the lowest N
    // not already taken) and logged as a debug line; one that cannot be used is left alone and
    // the store runs in memory. Never throws, never blocks on what lies at the path.
    // An empty path is the same as openInMemory().
    void open(const std::filesystem::path& file);
    // Forgets the values and the file; flush() then only logs.
    void openInMemory();
    // Empty when in memory.
    const std::filesystem::path& file() const { return file_; }
    // Another process holds this store: flushes write nothing and return false.
    bool sharedWithAnotherProcess() const { return sharedWithAnotherProcess_; }

    // Absent keys give the default. A key holds one kind at a time, but either getter reads it:
    // a bool read of an integer is `value != 0`, an integer read of a bool is 0 or 1.
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    // Setting replaces the value and its kind; each set is logged as a "store" event.
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);

    enum class Kind { Absent, Bool, Integer };
    Kind kind(const std::string& key) const;
    bool has(const std::string& key) const { return kind(key) != Kind::Absent; }
    std::vector<std::string> keys() const;   // sorted bytewise

    // Writes every value to the file (creating its directory if needed) through a temporary file
    // that is synced, renamed over the old one, and then the folder synced: only then is the flush
    // done. Returns false and logs a debug line on failure; the values in memory are kept either
    // way. In memory it only logs.
    bool flush();
    // Forgets every value in memory; the file is untouched until the next flush.
    void clear() { values_.clear(); }

    // Called after the new contents are written and synced to the temporary file, just before it
    // replaces the old file. Returning false abandons the flush there, as a crash would, leaving
    // the temporary file behind. An empty function removes the hook.
    void setFlushInterruptForTesting(std::function<bool()> beforeRename) {
        beforeRename_ = std::move(beforeRename);
    }
    // Told each durable step of a flush as it completes: "synced file", "renamed", "synced folder".
    void setFlushObserverForTesting(std::function<void(const char* step)> observer) {
        flushObserver_ = std::move(observer);
    }

private:
    struct Value {
        Kind kind = Kind::Absent;
        int number = 0;   // a bool is kept as 0 or 1
    };

    const Value* find(const std::string& key) const;
    void unlock();
    bool acquireLock(const std::filesystem::path& target);
    static void removeLeftoverTemporaries(const std::filesystem::path& target);

    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    std::function<bool()> beforeRename_;
    std::function<void(const char*)> flushObserver_;
    int lockFd_ = -1;
    bool sharedWithAnotherProcess_ = false;
};

} // namespace zel
