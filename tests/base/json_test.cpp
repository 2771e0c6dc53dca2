/*
 * Checks the JSON layer both ways: the exact text it writes, the input it refuses, and how loosely
 * typed stored values are read as truth or numbers. The writing tests compare whole strings, so a
 * change in spacing, key order or escaping fails them. Nesting depth is limited in loads and in
 * both dump functions, and a breach is reported as ValueError, like malformed text.
 */
#include "velmora/base/json.h"
#include "velmora/base/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace VELMORA_UNITY_ID {
using velmora::json::Json;
namespace json = velmora::json;

TEST(Json, FloatFormLikeTheProgramsTexts) {
    struct Case { double v; const char* text; };
    // A whole double keeps ".0", which tells it from an integer. Exponents start below 0.0001 and
    // at 1e16 in these rows, and have a sign and at least two digits, as in "1e-05". The digits
    // are as many as it takes to read the same double back, hence the long 0.30000000000000004.
    const Case cases[] = {{1.0, "1.0"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {1e-05, "1e-05"}, {0.0001, "0.0001"},
                          {1e16, "1e+16"}, {123456789012345.0, "123456789012345.0"}, {1.5e300, "1.5e+300"},
                          {0.30000000000000004, "0.30000000000000004"}, {0.0, "0.0"}, {100.0, "100.0"}};
    for (const auto& c : cases) EXPECT_EQ(json::float_repr(c.v), c.text) << c.v;
}

TEST(Json, CompactAndIndentedForms) {
    // Keys come out in the order they are put in here, not sorted, so the order of these
    // assignments is part of the expected text.
    Json v = Json::object();
    v["name"] = "Zoë \"Z\"\n";
    v["n"] = 3;
    v["f"] = 2.0;
    v["list"] = Json::array({1, "x", nullptr, true});
    v["empty"] = Json::object();
    v["emoji"] = "\xF0\x9F\x8E\xA4";
    EXPECT_EQ(json::dumps(v),
              R"({"name": "Zo\u00eb \"Z\"\n", "n": 3, "f": 2.0, "list": [1, "x", null, true], "empty": {}, "emoji": "\ud83c\udfa4"})");
    Json small = Json::object();
    small["a"] = Json::array({1, 2});
    small["b"] = Json::array();
    // DEL is escaped as well, although JSON lets it stand in a string.
    EXPECT_EQ(json::dumps(Json("a\x7f\x01")), R"("a\u007f\u0001")");
    // An empty array stays "[]" on one line even when indented, and no line end follows the last
    // bracket.
    EXPECT_EQ(json::dumps_indent(small, 2), "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": []\n}");
}

