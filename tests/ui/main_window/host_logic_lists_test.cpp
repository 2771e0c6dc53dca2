// The rotation and queue lists' texts and decisions: rotation rows (markers, colours, place
// widths, wait lines, tooltips), queue rows (extras, lengths, the LONG mark), the changeover's
// bounds and learning step, the marquee's wait texts and the key and tempo pills.

#include "velmora/config/setting_rows.h"
#include "velmora/ui/main_window/show/host_logic_lists.h"
#include "tests/support/outside_text.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::host_logic;
using velmora::json::Json;

namespace {

// Builds a row with no state set; the cases switch on what they need. The three colours are
// inputs, so a result that shows one of them proves which state won.
RotationRowInputs singer(int place, const char* name, qint64 waiting, qint64 sung) {
    RotationRowInputs in;
    in.place = place;
    in.name = QString::fromUtf8(name);
    in.waiting = waiting;
    in.sung = sung;
    in.current_singer_colour = QStringLiteral("#2e7d32");
    in.next_singer_colour = QStringLiteral("#1565c0");
    in.muted_colour = QStringLiteral("#777777");
    return in;
}

// The text that ends each rotation tooltip. It holds bullets outside Latin-1, so it has to be read
// with fromUtf8.
const char* kHelp =
    "\nDouble-click for song history • right-click for options • drag to reorder • drop songs here to queue • "
    "Delete to remove";

}  // namespace

// The marker and the colours rank the states differently. The marker goes break, stage, next; the
// background goes stage, then next, which turns red when the song has a problem. A break alone
// only dims the text.
TEST(ListsLogic, RotationRows) {
    struct Case {
        const char* what;
        RotationRowInputs in;
        const char* text;
        const char* background;
        const char* foreground;
    };
    // Takes the row by value, so a change made for one case cannot leak into another.
    auto with = [](RotationRowInputs in, auto&& change) {
        change(in);
        return in;
    };
    // Places are padded to two characters, so 9 and 10 line up and 100 pushes the row one further.
    // The sung count is left out at zero, and \"(no song yet)\" needs both next and an empty
    // queue: Ed, on break with no songs, does not get it.
    const Case cases[] = {
        {"next, no song yet", with(singer(1, "Sam", 0, 0), [](auto& r) { r.next = true; }),
         " 1.  {Sam}   ▶ NEXT  (no song yet)      (0 songs)", "#1565c0", "#ffffff"},
        {"plain, one song, place 9", singer(9, "Ana", 1, 0), " 9.  {Ana}      (1 song)", "", ""},
        {"place 10 takes the same width", singer(10, "Ana", 2, 3), "10.  {Ana}      (2 songs)   ★3 sung", "", ""},
        {"place 100 is one wider", singer(100, "Ana", 2, 0), "100.  {Ana}      (2 songs)", "", ""},
        {"break beats stage in the marker, stage beats break in the colours",
         with(singer(3, "Bo", 1, 1), [](auto& r) { r.on_break = r.on_stage = true; }),
         " 3.  {Bo}   ☕ ON BREAK      (1 song)   ★1 sung", "#2e7d32", "#ffffff"},
        {"stage beats next", with(singer(2, "Cy", 2, 0), [](auto& r) { r.on_stage = r.next = true; }),
         " 2.  {Cy}   ♪ SINGING      (2 songs)", "#2e7d32", "#ffffff"},
        {"on stage and next with a problem keeps the stage colour",
         with(singer(2, "Cy", 2, 0),
              [](auto& r) {
                  // With a problem set as well, the row gains the warning text but keeps the stage
                  // colour; red is for a next singer who is not already on stage.
                  r.on_stage = r.next = true;
                  r.problem = QStringLiteral("gone");
              }),
         " 2.  {Cy}   ♪ SINGING   ⚠ CHECK SONG FILE      (2 songs)", "#2e7d32", "#ffffff"},
        {"problem on the next singer",
         with(singer(4, "Di", 2, 0),
              [](auto& r) {
                  r.next = true;
                  r.problem = QStringLiteral("gone");
              }),
         " 4.  {Di}   ▶ NEXT   ⚠ CHECK SONG FILE      (2 songs)", "#b3261e", "#ffffff"},
        {"on break is dimmed", with(singer(5, "Ed", 0, 0), [](auto& r) { r.on_break = true; }),
         " 5.  {Ed}   ☕ ON BREAK      (0 songs)", "", "#777777"},
    };
    // The braces in the expected texts mark the direction isolates around the name. These keep a
    // right-to-left name from reordering the place, marker and counts beside it.
    for (const Case& c : cases) {
        const RotationRowLook look = rotation_row(c.in);
        EXPECT_EQ(look.text, velmora::test::isolated(c.text)) << c.what;
        EXPECT_EQ(look.background, QString::fromUtf8(c.background)) << c.what;
        EXPECT_EQ(look.foreground, QString::fromUtf8(c.foreground)) << c.what;
    }
}

