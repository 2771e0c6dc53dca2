// The backup-due rule of the close and the crash-resume decision with its texts.

#include "velmora/config/setting_rows.h"
#include "velmora/ui/main_window/host_logic_close.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::host_logic;
using Json = velmora::json::Json;

TEST(CloseLogic, BackupDueAfterMoreThanAnHour) {
    // With now held at a fixed value the ages in the table come out the same on each run.
    const double now = 1'700'000'000.0;
    struct Case {
        Json last;
        bool due;
    };
    // The rule is a strict comparison: an age of 3600 seconds is not due and 3600.5 is. A time
    // ahead of now has a negative age, here -500 seconds, and so stays not due.
    const Case cases[] = {
        {Json(0), true},                          // never backed up
        {Json(), true},                           // missing
        {Json(""), true},                         // empty
        {Json("soon"), true},                     // unreadable counts as never
        {Json(now - 20 * 60), false},             // 20 minutes ago
        {Json(now - 3600), false},                // exactly an hour: not yet
        {Json(now - 3600.5), true},               // just over
        {Json(std::to_string(now - 3601)), true}, // a text of a number
        {Json(std::to_string(now - 60)), false},
        {Json(now + 500), false},                 // a clock set back
    };
    // The raw value goes through read_setting first, so this covers the pair: texts of numbers
    // must come out as times, while blank and unreadable values must come out as a time long past.
    for (const Case& c : cases)
        EXPECT_EQ(backup_due(velmora::config::read_setting(velmora::config::setting::LastBackupAt, &c.last), now), c.due) << c.last.dump();
}

TEST(ResumeLogic, AgeAndWhatIsOffered) {
    const double now = 1'700'000'000.0;
    // The cast to qint64 matters: QString::number on a double keeps six significant digits, so
    // times this large would become 1.7e+09 and the ages of 10 and 10801 seconds could not be told
    // apart.
    const auto at = [&](double secs_ago) { return QString::number(qint64(now - secs_ago)); };
    struct Case {
        QString saved_at;
        QString path;
        bool offered;
    };
    // Both conditions must hold: an age of at most 10800 seconds and a path that is not a web
    // address. The address check has to ignore leading blanks and letter case, as the last row
    // shows.
    const Case cases[] = {
        {at(10), QStringLiteral("/songs/a.mp3"), true},
        {at(10800), QStringLiteral("/songs/a.mp3"), true},  // exactly three hours: still offered
        {at(10801), QStringLiteral("/songs/a.mp3"), false},
        {QString(), QStringLiteral("/songs/a.mp3"), false},           // empty: time 0
        {QStringLiteral("yesterday"), QStringLiteral("/songs/a.mp3"), false},  // unreadable
        {at(10), QStringLiteral("https://example.com/v?x=1"), false},  // a web address cannot be played
        {at(10), QStringLiteral("  HTTP://example.com/a.mp3"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resume_offered(resume_age(c.saved_at, now), c.path), c.offered)
            << c.saved_at.toStdString() << " " << c.path.toStdString();
    // Unreadable and empty texts take different routes to the same refusal: the first gives a
    // fixed age, the second reads as time 0 and so gives an age equal to now.
    EXPECT_EQ(resume_age(QStringLiteral("yesterday"), now), RESUME_UNREADABLE_AGE);
    EXPECT_EQ(resume_age(QString(), now), now);
    EXPECT_EQ(resume_age(at(42), now), 42.0);
}

TEST(ResumeLogic, BoxTextSeekTargetAndStatusLines) {
    struct Case {
        double pos;
        const char* at;
        std::optional<double> seek;
        const char* resumed;
    };
    // From 5 seconds on, the song restarts 3 seconds before the saved position: 83.4 seeks to
    // 80.4. The box names the saved position, 1:23, and the status line the seek target, 1:20,
    // both with the fraction dropped. Below 5 seconds neither text has a time.
    const Case cases[] = {
        {4.9, "", std::nullopt, "Picked 'Hello' back up"},
        {5.0, " at 0:05", 2.0, "Picked 'Hello' back up at 0:02"},
        {83.4, " at 1:23", 80.4, "Picked 'Hello' back up at 1:20"},
        {0.0, "", std::nullopt, "Picked 'Hello' back up"},
    };
    for (const Case& c : cases) {
        // The song comes before the singer here, but the box text names the singer first. Both are
        // QStrings, so a swap would still compile.
        const ResumeOffer o = resume_offer(QStringLiteral("Hello"), QStringLiteral("Sam"), c.pos);
        EXPECT_EQ(o.at, QString::fromLatin1(c.at)) << c.pos;
        EXPECT_EQ(o.box_text, QStringLiteral("Velmora Host closed while <b>Sam</b> was singing <b>Hello</b>") +
                                  QString::fromLatin1(c.at) + QStringLiteral(".<br><br>Pick it back up where it was?"));
        // This must be an ASSERT: it leaves the test before an empty seek_to could be dereferenced
        // below.
        ASSERT_EQ(o.seek_to.has_value(), c.seek.has_value()) << c.pos;
        if (c.seek) {
            EXPECT_DOUBLE_EQ(*o.seek_to, *c.seek);
        }
        EXPECT_EQ(o.resumed_line, QString::fromLatin1(c.resumed));
        EXPECT_EQ(o.declined_line, QStringLiteral("'Hello' is still in Sam's queue"));
    }

    // Outside text is escaped in the rich box only; the status lines keep it as typed.
    const ResumeOffer o = resume_offer(QStringLiteral("Rock & <Roll>"), QStringLiteral("A&B <3"), 10.0);
    EXPECT_EQ(o.box_text, QStringLiteral("Velmora Host closed while <b>A&amp;B &lt;3</b> was singing "
                                         "<b>Rock &amp; &lt;Roll&gt;</b> at 0:10.<br><br>Pick it back up where it was?"));
    EXPECT_EQ(o.resumed_line, QStringLiteral("Picked 'Rock & <Roll>' back up at 0:07"));
    EXPECT_EQ(o.declined_line, QStringLiteral("'Rock & <Roll>' is still in A&B <3's queue"));
}
}  // namespace VELMORA_UNITY_ID
