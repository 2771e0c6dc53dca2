// The house EQ's widget-free side: the mid-frequency scale both ways, the frequency and gain
// texts, the built-in presets, the preset list's order and the box's match rules.

#include "velmora/ui/eq/eq_scale.h"
#include "tests/support/gtest_qt.h"
#include "velmora/playback/chain.h"

#include <QSet>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace eq = velmora::ui::eq;

namespace {

json::Json rec(int low, int mid, int mid_f, int high) {
    return json::Json{{"low", low}, {"mid", mid}, {"mid_f", mid_f}, {"high", high}};
}

}  // namespace

TEST(EqScale, PositionToFrequency) {
    // The expected values fit 150 * 40^(p/100), rounded to the nearest 10 below 1000 and to the
    // nearest 50 from there on. Position 50 gives 948.7 and so 950; position 52 gives 1021.4 and
    // so 1000.
    const std::pair<int, int> cases[] = {{0, 150},   {1, 160},   {10, 220},  {25, 380},  {33, 510},
                                         {50, 950},  {51, 980},  {52, 1000}, {53, 1050}, {58, 1250},
                                         {75, 2400}, {99, 5800}, {100, 6000}};
    for (const auto& [p, f] : cases) EXPECT_EQ(eq::_pos_to_f(p), f) << "position " << p;
}

TEST(EqScale, FrequencyToPosition) {
    // The way back takes the nearest whole position on the same curve, also for frequencies
    // between the steps: 1000 lies at 51.4 and 980 at 50.9, so both give 51, and 2500.4 gives 76
    // just as 2500 does.
    const std::pair<double, int> cases[] = {{150, 0},   {200, 8},   {350, 23},  {500, 33},  {980, 51},
                                            {1000, 51}, {1200, 56}, {2500, 76}, {2500.4, 76}, {3000, 81},
                                            {6000, 100}};
    for (const auto& [f, p] : cases) EXPECT_EQ(eq::_f_to_pos(f), p) << "frequency " << f;
}

TEST(EqScale, RoundTripsComeBackExceptTheSixSharedSteps) {
    // 96 different frequencies on 101 positions; six positions share theirs with a neighbour.
    QList<int> moved;
    QSet<int> freqs;
    for (int p = 0; p <= 100; ++p) {
        const int f = eq::_pos_to_f(p);
        freqs.insert(f);
        EXPECT_EQ(f < 1000 ? f % 10 : f % 50, 0) << p;
        if (eq::_f_to_pos(f) != p) moved.append(p);
    }
    // Going to a frequency and back can shift the position by one. Positions 57 and 58 both give
    // 1250, which goes back to 57; position 52 gives 1000, which goes back to 51, although 51
    // itself gives 980.
    EXPECT_EQ(moved, (QList<int>{1, 4, 7, 11, 52, 58}));
    EXPECT_EQ(freqs.size(), 96);
}

TEST(EqScale, FrequencyAndGainTexts) {
    // From 1000 up the text has one decimal, and a zero decimal is dropped. Halves follow the
    // binary value of the number, not the schoolbook rule: 1.05 is stored slightly above the half
    // and gives 1.1, 1.15 slightly below and also gives 1.1, and 1.25 is an exact tie that goes to
    // the even 1.2.
    const std::pair<int, const char*> hz[] = {{150, "150 Hz"},    {333, "333 Hz"},     {980, "980 Hz"},
                                              {999, "999 Hz"},    {1000, "1 kHz"},     {1050, "1.1 kHz"},
                                              {1150, "1.1 kHz"},  {1200, "1.2 kHz"},   {1250, "1.2 kHz"},
                                              {1350, "1.4 kHz"},  {1450, "1.4 kHz"},   {1650, "1.6 kHz"},
                                              {2000, "2 kHz"},    {2500, "2.5 kHz"},   {6000, "6 kHz"}};
    for (const auto& [f, text] : hz) EXPECT_EQ(eq::fmt_hz(f), QString::fromLatin1(text)) << f;
    const std::pair<int, const char*> db[] = {{0, "0 dB"}, {3, "+3 dB"}, {-4, "-4 dB"}, {12, "+12 dB"}, {-12, "-12 dB"}};
    for (const auto& [g, text] : db) EXPECT_EQ(eq::gain_text(g), QString::fromLatin1(text)) << g;
}

TEST(EqScale, BuiltInPresetsAreCleanAndInOrder) {
    const auto& b = eq::BUILT_IN();
    QStringList names;
    for (const auto& [name, r] : b) {
        names << name;
        EXPECT_EQ(playback::clean_eq(r), r) << name.toStdString();
        // Comparing the dumped text pins the order of the keys as well as their values.
        EXPECT_EQ(r.dump(), playback::clean_eq(r).dump()) << "key order of " << name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"Flat", "Clear vocals", "Cut the mud", "Tame harsh tracks", "Warm", "Bass boost",
                                  "Small speakers"}));
    EXPECT_EQ(b[0].second, playback::EQ_FLAT);
    EXPECT_EQ(b[2].second, rec(-1, -4, 350, 1));
    EXPECT_EQ(b[6].second, rec(-3, 2, 1200, 2));
}