// A row too wide for its list gives way piece by piece, the name last of all but the place and
// the marker. Every character is 10 px wide here, so a room of N0 px holds N characters.
TEST(ListsLogic, RotationRowsGiveWayBeforeTheName) {
    // The isolates around the name take no room.
    const auto width = [](const QString& t) { return int(t.size() - t.count(QChar(0x2068)) - t.count(QChar(0x2069))) * 10; };
    auto with = [](RotationRowInputs in, auto&& change) {
        change(in);
        return in;
    };
    // In full this row is 57 characters: 5 for the place, 3 for the name, 9 for the marker, 15 for
    // the note, 15 for the song count with its gap and 10 for the sung count.
    const RotationRowInputs ann = with(singer(1, "Ann", 0, 1), [](auto& r) { r.next = true; });
    // The name has 38 characters and the full row 80, so each room in the table below forces a
    // cut.
    const RotationRowInputs long_name =
        with(singer(2, "Maximilian Alexander Featherstonehaugh", 3, 2), [](auto& r) { r.on_stage = true; });
    const RotationRowInputs problem = with(singer(3, "Di", 2, 0), [](auto& r) {
        r.next = true;
        r.problem = QStringLiteral("gone");
    });
    struct Case {
        const RotationRowInputs& in;
        int chars;  // the room, in characters
        const char* drawn;
    };
    // Pieces give way in a fixed order: the gap before the song count shrinks from six spaces to
    // three, the sung count shortens and then goes, the song count shortens or goes, then the
    // note, and only then is a short name cut. Ann shows the edges: 44 characters hold the row
    // with its song count exactly, 43 drop the count, 32 hold the note exactly and 31 drop it. The
    // name keeps at least one letter before its ellipsis.
    const Case cases[] = {
        {ann, 60, " 1.  {Ann}   ▶ NEXT  (no song yet)      (0 songs)   ★1 sung"},
        {ann, 56, " 1.  {Ann}   ▶ NEXT  (no song yet)   (0 songs)   ★1 sung"},
        {ann, 52, " 1.  {Ann}   ▶ NEXT  (no song yet)   (0 songs)  ★1"},
        {ann, 44, " 1.  {Ann}   ▶ NEXT  (no song yet)   (0 songs)"},
        // "(0)" would say what "(no song yet)" says: the count goes whole.
        {ann, 43, " 1.  {Ann}   ▶ NEXT  (no song yet)"},
        {ann, 32, " 1.  {Ann}   ▶ NEXT  (no song yet)"},
        {ann, 31, " 1.  {Ann}   ▶ NEXT"},
        {ann, 17, " 1.  {Ann}   ▶ NEXT"},
        {ann, 16, " 1.  {A…}   ▶ NEXT"},
        {ann, 10, " 1.  {A…}  …"},
        // Cut inside the name, the row still closes the name's isolate.
        {ann, 7, " 1.  {A…}"},
        // A long name is cut towards 20 characters first, then the rest gives way.
        {long_name, 70, " 2.  {Maximilian Alexander Feathe…}   ♪ SINGING      (3 songs)   ★2 sung"},
        {long_name, 60, " 2.  {Maximilian Alexander…}   ♪ SINGING   (3 songs)   ★2 sung"},
        {long_name, 50, " 2.  {Maximilian Alexander…}   ♪ SINGING   (3 songs)"},
        {long_name, 44, " 2.  {Maximilian Alexander…}   ♪ SINGING   (3)"},
        {long_name, 39, " 2.  {Maximilian Alexander…}   ♪ SINGING"},
        {long_name, 30, " 2.  {Maximilian A…}   ♪ SINGING"},
        {problem, 40, " 3.  {Di}   ▶ NEXT   ⚠ CHECK SONG FILE"},
        {problem, 20, " 3.  {Di}   ▶ NEXT   ⚠"},
    };
    for (const Case& c : cases) {
        const RotationRowLook look = rotation_row(c.in);
        // The fit works from the separate parts, not from the finished text, since it has to know
        // which piece may be shortened. The measuring function is passed in, which lets this test
        // use a plain character count instead of a font.
        const QString drawn = fit_rotation_row(look.parts, c.chars * 10, width);
        EXPECT_EQ(drawn, velmora::test::isolated(c.drawn)) << c.in.name.toStdString() << " in " << c.chars;
        // Checks the room independently of the expected text, so a wrongly counted entry in the
        // table cannot hide an overflow.
        EXPECT_LE(width(drawn), c.chars * 10) << drawn.toStdString();
        // Kept in the row's data and read back, the parts give the same row.
        EXPECT_EQ(fit_rotation_row(*rotation_row_from_data(rotation_row_data(look.parts)), c.chars * 10, width), drawn);
    }
    // Data with the wrong number of strings gives an empty result rather than a half-filled row,
    // so a reader of row data has to test it before dereferencing.
    EXPECT_FALSE(rotation_row_from_data({QStringLiteral("only one")}));
}

