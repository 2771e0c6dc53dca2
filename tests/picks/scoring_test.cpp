#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "velmora/picks/picks.h"

#include <QUuid>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

const QDateTime NOW(QDate(2026, 6, 15), QTime(22, 0, 0), QTimeZone::utc());

QString ago(double days) {
    return NOW.addSecs(qint64(-days * 86400)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A fresh show file; songs "Artist k" / "Song k" at position k.
class PicksBuild : public ::testing::Test {
protected:
    void SetUp() override {
        con = test::open_show_db(test::make_temp_dir(QStringLiteral("picks-") + QUuid::createUuid().toString(QUuid::Id128).left(8)) +
                                 QStringLiteral("/show.db"));
    }
    picks::SongList songs(int n) const {
        picks::SongList out;
        for (int k = 0; k < n; ++k) out.emplace_back(QStringLiteral("Artist %1").arg(k), QStringLiteral("Song %1").arg(k));
        return out;
    }
    qint64 singer(const QString& name) { return test::add_singer(*con, name); }
    void sang(qint64 who, int pos, double days_ago = 1, const QString& at = QString()) {
        test::HistoryRow r;
        r.singer_id = who;
        r.artist = QStringLiteral("Artist %1").arg(pos);
        r.title = QStringLiteral("Song %1").arg(pos);
        r.sung_at = at.isNull() ? ago(days_ago) : at;
        test::add_history(*con, r);
    }
    Json build(int n) { return picks::build(*con, songs(n), NOW); }

    std::unique_ptr<SQLite::Database> con;
};

}  // namespace

TEST_F(PicksBuild, WorkedExample) {
    const qint64 ash = singer(QStringLiteral("Ash")), birch = singer(QStringLiteral(" Birch ")),
                 cedar = singer(QStringLiteral("Cedar")), dj = singer(QStringLiteral("DJ"));
    for (int p : {0, 1, 2}) sang(ash, p);
    for (int p : {0, 1}) sang(birch, p);
    for (int p : {1, 2, 3}) sang(cedar, p);
    for (int p : {0, 4}) sang(dj, p);
    EXPECT_EQ(json::dumps(build(5)),
              R"({"n": 5, "fav": [1, 0, 2], "pop": {"1": 3, "0": 2, "2": 2}, )"
              R"("rel": {"1": [[0, 0.816], [2, 0.816]], "0": [[1, 0.816]], "2": [[1, 0.816]]}})");
}

TEST_F(PicksBuild, NothingToCount) {
    EXPECT_EQ(json::dumps(build(3)), R"({"n": 3, "fav": [], "pop": {}, "rel": {}})");
    const qint64 a = singer(QStringLiteral("Ash")), b = singer(QStringLiteral("Birch"));
    sang(a, 0, 366);
    sang(b, 0, 400);
    EXPECT_EQ(json::dumps(build(3)), R"({"n": 3, "fav": [], "pop": {}, "rel": {}})");
}

// Each song has Ash and one other row; the song shows under "pop" only when both rows count.
TEST_F(PicksBuild, WhichRowsCount) {
    const qint64 ash = singer(QStringLiteral("Ash")), birch = singer(QStringLiteral("Birch"));
    struct Case {
        int pos;
        QString other;  // singer name of the second row ("" = Birch)
        qint64 other_id = 0;
        QString at;     // sung_at of the second row (null = yesterday)
        bool counted;
    };
    const Case cases[] = {
        {0, QStringLiteral("dj mike"), 0, QString(), true},
        {1, QStringLiteral("TeSt"), 0, QString(), false},
        {2, QStringLiteral("  dj  "), 0, QString(), false},
        {3, QStringLiteral("UNKNOWN"), 0, QString(), false},
        {4, QString(), 999, QString(), false},  // no such singer
        {5, QString(), 0, QStringLiteral("yesterday evening"), false},
        {6, QString(), 0, ago(365.001), false},
        {7, QString(), 0, ago(365), true},      // exactly a year ago still counts
        {8, QString(), 0, ago(-2), true},       // a clock set ahead
    };
    for (const Case& c : cases) {
        sang(ash, c.pos);
        const qint64 who = c.other_id ? c.other_id : c.other.isEmpty() ? birch : singer(c.other);
        sang(who, c.pos, 1, c.at);
    }
    // One singer ten times: neither under "pop" nor a favourite.
    for (int i = 0; i < 10; ++i) sang(ash, 9);
    const Json pop = build(10)["pop"];
    for (const Case& c : cases) EXPECT_EQ(pop.contains(std::to_string(c.pos)), c.counted) << c.pos;
    EXPECT_FALSE(pop.contains("9"));
}

// The first build of a run, which indexes only the songs the history names, gives what a build
// with the whole song book kept gives: also for names the clean-up changes and names that match
// no song as they stand.
TEST_F(PicksBuild, FirstBuildMatchesOneWithTheKeptBook) {
    picks::SongList list = songs(30);
    list[3] = {QStringLiteral("Pell, Dana"), QStringLiteral("Harbour Kites [Karaoke Version]")};
    list[4] = {QStringLiteral("Dana Pell"), QStringLiteral("Harbour Kites")};
    list[5] = {QStringLiteral("The Night Owls"), QStringLiteral("Don't Stop 12345")};
    list[6] = {QStringLiteral("Renée"), QStringLiteral("Café Noir")};
    list[7] = {QStringLiteral("Someone"), QStringLiteral("Song 8")};
    const char* named[][2] = {{"Dana Pell", "Harbour Kites"}, {"Pell, Dana", "Harbour Kites (Karaoke)"},
                              {"Night Owls", "Don't Stop"},   {"Renee", "Cafe Noir"},
                              {"Other", "Song 8"},            {"Artist 9", "Song 9"},
                              {"Artist 9", "Song 10"},        {"Nobody", "Nothing"}};
    const qint64 singers[] = {singer(QStringLiteral("Ash")), singer(QStringLiteral("Birch")), singer(QStringLiteral("Cedar"))};
    int n = 0;
    for (qint64 who : singers)
        for (const auto& [artist, title] : named) {
            if (++n % 4 == 0) continue;
            test::HistoryRow r;
            r.singer_id = who;
            r.artist = QString::fromUtf8(artist);
            r.title = QString::fromUtf8(title);
            r.sung_at = ago(n % 40);
            test::add_history(*con, r);
        }
    picks::kept_book({});
    const Json first = picks::build(*con, list, NOW);
    picks::kept_book(list);
    EXPECT_EQ(picks::build(*con, list, NOW), first);
    EXPECT_FALSE(first["pop"].empty());
}

// A history row whose file name leads the clean-up astray is still found by its own texts.
TEST_F(PicksBuild, RowFoundByItsOwnTexts) {
    picks::SongList list{{QStringLiteral("Various-"), QStringLiteral("Trk")}};
    for (const char* name : {"Ash", "Birch"}) {
        test::HistoryRow r;
        r.singer_id = singer(QString::fromUtf8(name));
        r.artist = QStringLiteral("Various-");
        r.title = QStringLiteral("Trk");
        r.path = QStringLiteral("/songs/Copper Finch - Rain On Tin.cdg");
        r.sung_at = ago(1);
        test::add_history(*con, r);
    }
    EXPECT_EQ(json::dumps(picks::build(*con, list, NOW)["pop"]), R"({"0": 2})");
}

TEST_F(PicksBuild, FavouritesWidenBelowTen) {
    const qint64 a = singer(QStringLiteral("Ash")), b = singer(QStringLiteral("Birch"));
    for (int p = 10; p < 13; ++p) sang(a, p, 60), sang(b, p, 60);
    for (int p = 0; p < 9; ++p) sang(a, p, 5), sang(b, p, 5);
    // Nine in 30 days: the 90-day list, ties in the order the songs were first counted.
    EXPECT_EQ(build(13)["fav"], Json({10, 11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    sang(a, 9, 5), sang(b, 9, 5);
    EXPECT_EQ(build(13)["fav"], Json({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(PicksBuild, OnlyEachSingersTopEightyFormPairs) {
    const qint64 a = singer(QStringLiteral("Ash")), b = singer(QStringLiteral("Birch"));
    for (int p = 0; p <= 80; ++p) sang(a, p);  // 81 songs: the last one counted falls out
    sang(b, 0), sang(b, 80);
    EXPECT_FALSE(build(81)["rel"].contains("80"));
    sang(a, 80);  // now sung twice: it is in, song 79 (counted last of the rest) is out
    sang(b, 79);
    const Json rel = build(81)["rel"];
    EXPECT_EQ(rel["80"], Json::array({Json::array({0, 1.0})}));
    EXPECT_FALSE(rel.contains("79"));
}

TEST_F(PicksBuild, ScoreRoundsHalfToEven) {
    const qint64 s1 = singer(QStringLiteral("S1")), s2 = singer(QStringLiteral("S2"));
    for (qint64 s : {s1, s2}) sang(s, 0), sang(s, 1);
    for (int i = 0; i < 30; ++i) {
        sang(singer(QStringLiteral("Zero %1").arg(i)), 0);
        sang(singer(QStringLiteral("One %1").arg(i)), 1);
    }
    const Json picks = build(2);
    EXPECT_EQ(picks["pop"], Json({{"0", 32}, {"1", 32}}));
    EXPECT_EQ(json::dumps(picks["rel"]), R"({"0": [[1, 0.062]], "1": [[0, 0.062]]})");
}

TEST_F(PicksBuild, FailingSingersQueryIsAnError) {
    con->exec("DROP TABLE singers");
    EXPECT_ANY_THROW(build(3));
}
}  // namespace VELMORA_UNITY_ID
