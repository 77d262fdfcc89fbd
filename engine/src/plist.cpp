// The property-list reader.
#include "plist.h"

#include <cstdint>
#include <vector>

namespace zel::plist {

namespace {

// Reads a property list in one forward pass into a tree of Elements, then flattens one dictionary
// of it into Scalars. Reader moves a single cursor through the text: document() takes the root,
// and element() calls itself for each child. A problem in the text is thrown as a Failure whose
// message already carries its line number, and readDictionary() catches it and returns nullopt
// plus the message. So the code in between needs no error returns, and a caller gets the whole
// dictionary or none of it.
struct Failure {
    std::string what;
};

// Text, decoded entities and CDATA are joined into text in document order, even around children,
// so where a run stood relative to a child is not kept.
struct Element {
    std::string name;
    int line = 0;
    bool selfClosing = false;
    std::string text;  // character data directly inside (only kept for leaf elements)
    std::vector<Element> children;
};

// Deep enough for any real property list, shallow enough that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Holds a view, not a copy, so the text must outlive the reader. pos_ never passes the end of the
// text, which keeps substr(pos_) valid; peek() has no check, so call it only after atEnd() is
// known to be false.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    Element document() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        skipMisc();
        if (atEnd() || peek() != '<') fail("expected the root element");
        Element root = element(0);
        skipMisc();
        if (!atEnd()) fail("text after the root element");
        return root;
    }

private:
    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return s_[pos_]; }
    bool startsWith(std::string_view t) const { return s_.substr(pos_, t.size()) == t; }
    [[noreturn]] void fail(const std::string& what) const { throw Failure{"line " + std::to_string(line_) + ": " + what}; }

    // All movement past the byte order mark goes through here, because this is where newlines are
    // counted for the messages.
    void advance(std::size_t n = 1) {
        for (std::size_t i = 0; i < n && pos_ < s_.size(); ++i, ++pos_)
            if (s_[pos_] == '\n') ++line_;
    }
    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n')) advance();
    }
    void skipPast(std::string_view terminator, const char* what) {
        std::size_t at = s_.find(terminator, pos_);
        if (at == std::string_view::npos) fail(std::string("unterminated ") + what);
        advance(at + terminator.size() - pos_);
    }
    // Prolog, comments, processing instructions, DOCTYPE and white space between elements.
    void skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                skipPast("?>", "processing instruction");
            } else if (startsWith("<!--")) {
                skipPast("-->", "comment");
            } else if (startsWith("<!DOCTYPE")) {
                skipDoctype();
            } else {
                return;
            }
        }
    }
    // Declarations between [ and ] have '>' of their own, so only one met with the bracket count
    // back at zero ends the DOCTYPE.
    void skipDoctype() {
        int bracket = 0;
        while (!atEnd()) {
            char c = peek();
            advance();
            if (c == '[') ++bracket;
            if (c == ']') --bracket;
            if (c == '>' && bracket <= 0) return;
        }
        fail("unterminated DOCTYPE");
    }

    std::string name() {
        std::size_t start = pos_;
        while (!atEnd()) {
            char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/' || c == '=') break;
            advance();
        }
        if (pos_ == start) fail("expected a name");
        return std::string(s_.substr(start, pos_ - start));
    }

    // Returns only with the cursor on '>' or '/', never at the end of the text; element() relies
    // on this when it peeks straight afterwards. Values are stepped over without being decoded.
    void skipAttributes() {
        for (;;) {
            skipSpace();
            if (atEnd()) fail("unterminated tag");
            if (peek() == '>' || peek() == '/') return;
            name();
            skipSpace();
            if (atEnd() || peek() != '=') fail("expected '=' after an attribute name");
            advance();
            skipSpace();
            if (atEnd() || (peek() != '"' && peek() != '\'')) fail("expected a quoted attribute value");
            char q = peek();
            advance();
            // Looks for the same quote that opened the value, so the other kind may appear inside
            // it.
            std::size_t end = s_.find(q, pos_);
            if (end == std::string_view::npos) fail("unterminated attribute value");
            advance(end + 1 - pos_);
        }
    }

    // Lead byte first, then six bits per following byte: 0xE9 becomes 0xC3 0xA9, and 0x20AC
    // becomes 0xE2 0x82 0xAC.
    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    void entity(std::string& out) {
        std::size_t end = s_.find(';', pos_);
        // The cursor is still on '&'. At most 11 characters may stand before the ';', so a stray
        // '&' fails here instead of taking in text up to some distant ';'.
        if (end == std::string_view::npos || end - pos_ > 12) fail("bad entity reference");
        std::string_view ref = s_.substr(pos_ + 1, end - pos_ - 1);
        if (ref == "amp") out += '&';
        else if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            std::uint32_t cp = 0;
            bool hex = ref[1] == 'x' || ref[1] == 'X';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty()) fail("bad character reference");
            for (char c : digits) {
                int d = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (d < 0) fail("bad character reference");
                cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                // Checked after each digit, so cp is at most 0x10FFFF before the next
                // multiplication and cannot wrap around 32 bits, however many digits follow.
                if (cp > 0x10FFFF) fail("character reference out of range");
            }
            appendUtf8(out, cp);
        } else {
            fail("unknown entity &" + std::string(ref) + ";");
        }
        advance(end + 1 - pos_);
    }

    Element element(int depth) {
        // The root is depth 0, so 65 levels pass and the next one fails before it recurses
        // further.
        if (depth > kMaxDepth) fail("elements nested too deeply");
        Element e;
        e.line = line_;
        advance();  // '<'
        e.name = name();
        skipAttributes();
        if (peek() == '/') {
            advance();
            if (atEnd() || peek() != '>') fail("expected '>' after '/'");
            advance();
            e.selfClosing = true;
            return e;
        }
        advance();  // '>'
        for (;;) {
            if (atEnd()) fail("<" + e.name + "> is not closed");
            char c = peek();
            if (c == '<') {
                if (startsWith("</")) {
                    advance(2);
                    std::string closing = name();
                    skipSpace();
                    if (atEnd() || peek() != '>') fail("expected '>' in a closing tag");
                    advance();
                    if (closing != e.name) fail("</" + closing + "> closes <" + e.name + ">");
                    return e;
                }
                // These forms must be tried before the fallback, which would take any other '<' as
                // the start of a child element.
                if (startsWith("<!--")) {
                    skipPast("-->", "comment");
                } else if (startsWith("<![CDATA[")) {
                    advance(9);
                    std::size_t end = s_.find("]]>", pos_);
                    if (end == std::string_view::npos) fail("unterminated CDATA section");
                    // Copied as it stands: an '&' inside CDATA does not start an entity.
                    e.text.append(s_.substr(pos_, end - pos_));
                    advance(end + 3 - pos_);
                } else if (startsWith("<?")) {
                    skipPast("?>", "processing instruction");
                } else {
                    e.children.push_back(element(depth + 1));
                }
            } else if (c == '&') {
                entity(e.text);
            } else {
                e.text += c;
                advance();
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Strings and data keep their white space, while numbers are trimmed but not checked to be
// numbers. A date is reported as a container, with empty text. An element name outside this list
// fails the whole read, not just its key.
Scalar scalar(const Element& e) {
    Scalar v;
    v.line = e.line;
    if (e.name == "string") {
        v.kind = Scalar::Kind::String;
        v.text = e.text;
    } else if (e.name == "real") {
        v.kind = Scalar::Kind::Real;
        v.text = trim(e.text);
    } else if (e.name == "integer") {
        v.kind = Scalar::Kind::Integer;
        v.text = trim(e.text);
    } else if (e.name == "true" || e.name == "false") {
        v.kind = Scalar::Kind::Bool;
        v.text = e.name;
    } else if (e.name == "data") {
        v.kind = Scalar::Kind::Data;
        v.text = e.text;
    } else if (e.name == "dict" || e.name == "array" || e.name == "date") {
        v.kind = Scalar::Kind::Container;
    } else {
        throw Failure{"line " + std::to_string(e.line) + ": <" + e.name + "> is not a property-list value"};
    }
    return v;
}

} // namespace

std::optional<std::unordered_map<std::string, Scalar>> readDictionary(std::string_view xml, std::string* error) {
    try {
        Element root = Reader(xml).document();
        const Element* dict = &root;
        if (root.name == "plist") {
            dict = nullptr;
            // No break here: with several dictionaries under the root, the last one is read. The
            // pointer leads into root, which must stay alive and unchanged.
            for (const auto& c : root.children)
                if (c.name == "dict") dict = &c;
            if (!dict) throw Failure{"line " + std::to_string(root.line) + ": <plist> holds no <dict>"};
        }
        if (dict->name != "dict") throw Failure{"line " + std::to_string(root.line) + ": the root is <" + root.name + ">, not <plist> or <dict>"};
        std::unordered_map<std::string, Scalar> out;
        const auto& items = dict->children;
        // Children are taken in pairs, a key and then its value, so a last key with no partner
        // fails.
        for (std::size_t i = 0; i < items.size(); i += 2) {
            if (items[i].name != "key")
                throw Failure{"line " + std::to_string(items[i].line) + ": expected <key>, found <" + items[i].name + ">"};
            if (i + 1 >= items.size())
                throw Failure{"line " + std::to_string(items[i].line) + ": key \"" + items[i].text + "\" has no value"};
            // Keys are trimmed, and a repeated key keeps its last value.
            out[trim(items[i].text)] = scalar(items[i + 1]);
        }
        return out;
    } catch (const Failure& f) {
        // error is written only on failure and may be null.
        if (error) *error = f.what;
        return std::nullopt;
    }
}

} // namespace zel::plist