TEST(EqScale, SavedPresetsFollowTheBuiltInsInLowerCasedCodePointOrder) {
    // The object has to keep the order in which names are put in: "alpha" goes in before "ALPHA"
    // and must come out before it. Keys sorted by byte would turn the two round.
    json::Json custom = json::Json::object();
    for (const char* n : {"charlie", "Beta", "alpha", "\xc3\x89tude", "zed", "ALPHA", "\xf0\x9f\x8e\xa4 mic", "\xef\xbc\xa1\xef\xbc\xa2"})
        custom[n] = rec(1, 0, 1000, 0);
    const auto list = eq::preset_list(custom);
    ASSERT_EQ(list.size(), 15u);
    QStringList saved;
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].saved, i >= 7) << i;
        if (list[i].saved) saved << eq::box_text(list[i]);
    }
    // "ALPHA" and "alpha" are equal lower-cased and keep their stored order; "é" (U+00E9) sorts
    // after "z", the full-width letters (U+FF41...) next, and the emoji (U+1F3A4) last: by code
    // point, not by UTF-16 unit (whose surrogates would put the emoji first).
    EXPECT_EQ(saved, (QStringList{QStringLiteral("\u2605 alpha"), QStringLiteral("\u2605 ALPHA"),
                                  QStringLiteral("\u2605 Beta"), QStringLiteral("\u2605 charlie"),
                                  QStringLiteral("\u2605 zed"), QStringLiteral("\u2605 \u00c9tude"),
                                  QStringLiteral("\u2605 \uff21\uff22"),
                                  QStringLiteral("\u2605 ") + QString::fromUtf8("\xf0\x9f\x8e\xa4 mic")}));
    EXPECT_EQ(eq::box_text(list[0]), QStringLiteral("Flat"));
}

TEST(EqScale, MatchAndSyncRules) {
    // The mid frequency counts only where the preset's mid gain is not 0.
    EXPECT_TRUE(eq::same(rec(0, 0, 1000, 0), rec(0, 0, 350, 0)));
    EXPECT_TRUE(eq::same(rec(-1, -4, 350, 1), rec(-1, -4, 350, 1)));
    EXPECT_FALSE(eq::same(rec(-1, -4, 350, 1), rec(-1, -4, 360, 1)));
    EXPECT_FALSE(eq::same(rec(0, 0, 1000, 0), rec(0, 0, 1000, 1)));

    json::Json custom = json::Json::object();
    custom["house"] = rec(0, 0, 500, 0);
    custom["Bass boost"] = rec(1, 1, 1000, 1);
    // sync_index counts from 1 and keeps 0 for "no preset", so its answers are one more than the
    // place in this list: "house" is list[8] and is answered as 9.
    const auto list = eq::preset_list(custom);  // 7 built-ins, then "Bass boost" (8), "house" (9)
    struct Case {
        const char* name;
        int current;
        json::Json eq;
        int want;
    };
    // The current entry wins if it still matches, then the saved presets are searched, then the
    // built-ins. With every gain at 0 the 200 Hz is ignored, so both "Flat" (1) and "house" (9)
    // match, and the current index decides between them. At a mid gain of 3, 2450 is not 2500, so
    // nothing matches.
    const Case cases[] = {
        {"a saved match comes before the built-in", 0, rec(0, 0, 200, 0), 9},
        {"the selected built-in stays selected", 1, rec(0, 0, 200, 0), 1},
        {"the selected saved preset stays", 9, rec(0, 0, 6000, 0), 9},
        {"a built-in when nothing saved matches", 0, rec(-2, 3, 2500, 1), 2},
        {"nothing matches", 3, rec(-2, 3, 2450, 1), 0},
        {"the plain entry of a stored name like a built-in moves to the saved one", 6, rec(1, 1, 1000, 1), 8},
        {"an index past the list searches", 42, rec(5, 0, 1000, 0), 6},
    };
    for (const Case& c : cases) EXPECT_EQ(eq::sync_index(list, c.current, c.eq), c.want) << c.name;
}

TEST(EqScale, NamesAreTrimmedAndCutByCodePoints) {
    const QString emoji = QString::fromUtf8("\xf0\x9f\x8e\xa4");  // two UTF-16 units, one code point
    const QString forty = emoji + QString(39, QLatin1Char('x'));
    // Blanks are trimmed first, the ideographic space U+3000 among them, and the rest is then cut
    // to 30 code points. The trim is not repeated after the cut: 29 letters and " bcd" keep the
    // blank as their 30th character.
    const struct {
        QString typed;
        QString want;
    } cases[] = {
        {QStringLiteral("  The Anchor  "), QStringLiteral("The Anchor")},
        {QStringLiteral(" \t\u3000 "), QString()},
        {forty, emoji + QString(29, QLatin1Char('x'))},
        {QString(29, QLatin1Char('a')) + QStringLiteral(" bcd "), QString(29, QLatin1Char('a')) + QStringLiteral(" ")},
    };
    for (const auto& c : cases) EXPECT_EQ(eq::clean_name(c.typed), c.want) << c.typed.toStdString();
    EXPECT_TRUE(eq::is_built_in(QStringLiteral("Flat")));
    // Unlike the order of the saved presets, this check minds upper and lower case.
    EXPECT_FALSE(eq::is_built_in(QStringLiteral("flat")));
}
}  // namespace VELMORA_UNITY_ID
