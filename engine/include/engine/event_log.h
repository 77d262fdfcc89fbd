// The engine's event log: one record per observable happening (sounds, scene changes, host calls,
// store writes, debug lines), kept in memory for tests and optionally written as JSON lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zel {

// A field value of a log record. Arrays are numeric only (the on-screen box of a node).
using LogValue = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, std::vector<double>>;

struct LogField {
    std::string key;
    LogValue value;
};

struct LogRecord {
    double t = 0;     // simulated seconds since launch
    std::string ev;   // the kind: "sound", "scene", "host", ...
    std::vector<LogField> fields;

    const LogValue* get(std::string_view key) const;
    std::string str(std::string_view key) const;        // "" when absent or not a string
    std::int64_t integer(std::string_view key) const;   // 0 when absent or not a number
    double number(std::string_view key) const;          // 0 when absent or not a number
    bool flag(std::string_view key) const;              // false when absent or not a bool
    bool has(std::string_view key) const { return get(key) != nullptr; }
    std::string toJson() const;
};

// Main-thread only. The clock is set by the director so every record carries simulated time.
class EventLog {
public:
    static EventLog& instance();

    void add(std::string ev, std::vector<LogField> fields = {});
    void debug(std::string text) { add("log", {{"text", std::move(text)}}); }

    const std::vector<LogRecord>& records() const { return records_; }
    // Records of one kind, optionally only those whose string field `key` equals `value`.
    std::vector<const LogRecord*> find(std::string_view ev, std::string_view key = {},
                                       std::string_view value = {}) const;
    std::size_t count(std::string_view ev, std::string_view key = {}, std::string_view value = {}) const {
        return find(ev, key, value).size();
    }
    void clear() { records_.clear(); }

    // Every record is also written to `out` as one JSON line when set (nullptr stops it).
    void setSink(std::ostream* out) { sink_ = out; }
    // Records are kept in memory unless turned off (long headless runs that only stream).
    void setKeepRecords(bool keep) { keep_ = keep; }
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    double now() const { return clock_ ? clock_() : 0.0; }

private:
    std::vector<LogRecord> records_;
    std::ostream* sink_ = nullptr;
    bool keep_ = true;
    std::function<double()> clock_;
};

// Convenience for the engine's and the game's debug lines.
inline void logDebug(std::string text) { EventLog::instance().debug(std::move(text)); }

std::string jsonEscape(std::string_view s);

} // namespace zel
