#include "engine/store.h"

#include "engine/event_log.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "zel-store 1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Far beyond any real save (a few hundred bytes); what lies past it is not a store of ours.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string quoted(const fs::path& p) {
    // Appending in steps: "'" + string + "'" trips a false -Wrestrict in GCC 12 at -O2.
    std::string out = p.string();
    out.insert(out.begin(), '\'');
    out.push_back('\'');
    return out;
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

// The escapes cover exactly the bytes the line format relies on, plus CR and NUL so the file
// stays friendly to ordinary text tools.
void appendEscapedKey(std::string& out, std::string_view key) {
    for (char c : key) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
}

std::optional<std::string> unescapeKey(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

// Missing: nothing there yet. Unusable: something we must leave alone (no permission, a folder,
// a pipe or a device, a file far too large): it may be the player's progress or not ours at all.
enum class ReadResult { Ok, Missing, Unusable };

// POSIX reads rather than streams so a folder or a permission problem at the path is told apart
// from a file that simply is not there yet; non-blocking, so a FIFO at the path cannot hang the
// launch, and capped, so a device cannot be read without end.
ReadResult readWholeFile(const fs::path& file, std::string& out, std::string& why) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int err = errno;
        // ENOTDIR: a parent component is a file, so there is nothing of ours there.
        if (err == ENOENT || err == ENOTDIR) return ReadResult::Missing;
        why = err == EISDIR ? std::string("it is a folder") : "cannot open: " + errnoText(err);
        return ReadResult::Unusable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return ReadResult::Unusable;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        why = "it is " + std::to_string(st.st_size) + " bytes, more than a store can be";
        ::close(fd);
        return ReadResult::Unusable;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            if (out.size() > kMaxFileBytes) {
                why = "it grew past the size a store can be while being read";
                ::close(fd);
                return ReadResult::Unusable;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            why = "cannot read: " + errnoText(errno);
            ::close(fd);
            return ReadResult::Unusable;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

// Where the bytes of `file` really live: a symbolic link is followed so that a save replaces
// the link's target and the link itself stays.
fs::path resolveLinks(const fs::path& file) {
    fs::path p = file;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        fs::path target = fs::read_symlink(p, ec);
        if (ec) return p;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

struct Parsed {
    std::string key;
    KeyValueStore::Kind kind;
    int number;
};

bool parseLine(std::string_view line, Parsed& out) {
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    auto key = unescapeKey(line.substr(0, tab));
    if (!key) return false;
    out.key = std::move(*key);
    std::string_view value = line.substr(tab + 1);
    if (value == "true" || value == "false") {
        out.kind = KeyValueStore::Kind::Bool;
        out.number = value == "true" ? 1 : 0;
        return true;
    }
    // from_chars rejects '+', spaces and overflow of the 32-bit range, which is what we want.
    int n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return false;
    out.kind = KeyValueStore::Kind::Integer;
    out.number = n;
    return true;
}

// Returns an empty string on success, otherwise why the contents were rejected.
template <class Map>
std::string parseContents(std::string_view text, Map& values) {
    // An editor may have added a byte-order mark or turned the line ends into CRLF; the content
    // is still the player's. (A raw CR cannot be part of a key: keys write it as "\\r".)
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    if (text.empty()) return "empty file";
    auto lineAt = [&](std::size_t from, std::size_t nl) {
        std::string_view line = text.substr(from, nl - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };
    std::size_t pos = text.find('\n');
    if (lineAt(0, pos == std::string_view::npos ? text.size() : pos) != kHeader) return "unknown header";
    if (pos == std::string_view::npos) return "line 1 is cut short";
    ++pos;
    std::size_t lineNo = 1;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        ++lineNo;
        // Every line we write ends in '\n', so a bare tail means the file was cut short.
        if (nl == std::string_view::npos) return "line " + std::to_string(lineNo) + " is cut short";
        Parsed p;
        if (!parseLine(lineAt(pos, nl), p)) return "malformed line " + std::to_string(lineNo);
        if (!values.emplace(std::move(p.key), typename Map::mapped_type{p.kind, p.number}).second)
            return "duplicate key on line " + std::to_string(lineNo);
        pos = nl + 1;
    }
    return {};
}

// Picks the lowest free "<file>.corrupt-<N>" so earlier set-aside copies are never replaced.
std::optional<fs::path> unusedAsideName(const fs::path& file) {
    for (unsigned n = 1; n < 100000; ++n) {
        fs::path candidate = withSuffix(file, ".corrupt-" + std::to_string(n));
        std::error_code ec;
        fs::file_status st = fs::symlink_status(candidate, ec);
        if (st.type() == fs::file_type::not_found) return candidate;
    }
    return std::nullopt;
}

void setAside(const fs::path& file, const std::string& why) {
    std::string line = "store: " + quoted(file) + " is unreadable or corrupt (" + why + "); ";
    auto aside = unusedAsideName(file);
    std::error_code ec;
    if (aside) fs::rename(file, *aside, ec);
    if (aside && !ec)
        line += "kept aside as " + quoted(*aside) + ", starting empty";
    else
        line += "could not set it aside (" + (aside ? ec.message() : std::string("no free name")) +
                "), starting empty";
    logDebug(std::move(line));
}

bool writeAll(std::FILE* f, const std::string& data) {
    return std::fwrite(data.data(), 1, data.size(), f) == data.size();
}

// Makes the rename itself durable; without it a power cut could bring back the old directory entry.
std::string syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "cannot open directory: " + errnoText(errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    // Some file systems cannot sync a directory at all; the rename is then as safe as it gets.
    if (rc != 0 && err != EINVAL && err != EROFS) return "cannot sync directory: " + errnoText(err);
    return {};
}

} // namespace

KeyValueStore& KeyValueStore::instance() {
    static KeyValueStore store;
    return store;
}

KeyValueStore::~KeyValueStore() { unlock(); }

void KeyValueStore::unlock() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

void KeyValueStore::openInMemory() {
    unlock();
    file_.clear();
    sharedWithAnotherProcess_ = false;
    values_.clear();
}

void KeyValueStore::open(const std::filesystem::path& file) {
    openInMemory();
    if (file.empty()) return;
    file_ = file;
    const fs::path target = resolveLinks(file_);

    std::string text;
    std::string why;
    const ReadResult read = readWholeFile(target, text, why);
    if (read == ReadResult::Unusable) {
        logDebug("store: cannot use " + quoted(file_) + " (" + why +
                 "); left as it is, the game runs on defaults kept in memory");
        openInMemory();
        return;
    }
    // A folder that does not exist yet holds no other process's lock; the first flush takes it.
    std::error_code ec;
    if (fs::is_directory(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec)) acquireLock(target);
    switch (read) {
    case ReadResult::Missing:
    case ReadResult::Unusable: return;
    case ReadResult::Ok: {
        std::map<std::string, Value> loaded;
        why = parseContents(text, loaded);
        if (why.empty()) {
            values_ = std::move(loaded);
            return;
        }
        break;
    }
    }
    setAside(target, why);
}

// One writer per store: a second game process on the same file would race the first one's saves.
// The lock lives beside the file (the file itself is replaced on every save) and is held for as
// long as the store stays open. Returns false when another process holds it.
bool KeyValueStore::acquireLock(const std::filesystem::path& target) {
    if (lockFd_ >= 0) return true;
    if (sharedWithAnotherProcess_) return false;
    const fs::path lockFile = withSuffix(target, ".lock");
    lockFd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A folder we cannot create files in cannot take a save either; the flush will say so.
    if (lockFd_ < 0) return true;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        unlock();
        sharedWithAnotherProcess_ = true;
        logDebug("store: " + quoted(file_) +
                 " is in use by another game process; this one reads it but keeps its changes in memory only");
        return false;
    }
    removeLeftoverTemporaries(target);
    return true;
}

// Temporary files of saves that a crash or a kill cut short. Only the holder of the lock may
// remove them: another process's save in progress would have one too.
void KeyValueStore::removeLeftoverTemporaries(const std::filesystem::path& target) {
    const std::string prefix = target.filename().string() + ".tmp";
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

const KeyValueStore::Value* KeyValueStore::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    const Value* v = find(key);
    return v ? v->number != 0 : defaultValue;
}

int KeyValueStore::getIntegerForKey(const std::string& key, int defaultValue) const {
    const Value* v = find(key);
    return v ? v->number : defaultValue;
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    values_[key] = Value{Kind::Bool, value ? 1 : 0};
    EventLog::instance().add("store", {{"key", key}, {"value", value}});
}

void KeyValueStore::setIntegerForKey(const std::string& key, int value) {
    values_[key] = Value{Kind::Integer, value};
    EventLog::instance().add("store", {{"key", key}, {"value", static_cast<std::int64_t>(value)}});
}

KeyValueStore::Kind KeyValueStore::kind(const std::string& key) const {
    const Value* v = find(key);
    return v ? v->kind : Kind::Absent;
}

std::vector<std::string> KeyValueStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
}

