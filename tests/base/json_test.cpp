#include "velmora/base/json.h"
#include "velmora/base/errors.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using velmora::json::Json;
namespace json = velmora::json;

TEST(Json, FloatFormLikeTheProgramsTexts) {
    struct Case { double v; const char* text; };
    const Case cases[] = {{1.0, "1.0"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {1e-05, "1e-05"}, {0.0001, "0.0001"},
                          {1e16, "1e+16"}, {123456789012345.0, "123456789012345.0"}, {1.5e300, "1.5e+300"},
                          {0.30000000000000004, "0.30000000000000004"}, {0.0, "0.0"}, {100.0, "100.0"}};
    for (const auto& c : cases) EXPECT_EQ(json::float_repr(c.v), c.text) << c.v;
}

TEST(Json, CompactAndIndentedForms) {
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
    EXPECT_EQ(json::dumps(Json("a\x7f\x01")), R"("a\u007f\u0001")");
    EXPECT_EQ(json::dumps_indent(small, 2), "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": []\n}");
}

TEST(Json, NestingPastTheLimitIsRefusedBothWays) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case { std::string text; bool ok; };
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
        EXPECT_EQ(json::loads(json::dumps(v)), v);
        EXPECT_EQ(json::loads(json::dumps_indent(v, 2)), v);
    }
    json::Json deep = json::Json::array();
    for (int i = 0; i < json::MAX_DEPTH; ++i) deep = json::Json::object({{"k", deep}});
    EXPECT_THROW(json::dumps(deep), velmora::ValueError);
    EXPECT_THROW(json::dumps_indent(deep, 2), velmora::ValueError);
}

TEST(Json, BadTextIsAValueError) {
    EXPECT_THROW(json::loads(std::string("{\"a\": ")), velmora::ValueError);
    EXPECT_EQ(json::loads(std::string("[1, 2.5]"))[1].get<double>(), 2.5);
}
}  // namespace VELMORA_UNITY_ID
