// JSON-lines event log shared by the engine, the game, the tests and the headless driver.
#include "engine/event_log.h"

#include <cmath>
#include <cstdio>

namespace zel {

EventLog& EventLog::instance() {
    // Built on the first call and shared by all later ones; the language makes that first
    // construction thread-safe.
    static EventLog log;
    return log;
}

// Linear search, so the first field wins if a key occurs twice. The pointer refers into this
// record and must not outlive it.
const LogValue* LogRecord::get(std::string_view key) const {
    for (const auto& f : fields)
        if (f.key == key) return &f.value;
    return nullptr;
}

std::string LogRecord::str(std::string_view key) const {
    const LogValue* v = get(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return {};
}

// A missing or non-numeric field reads as 0, the same as a stored 0; use get to tell them apart. A
// double is cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
std::int64_t LogRecord::integer(std::string_view key) const {
    const LogValue* v = get(key);
    if (!v) return 0;
    if (auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (auto* d = std::get_if<double>(v)) return static_cast<std::int64_t>(*d);
    return 0;
}

double LogRecord::number(std::string_view key) const {
    const LogValue* v = get(key);
    if (!v) return 0;
    if (auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(v)) return *d;
    return 0;
}

bool LogRecord::flag(std::string_view key) const {
    const LogValue* v = get(key);
    if (v && std::holds_alternative<bool>(*v)) return std::get<bool>(*v);
    return false;
}

std::string jsonEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// JSON has no NaN or infinity, so those become null. Whole values below 1e15 in size print without
// a fraction, 3.0 as 3, and the limit keeps the cast within long long. Others keep six significant
// digits: 0.1234567 becomes 0.123457.
static void appendNumber(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        out += std::to_string(static_cast<long long>(d));
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    out += buf;
}

// The visitor needs one overload for each type LogValue can hold. Numbers inside an array go
// through appendNumber too, so they follow the same rules as single ones.
static void appendValue(std::string& out, const LogValue& v) {
    struct Visitor {
        std::string& out;
        void operator()(std::nullptr_t) { out += "null"; }
        void operator()(bool b) { out += b ? "true" : "false"; }
        void operator()(std::int64_t i) { out += std::to_string(i); }
        void operator()(double d) { appendNumber(out, d); }
        void operator()(const std::string& s) { out += '"'; out += jsonEscape(s); out += '"'; }
        void operator()(const std::vector<double>& a) {
            out += '[';
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i) out += ',';
                appendNumber(out, a[i]);
            }
            out += ']';
        }
    };
    std::visit(Visitor{out}, v);
}

// Writes t and ev first, then the fields in the order they were given. Keys are not checked for
// repeats, so a field named t or ev would appear a second time in the object.
std::string LogRecord::toJson() const {
    std::string out = "{\"t\":";
    // Simulated time is a whole number of frames; three decimals keep 1/60 s steps distinct.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", t);
    out += buf;
    out += ",\"ev\":\"";
    out += jsonEscape(ev);
    out += '"';
    for (const auto& f : fields) {
        out += ",\"";
        out += jsonEscape(f.key);
        out += "\":";
        appendValue(out, f.value);
    }
    out += '}';
    return out;
}

void EventLog::add(std::string ev, std::vector<LogField> fields) {
    LogRecord r{now(), std::move(ev), std::move(fields)};
    // The sink must be served before the record is moved into records_, because the move empties
    // it. Sink and memory are independent: either, both or neither may receive the record.
    if (sink_) *sink_ << r.toJson() << '\n';
    if (keep_) records_.push_back(std::move(r));
}

// An empty key matches on the event name alone. Values are compared through str, so a number or
// boolean field reads as an empty string and does not match its printed form. The returned
// pointers refer into records_ and last only as long as those entries.
std::vector<const LogRecord*> EventLog::find(std::string_view ev, std::string_view key,
                                             std::string_view value) const {
    std::vector<const LogRecord*> out;
    for (const auto& r : records_) {
        if (r.ev != ev) continue;
        if (!key.empty() && r.str(key) != value) continue;
        out.push_back(&r);
    }
    return out;
}

} // namespace zel
