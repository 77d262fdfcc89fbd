/*
 * Turns JSON text into a tree of Value objects, or into an error with line and column. The parser
 * is recursive descent over one shared position: value looks at the next character and hands over
 * to the string, number, array or object reader, and the last two call value again one level
 * deeper. The first failure is recorded and an empty optional is passed up through every caller.
 * The finished tree is read through lookups that answer a miss with a shared null value or empty
 * string instead of failing.
 */
#include "engine/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace zel::json {

namespace {

// Lookups return references, so a miss needs an object that outlives the call. Because a miss
// yields a null Value, lookups can be chained: v["a"]["b"] is null if "a" is absent.
const Value kNull;
const std::string kEmpty;
// Bounds the recursion, so deeply nested input gives an error instead of exhausting the stack. The
// root is at depth 0; a value at depth 256 is still accepted and one at 257 is refused.
constexpr int kMaxDepth = 256;

class Parser {
public:
    // Keeps only a view, so the text must outlive the parser.
    explicit Parser(std::string_view text) : s_(text) {}

    // Runs once per parser, since position and error state are not reset. Text left after the
    // value is an error too, which is why failed_ is checked even when a value was read. The
    // caller's error is written only on failure.
    std::optional<Value> document(ParseError* err) {
        skipSpace();
        std::optional<Value> v = value(0);
        if (v) {
            skipSpace();
            if (pos_ < s_.size()) fail("unexpected text after the document");
        }
        if (failed_) {
            if (err) *err = error_;
            return std::nullopt;
        }
        return v;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    bool failed_ = false;
    ParseError error_;

    std::optional<Value> fail(const std::string& message) {
        if (!failed_) {
            failed_ = true;
            error_.message = message;
            int line = 1, col = 1;
            for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i) {
                if (s_[i] == '\n') {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
            error_.line = line;
            error_.column = col;
        }
        return std::nullopt;
    }

    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    }

    // Moves on only after a full match, so a misspelt word is reported at its first letter.
    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    // Expects leading space to be skipped already. The first character alone decides the kind of
    // value, so no reader has to back out and try another.
    std::optional<Value> value(int depth) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        if (pos_ >= s_.size()) return fail("unexpected end of the document");
        char c = s_[pos_];
        switch (c) {
        case '{': return object(depth);
        case '[': return array(depth);
        case '"': {
            std::optional<std::string> str = string();
            if (!str) return std::nullopt;
            return Value::string(std::move(*str));
        }
        case 't':
            if (literal("true")) return Value::boolean(true);
            break;
        case 'f':
            if (literal("false")) return Value::boolean(false);
            break;
        case 'n':
            if (literal("null")) return Value();
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) return number();
        }
        return fail(std::string("unexpected character '") + c + "'");
    }

