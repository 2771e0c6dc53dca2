// The music window's palette: theme values taken or refused, the light/dark switch, the stripe
// mix, the waveform to draw and minutes-and-seconds texts.

#include "velmora/ui/bgm_window/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using json::Json;

namespace {

// Tests the palette that the music window's parts share, and the small helpers next to it. Themes
// go in through set_palette, which changes one global palette, and the result is read back through
// palette(). Because that state outlives a test, the fixture puts the first palette back before
// and after its test. The helper tests need no fixture, as they only compare return values.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override { reset_palette(); }
    void TearDown() override { reset_palette(); }
};

}  // namespace

TEST_F(PaletteTest, SetPaletteFromThemes) {
    struct Case {
        const char* name;
        std::vector<Json> themes;                // applied in turn from the first palette
        std::function<void(Palette&)> expect;    // changes to the first palette
    };
    // What any call gives from the first palette when the theme changes nothing.
    auto untouched = [](Palette& p) { p.ALT = "#212327"; };
    // ALT is expected in every row because it is mixed anew, 6 % of the way from BG to TEXT. In
    // the full dark theme red runs from 21 towards 232: 21 + 0.06 * 211 = 33.66, cut to 33, hex
    // 21.
    const Case cases[] = {
        {"none", {nullptr}, untouched},
        {"empty", {Json::object()}, untouched},
        {"not a map", {Json::array({"#ffffff"})}, untouched},
        {"dark, every key",
         {Json{{"window_bg", "#15171c"}, {"panel_bg", "#1d2028"}, {"input_bg", "#262a35"}, {"selection", "#3a4155"},
               {"text", "#e8eaf0"}, {"muted_text", "#8a90a2"}, {"accent", "#f0a020"}, {"wave_bg", "#101216"},
               {"wave_unplayed", "#4a5368"}, {"accent_text", "#15171c"}, {"wave_cursor", "#fffffe"},
               {"next_singer", "#1565c0"}}},
         [](Palette& p) {
             // One key, selection, sets both LINE and SEL. The accent goes to GOLD, which already
             // holds #f0a020 in the first palette, so no change is listed for it.
             p.BG = "#15171c", p.PANEL = "#1d2028", p.PANEL2 = "#262a35", p.LINE = p.SEL = "#3a4155";
             p.TEXT = "#e8eaf0", p.MUTED = "#8a90a2", p.WAVE_BG = "#101216", p.ACC_TEXT = "#15171c";
             p.CURSOR = "#fffffe", p.ALT = "#212328";  // next_singer counts only on light backgrounds
         }},
        {"light without next_singer", {Json{{"window_bg", "#eef0f4"}}},
         [](Palette& p) {
             p.BG = "#eef0f4", p.ALT = "#eceef2", p.BLUE = "#1f5fa8", p.VOCAL = "#b0127f";
         }},
        {"light with next_singer", {Json{{"window_bg", "#eef0f4"}, {"next_singer", "#1565C0"}}},
         [](Palette& p) {
             // The value is kept as the theme spells it, capital C included.
             p.BG = "#eef0f4", p.ALT = "#eceef2", p.BLUE = "#1565C0", p.VOCAL = "#b0127f";
         }},
        {"lightness 128 is dark", {Json{{"window_bg", "#808080"}, {"next_singer", "#010203"}}},
         [](Palette& p) { p.BG = "#808080", p.ALT = "#858585"; }},
        {"lightness 129 is light", {Json{{"window_bg", "#818181"}, {"next_singer", "#010203"}}},
         [](Palette& p) {
             // Light starts strictly above 128, so this row takes next_singer and the one before
             // it doesn't.
             p.BG = "#818181", p.ALT = "#868686", p.BLUE = "#010203", p.VOCAL = "#b0127f";
         }},
        {"light, then dark again", {Json{{"window_bg", "#eef0f4"}}, Json{{"window_bg", "#000000"}}},
         [](Palette& p) { p.BG = "#000000", p.ALT = "#0c0d0d"; }},
        {"a later partial theme keeps earlier colours",
         {Json{{"text", "#ffffff"}, {"accent", "#ff0000"}}, Json{{"accent", "#00ff00"}}},
         [](Palette& p) { p.TEXT = "#ffffff", p.GOLD = "#00ff00", p.ALT = "#232529"; }},
        {"unparsable values keep the colour held; a named colour is stored as given",
         {Json{{"window_bg", "#eef0f4"}},
          Json{{"window_bg", "red; } QWidget { background: url(x)"}, {"text", 5}, {"panel_bg", "red"},
               {"accent", ""}, {"next_singer", "#zzz"}}},
         [](Palette& p) {
             // The refused window_bg leaves the first theme's light background in force, so BLUE
             // and VOCAL keep their light values. "red" parses as a colour name and is stored as
             // that word, not as hex.
             p.BG = "#eef0f4", p.PANEL = "red", p.ALT = "#eceef2", p.BLUE = "#1f5fa8", p.VOCAL = "#b0127f";
         }},
    };
    for (const Case& c : cases) {
        // The fixture resets once per test, not per row; without this a row would start from the
        // colours of the row before.
        reset_palette();
        for (const Json& t : c.themes) set_palette(t);
        // Starts from the defaults, so a colour that a row doesn't mention is checked to be
        // unchanged, such as BLUE after going from light back to dark.
        Palette want;
        c.expect(want);
        EXPECT_EQ(palette(), want) << c.name << ": BG " << palette().BG.toStdString() << " ALT "
                                   << palette().ALT.toStdString() << " BLUE " << palette().BLUE.toStdString();
    }
}

