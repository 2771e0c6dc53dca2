// The filter chain as text: pitch factors, the EQ map's cleaning and flatness, the chain for a
// key, an EQ and a loudness mode.

#include "velmora/base/errors.h"
#include "velmora/playback/chain.h"

#include <gtest/gtest.h>

#include <limits>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;
using json::Json;

// Each semitone multiplies the pitch by the twelfth root of two: 7 gives 2^(7/12) = 1.498307, and
// -12 gives exactly half. The text is compared, not a number, because it goes into the filter
// chain as it stands.
TEST(Chain, PitchFactorsWithSixDecimals) {
    const std::vector<std::pair<int, const char*>> cases = {
        {-12, "0.500000"}, {-7, "0.667420"}, {-5, "0.749154"}, {-3, "0.840896"}, {-2, "0.890899"},
        {-1, "0.943874"},  {0, "1.000000"},  {1, "1.059463"},  {2, "1.122462"},  {3, "1.189207"},
        {5, "1.334840"},   {7, "1.498307"},  {12, "2.000000"},
    };
    for (const auto& [semitones, text] : cases) EXPECT_EQ(pitch_text(semitones), text) << semitones;
}

TEST(Chain, CleanEqRoundsHalfEvenLimitsAndKeepsExtras) {
    struct Case {
        Json in;
        const char* field;
        Json want;
    };
    // Gains are limited to -12 to 12 and mid_f to 150 to 6000. Halves go to the even neighbour, so
    // 2.5 and 1.5 both give 2. Numbers in strings are read, with spaces around them allowed. An
    // empty or null gain is 0, but a mid_f of null or 0 means the default 1000, not the lower
    // limit that 100 is raised to.
    const std::vector<Case> cases = {
        {{{"low", 20}}, "low", 12},
        {{{"high", -30}}, "high", -12},
        {{{"low", -12.5}}, "low", -12},
        {{{"mid", 2.5}}, "mid", 2},
        {{{"mid", 1.5}}, "mid", 2},
        {{{"mid", "3.4"}}, "mid", 3},
        {{{"mid", " -2.6 "}}, "mid", -3},
        {{{"low", nullptr}}, "low", 0},
        {{{"low", ""}}, "low", 0},
        {{{"mid_f", 0}}, "mid_f", 1000},
        {{{"mid_f", nullptr}}, "mid_f", 1000},
        {{{"mid_f", 100}}, "mid_f", 150},
        {{{"mid_f", 149.5}}, "mid_f", 150},
        {{{"mid_f", 8000}}, "mid_f", 6000},
        {{{"mid_f", "440"}}, "mid_f", 440},
        {{{"preset", "x"}}, "preset", "x"},
    };
    for (const Case& c : cases) {
        const Json out = clean_eq(c.in);
        EXPECT_EQ(out[c.field], c.want) << json::dumps(c.in);
        // Json compares 12 and 12.0 as equal, so the check above would let a float through; whole
        // numbers must come out as integers.
        EXPECT_TRUE(out[c.field].is_number_integer() || !c.want.is_number()) << json::dumps(c.in);
        // Each input has a single key, yet the result must hold all four.
        for (const char* f : {"low", "mid", "mid_f", "high"}) EXPECT_TRUE(out.contains(f)) << json::dumps(c.in);
    }
    // None gives the flat EQ as a map of its own; the argument is never changed.
    Json none = clean_eq(nullptr);
    EXPECT_EQ(none, EQ_FLAT);
    // Writing to the result would show up in EQ_FLAT if the two shared their data.
    none["low"] = 5;
    EXPECT_EQ(EQ_FLAT["low"], 0);
    // 20 is above the limit, so cleaning in place would leave 12 here.
    const Json in = {{"low", 20}};
    clean_eq(in);
    EXPECT_EQ(in["low"], 20);
}

TEST(Chain, ValuesThatAreNoNumberRaise) {
    const double inf = std::numeric_limits<double>::infinity();
    // Text that names no number, a "nan" string, an infinite value and an array all raise, where a
    // number that is merely too big is limited instead.
    for (const Json& eq : {Json{{"low", "loud"}}, Json{{"mid_f", "1k"}}, Json{{"high", "nan"}}, Json{{"mid", inf}},
                           Json{{"low", Json::array({1})}}})
        EXPECT_THROW(clean_eq(eq), ValueError) << json::dumps(eq);
}