TEST(ListsLogic, RotationWaitLinesAndTooltips) {
    // Minutes are cut, not rounded: 179 seconds are 2 minutes and 119 are 1. With -1 singers ahead
    // the person is not waiting, and the flag decides between a break and singing.
    EXPECT_EQ(wait_line(0, 0, false), QStringLiteral("Up next"));
    EXPECT_EQ(wait_line(2, 179, false), QStringLiteral("Wait: 2 singer(s), about 2 min"));
    EXPECT_EQ(wait_line(1, 119, false), QStringLiteral("Wait: 1 singer(s), about 1 min"));
    EXPECT_EQ(wait_line(-1, 0, true), QStringLiteral("On break"));
    EXPECT_EQ(wait_line(-1, 0, false), QStringLiteral("Singing now"));

    RotationRowInputs in = singer(1, "Sam", 2, 0);
    in.ahead = 3;
    in.seconds = 600;
    EXPECT_EQ(rotation_row(in).tooltip,
              QString::fromUtf8("Sam\nWait: 3 singer(s), about 10 min\nSung tonight: 0   Songs waiting: 2") +
                  QString::fromUtf8(kHelp));
    // The same row again, now next and with a problem. The problem goes above the name with a
    // blank line between, and zero singers ahead replaces the wait estimate with \"Up next\".
    in.next = true;
    in.ahead = 0;
    in.problem = QStringLiteral("Song file not found");
    EXPECT_EQ(rotation_row(in).tooltip,
              QString::fromUtf8("⚠ Song file not found\n\nSam\nUp next\nSung tonight: 0   Songs waiting: 2") +
                  QString::fromUtf8(kHelp));

    EXPECT_EQ(singer_count(0), QStringLiteral("0 singers"));
    EXPECT_EQ(singer_count(1), QStringLiteral("1 singer"));
    EXPECT_EQ(singer_count(12), QStringLiteral("12 singers"));
}

