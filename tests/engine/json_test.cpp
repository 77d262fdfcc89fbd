// The JSON reader behind skeleton and atlas files: values, escapes, and where bad files go wrong.
#include "engine/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zel::json::parse;
using zel::json::ParseError;
using zel::json::Value;

TEST(Json, ReadsNestedDocumentsInFileOrder) {
    // The number mixes a sign, a fraction and an exponent: -12.5e1 is -12.5 × 10, so it reads as
    // -125.
    auto doc = parse(R"({"name": "Bomb", "n": -12.5e1, "ok": true, "none": null,
                        "list": [1, [2, {"deep": "x"}], []], "obj": {}})");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["name"].asString(), "Bomb");
    EXPECT_DOUBLE_EQ((*doc)["n"].asNumber(), -125);
    EXPECT_TRUE((*doc)["ok"].asBool());
    EXPECT_TRUE((*doc)["none"].isNull());
    // A missing key gives a null value, just as a stored null does, so isNull() alone can't tell
    // the two apart.
    EXPECT_TRUE((*doc)["absent"].isNull());
    EXPECT_EQ((*doc)["list"].at(1).at(1)["deep"].asString(), "x");
    EXPECT_EQ((*doc)["list"].at(2).size(), 0u);
    EXPECT_TRUE((*doc)["obj"].isObject());
    ASSERT_EQ(doc->keys().size(), 6u);
    EXPECT_EQ(doc->keys().front(), "name");
    EXPECT_EQ(doc->keys().back(), "obj");
    // Asking a value for the wrong type gives the fallback, not a crash.
    EXPECT_EQ((*doc)["name"].asNumber(7), 7);
    EXPECT_EQ((*doc)["n"].asString(), "");
}

TEST(Json, DecodesEscapesAndSurrogatePairsToUtf8) {
    // The raw string hands the backslashes to the parser undecoded. The last pair joins to 0x10000
    // + (0x3C << 10) + 0x386 = 0x1F386, which takes four UTF-8 bytes.
    auto doc = parse(R"(["a\"b\\c\/d\n\t", "\u00e9\u20ac", "\ud83c\udf86"])");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->at(0).asString(), "a\"b\\c/d\n\t");
    EXPECT_EQ(doc->at(1).asString(), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(doc->at(2).asString(), "\xF0\x9F\x8E\x86");  // a firework
}

TEST(Json, RefusesBadDocumentsAndSaysWhere) {
    struct Case {
        const char* text;
        const char* message;
        int line, column;
    };
    // Lines and columns count from 1 and point at where reading failed: a trailing comma is
    // reported at the closing bracket after it, an unterminated string one past its last
    // character. "01" fails at column 2 because 0 is already a whole number.
    const Case cases[] = {
        {"{\"a\": 1,}", "trailing comma in an object", 1, 9},
        {"[1, 2,]", "trailing comma in an array", 1, 7},
        {"{\"a\": 1,\n \"a\": 2}", "duplicate key \"a\"", 2, 2},
        {"\"open", "unterminated string", 1, 6},
        {"\"tab\there\"", "control character in a string", 1, 5},
        {"01", "unexpected text after the document", 1, 2},
        {"[1 2]", "expected ',' or ']'", 1, 4},
        {"{\"a\" 1}", "expected ':' after the key", 1, 6},
        {"\"\\ud83c\"", "unpaired surrogate", 1, 8},
        {"\"\\x\"", "unknown escape", 1, 3},
        {"-", "a number needs digits", 1, 2},
        {"1e999", "number out of range", 1, 1},
        {"", "unexpected end of the document", 1, 1},
        {"{} {}", "unexpected text after the document", 1, 4},
        {"tru", "unexpected character 't'", 1, 1},
    };
    for (const Case& c : cases) {
        ParseError err;
        EXPECT_FALSE(parse(c.text, &err)) << c.text;
        // A substring match, so the message may hold more than the words listed.
        EXPECT_NE(err.message.find(c.message), std::string::npos) << c.text << " -> " << err.text();
        EXPECT_EQ(err.line, c.line) << c.text << " -> " << err.text();
        EXPECT_EQ(err.column, c.column) << c.text << " -> " << err.text();
    }
}

TEST(Json, RefusesNestingDeepEnoughToExhaustTheStack) {
    // 256 levels must still parse, so a lower depth limit would break this test.
    std::string ok(256, '['), okEnd(256, ']');
    EXPECT_TRUE(parse(ok + okEnd));
    std::string deep(100000, '[');
    ParseError err;
    // The brackets are never closed, so the depth has to be checked on the way down; otherwise the
    // error would be the unexpected end.
    EXPECT_FALSE(parse(deep, &err));
    EXPECT_EQ(err.message, "nested too deeply");
}

} // namespace
