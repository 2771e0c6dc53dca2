/*
 * Checks how the current night is picked out of the show history and how it is summed up. The
 * tonight() tests write rows to a database file through Show, then compare what comes back: the
 * newest run of performances without a long gap, possibly cut by the saved start of the night. The
 * stats() tests need no database; they feed hand-made lists from night() and compare the counts,
 * then the lines that _facts() words from them.
 */
#include "velmora/recap/tonight.h"

#include "velmora/db/showdb.h"
#include "tests/support/outside_text.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <QTimeZone>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using recap::Performance;
using recap::Performances;

namespace {

// A real show database file with a few singers; rows are added by each test.
struct Show {
    // The order of these members matters: each is built from the one before, and destruction runs
    // backwards, so sdb is gone before the connection it was given.
    QString path = test::make_temp_dir(QStringLiteral("recap")) + QStringLiteral("/show.db");
    std::unique_ptr<SQLite::Database> con = test::open_show_db(path);
    db::ShowDB sdb{*con};

    qint64 singer(const QString& name) { return test::add_singer(*con, name); }
    // The time is passed as plain text, not as a date, so that tests can store values which do not
    // parse.
    void row(qint64 sid, const QString& at, const QString& title = QStringLiteral("Song"),
             const QString& artist = QString()) {
        test::HistoryRow r;
        r.singer_id = sid;
        r.sung_at = at;
        r.title = title;
        r.artist = artist;
        test::add_history(*con, r);
    }
    // For what the helpers above do not offer, such as a number as the time or a singer with an
    // empty name.
    void raw(const char* sql) { con->exec(sql); }
};

// Turns the results back into the text form of the input rows, so the tables can list both sides
// alike and a failure prints readable times.
QStringList times(const Performances& perf) {
    QStringList out;
    for (const Performance& p : perf) out << p.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return out;
}

}  // namespace