TEST(ListsLogic, QueueRows) {
    // Length, key and tempo are optional because a queue entry may have none of them; an empty
    // value and a neutral one must draw alike.
    auto row = [](int place, std::optional<double> dur, std::optional<qint64> key, std::optional<qint64> tempo,
                  bool playing) {
        QueueRowInputs in;
        in.place = place;
        in.title = QStringLiteral("Sample Title");
        in.artist = QStringLiteral("Sample Artist");
        in.path = QStringLiteral("/songs/a.mp4");
        in.duration = dur;
        in.key = key;
        in.tempo = tempo;
        in.playing = playing;
        return queue_row(in);
    };
    struct Case {
        QueueRowLook look;
        const char* text;
        bool is_long, needs_length;
    };
    // Seconds are rounded with halves going to the even number: 58.5 shows 0:58 but 59.5 shows
    // 1:00. Length is judged before rounding, so 300.4 is long although it shows 5:00, while 300.0
    // is not. A missing or zero length asks to be measured; a negative one shows dashes too but
    // does not ask. Minutes run past 59, as in 60:00.
    const Case cases[] = {
        {row(1, 201, -2, std::nullopt, true), "♪ NOW  1. Sample Title – Sample Artist   [3:21]   Key -2", false, false},
        {row(2, 245.4, 1, 95, false), "2. Sample Title – Sample Artist   [4:05]   Key +1  Tempo 95%", false, false},
        {row(3, std::nullopt, 0, 100, false), "3. Sample Title – Sample Artist   [--:--]", false, true},
        {row(3, 0.0, std::nullopt, 0, false), "3. Sample Title – Sample Artist   [--:--]", false, true},
        {row(3, -4.0, 3, 110, false), "3. Sample Title – Sample Artist   [--:--]   Key +3  Tempo 110%", false, false},
        {row(1, 430, std::nullopt, std::nullopt, true), "♪ NOW  1. Sample Title – Sample Artist   [7:10]   ⏱ LONG", true,
         false},
        {row(1, 430, std::nullopt, std::nullopt, false), "1. Sample Title – Sample Artist   [7:10]", true, false},
        {row(1, 59.5, std::nullopt, std::nullopt, false), "1. Sample Title – Sample Artist   [1:00]", false, false},
        {row(1, 58.5, std::nullopt, std::nullopt, false), "1. Sample Title – Sample Artist   [0:58]", false, false},
        {row(1, 300.0, std::nullopt, std::nullopt, true), "♪ NOW  1. Sample Title – Sample Artist   [5:00]", false,
         false},
        {row(1, 300.4, std::nullopt, std::nullopt, true), "♪ NOW  1. Sample Title – Sample Artist   [5:00]   ⏱ LONG",
         true, false},
        {row(12, 3600, std::nullopt, std::nullopt, false), "12. Sample Title – Sample Artist   [60:00]", true, false},
    };
    // The LONG mark is drawn only on the playing row, but long_song and the tooltip's second line
    // are set for a long song in either state. That is why the tooltip is derived from is_long
    // here.
    for (const Case& c : cases) {
        EXPECT_EQ(c.look.text, QString::fromUtf8(c.text));
        EXPECT_EQ(c.look.long_song, c.is_long) << c.text;
        EXPECT_EQ(c.look.needs_length, c.needs_length) << c.text;
        EXPECT_EQ(c.look.tooltip, c.is_long ? QStringLiteral("/songs/a.mp4\nLong song") : QStringLiteral("/songs/a.mp4"))
            << c.text;
    }
    EXPECT_EQ(queue_header(std::nullopt), QStringLiteral("QUEUE  (select a singer)"));
    EXPECT_EQ(queue_header(QStringLiteral("Sam")), QString::fromUtf8("QUEUE • Sam"));
}

TEST(ListsLogic, FmtWait) {
    // Below 120 seconds the text is fixed. Then minutes are rounded with halves to even, so 150
    // gives 2 and 210 gives 4. Past ten minutes the step is five: 750 seconds are 12.5 minutes,
    // 2.5 steps, hence 10. 3450 is 11.5 steps, which rounds to 12 and so turns into \"1 hr\",
    // while 3449 stays at 55 minutes.
    const std::pair<double, const char*> cases[] = {
        {-5, "about 1 minute"},   {0, "about 1 minute"},      {90, "about 1 minute"},  {119.9, "about 1 minute"},
        {120, "2 minutes"},       {150, "2 minutes"},         {210, "4 minutes"},      {270, "4 minutes"},
        {570, "10 minutes"},      {750, "10 minutes"},        {1050, "20 minutes"},    {3444, "55 minutes"},
        {3449, "55 minutes"},     {3450, "1 hr"},             {4500, "1 hr 15 min"},   {7200, "2 hrs"},
        {9000, "2 hrs 30 min"},
    };
    for (const auto& [sec, want] : cases) EXPECT_EQ(fmt_wait(sec), QString::fromUtf8(want)) << sec;
}