bool KeyValueStore::flush() {
    EventLog::instance().add("store", {{"flush", true}});
    if (file_.empty()) {
        logDebug("store: in memory, flush writes nothing");
        return true;
    }
    if (sharedWithAnotherProcess_) {
        logDebug("store: " + quoted(file_) + " belongs to another game process; changes kept in memory only");
        return false;
    }
    auto fail = [this](const std::string& why) {
        logDebug("store: flush of " + quoted(file_) + " failed: " + why + "; values kept in memory");
        return false;
    };

    std::string text(kHeader);
    text += '\n';
    for (const auto& [key, value] : values_) {
        appendEscapedKey(text, key);
        text += '\t';
        if (value.kind == Kind::Bool)
            text += value.number ? "true" : "false";
        else
            text += std::to_string(value.number);
        text += '\n';
    }

    const fs::path target = resolveLinks(file_);
    const fs::path dir = target.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return fail("cannot create directory " + quoted(dir) + ": " + ec.message());
    }
    if (!acquireLock(target)) {
        logDebug("store: " + quoted(file_) + " belongs to another game process; changes kept in memory only");
        return false;
    }

    // Unique per process and save, so no two writers ever share one temporary file.
    static unsigned saves = 0;
    const fs::path tmp = withSuffix(target, ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++saves));
    std::FILE* f = std::fopen(tmp.c_str(), "wbx");
    if (!f) return fail("cannot create " + quoted(tmp) + ": " + errnoText(errno));
    std::string why;
    if (!writeAll(f, text) || std::fflush(f) != 0)
        why = "cannot write " + quoted(tmp) + ": " + errnoText(errno);
    else if (::fsync(::fileno(f)) != 0)
        why = "cannot sync " + quoted(tmp) + ": " + errnoText(errno);
    if (std::fclose(f) != 0 && why.empty()) why = "cannot close " + quoted(tmp) + ": " + errnoText(errno);
    if (!why.empty()) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return fail(why);
    }

    if (flushObserver_) flushObserver_("synced file");
    if (beforeRename_ && !beforeRename_()) return fail("interrupted before the rename");

    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return fail("cannot rename " + quoted(tmp) + ": " + ec.message());
    }
    if (flushObserver_) flushObserver_("renamed");
    removeLeftoverTemporaries(target);
    why = syncDirectory(dir);
    if (!why.empty()) return fail(why);
    if (flushObserver_) flushObserver_("synced folder");
    return true;
}

} // namespace zel
