#include "velmora/requests/ranking.h"

#include "tests/support/songs.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::best_matches;
using requests::Match;

namespace {

QStringList paths(const QList<Match>& ms) {
    QStringList out;
    for (const Match& m : ms) out << m.song.path;
    return out;
}

test::Song song(const char* artist, const char* title, const char* path, const char* discid = "") {
    return test::Song{QString::fromUtf8(artist), QString::fromUtf8(title), QString::fromUtf8(discid), QString(),
                      QString::fromUtf8(path), 200.0};
}

class Ranking : public ::testing::Test {
protected:
    void SetUp() override {
        con = test::make_song_db();
        test::insert_songs(*con, {
            song("Ironvale", "Fade To Black", "/k/Rock/Ironvale - Fade To Black.cdg"),
            song("Ironvale", "Fade To Black", "/k/Rock/SC8123-05 - Ironvale - Fade To Black.zip", "SC8123-05"),
            song("Ironvale", "Fade To Black (Live)", "/k/Rock/Ironvale - Fade To Black (Live).mp4"),
            song("Zed", "Black", "/k/Pop/Zed - Black.cdg"),
            song("", "Zebra Black", "/k/Pop/Zebra Black.cdg"),
        });
    }
    QList<Match> rank(const char* query, int limit = 5) { return best_matches(*con, QString::fromUtf8(query), limit); }
    std::unique_ptr<SQLite::Database> con;
};

const QString PLAIN = QStringLiteral("/k/Rock/Ironvale - Fade To Black.cdg");
const QString SC = QStringLiteral("/k/Rock/SC8123-05 - Ironvale - Fade To Black.zip");
const QString LIVE = QStringLiteral("/k/Rock/Ironvale - Fade To Black (Live).mp4");

}  // namespace