TEST(ListsLogic, ChangeoverAndLearning) {
    // The changeover is learned from the setting as its one reader holds it (20 to 150 s).
    const Json far_off(400);
    // The stored 400 is cut to 150 on reading. Learning from the raw 400 with a 100 second gap
    // would give 340 instead of 140.
    const double bounded = velmora::config::read_setting(velmora::config::setting::ChangeoverSeconds, &far_off);
    EXPECT_DOUBLE_EQ(bounded, 150.0);

    // Worked steps: 75 then a 45 s gap gives 69.0, then a 120 s gap 79.2; a stored 400 learns
    // from its bounded 150.
    EXPECT_EQ(learn_changeover(75.0, 45.0), std::optional<double>(69.0));
    // Each step moves a fifth of the way to the measured gap: 69 + 0.2 x (120 - 69) = 79.2. The
    // comparison through std::optional is exact, without the tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_EQ(learn_changeover(69.0, 120.0), std::optional<double>(79.2));
    EXPECT_EQ(learn_changeover(bounded, 100.0), std::optional<double>(140.0));
    EXPECT_EQ(learn_changeover(75.0, 10.0), std::optional<double>(62.0));
    EXPECT_EQ(learn_changeover(75.0, 240.0), std::optional<double>(108.0));
    // Gaps from 10 to 240 seconds count, both ends included. Outside that nothing is learned, and
    // the empty result tells the caller to keep the old value.
    EXPECT_EQ(learn_changeover(75.0, 9.9), std::nullopt);
    EXPECT_EQ(learn_changeover(75.0, 240.1), std::nullopt);
}

TEST(ListsLogic, WaitTexts) {
    // The pairs are a singer's id and wait in seconds, in order of turn rather than of id. The
    // first one reads \"up next\" whatever its seconds are, so the 80 here does not appear.
    const std::vector<std::pair<qint64, double>> waits = {{7, 80}, {3, 300}, {9, 4500}};
    const QHash<qint64, QString> all = wait_texts(waits, {3, 7, 9, 42});
    // Id 42 is asked for but has no wait, so it gets no entry. The size check is needed because
    // QHash::value returns an empty string for a missing key and would not reveal an extra one.
    EXPECT_EQ(all.size(), 3);
    EXPECT_EQ(all.value(7), QStringLiteral("up next"));
    EXPECT_EQ(all.value(3), QStringLiteral("5 minutes"));
    EXPECT_EQ(all.value(9), QStringLiteral("1 hr 15 min"));
    // The first waiting singer left out of the marquee still counts: nobody reads "up next".
    const QHash<qint64, QString> some = wait_texts(waits, {3});
    EXPECT_EQ(some.size(), 1);
    EXPECT_EQ(some.value(3), QStringLiteral("5 minutes"));
    EXPECT_TRUE(wait_texts({}, {3}).isEmpty());
}

TEST(ListsLogic, Pills) {
    const QString css = QStringLiteral("padding:2px;");
    // The marked style is the caller's style with the accent added directly after it, so the
    // caller's text must end in a semicolon for the two to join.
    const QString bold = css + QStringLiteral("color:#f2a33a; font-weight:bold;");
    const QString accent = QStringLiteral("#f2a33a");
    struct Case {
        PillLook look;
        const char* text;
        bool marked;
    };
    // For the key, empty and 0 are neutral; for the tempo, empty, 0 and 100 are. A raised key
    // carries a plus sign.
    const Case cases[] = {
        {key_pill(std::nullopt, accent, css), "0", false},   {key_pill(0, accent, css), "0", false},
        {key_pill(-1, accent, css), "-1", true},             {key_pill(3, accent, css), "+3", true},
        {tempo_pill(std::nullopt, accent, css), "100%", false}, {tempo_pill(0, accent, css), "100%", false},
        {tempo_pill(100, accent, css), "100%", false},       {tempo_pill(95, accent, css), "95%", true},
        {tempo_pill(110, accent, css), "110%", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.look.text, QString::fromUtf8(c.text));
        // A neutral pill must return the caller's style unchanged, so that no accent or bold
        // weight is left over from an earlier value.
        EXPECT_EQ(c.look.style, c.marked ? bold : css) << c.text;
    }
}
}  // namespace VELMORA_UNITY_ID