TEST(Tonight, RunEndsAtAGapOverTwoHours) {
    struct Case {
        const char* name;
        QStringList rows;
        QStringList expected;
    };
    // The limit is on the gap between neighbours, 7200 s inclusive, not on the length of the
    // night: the third case spans 2 h 45 min but its gaps are 90 and 75 minutes. At 7201 s the
    // earlier part is dropped and the later part kept.
    const Case cases[] = {
        {"exactly two hours apart stays one night",
         {"2024-03-15 21:00:00", "2024-03-15 23:00:00"},
         {"2024-03-15 21:00:00", "2024-03-15 23:00:00"}},
        {"one second more splits",
         {"2024-03-15 21:00:00", "2024-03-15 23:00:01"},
         {"2024-03-15 23:00:01"}},
        {"an unreadable time is dropped without breaking the run",
         {"2024-03-15 21:00:00", "yesterday-ish", "2024-03-15 22:30:00", "2024-03-15 23:45:00"},
         {"2024-03-15 21:00:00", "2024-03-15 22:30:00", "2024-03-15 23:45:00"}},
        {"last week's show is not tonight",
         {"2024-03-08 21:00:00", "2024-03-08 22:00:00", "2024-03-15 20:00:00"},
         {"2024-03-15 20:00:00"}},
        {"nothing with a time", {"", "not a time"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Show for each case keeps the rows of one case out of the next.
        Show show;
        const qint64 dana = show.singer(QStringLiteral("Dana"));
        for (const QString& at : c.rows) show.row(dana, at);
        EXPECT_EQ(times(recap::tonight(show.sdb)), c.expected);
    }
    Show empty;
    EXPECT_TRUE(recap::tonight(empty.sdb).isEmpty());
}

TEST(Tonight, NonTextTimesAndSameSecondOrder) {
    Show show;
    const qint64 dana = show.singer(QStringLiteral("Dana"));
    show.row(dana, QStringLiteral("2024-03-15 21:00:00"), QStringLiteral("First"));
    show.row(dana, QStringLiteral("2024-03-15 21:00:00"), QStringLiteral("Second"));
    // The time is a bare number here, and the row must be left out rather than read as a date.
    show.raw("INSERT INTO history(singer_id, title, sung_at) VALUES (1, 'Number', 20240315)");
    const Performances perf = recap::tonight(show.sdb);
    // Stops the test if the size is wrong, since indexing past the end of the list below is not
    // allowed.
    ASSERT_EQ(perf.size(), 2);
    EXPECT_EQ(perf[0].title, "First");  // same second: rising id
    EXPECT_EQ(perf[1].title, "Second");
}

TEST(Tonight, OnlyTheNewest600RowsAreRead) {
    Show show;
    const qint64 dana = show.singer(QStringLiteral("Dana"));
    // One transaction around all 650 inserts saves a commit to disk for each row. It has to be
    // committed, because its destructor would otherwise roll the rows back.
    SQLite::Transaction tx(*show.con);
    const QDateTime start(QDate(2024, 3, 15), QTime(12, 0), QTimeZone::utc());
    for (int i = 0; i < 650; ++i) show.row(dana, start.addSecs(i * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    tx.commit();
    const Performances perf = recap::tonight(show.sdb);
    ASSERT_EQ(perf.size(), 600);
    // The rows are a minute apart, so no gap ends the run and the row limit alone decides: 650 -
    // 600 = 50 oldest rows fall away, leaving minutes 50 to 649, oldest first.
    EXPECT_EQ(perf.first().at, start.addSecs(50 * 60));
    EXPECT_EQ(perf.last().at, start.addSecs(649 * 60));
}

TEST(Tonight, NightStartedCutsTheRunWhenSomethingStays) {
    struct Case {
        const char* name;
        std::optional<QString> started;
        int kept;
    };
    // The four performances below form one run, so all four stay unless the saved start cuts them.
    // The start itself is included: 21:20:00 keeps 21:20, 22:00 and 23:00. A start that would
    // leave nothing is ignored, as is one that cannot be read.
    const Case cases[] = {
        {"absent", std::nullopt, 4},
        {"in the middle", QStringLiteral("2024-03-15 21:30:00"), 2},
        {"at a performance's exact second", QStringLiteral("2024-03-15 21:20:00"), 3},
        {"after the end (New Night pressed before the recap)", QStringLiteral("2024-03-16 02:00:00"), 4},
        {"empty", QStringLiteral(""), 4},
        {"unparsable", QStringLiteral("15/03/2024 21:30"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show show;
        const qint64 dana = show.singer(QStringLiteral("Dana"));
        for (const char* at : {"2024-03-15 21:00:00", "2024-03-15 21:20:00", "2024-03-15 22:00:00", "2024-03-15 23:00:00"})
            show.row(dana, QString::fromLatin1(at));
        // An absent key and a key holding an empty string are separate cases, so nothing is saved
        // for the first.
        if (c.started) show.sdb.set_state(QStringLiteral("night_started"), *c.started);
        EXPECT_EQ(recap::tonight(show.sdb).size(), c.kept);
    }
}

TEST(Tonight, RecordsNameSingersAndCleanSongs) {
    Show show;
    const qint64 dana = show.singer(QStringLiteral("Dana"));
    const qint64 nameless = show.singer(QStringLiteral("placeholder"));
    // The singer still exists but has no name, which gives "Someone"; id 999 below has no singer
    // row, which gives "?" and keeps its id.
    show.raw("UPDATE singers SET name='' WHERE name='placeholder'");
    show.row(dana, QStringLiteral("2024-03-15 21:00:00"), QStringLiteral("Moonlit Ferry (MP3+CDG Karaoke)"),
             QStringLiteral("Lanterns, The"));
    show.row(nameless, QStringLiteral("2024-03-15 21:05:00"));
    show.row(999, QStringLiteral("2024-03-15 21:10:00"));
    const Performances perf = recap::tonight(show.sdb);
    ASSERT_EQ(perf.size(), 3);
    EXPECT_EQ(perf[0].singer, "Dana");
    EXPECT_EQ(perf[0].sid, dana);
    // The bracketed format note is taken off the title, and "Lanterns, The" is turned round to
    // "The Lanterns".
    EXPECT_EQ(perf[0].title, "Moonlit Ferry");
    EXPECT_EQ(perf[0].artist, "The Lanterns");
    // The stored text has no zone and is read as UTC, so the result does not depend on the
    // machine's local time.
    EXPECT_EQ(perf[0].at, QDateTime(QDate(2024, 3, 15), QTime(21, 0), QTimeZone::utc()));
    EXPECT_EQ(perf[1].singer, "Someone");
    EXPECT_EQ(perf[2].singer, "?");
    EXPECT_EQ(perf[2].sid, 999);
}

namespace {

// All entries share singer id 1, so the singers expected below can be told apart by name alone.
// Songs are ten minutes apart.
Performances night(std::initializer_list<std::tuple<const char*, const char*, const char*>> songs) {
    Performances out;
    QDateTime at(QDate(2024, 3, 15), QTime(21, 0), QTimeZone::utc());
    for (const auto& [singer, title, artist] : songs) {
        // The tables give singer, title, artist, but the record takes the artist before the title.
        // Both are strings, so a swap would compile.
        out.append({QString::fromUtf8(singer), 1, QString::fromUtf8(artist), QString::fromUtf8(title), at});
        at = at.addSecs(600);
    }
    return out;
}

using FactList = QList<recap::Fact>;

}  // namespace

// A highlight needs a count of at least two. Songs match whatever their capitals and show the
// spelling sung first. In the first case the two Lanterns entries are the same song, and no top
// artist comes of it. In the tie Dana reaches two songs before Rob does, yet Rob wins because he
// sang first. With a single performance the "Last call" line is left out.
TEST(Stats, FourNightsAndTheirHighlights) {
    struct Case {
        const char* name;
        Performances perf;
        QStringList singers;
        std::optional<recap::Counted> top_song, top_artist, mvp;
        FactList facts;
    };
    const Case cases[] = {
        {"six songs, one sung twice in other capitals",
         night({{"Dana", "Moonlit Ferry", "The Lanterns"},
                {"Rob", "Harbour Kites", "Dana Pell"},
                {"Dana", "Paper Orchard", "Marlo"},
                {"Ivy", "moonlit ferry", "the lanterns"},
                {"Rob", "Late Train", "Orrin"},
                {"Dana", "Blue Door", "Ada Quill"}}),
         {"Dana", "Rob", "Ivy"},
         recap::Counted("Moonlit Ferry - The Lanterns", 2),
         std::nullopt,
         recap::Counted("Dana", 3),
         {{"Kicked off by", "{Dana}: Moonlit Ferry - The Lanterns"},
          {"Song of the night", "Moonlit Ferry - The Lanterns (sung 2x)"},
          {"Most songs", "{Dana} (3)"},
          {"Last call", "{Dana}: Blue Door - Ada Quill"}}},
        {"an artist twice, no song or singer twice",
         night({{"Dana", "Moonlit Ferry", "The Lanterns"},
                {"Rob", "Harbour Kites", "Dana Pell"},
                {"Ivy", "Low Tide", "The Lanterns"}}),
         {"Dana", "Rob", "Ivy"},
         std::nullopt,
         recap::Counted("The Lanterns", 2),
         std::nullopt,
         {{"Kicked off by", "{Dana}: Moonlit Ferry - The Lanterns"},
          {"Artist of the night", "The Lanterns (2 songs)"},
          {"Last call", "{Ivy}: Low Tide - The Lanterns"}}},
        {"two singers with two songs each: the first to sing wins",
         night({{"Rob", "A", ""}, {"Dana", "B", ""}, {"Dana", "C", ""}, {"Rob", "D", ""}}),
         {"Rob", "Dana"},
         std::nullopt,
         std::nullopt,
         recap::Counted("Rob", 2),
         {{"Kicked off by", "{Rob}: A"}, {"Most songs", "{Rob} (2)"}, {"Last call", "{Rob}: D"}}},
        {"one song without title or artist",
         night({{"Dana", "", ""}}),
         {"Dana"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{"Kicked off by", "{Dana}: a mystery song"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const recap::Stats s = recap::stats(c.perf);
        EXPECT_EQ(s.singers, c.singers);
        EXPECT_EQ(s.count, c.perf.size());
        // The addresses are compared, not the contents: the stats point into the list they were
        // made from, so that list must outlive them and stay unchanged.
        EXPECT_EQ(s.first, &c.perf.first());
        EXPECT_EQ(s.last, &c.perf.last());
        EXPECT_EQ(s.top_song, c.top_song);
        EXPECT_EQ(s.top_artist, c.top_artist);
        EXPECT_EQ(s.mvp, c.mvp);
        // A singer's name stands between isolates ({...} in the table).
        FactList facts;
        for (const recap::Fact& f : c.facts) facts.append({f.first, test::isolated(f.second.toUtf8().constData())});
        EXPECT_EQ(recap::_facts(s), facts);
    }
    // An empty list gives null pointers for first and last, so callers must test them before use.
    const recap::Stats none = recap::stats({});
    EXPECT_TRUE(none.singers.isEmpty());
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_FALSE(none.top_song || none.top_artist || none.mvp);
    EXPECT_TRUE(recap::_facts(none).isEmpty());
}
}  // namespace VELMORA_UNITY_ID