TEST(RankingWords, SameAndBestIn) {
    struct Case { const char* t; const char* h; double like; };
    const Case cases[] = {
        {"mac", "mack", 0.85}, {"mack", "mac", 0.0},   {"beleive", "believe", 0.85}, {"to", "tom", 0.0},
        {"the", "them", 0.85}, {"the", "there", 0.0},  {"love", "lovesong", 0.85},   {"blak", "black", 0.85},
        {"to", "to", 1.0},     {"rock", "rack", 0.0},  {"tonite", "tonight", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(requests::same(QString::fromUtf8(c.t), QString::fromUtf8(c.h)), c.like) << c.t << " / " << c.h;
    }
    EXPECT_EQ(requests::best_in(QStringLiteral("mack"), {QStringLiteral("the"), QStringLiteral("mac")}), 0.85);
    EXPECT_EQ(requests::best_in(QStringLiteral("mac"), {QStringLiteral("mack"), QStringLiteral("mac")}), 1.0);
    EXPECT_EQ(requests::best_in(QStringLiteral("mac"), {}), 0.0);
}

TEST(RankingWords, TitleWordsAndSameSong) {
    EXPECT_EQ(requests::_tw(QStringLiteral("Lovin' You [Live]")), (QStringList{"loving", "you"}));
    EXPECT_EQ(requests::_tw(QStringLiteral("Rain Nothin Skin In Within")), (QStringList{"rain", "nothing", "sking", "in", "within"}));
    EXPECT_TRUE(requests::_tw(QStringLiteral("[Instrumental]")).isEmpty());
    EXPECT_EQ(requests::_aw(QStringLiteral("The Kings feat. Guest & Co")), (QSet<QString>{"kings", "guest", "co"}));

    struct Case { const char* a_artist; const char* a_title; const char* b_artist; const char* b_title; bool same; };
    const Case cases[] = {
        {"Ironvale", "Fade To Black", "Ironvale", "Fade To Black (Live)", true},
        {"Avery Lane", "Lovin' You", "Avery Lane", "Loving You", true},
        {"Avery Lane", "Rain", "Avery Lane", "Raining", false},
        {"The Kings", "Crown", "Kings", "Crown", true},
        {"Singer feat. Guest", "Duet", "Singer", "Duet", true},
        {"", "Duet", "Anyone", "Duet", true},
        {"Juno Reed", "Duet", "Juno Hart", "Duet", false},
        {"Ironvale", "Fade To Black", "Ironvale", "Fade To Blackout", false},
        {"Ironvale", "Fade To Black", "Ironvale", "Fade To Blak", true},  // ratio 0.96
        {"Ironvale", "[Live]", "Ironvale", "[Live]", false},
    };
    for (const Case& c : cases) {
        library::SongRow a, b;
        a.artist = QString::fromUtf8(c.a_artist);
        a.title = QString::fromUtf8(c.a_title);
        b.artist = QString::fromUtf8(c.b_artist);
        b.title = QString::fromUtf8(c.b_title);
        EXPECT_EQ(requests::same_song(a, b), c.same) << c.a_artist << " " << c.a_title << " / " << c.b_title;
    }
}

TEST_F(Ranking, WorkedExampleScoresAndBrandOrder) {
    const QList<Match> ms = rank("ironvale fade to black");
    ASSERT_EQ(paths(ms), (QStringList{SC, PLAIN, LIVE}));
    EXPECT_NEAR(ms[0].score, 1.3095, 1e-9);
    EXPECT_NEAR(ms[1].score, 1.2795, 1e-9);
    EXPECT_NEAR(ms[2].score, 1.2775, 1e-9);
    EXPECT_FALSE(ms[0].sung_before);
    EXPECT_EQ(ms[0].song.discid, QStringLiteral("SC8123-05"));

    // Filler words are no query words, but the whole-text search needs every typed word, so
    // the word pass finds the rows (base 0.9); the title standing in the typed text still counts.
    const QList<Match> polite = rank("fade to black by ironvale please");
    ASSERT_EQ(paths(polite), (QStringList{SC, PLAIN, LIVE}));
    EXPECT_NEAR(polite[1].score, 0.9 + 0.15 + 0.1 + 0.0375 - 0.008, 1e-9);

    EXPECT_EQ(paths(rank("ironvale fade to black", 1)), QStringList{SC});
    EXPECT_TRUE(rank("ironvale fade to black", 0).isEmpty());
}

TEST_F(Ranking, ForgivingSearchScoresBelowPlain) {
    const QList<Match> ms = rank("ironvle fade to blak");
    ASSERT_EQ(paths(ms), (QStringList{SC, PLAIN, LIVE}));
    EXPECT_NEAR(ms[1].score, 0.9805, 1e-9);
    EXPECT_NEAR(ms[0].score, 1.0105, 1e-9);
}

TEST_F(Ranking, FloorsAndTheWordPass) {
    // Neither finds anything whole; the word "black" finds Zed's "Black", scoring about 0.721
    // for two words (below the floor 0.8) and about 0.563 for three (above the floor 0.55).
    EXPECT_TRUE(rank("black yak").isEmpty());
    const QList<Match> three = rank("black yak yam");
    ASSERT_EQ(paths(three), QStringList{"/k/Pop/Zed - Black.cdg"});
    EXPECT_NEAR(three.front().score, 0.9 * 1 / 3 + 0.15 + 0.1 + 0.05 / 3 - 0.004, 1e-9);

    // The whole text finds Ironvale rows that all fail the floor: no word pass follows,
    // although the word "black" alone would find Zed's "Black" above it.
    EXPECT_TRUE(rank("onva ale black").isEmpty());

    // Five qualifying words: only the three longest are searched, so "zebra" and "black"
    // never are; with four, "zebra" is the third longest and finds "Zebra Black".
    EXPECT_TRUE(rank("xylophones ironvale yakety zebra black").isEmpty());
    const QList<Match> four = rank("ironvale yakety zebra black");
    ASSERT_EQ(four.size(), 1);
    EXPECT_EQ(four.front().song.path, QStringLiteral("/k/Pop/Zebra Black.cdg"));

    // Words of fewer than three characters and the common short words are never searched.
    EXPECT_TRUE(rank("the and you for to").isEmpty());
}

TEST_F(Ranking, EmptyQueriesSearchNothing) {
    con->exec("DROP TABLE songs");  // any search would now fail
    for (const char* q : {"", "   ", "please", "song by", "!!! ...", "feat. with"}) {
        EXPECT_TRUE(rank(q).isEmpty()) << q;
    }
    EXPECT_ANY_THROW(rank("black"));
}

TEST(RankingCopies, WindowAndGroupOrder) {
    auto con = test::make_song_db();
    test::insert_songs(*con, {
        // A: the top copy, about 1.261.
        song("Jonas Hallberg & Ironvale", "Fade To Black", "/k/a/A.cdg"),
        // B: a Sound Choice copy without an artist, about 0.799: more than 0.35 below the top.
        song("", "Fade To Black", "/k/SC/jonas hallberg ironvale fade to black.cdg"),
        // C: a Sound Choice copy, about 0.964: within the window.
        song("Ironvale", "Fade To Black", "/k/c/C jonas hallberg.cdg", "SC1001-01"),
        // D: another song that outscores C (about 1.088).
        song("Jonas Hallberg Ironvale", "Fade To Blackout", "/k/d/D.cdg"),
        // E: a Sunfly copy and F an old numbered one, both as good as A.
        song("Jonas Hallberg & Ironvale", "Fade To Black", "/k/e/SF335-01 E.cdg"),
        song("Jonas Hallberg & Ironvale", "Fade To Black", "/k/f/01 F.cdg"),
    });
    const QList<Match> ms = best_matches(*con, QStringLiteral("jonas hallberg ironvale fade to black"));
    EXPECT_EQ(paths(ms), (QStringList{"/k/c/C jonas hallberg.cdg", "/k/e/SF335-01 E.cdg", "/k/a/A.cdg", "/k/f/01 F.cdg",
                                      "/k/d/D.cdg"}));
    const QList<Match> six = best_matches(*con, QStringLiteral("jonas hallberg ironvale fade to black"), 10);
    ASSERT_EQ(six.size(), 6);
    EXPECT_EQ(six.back().song.path, QStringLiteral("/k/SC/jonas hallberg ironvale fade to black.cdg"));
    EXPECT_NEAR(six[0].score, 4.0 / 6 + 0.15 + 0.1 + 0.025 - 0.008 + 0.03, 1e-9);
    EXPECT_GT(six[4].score, six[0].score);  // D stays behind every copy
}

TEST(RankingCopies, EqualScoresKeepSearchOrder) {
    auto con = test::make_song_db();
    test::insert_songs(*con, {
        song("Beta Band", "River", "/k/1.cdg"),
        song("Alpha Band", "River", "/k/2.cdg"),
        song("Gamma Band", "River", "/k/3.cdg"),
    });
    const QList<Match> ms = best_matches(*con, QStringLiteral("river"));
    EXPECT_EQ(paths(ms), (QStringList{"/k/2.cdg", "/k/1.cdg", "/k/3.cdg"}));
    ASSERT_EQ(ms.size(), 3);
    EXPECT_EQ(ms[0].score, ms[2].score);
}
}  // namespace VELMORA_UNITY_ID
