// The look-ahead texts and decisions: the NEXT UP panel, the next song's file check on real
// files, the request intake's recorded error and status line, the Requests button's looks and
// the key-from-note line.

#include "velmora/base/errors.h"
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"
#include "tests/support/outside_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::host_logic;

namespace {

// Each colour has its own value, so a text drawn in the wrong one fails the comparison.
// next_up_html needs these entries: a theme holding just "text" makes it throw.
json::Json theme() {
    return json::Json{{"muted_text", "#888888"}, {"long_song", "#ffaa00"}, {"text", "#eeeeee"}};
}

// The fixed id 7 matters to the problem tests, where a NextProblem is shown only if its id equals
// the row's. The defaults stand for a song with unchanged key and tempo.
db::QueueRow row(std::optional<double> d, int key = 0, int tempo = 100) {
    db::QueueRow r;
    r.id = 7;
    r.title = QStringLiteral("Wagon Wheel");
    r.artist = QStringLiteral("Old Crow");
    r.duration = d;
    r.key = key;
    r.tempo = tempo;
    return r;
}

// Builds the expected panel for a singer with a song. Title and artist go in unescaped, so it
// suits only rows without HTML special characters; the name must arrive already escaped and
// wrapped in its isolate marks.
QString song_text(const QString& name, const db::QueueRow& r, const QString& time_col, const QString& length,
                  const QString& key, const QString& tempo) {
    return QStringLiteral("<span style='color:#888888'>NEXT UP</span><br><span style='font-size:16pt; "
                          "font-weight:bold'>") +
           name + QStringLiteral("</span><br>") + r.title + QStringLiteral("<br><span style='color:#888888'>") +
           r.artist + QStringLiteral("</span><br><br><span style='color:") + time_col + QStringLiteral("'>\u23F1 ") +
           length + QStringLiteral("</span> &nbsp; Key ") + key + QStringLiteral(" &nbsp; ") + tempo +
           QStringLiteral("%");
}

}  // namespace

// Without a singer the panel shows the empty-rotation text even though a row is passed, and
// next_duration gives nothing despite the row's 200 seconds.
TEST(LookAheadLogic, NextUpWithoutSingerOrSong) {
    EXPECT_EQ(next_up_html(std::nullopt, QString(), row(200.0), theme(), 300, std::nullopt),
              QStringLiteral("<b>NEXT UP</b><br><br>No singers in the rotation yet."));
    EXPECT_EQ(next_duration(std::nullopt, row(200.0)), std::nullopt);
    // The singer's name is escaped and then wrapped in U+2068 and U+2069, the Unicode isolate
    // marks that keep a right-to-left name from reordering the text around it.
    EXPECT_EQ(next_up_html(3, QStringLiteral("Sam & <Jo>"), std::nullopt, theme(), 300, std::nullopt),
              QStringLiteral("<span style='color:#888888'>NEXT UP</span><br><span style='font-size:16pt; "
                             "font-weight:bold'>\u2068Sam &amp; &lt;Jo&gt;\u2069</span><br><span style='color:#ffaa00'>No song "
                             "yet</span><br><span style='color:#888888'>Drag a song onto their name, or right-click "
                             "them \u2192 Skip Their Turn</span>"));
    EXPECT_EQ(next_duration(3, std::nullopt), std::nullopt);
}

// The long-song limit passed below is 300 seconds and is itself still allowed: 300 shows 5:00 in
// the normal colour, while 301 shows 5:01 in the warning colour with an extra line.
TEST(LookAheadLogic, NextUpSongLines) {
    struct Case {
        std::optional<double> d;
        int key, tempo;
        const char* time_col;
        const char* length;
        const char* key_text;
        bool is_long;
        std::optional<double> dur;
    };
    // An unset, zero or negative duration counts as unknown: the panel shows --:-- and
    // next_duration returns no value, so callers never get 0 or -5 as a length. The key carries
    // its sign, with 0 written as +0.
    const Case cases[] = {
        {std::nullopt, 0, 100, "#eeeeee", "--:--", "+0", false, std::nullopt},
        {0.0, 0, 100, "#eeeeee", "--:--", "+0", false, std::nullopt},
        {-5.0, 0, 100, "#eeeeee", "--:--", "+0", false, std::nullopt},
        {300.0, -2, 90, "#eeeeee", "5:00", "-2", false, 300.0},
        {301.0, 3, 115, "#ffaa00", "5:01", "+3", true, 301.0},
    };
    for (const Case& c : cases) {
        const db::QueueRow r = row(c.d, c.key, c.tempo);
        QString want = song_text(velmora::test::isolated("{Sam}"), r, QString::fromLatin1(c.time_col),
                                 QString::fromLatin1(c.length), QString::fromLatin1(c.key_text),
                                 QString::number(c.tempo));
        // The long-song line comes after the key and tempo, in the same colour as the time.
        if (c.is_long) want += QStringLiteral("<br><span style='color:#ffaa00'>Long song!</span>");
        EXPECT_EQ(next_up_html(1, QStringLiteral("Sam"), r, theme(), 300, std::nullopt), want) << c.length;
        EXPECT_EQ(next_duration(1, r), c.dur) << c.length;
    }
}

