// The show control's texts and decisions: the fade lengths and countdown length read from the
// settings, the status lines, the time label's modes, colours and GET READY, the sync pill and
// the now-playing line.

#include "velmora/config/setting_rows.h"
#include "velmora/ui/main_window/show/host_logic_show.h"
#include "tests/support/outside_text.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::host_logic;
using velmora::json::Json;
using velmora::config::read_setting;
using namespace velmora::config::setting;

// Feeds one stored value to both settings, so each row shows how the same JSON reads as a fade and
// as a countdown. Numbers and numeric strings count, even with spaces around them; null, true, a
// list or "abc" give the defaults 4.0 and 15. The interruption fade follows the stop fade up to 2
// seconds: 1.5 stays 1.5, 10.0 becomes 2.0.
TEST(ShowLogic, SettingsReadAsFadeAndCountdownLengths) {
    struct Case {
        const char* stored;
        double interruption;
        double stop;
        int countdown;
    };
    // Through the one reader of each setting: stop_fade_seconds 4.0 within 0..10 to one decimal,
    // auto_play_delay 15 within 3..300.
    const Case cases[] = {
        {"10", 2.0, 10.0, 10},     {"0", 0.0, 0.0, 3},        {"-1", 0.0, 0.0, 3},       {"\"abc\"", 2.0, 4.0, 15},
        {"\"1.5\"", 1.5, 1.5, 3}, {"1.5", 1.5, 1.5, 3},      {"null", 2.0, 4.0, 15},    {"15.9", 2.0, 10.0, 15},
        {"[]", 2.0, 4.0, 15},      {"\" 3 \"", 2.0, 3.0, 3}, {"-0.5", 0.0, 0.0, 3},     {"true", 2.0, 4.0, 15},
        {"\"20\"", 2.0, 10.0, 20}, {"2.26", 2.0, 2.3, 3},    {"999", 2.0, 10.0, 300},
    };
    // The fade is rounded and the countdown cut to a whole number before the limits show: 2.26
    // reads as a fade of 2.3 and a countdown raised to 3, 15.9 as a fade held at 10.0 and a
    // countdown of 15.
    for (const Case& c : cases) {
        const Json v = Json::parse(c.stored);
        const double stop = read_setting(StopFadeSeconds, &v);
        EXPECT_DOUBLE_EQ(interruption_fade(stop), c.interruption) << c.stored;
        EXPECT_DOUBLE_EQ(stop, c.stop) << c.stored;
        EXPECT_EQ(read_setting(AutoPlayDelay, &v), c.countdown) << c.stored;
    }
    // 1e12 does not fit a 32-bit int, so the limit has to hold for values the result type cannot
    // carry as well.
    const Json huge(1e12);
    EXPECT_EQ(read_setting(AutoPlayDelay, &huge), 300);
}

TEST(ShowLogic, StatusLines) {
    // Without a singer id the line speaks of an empty rotation. With one, as in the next check,
    // only the name is shown and the id 7 appears nowhere.
    EXPECT_EQ(no_song_line(std::nullopt, QString()),
              QStringLiteral("Nobody is in the rotation yet. Add a singer and drag songs onto their name."));
    EXPECT_EQ(no_song_line(7, QStringLiteral("Sam")),
              QStringLiteral("Sam is next but has no song yet - drag a song onto their name, or right-click them "
                             "\u2192 Skip Their Turn"));
    // The first argument decides between finished and stopped early, and with it whether the line
    // speaks of history and undo or of the song staying in the queue.
    EXPECT_EQ(end_of_song_line(true, QStringLiteral("Sam"), QStringLiteral("Jolene")),
              QStringLiteral("Sam finished 'Jolene' (saved to history). Undo: Show menu > Put Last Song Back in Queue (undo)"));
    EXPECT_EQ(end_of_song_line(false, QStringLiteral("Sam"), QStringLiteral("Jolene")),
              QStringLiteral("'Jolene' was stopped early - kept in Sam's queue"));
    EXPECT_EQ(old_web_song_line(QStringLiteral("X")),
              QStringLiteral("'X' is an old web song and can't be played anymore. Remove it from the queue and pick "
                             "a song from the library."));
    EXPECT_EQ(could_not_play_line(QStringLiteral("X")),
              QStringLiteral("Couldn't play 'X' - it was left in the queue. Pick another song."));
    EXPECT_EQ(found_elsewhere_line(QStringLiteral("X")),
              QStringLiteral("Found 'X' in a different folder - playing it from there"));
    // The status wraps the finished countdown line, adding the prefix and the hint on how to
    // cancel. The braces mark the singer's name for test::isolated.
    EXPECT_EQ(countdown_status(countdown_line(QStringLiteral("Bo"), 12)),
              velmora::test::isolated("Auto-start: {Bo} starts in 12...  (press Stop to cancel)"));
    // An empty name leaves the space before "starts" in place; the line is not trimmed.
    EXPECT_EQ(countdown_line(QString(), 3), QStringLiteral(" starts in 3..."));
    EXPECT_EQ(undo_line(QStringLiteral("Bo")),
              QStringLiteral("Put Bo's last song back at the top of their queue - they're up next"));
    EXPECT_EQ(undo_line(std::nullopt), QStringLiteral("Nothing to undo"));
}

