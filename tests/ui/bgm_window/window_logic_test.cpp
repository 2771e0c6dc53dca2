// The live view's texts and decisions: row marks, the playlist caption, the deck lines and time,
// the level meter and the Play button's state.

#include "velmora/ui/bgm_window/window_logic.h"

#include <gtest/gtest.h>


namespace VELMORA_UNITY_ID {
using namespace velmora::ui::bgm_window;

TEST(WindowLogic, RowMarksTheFirstStateThatApplies) {
    const struct {
        bool video, bad, playing, next;
        RowLook want;
    } cases[] = {
        {false, false, false, false, {"Song", false, RowTint::None}},
        {false, true, true, false, {"Song   (couldn't play)", false, RowTint::Gray}},  // bad wins over playing
        {false, false, true, true, {"▶  Song", true, RowTint::Gold}},  // playing is never also next
        {true, false, false, true, {"⏭  🎬 Song", false, RowTint::Blue}},
        {true, false, true, false, {"▶  🎬 Song", true, RowTint::Gold}},
    };
    for (const auto& c : cases) {
        const QString name = row_name(QStringLiteral("/m/x/Song.mp3"), c.video);
        EXPECT_EQ(row_look(name, c.bad, c.playing, c.next), c.want) << c.want.text.toStdString();
    }
    EXPECT_EQ(row_name(QStringLiteral("C:\\m\\a.b.mkv"), true), QStringLiteral("🎬 a.b"));
}

TEST(WindowLogic, CaptionAndDeckTexts) {
    EXPECT_EQ(playlist_caption(0, false), QStringLiteral("PLAYLIST · 0 SONGS"));
    EXPECT_EQ(playlist_caption(1, false), QStringLiteral("PLAYLIST · 1 SONG"));
    EXPECT_EQ(playlist_caption(12, false), QStringLiteral("PLAYLIST · 12 SONGS"));
    EXPECT_EQ(playlist_caption(1234, false), QStringLiteral("PLAYLIST · 1234 SONGS"));
    EXPECT_EQ(playlist_caption(12, true), QStringLiteral("READING FOLDER..."));

    EXPECT_EQ(now_line("Paper Boats", "Harbour"), QStringLiteral("Paper Boats  –  Harbour"));
    EXPECT_EQ(now_line("Paper Boats", ""), QStringLiteral("Paper Boats"));
    EXPECT_EQ(next_line("Paper Boats", "Harbour"), QStringLiteral("Next: Paper Boats – Harbour"));
    EXPECT_EQ(next_line("<b>x</b>", ""), QStringLiteral("Next: <b>x</b>"));

    EXPECT_EQ(now_time_text(65, 232), QStringLiteral("1:05  -2:47"));
    EXPECT_EQ(now_time_text(240, 232), QStringLiteral("4:00  -0:00"));  // past the end
    EXPECT_EQ(now_time_text(65, 0), QString());                       // no length yet
}

TEST(WindowLogic, MeterAndPlayState) {
    const struct {
        double level, volume;
        int want;
    } meter[] = {
        {30, 60, 50}, {60, 60, 100}, {0, 60, 0},
        {0.5, 0, 50},     // volume 0 divides by 1
        {80, 60, 133},    // a level above a lowered volume passes 100 (the bar ignores it)
        {59.9, 60.9, 99}, // volume cut to a whole number, the result toward zero
    };
    for (const auto& c : meter) EXPECT_EQ(meter_value(c.level, c.volume), c.want) << c.level << " " << c.volume;

    EXPECT_FALSE(music_on(0, 0));
    EXPECT_TRUE(music_on(60, 0));  // should be heard: Play shows pause at once
    EXPECT_TRUE(music_on(0, 12));  // still fading out after Pause
}
}  // namespace VELMORA_UNITY_ID
