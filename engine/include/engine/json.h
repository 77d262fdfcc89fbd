// A small JSON reader for the engine's data files (skeletons, atlases): a document tree and a
// strict parser that reports where a file goes wrong.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::json {

class Value {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Value() = default;
    static Value boolean(bool b);
    static Value number(double d);
    static Value string(std::string s);
    static Value array();
    static Value object();

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    bool asBool(bool fallback = false) const { return isBool() ? bool_ : fallback; }
    double asNumber(double fallback = 0) const { return isNumber() ? number_ : fallback; }
    // Empty when the value is not a string.
    const std::string& asString() const;

    // Elements of an array or values of an object, in file order; empty for other types.
    std::size_t size() const { return items_.size(); }
    const Value& at(std::size_t i) const;
    const std::vector<Value>& items() const { return items_; }
    // Keys of an object, parallel to items().
    const std::vector<std::string>& keys() const { return keys_; }

    // The member `key` of an object, or nullptr (also for non-objects).
    const Value* find(std::string_view key) const;
    // The member `key`, or a null value when it is absent.
    const Value& operator[](std::string_view key) const;

    void push(Value v);
    // Returns false (and changes nothing) when the object already has `key`.
    bool insert(std::string key, Value v);

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Value> items_;
    std::vector<std::string> keys_;
};

struct ParseError {
    std::string message;
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in bytes
    std::string text() const;  // "line 3, column 14: expected ',' or '}'"
};

// Parses one JSON document (RFC 8259): no comments, no trailing commas, no duplicate keys. Nesting
// deeper than 256 levels is refused rather than risking the stack on a hostile file.
std::optional<Value> parse(std::string_view text, ParseError* error = nullptr);

} // namespace zel::json