// The row has id 7, so a problem recorded for row 8 must leave no trace in the panel, while one
// for row 7 is shown.
TEST(LookAheadLogic, NextUpEscapesAndShowsOnlyThisRowsProblem) {
    db::QueueRow r = row(301.0);
    r.title = QStringLiteral("Rock & Roll <Live>");
    r.artist = QStringLiteral("A>B");
    const QString html = next_up_html(1, QStringLiteral("Jo & Al"), r, theme(), 300, NextProblem{8, "other"});
    EXPECT_TRUE(html.contains(velmora::test::isolated("{Jo &amp; Al}")));
    EXPECT_TRUE(html.contains(QStringLiteral("Rock &amp; Roll &lt;Live&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("A&gt;B")));
    EXPECT_FALSE(html.contains(QStringLiteral("other")));
    const QString with = next_up_html(1, QStringLiteral("Jo"), r, theme(), 300, NextProblem{7, "Broken <zip>"});
    // Checking the end of the text also fixes the order: the problem comes last, after the
    // long-song line, and its own text is escaped like the names.
    EXPECT_TRUE(with.endsWith(QStringLiteral(
        "Long song!</span><br><span style='color:#ff5c5c; font-weight:bold'>\u26A0 Broken &lt;zip&gt;</span>")));
    // A theme lacking the muted and long-song colours is refused with ValueError rather than drawn
    // with gaps.
    EXPECT_THROW(next_up_html(1, QStringLiteral("Jo"), r, json::Json{{"text", "#fff"}}, 300, std::nullopt), ValueError);
}

// next_song_file_problem returns an empty string for a usable file, the bare word "missing" if
// there is no file at the path, and otherwise a sentence for the host to read.
TEST(LookAheadLogic, NextSongFileProblems) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file object ends with the lambda, which flushes and closes the file before the check
    // reads it. EXPECT is used because gtest's ASSERT macros need a function returning void, and
    // this one returns the path.
    const auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };
    // 1024 bytes is the smallest size accepted: the same content with 1023 bytes is reported as
    // empty or broken.
    const QByteArray k1(1024, 'x');
    // Filler followed by a bare end-of-central-directory record: the 4-byte signature and 18 zero
    // bytes make the 22 bytes such a record has without a comment. The check accepts this, so it
    // does not require any entries in the archive.
    QByteArray good_zip(2000, 'z');
    good_zip += QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    // The signature is present but only 5 of the 18 bytes after it are, so finding the signature
    // alone must not be enough. At 2009 bytes the file still passes the size check.
    QByteArray short_eocd(2000, 'z');
    short_eocd += QByteArray("PK\x05\x06", 4) + QByteArray(5, '\0');  // cut short
    const QString empty_or_broken =
        QStringLiteral("The song file for the next singer is empty or broken - pick another version");
    const QString no_music = QStringLiteral("This CDG has no music file next to it - pick another version");
    const QString bad_zip = QStringLiteral("This zip file is broken - pick another version");
    // This gives paired.cdg its music file; lonely.CDG gets none and is reported. The check looks
    // at the disk, so the partner has to exist before the loop runs.
    write(QStringLiteral("paired.mp3"), k1);
    // A directory counts as missing, just like an empty path. The 10-byte zip is reported for its
    // size and not as a broken zip, so the size is judged first. The upper-case lonely.CDG shows
    // that the extension is matched without regard to case.
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("missing")},
        {dir.filePath(QStringLiteral("gone.mp3")), QStringLiteral("missing")},
        {dir.path(), QStringLiteral("missing")},
        {write(QStringLiteral("small.mp3"), QByteArray(1023, 'x')), empty_or_broken},
        {write(QStringLiteral("exact.mp3"), k1), QString()},
        {write(QStringLiteral("tiny.ZIP"), QByteArray(10, 'x')), empty_or_broken},
        {write(QStringLiteral("lonely.CDG"), k1), no_music},
        {write(QStringLiteral("paired.cdg"), k1), QString()},
        {write(QStringLiteral("broken.zip"), QByteArray(4096, 'z')), bad_zip},
        {write(QStringLiteral("short.zip"), short_eocd), bad_zip},
        {write(QStringLiteral("good.Zip"), good_zip), QString()},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(next_song_file_problem(path), want) << path.toStdString();
}