TEST(PaletteHelpers, Mix) {
    const struct {
        const char *a, *b;
        double f;
        const char* want;
    } cases[] = {
        {"#16181c", "#d8dbe0", 0.06, "#212327"},  // 33.64, 35.7, 39.76 truncated
        {"#eef0f4", "#d8dbe0", 0.06, "#eceef2"},  // downwards: 236.68 -> 236
        {"#16181c", "#d8dbe0", 0.0, "#16181c"},
        {"#16181c", "#D8DBE0", 1.0, "#d8dbe0"},   // lower-case output
        {"nope", "#646464", 0.5, "#323232"},      // unparsable counts as black
        {"white", "black", 0.5, "#7f7f7f"},
    };
    // Channels are cut, not rounded: white and black at 0.5 give 127.5, which becomes 127, hex 7f.
    for (const auto& c : cases) EXPECT_EQ(_mix(c.a, c.b, c.f), QString::fromLatin1(c.want)) << c.a << " " << c.b;
}

TEST(PaletteHelpers, MinutesAndSeconds) {
    const struct {
        std::optional<double> t;
        const char* want;
    } cases[] = {
        {std::nullopt, "0:00"}, {0.0, "0:00"},   {-5.0, "0:00"},     {59.9, "0:59"},
        {600.0, "10:00"},       {3725.0, "62:05"}, {61.999, "1:01"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
    };
    // Minutes run on past an hour: 3725 s is 62 * 60 + 5, so "62:05". The -1 only labels a missing
    // time in the failure text.
    for (const auto& c : cases) EXPECT_EQ(_mmss(c.t), QString::fromLatin1(c.want)) << c.t.value_or(-1);
}

TEST(PaletteHelpers, DrawnIsTheShapeUnlessEmpty) {
    const bgm::Peaks peaks = std::make_shared<const std::vector<float>>(std::vector<float>{0.5f});
    const bgm::Peaks shape = std::make_shared<const std::vector<float>>(std::vector<float>{0.2f});
    const bgm::Peaks empty = std::make_shared<const std::vector<float>>();
    // A null shape and an empty one both fall back to the peaks. Comparing shared pointers
    // compares the lists' addresses, not their values.
    EXPECT_EQ(_drawn(bgm::AnalysisRecord{peaks, nullptr}), peaks);
    EXPECT_EQ(_drawn(bgm::AnalysisRecord{peaks, empty}), peaks);
    EXPECT_EQ(_drawn(bgm::AnalysisRecord{peaks, shape}), shape);  // the record's own list, not a copy
}
}  // namespace VELMORA_UNITY_ID