    // Checks the JSON grammar by hand before converting, because from_chars also takes forms that
    // JSON forbids, such as .5 or inf.
    std::optional<Value> number() {
        std::size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        auto digits = [&] {
            std::size_t d = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            return pos_ - d;
        };
        // A leading zero stands alone: in 01 the number ends after the 0, and the caller then
        // rejects the 1 as unexpected text.
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (digits() == 0) {
            return fail("a number needs digits");
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) return fail("a number needs digits after '.'");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (digits() == 0) return fail("a number needs digits in its exponent");
        }
        double d = 0;
        auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, d);
        if (ec != std::errc() || end != s_.data() + pos_ || !std::isfinite(d)) {
            // Goes back so that the error points at the start of the number, as for 1e999, and not
            // behind it.
            pos_ = start;
            return fail("number out of range");
        }
        return Value::number(d);
    }

    // Writes one code point as one to four UTF-8 bytes; the lead byte shows the length and each
    // later byte carries six bits. For 0xE9 the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
    // 0xA9.
    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits, in either case. On a bad digit the position is already past
    // it; the caller reports the error from there.
    std::optional<std::uint32_t> hex4() {
        if (pos_ + 4 > s_.size()) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') v |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= std::uint32_t(c - 'A' + 10);
            else return std::nullopt;
        }
        return v;
    }

    // Must be called with the position on the opening quote, and leaves it after the closing one.
    // Besides values it reads object keys, so it returns plain text and records its own errors
    // through fail.
    std::optional<std::string> string() {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (pos_ >= s_.size()) {
                fail("unterminated string");
                return std::nullopt;
            }
            char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // The cast matters where char is signed: without it, UTF-8 bytes from 0x80 up would be
            // negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in a string (write it as an escape)");
                return std::nullopt;
            }
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            ++pos_;
            if (pos_ >= s_.size()) {
                fail("unterminated string");
                return std::nullopt;
            }
            char e = s_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::optional<std::uint32_t> cp = hex4();
                if (!cp) {
                    fail("\\u needs four hex digits");
                    return std::nullopt;
                }
                if (*cp >= 0xD800 && *cp <= 0xDBFF) {
                    // A high surrogate must be followed by its low half.
                    std::optional<std::uint32_t> lo;
                    if (pos_ + 2 <= s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
                        pos_ += 2;
                        lo = hex4();
                    }
                    if (!lo || *lo < 0xDC00 || *lo > 0xDFFF) {
                        fail("unpaired surrogate in a \\u escape");
                        return std::nullopt;
                    }
                    *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*lo - 0xDC00);
                } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
                    fail("unpaired surrogate in a \\u escape");
                    return std::nullopt;
                }
                appendUtf8(out, *cp);
                break;
            }
            default:
                // Steps back so that the error points at the letter after the backslash.
                --pos_;
                fail(std::string("unknown escape '\\") + e + "'");
                return std::nullopt;
            }
        }
    }

    std::optional<Value> array(int depth) {
        ++pos_;
        Value arr = Value::array();
        skipSpace();
        // The empty array is handled before the loop, so a closing bracket met after a comma can
        // only be a trailing comma.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return arr;
        }
        while (true) {
            skipSpace();
            // The depth grows here and in object, the two places where value calls itself
            // indirectly.
            std::optional<Value> v = value(depth + 1);
            if (!v) return std::nullopt;
            arr.push(std::move(*v));
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                skipSpace();
                if (pos_ < s_.size() && s_[pos_] == ']') return fail("trailing comma in an array");
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return arr;
            }
            return fail("expected ',' or ']'");
        }
    }

    // Follows the same pattern as array, with a quoted key and a colon before each value. Repeated
    // keys are refused.
    std::optional<Value> object(int depth) {
        ++pos_;
        Value obj = Value::object();
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return obj;
        }
        while (true) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a key in quotes");
            // Remembered so that a duplicate is reported at its key; by the time insert refuses
            // it, the position is already behind the value.
            std::size_t keyPos = pos_;
            std::optional<std::string> key = string();
            if (!key) return std::nullopt;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return fail("expected ':' after the key");
            ++pos_;
            skipSpace();
            std::optional<Value> v = value(depth + 1);
            if (!v) return std::nullopt;
            // The key is copied, not moved, because the error message below still needs it.
            if (!obj.insert(*key, std::move(*v))) {
                pos_ = keyPos;
                return fail("duplicate key \"" + *key + "\"");
            }
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                skipSpace();
                if (pos_ < s_.size() && s_[pos_] == '}') return fail("trailing comma in an object");
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return obj;
            }
            return fail("expected ',' or '}'");
        }
    }
};

} // namespace

// The factories start from a default Value, which is null, and set the type together with the one
// member that belongs to it.
Value Value::boolean(bool b) {
    Value v;
    v.type_ = Type::Bool;
    v.bool_ = b;
    return v;
}

Value Value::number(double d) {
    Value v;
    v.type_ = Type::Number;
    v.number_ = d;
    return v;
}

Value Value::string(std::string s) {
    Value v;
    v.type_ = Type::String;
    v.string_ = std::move(s);
    return v;
}

Value Value::array() {
    Value v;
    v.type_ = Type::Array;
    return v;
}

Value Value::object() {
    Value v;
    v.type_ = Type::Object;
    return v;
}

// A value of another type gives the shared empty string, so the reference is valid in either case.
const std::string& Value::asString() const { return isString() ? string_ : kEmpty; }

// Objects keep their values in items_ too, so an index also works on them and gives the values in
// insertion order. An index past the end gives the null value.
const Value& Value::at(std::size_t i) const { return i < items_.size() ? items_[i] : kNull; }

// Searches the keys one by one: keys_[i] names items_[i], so both lists must stay the same length
// and order. Unlike operator[], this tells a missing key, nullptr, from a key whose value is null.
const Value* Value::find(std::string_view key) const {
    if (!isObject()) return nullptr;
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return &items_[i];
    return nullptr;
}

const Value& Value::operator[](std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : kNull;
}

// Meant for arrays only. The type is not checked, and on an object it would add a value without a
// key and break the pairing that find relies on.
void Value::push(Value v) { items_.push_back(std::move(v)); }

// On a repeated key it returns false and keeps the first value. Otherwise key and value are
// appended together, which keeps the two lists in step.
bool Value::insert(std::string key, Value v) {
    if (find(key)) return false;
    keys_.push_back(std::move(key));
    items_.push_back(std::move(v));
    return true;
}

std::string ParseError::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

// Each call gets a fresh parser. The error pointer may be null if the caller only needs to know
// whether parsing succeeded.
std::optional<Value> parse(std::string_view text, ParseError* error) { return Parser(text).document(error); }

} // namespace zel::json
