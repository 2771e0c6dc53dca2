/*
 * Checks that a requested song is moved to the copy the singer has sung before. Each test writes
 * history rows with sang(), passes the matches from list() to prefer_history() and compares the
 * order, score and count that come back. When there is nothing to promote, or the database fails,
 * the list has to come back as it went in.
 */
#include "velmora/requests/history_pref.h"

#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/songs.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::Match;
using requests::prefer_history;

namespace {

// The test framework builds a new fixture for each test, so history added in one is not seen by
// another.
class HistoryPref : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        con = test::make_song_db();
        // AX/DX and AXDX are two spellings that must fold to one song, and River exists as two
        // files with equal artist and title. Files a, b and r appear in list(); r2 and c do not.
        test::insert_songs(*con, {
            {"AX/DX", "Back In Black", "", "", "/k/a.cdg", 1.0},
            {"AXDX", "back in black", "SC1-01", "", "/k/b.cdg", 2.0},
            {"Avery Lane", "River", "", "", "/k/r.cdg", 3.0},
            {"Avery Lane", "River", "", "", "/k/r2.cdg", 4.0},
            {"Juno Reed", "Crown", "", "", "/k/c.cdg", 5.0},
        });
        singer = test::add_singer(*con, QStringLiteral("Avery Lane"));
    }
    // Reads from the songs table on each call, so the path must be there and the table must still
    // exist.
    library::SongRow row(const char* path) {
        SQLite::Statement st(*con, "SELECT id, path, artist, title, discid, category, duration, ext FROM songs WHERE path=?");
        st.bind(1, path);
        EXPECT_TRUE(st.executeStep()) << path;
        return library::read_song_row(st);
    }
    // Writes the same row several times, so the count grows while the time last sung stays the
    // same.
    void sang(const char* path, const char* artist, const char* title, const char* when, int times = 1) {
        for (int i = 0; i < times; ++i) {
            test::HistoryRow h;
            h.singer_id = singer;
            h.path = QString::fromUtf8(path);
            h.artist = QString::fromUtf8(artist);
            h.title = QString::fromUtf8(title);
            h.sung_at = QString::fromUtf8(when);
            test::add_history(*con, h);
        }
    }
    // The best score, 1.2, stands last on purpose: code that took the first score as the best
    // would be caught.
    QList<Match> list() { return {{1.0, row("/k/b.cdg"), {}}, {0.9, row("/k/r.cdg"), {}}, {1.2, row("/k/a.cdg"), {}}}; }
    static QStringList paths(const QList<Match>& ms) {
        QStringList out;
        for (const Match& m : ms) out << m.song.path;
        return out;
    }
    void TearDown() override { log::shutdown_logging(); }
    std::unique_ptr<SQLite::Database> con;
    qint64 singer = 0;
};

}  // namespace

TEST_F(HistoryPref, MostSungCopyGoesFirstWithItsCount) {
    sang("/k/a.cdg", "AX/DX", "Back In Black", "2024-01-01 20:00:00", 3);
    sang("/k/b.cdg", "AXDX", "Back In Black", "2024-05-01 20:00:00", 2);
    sang("/k/c.cdg", "Juno Reed", "Crown", "2024-05-01 20:00:00", 9);  // not among the matches
    const QList<Match> ms = list();
    const QList<Match> out = prefer_history(*con, QStringLiteral("Avery Lane"), ms);
    // Copy a moves from third place to first and is not left behind as a duplicate; the other two
    // keep their order and their contents.
    ASSERT_EQ(paths(out), (QStringList{"/k/a.cdg", "/k/b.cdg", "/k/r.cdg"}));
    EXPECT_EQ(out[0].sung_before, 3);
    EXPECT_DOUBLE_EQ(out[0].score, 1.21);  // the best score of the list, wherever it stood, plus 0.01
    EXPECT_EQ(out[0].song, row("/k/a.cdg"));
    EXPECT_EQ(out[1], ms[0]);
    EXPECT_EQ(out[2], ms[1]);
}