TEST(Chain, EqIsFlatCutsGainsTowardZero) {
    // Cutting turns 0.9 into 0, so that EQ is flat, although clean_eq would round it to 1. A gain
    // of -1.2 cuts to -1 and isn't flat. Missing gains count as 0, and mid_f doesn't matter since
    // it only places a band.
    const std::vector<std::pair<Json, bool>> cases = {
        {{{"low", 0.9}, {"mid", 0}, {"high", -0.5}}, true},
        {{{"mid_f", 500}}, true},
        {Json::object(), true},
        {{{"high", 1}}, false},
        {{{"mid", -1.2}}, false},
        {{{"low", "2"}}, false},
    };
    for (const auto& [eq, flat] : cases) EXPECT_EQ(eq_is_flat(eq), flat) << json::dumps(eq);
}

TEST(Chain, ChainTexts) {
    const QString rb = QStringLiteral("@rb:rubberband=pitch=quality:formant=preserved:pitch-scale=");
    // The flat graph still names all three bands with a gain of 0. The names after the @ signs
    // (low, mid, high) are part of the expected text.
    const QString flat_graph = QStringLiteral(
        "bass@low=g=0:f=100:t=s:w=0.7,equalizer@mid=f=1000:t=o:w=1.4:g=0,treble@high=g=0:f=8000:t=s:w=0.7");
    EXPECT_EQ(eq_graph(EQ_FLAT), flat_graph);
    struct Case {
        int key;
        Json eq;
        const char* loudness;
        QString text;
        bool with_eq;
    };
    // The order is fixed: pitch, then EQ, then loudness, so the limiter works on sound the EQ has
    // already raised. The pitch filter is there even at key 0, with a factor of 1.000000. A flat
    // EQ adds no @eq part, and "loud" gives the same chain as "off". In the last row a high of 40
    // becomes 12 and a mid_f of 20 becomes 150.
    const std::vector<Case> cases = {
        {0, EQ_FLAT, "off", rb + "1.000000", false},
        {-3, EQ_FLAT, "tame",
         rb + "0.840896,@loud:lavfi=[acompressor=threshold=0.25:ratio=3:attack=20:release=250:knee=4,"
              "alimiter=limit=0.89:attack=5:release=150:level=0]",
         false},
        {0, EQ_FLAT, "level", rb + "1.000000,@loud:lavfi=[apad=whole_dur=0.5,dynaudnorm=f=500:g=31:p=0.9:m=8]", false},
        {0, EQ_FLAT, "loud", rb + "1.000000", false},
        {2, {{"low", 3}, {"mid", -2}, {"mid_f", 1000}, {"high", 0}}, "limit",
         rb + "1.122462,@eq:lavfi=[bass@low=g=3:f=100:t=s:w=0.7,equalizer@mid=f=1000:t=o:w=1.4:g=-2,"
              "treble@high=g=0:f=8000:t=s:w=0.7],@loud:lavfi=[alimiter=limit=0.89:attack=5:release=150:level=0]",
         true},
        // An EQ written straight into the engine is cleaned on its way into the chain.
        {0, {{"high", 40}, {"mid_f", 20}}, "off",
         rb + "1.000000,@eq:lavfi=[bass@low=g=0:f=100:t=s:w=0.7,equalizer@mid=f=150:t=o:w=1.4:g=0,"
              "treble@high=g=12:f=8000:t=s:w=0.7]",
         true},
    };
    for (const Case& c : cases) {
        const Chain chain = af_chain(c.key, c.eq, QString::fromLatin1(c.loudness));
        EXPECT_EQ(chain.text, c.text) << c.key << " " << c.loudness;
        // with_eq has to agree with the text: true exactly in the rows whose chain has an @eq
        // part.
        EXPECT_EQ(chain.with_eq, c.with_eq) << c.key << " " << c.loudness;
    }
}
}  // namespace VELMORA_UNITY_ID