// Texts of up to 119 characters are kept. From 120 on, the first 117 are kept and three dots
// added, so the result is 120 long.
TEST(LookAheadLogic, RecordedErrorCutsByCodePoints) {
    const QString e119(119, QLatin1Char('e'));
    EXPECT_EQ(recorded_error(e119), e119);
    EXPECT_EQ(recorded_error(QString(120, QLatin1Char('e'))), QString(117, QLatin1Char('e')) + "...");
    QString emoji;
    // Each microphone lies outside the 16-bit range and takes two QChars. Counting with size()
    // would see 238 and cut this text, though it has only 119 characters.
    for (int i = 0; i < 119; ++i) emoji += QStringLiteral("\U0001F3A4");  // 238 UTF-16 units
    EXPECT_EQ(recorded_error(emoji), emoji);
    const QString cut = recorded_error(emoji + QStringLiteral("\U0001F3A4"));
    // 117 microphones and three dots make 120 code points, although QString::size() would give
    // 237.
    EXPECT_EQ(cut.toUcs4().size(), 120);
    // A whole microphone before the dots shows that no surrogate pair was split.
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\U0001F3A4...")));
}

// The optional pair is a singer and a song. An empty singer name is shown as "?", and without a
// pair the line ends after the count.
TEST(LookAheadLogic, StatusLinesAndBadge) {
    EXPECT_EQ(new_requests_status(1, std::pair{QStringLiteral("Sam"), QStringLiteral("wagon wheel")}),
              QStringLiteral("\U0001F4E5 1 new request: Sam - wagon wheel"));
    EXPECT_EQ(new_requests_status(2, std::pair{QString(), QStringLiteral("jolene")}),
              QStringLiteral("\U0001F4E5 2 new requests: ? - jolene"));
    EXPECT_EQ(new_requests_status(3, std::nullopt), QStringLiteral("\U0001F4E5 3 new requests"));

    const QString red = QStringLiteral("QPushButton { background:#c62828; color:white; font-weight:bold; }");
    const QString tip =
        QStringLiteral("Your Google Form isn't connected: sign-ups typed into it won't show up. Click to connect it.");
    struct Case {
        qint64 waiting;
        bool not_connected;
        QString text, tooltip, style;
    };
    // The button turns red if requests are waiting or the form is not connected. Only the missing
    // connection changes the icon and adds the tooltip, and the count appears only above 0,
    // whichever icon is used.
    const Case cases[] = {
        {0, false, QStringLiteral("\U0001F4E5 Requests"), QString(), QString()},
        {3, false, QStringLiteral("\U0001F4E5 Requests (3)"), QString(), red},
        {0, true, QStringLiteral("\u26A0 Requests"), tip, red},
        {12, true, QStringLiteral("\u26A0 Requests (12)"), tip, red},
    };
    for (const Case& c : cases) {
        const BadgeLook look = badge_look(c.waiting, c.not_connected);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.tooltip, c.tooltip);
        EXPECT_EQ(look.style, c.style);
    }

    // The key is written with its sign in each case, so 0 reads +0 as it does in the NEXT UP
    // panel.
    EXPECT_EQ(key_note_status(-2, QStringLiteral("Sam")), QStringLiteral("Key set to -2 for Sam's song (from their note)"));
    EXPECT_EQ(key_note_status(0, QStringLiteral("?")), QStringLiteral("Key set to +0 for ?'s song (from their note)"));
    EXPECT_EQ(key_note_status(2, QStringLiteral("Al")), QStringLiteral("Key set to +2 for Al's song (from their note)"));
}
}  // namespace VELMORA_UNITY_ID