TEST_F(HistoryPref, EqualCountsGoToTheCopySungLast) {
    sang("/k/a.cdg", "AX/DX", "Back In Black", "2024-01-01 20:00:00", 2);
    sang("/k/b.cdg", "axdx", "BACK IN BLACK!", "2024-03-01 20:00:00", 2);  // folded to the same song
    const QList<Match> out = prefer_history(*con, QStringLiteral("Avery Lane"), list());
    // Both copies have a count of 2, so the later date decides: March for b against January for a.
    ASSERT_EQ(paths(out), (QStringList{"/k/b.cdg", "/k/r.cdg", "/k/a.cdg"}));
    EXPECT_EQ(out[0].sung_before, 2);
}

TEST_F(HistoryPref, ACopyOutsideTheListIsAddedInFront) {
    // The list holds r but not r2, the file actually sung. Since both are the same song, r2 is
    // fetched from the library and put first, and r keeps its place, making four entries.
    sang("/k/r2.cdg", "Avery Lane", "River", "2024-01-01 20:00:00");
    const QList<Match> out = prefer_history(*con, QStringLiteral("Avery Lane"), list());
    ASSERT_EQ(paths(out), (QStringList{"/k/r2.cdg", "/k/b.cdg", "/k/r.cdg", "/k/a.cdg"}));
    EXPECT_EQ(out[0].sung_before, 1);
}

TEST_F(HistoryPref, TheListStaysWhenNothingCanBePromoted) {
    const QList<Match> ms = list();
    // Whole matches are compared, so a changed score or count would show as well as a changed
    // order. History rows pile up from one step to the next.
    const auto unchanged = [&](const char* name) {
        EXPECT_EQ(prefer_history(*con, QString::fromUtf8(name), ms), ms) << name;
    };
    unchanged("Avery Lane");  // no history yet
    sang("/k/a.cdg", "AX/DX", "Back In Black (Live)", "2024-01-01 20:00:00", 4);  // other words: another song
    unchanged("Avery Lane");
    sang("/k/gone.cdg", "AX/DX", "Back In Black", "2024-01-01 20:00:00", 3);  // removed from the library
    unchanged("Avery Lane");
    unchanged("Nobody Saved");
    unchanged("");
    EXPECT_TRUE(prefer_history(*con, QStringLiteral("Avery Lane"), {}).isEmpty());
}

TEST_F(HistoryPref, APathlessGroupWinsAndFindsNothing) {
    sang("/k/a.cdg", "AX/DX", "Back In Black", "2024-01-01 20:00:00", 1);
    // The group without a path has two plays against one for a, so it wins. It has no file to look
    // up, and the runner-up is not tried instead. The path is saved empty first and then set to
    // NULL.
    sang("", "AX/DX", "Back In Black", "2023-01-01 20:00:00", 2);
    db::exec(*con, "UPDATE history SET path=NULL WHERE path=''");
    EXPECT_EQ(prefer_history(*con, QStringLiteral("Avery Lane"), list()), list());
}

TEST_F(HistoryPref, NameFoundWhateverItsCapitalsAndBlanks) {
    sang("/k/b.cdg", "AXDX", "Back In Black", "2024-01-01 20:00:00");
    for (const char* name : {"avery lane", "  AVERY LANE \t"}) {
        // value(0) gives an empty string when the list is empty, where an index would not be
        // allowed.
        EXPECT_EQ(paths(prefer_history(*con, QString::fromUtf8(name), list())).value(0), QStringLiteral("/k/b.cdg"))
            << name;
    }
    EXPECT_EQ(prefer_history(*con, QStringLiteral("Avery  Lane"), list()), list());  // inner blanks count
}

TEST_F(HistoryPref, ADatabaseErrorIsLoggedAndTheListKept) {
    sang("/k/a.cdg", "AX/DX", "Back In Black", "2024-01-01 20:00:00");
    // The list must be built before the table is dropped, because row() reads from it.
    const QList<Match> ms = list();
    con->exec("DROP TABLE songs");
    EXPECT_EQ(prefer_history(*con, QStringLiteral("Avery Lane"), ms), ms);
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("ERROR [MainThread] velmora.ui.requests_inbox: prefer_history")));
}
}  // namespace VELMORA_UNITY_ID