TEST(Json, NestingPastTheLimitIsRefusedBothWays) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case { std::string text; bool ok; };
    // The first two rows sit on either side of the limit. The 400,000 brackets must end in an
    // exception and not in an exhausted call stack.
    const Case cases[] = {
        {nested(json::MAX_DEPTH), true},
        {nested(json::MAX_DEPTH + 1), false},
        {std::string(json::MAX_DEPTH + 1, '{'), false},
        {nested(400'000), false},
        // Brackets inside strings, also after an escaped quote, are text.
        {"[\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"]", true},
    };
    for (const Case& c : cases) {
        if (!c.ok) {
            EXPECT_THROW(json::loads(c.text), velmora::ValueError) << c.text.size();
            continue;
        }
        const json::Json v = json::loads(c.text);
        // Text at the limit must also be writable, so what loads accepts can be dumped and read
        // again in either form.
        EXPECT_EQ(json::loads(json::dumps(v)), v);
        EXPECT_EQ(json::loads(json::dumps_indent(v, 2)), v);
    }
    json::Json deep = json::Json::array();
    // The inner array is one level and each pass wraps one object round it, which makes MAX_DEPTH
    // + 1 levels, one too many.
    for (int i = 0; i < json::MAX_DEPTH; ++i) deep = json::Json::object({{"k", deep}});
    EXPECT_THROW(json::dumps(deep), velmora::ValueError);
    EXPECT_THROW(json::dumps_indent(deep, 2), velmora::ValueError);
}

TEST(Json, BadTextIsAValueError) {
    EXPECT_THROW(json::loads(std::string("{\"a\": ")), velmora::ValueError);
    EXPECT_EQ(json::loads(std::string("[1, 2.5]"))[1].get<double>(), 2.5);
}
TEST(Json, TruthAndNumbersOfStoredValues) {
    using F = json::Flags;
    const double nan = std::nan("");
    const std::optional<double> none;
    const std::optional<qint64> no_whole;
    // The plain columns hold what the readers return by default, the flag_ columns what they
    // return with as_numbers, under which true counts as 1 and false as 0. An empty optional means
    // "not a number".
    struct Case {
        Json v;
        bool truthy;
        std::optional<double> number, flag_number;
        std::optional<qint64> whole, flag_whole;
    };
    // A double is cut toward zero, so -2.9 gives -2, but text must itself be a whole number: "1e3"
    // reads as 1000.0 and yet has no whole value. The largest 64-bit unsigned value and 1e300
    // don't fit qint64 and give none. Containers are true when they hold something, even a lone 0.
    const Case cases[] = {
        {nullptr, false, none, none, no_whole, no_whole},
        {true, true, none, 1.0, no_whole, 1},
        {false, false, none, 0.0, no_whole, 0},
        {0, false, 0.0, 0.0, 0, 0},
        {-3, true, -3.0, -3.0, -3, -3},
        {std::uint64_t(18446744073709551615ULL), true, 18446744073709551615.0, 18446744073709551615.0, no_whole,
         no_whole},
        {0.0, false, 0.0, 0.0, 0, 0},
        {2.9, true, 2.9, 2.9, 2, 2},
        {-2.9, true, -2.9, -2.9, -2, -2},
        {1e300, true, 1e300, 1e300, no_whole, no_whole},
        {"", false, none, none, no_whole, no_whole},
        {"0", true, 0.0, 0.0, 0, 0},  // any text but "" is true, "0" and "false" too
        {"false", true, none, none, no_whole, no_whole},
        {" 2.5\t", true, 2.5, 2.5, no_whole, no_whole},
        {"\u00a0 42 \u2003", true, 42.0, 42.0, 42, 42},  // Unicode white space is stripped
        {"-7", true, -7.0, -7.0, -7, -7},
        {"1e3", true, 1000.0, 1000.0, no_whole, no_whole},
        {"12abc", true, none, none, no_whole, no_whole},
        {"abc", true, none, none, no_whole, no_whole},
        {Json::array(), false, none, none, no_whole, no_whole},
        {Json::array({0}), true, none, none, no_whole, no_whole},
        {Json::object(), false, none, none, no_whole, no_whole},
        {Json{{"a", 1}}, true, none, none, no_whole, no_whole},
    };
    for (const Case& c : cases) {
        const std::string at = json::dumps(c.v);
        EXPECT_EQ(json::truthy(c.v), c.truthy) << at;
        EXPECT_EQ(json::number(c.v), c.number) << at;
        EXPECT_EQ(json::number(c.v, F::as_numbers), c.flag_number) << at;
        EXPECT_EQ(json::whole_number(c.v), c.whole) << at;
        EXPECT_EQ(json::whole_number(c.v, F::as_numbers), c.flag_whole) << at;
    }
    // A stored NaN is true and comes back as it is; no whole number holds it.
    EXPECT_TRUE(json::truthy(Json(nan)));
    // NaN is unequal even to itself, so it can't be a table row compared with EXPECT_EQ. The 0.0
    // makes a missing number fail here too.
    EXPECT_TRUE(std::isnan(json::number(Json(nan)).value_or(0.0)));
    EXPECT_EQ(json::whole_number(Json(nan)), no_whole);
}

}  // namespace VELMORA_UNITY_ID