TEST(ShowLogic, TimeLabel) {
    // Each colour is a plain word, so the result names the one that was picked: "acc" while a song
    // is loaded, "long" above the length limit, "muted" between songs.
    const TimeColours c{QStringLiteral("acc"), QStringLiteral("long"), QStringLiteral("muted")};
    struct Case {
        const char* what;
        bool loaded;
        double pos, dur;
        std::optional<double> next;
        const char* text;
        const char* colour;
        bool ready;
    };
    // Times round to the nearest second with halves going to the even one: 15.5 shows as 0:16 and
    // 45.5 as 0:46, but 300.5 as 5:00 and 290.5 as 4:50. GET READY needs a song longer than 60 s
    // with less than 45 s left, so 44.9 of 61 s sets it and exactly 45.0 does not. Time left stops
    // at zero once the position passes the length.
    const Case cases[] = {
        {"length not known yet", true, 3.0, 0.0, std::nullopt, "0:03 / 0:00  (-0:00)", "acc", false},
        {"61 s song, 45.5 left", true, 15.5, 61.0, std::nullopt, "0:16 / 1:01  (-0:46)", "acc", false},
        {"61 s song, 44.9 left", true, 16.1, 61.0, std::nullopt, "0:16 / 1:01  (-0:45)", "acc", true},
        {"60 s song never", true, 59.0, 60.0, std::nullopt, "0:59 / 1:00  (-0:01)", "acc", false},
        {"exactly 45.0 left", true, 55.0, 100.0, std::nullopt, "0:55 / 1:40  (-0:45)", "acc", false},
        {"exactly the limit", true, 10.0, 300.0, std::nullopt, "0:10 / 5:00  (-4:50)", "acc", false},
        {"longer than the limit", true, 10.0, 300.5, std::nullopt, "0:10 / 5:00  (-4:50)", "long", false},
        {"past its length", true, 70.0, 65.0, std::nullopt, "1:10 / 1:05  (-0:00)", "acc", true},
        {"between songs, nothing next", false, 0, 0, std::nullopt, "0:00 / 0:00", "muted", false},
        {"next song is long", false, 0, 0, 420.0, "Next: 7:00", "long", false},
        {"next song is short", false, 0, 0, 180.0, "Next: 3:00", "muted", false},
    };
    for (const Case& k : cases) {
        // The limit is 300 s for each case and must be exceeded: a 300.0 s song keeps the accent,
        // a 300.5 s one turns "long". Between songs the same limit judges the next one, so 420 s
        // is long and 180 s is not.
        const TimeLook look = time_look(k.loaded, k.pos, k.dur, k.next, 300.0, c);
        EXPECT_EQ(look.text, QString::fromUtf8(k.text)) << k.what;
        EXPECT_EQ(look.colour, QString::fromLatin1(k.colour)) << k.what;
        EXPECT_EQ(look.get_ready, k.ready) << k.what;
    }
}

// Zero delay is the neutral state: no sign and the base style untouched. Any other tested value
// shows its sign, plus included, and gets the accent.
TEST(ShowLogic, LiveReadOuts) {
    const QString base = QStringLiteral("B;");
    EXPECT_EQ(sync_pill(0, QStringLiteral("#f0a020"), base).text, QStringLiteral("0ms"));
    EXPECT_EQ(sync_pill(0, QStringLiteral("#f0a020"), base).style, base);
    EXPECT_EQ(sync_pill(-35, QStringLiteral("#f0a020"), base).text, QStringLiteral("-35ms"));
    EXPECT_EQ(sync_pill(120, QStringLiteral("#f0a020"), base).text, QStringLiteral("+120ms"));
    // Colour and weight are appended after the base style, so they win over an earlier colour
    // declared there.
    EXPECT_EQ(sync_pill(-35, QStringLiteral("#f0a020"), base).style, QStringLiteral("B;color:#f0a020; font-weight:bold;"));
    // Pause is offered only for the first flag set and the second clear; paused or with nothing
    // loaded, the button says Play.
    EXPECT_EQ(play_caption(true, false), QStringLiteral("\u23F8 Pause"));
    EXPECT_EQ(play_caption(true, true), QStringLiteral("\u25B6 Play"));
    EXPECT_EQ(play_caption(false, false), QStringLiteral("\u25B6 Play"));
    // An em dash parts the singer from the song, and an en dash the artist from the title. The
    // paused mark is added at the end and leaves the rest unchanged.
    EXPECT_EQ(now_playing_line(QStringLiteral("Sam"), QStringLiteral("Dolly"), QStringLiteral("Jolene"), false),
              QStringLiteral("Sam \u2014 Dolly \u2013 Jolene"));
    EXPECT_EQ(now_playing_line(QStringLiteral("Sam"), QStringLiteral("Dolly"), QStringLiteral("Jolene"), true),
              QStringLiteral("Sam \u2014 Dolly \u2013 Jolene   (PAUSED)"));
}
}  // namespace VELMORA_UNITY_ID
