/*
 * Drives picks::refresh end to end: a real show file and settings go in, and the tests look at
 * what reaches a loopback HTTPS server, what the settings keep and what the log gains. The fixture
 * builds all of these anew for each test. A test steers a run by writing the stored hash and send
 * time first, since those two decide whether an unforced call sends. The last test needs no
 * fixture and checks the fingerprint that this decision rests on.
 */
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/picks/picks.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

const QString TOKEN = QStringLiteral("tok-p1cks-4417qq");
// The 37 differs from the three songs in the list, so finding it in the log shows that the number
// came from the reply.
const Json SENT_37 = Json::parse(R"({"ok": true, "seeds": 37})");

QString yesterday() {
    return QDateTime::currentDateTime().addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Seconds since the epoch with a fraction, the unit in which songbook_picks_at is stored.
double now_s() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// The show file at its usual place with two singers who share two songs, a settings file of
// its own, the log, and the loopback service.
class PicksRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
        // The path is the same for each test, so rows left by an earlier one would change the
        // counts and the singer ids.
        QFile::remove(config::DB_PATH());
        log::setup_logging(config::LOG_DIR());
        auto con = test::open_show_db(config::DB_PATH());
        for (const char* name : {"Ash", "Birch"}) {
            const qint64 id = test::add_singer(*con, QString::fromUtf8(name));
            for (int p : {0, 1}) sing(*con, id, p);
        }
        settings_path = test::make_temp_dir(QStringLiteral("picks-settings")) + QStringLiteral("/settings.json");
        QFile::remove(settings_path);
        settings = std::make_unique<config::Settings>(settings_path);
        // Capitals and outer spaces are there on purpose: the request must carry "my-show".
        settings->set("songbook_slug", "  My-Show ");
        client = std::make_shared<const net::ServiceClient>(server.url(), QStringLiteral("mid-7"), TOKEN);
        // Taken at the end of the set-up, so that new_log() leaves out whatever was logged before
        // the test body.
        log_before = test::read_log().size();
    }
    void TearDown() override {
        // The log is read after logging has ended, so the token check also covers lines written
        // while shutting down.
        log::shutdown_logging();
        EXPECT_FALSE(test::read_log().contains(TOKEN)) << "the account token reached the log";
    }
    // The texts follow the same pattern as the songs member, which is how a history row finds its
    // position in the list.
    static void sing(SQLite::Database& con, qint64 who, int pos) {
        test::HistoryRow r;
        r.singer_id = who;
        r.artist = QStringLiteral("Artist %1").arg(pos);
        r.title = QStringLiteral("Song %1").arg(pos);
        r.sung_at = yesterday();
        test::add_history(con, r);
    }
    // What the log gained during the test.
    QString new_log() const { return test::read_log().mid(log_before); }
    // Without a client of its own, a call uses the fixture's one, which holds the token.
    void refresh(bool force = false, std::shared_ptr<const net::ServiceClient> c = nullptr) {
        picks::refresh(*settings, songs, c ? c : client, force);
    }
    qsizetype sent() const { return server.received().size(); }

    test::HttpsServer server;
    QString settings_path;
    std::unique_ptr<config::Settings> settings;
    std::shared_ptr<const net::ServiceClient> client;
    picks::SongList songs{{QStringLiteral("Artist 0"), QStringLiteral("Song 0")},
                          {QStringLiteral("Artist 1"), QStringLiteral("Song 1")},
                          {QStringLiteral("Artist 2"), QStringLiteral("Song 2")}};
    qsizetype log_before = 0;
};

}  // namespace

TEST_F(PicksRefresh, FirstSendThenEveryTwelveHoursOrWhenChanged) {
    // One fallback reply answers all the sends of this test.
    server.set_fallback(test::Reply::with(200, SENT_37.dump().c_str()));
    refresh();
    ASSERT_EQ(sent(), 1);
    const test::Received got = server.received().first();
    EXPECT_EQ(got.path, "/v1/songbook/picks");
    const Json body = Json::parse(got.body.toStdString());
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    // Guards the begin() + 4 below. Only the first four keys and their order are fixed; more may
    // follow.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4), (std::vector<std::string>{"token", "mid", "slug", "picks"}));
    EXPECT_EQ(body["token"], TOKEN.toStdString());
    EXPECT_EQ(body["slug"], "my-show");
    // Songs 0 and 1 were each sung by the same two singers, so each counts 2 and their score is 2
    // / sqrt(2 * 2) = 1.0. Song 2 was never sung: it is part of n but appears nowhere else.
    EXPECT_EQ(json::dumps(body["picks"]), R"({"n": 3, "fav": [0, 1], "pop": {"0": 2, "1": 2}, "rel": {"0": [[1, 1.0]], "1": [[0, 1.0]]}})");
    EXPECT_TRUE(new_log().contains(QStringLiteral("songbook picks: sent 37 songs with picks")));

    // Both keys are stored and saved.
    const QString fp = picks::fingerprint(body["picks"]);
    EXPECT_EQ(settings->get("songbook_picks_hash"), fp.toStdString());
    EXPECT_NEAR(settings->get("songbook_picks_at").get<double>(), now_s(), 60);
    // A second Settings object reads the file again, which shows that the value was saved and not
    // just held in memory.
    EXPECT_EQ(config::Settings(settings_path).get("songbook_picks_hash"), fp.toStdString());

    // Unchanged: kept back until 12 hours have passed; force sends at once.
    refresh();
    // 12 hours are 43200 seconds: one second less holds the send back, the full time lets it go.
    settings->set("songbook_picks_at", now_s() - 43199);
    refresh();
    EXPECT_EQ(sent(), 1);
    settings->set("songbook_picks_at", now_s() - 43200);
    refresh();
    EXPECT_EQ(sent(), 2);
    refresh(true);
    EXPECT_EQ(sent(), 3);

    // Changed a minute after a send: sent again.
    settings->set("songbook_picks_at", now_s() - 60);
    {
        auto con = test::open_show_db(config::DB_PATH());
        // The ids are 2 and 1 because the fresh file numbers Ash and Birch from 1. Both must sing
        // song 2, as a song with a single singer does not show in the picks.
        sing(*con, 2, 2);
        sing(*con, 1, 2);
    }
    refresh();
    EXPECT_EQ(sent(), 4);
    EXPECT_NE(settings->get("songbook_picks_hash"), fp.toStdString());
}

TEST_F(PicksRefresh, RepliesAndTheirLogLines) {
    struct Case {
        test::Reply reply;
        const char* line;
        bool stored;
    };
    // Success takes "ok": true, not just status 200. A refusal logs the server's message, or the
    // status if there is none, and a missing "seeds" counts as 0.
    const Case cases[] = {
        {test::Reply::with(200, R"({"ok": true})"), "songbook picks: sent 0 songs with picks", true},
        {test::Reply::with(500, "{}"), "songbook picks: not sent error 500", false},
        {test::Reply::with(200, R"({"ok": false, "message": "Slow down."})"), "songbook picks: not sent Slow down.", false},
        {test::Reply::with(200, R"({"seeds": 5})"), "songbook picks: not sent error 200", false},
    };
    for (const Case& c : cases) {
        // No fingerprint reads "old" and 5.0 lies far in the past, so each case is due whatever
        // the one before it stored.
        settings->set("songbook_picks_hash", "old");
        settings->set("songbook_picks_at", 5.0);
        server.push(c.reply);
        const qsizetype before = sent();
        const qsizetype log_at = test::read_log().size();
        refresh();
        EXPECT_EQ(sent(), before + 1) << c.line;
        EXPECT_TRUE(test::read_log().mid(log_at).contains(QString::fromUtf8(c.line))) << c.line;
        EXPECT_EQ(settings->get("songbook_picks_hash") != Json("old"), c.stored) << c.line;
    }
    // A failed send of changed picks is tried again by the next call, however soon.
    settings->set("songbook_picks_hash", "old");
    // With the send time at now, only the differing hash can cause a send. Had the failed one
    // stored its hash, the second call would stay silent.
    settings->set("songbook_picks_at", now_s());
    server.push(test::Reply::with(500, "{}"));
    refresh();
    server.push(test::Reply::with(200, R"({"ok": true})"));
    const qsizetype before = sent();
    refresh();
    EXPECT_EQ(sent(), before + 1);
}

TEST_F(PicksRefresh, NothingHappensWithoutPicksPageSongsOrToken) {
    // Picks off, no page name, no songs: the show file is not even opened.
    QFile::remove(config::DB_PATH());
    // The runs here are forced, so neither the hash nor the waiting time can be what stops them.
    settings->set("songbook_picks", false);
    refresh(true);
    settings->set("songbook_picks", true);
    for (const Json& slug : {Json("   "), Json(""), Json()}) {
        settings->set("songbook_slug", slug);
        refresh(true);
    }
    // A valid page name again, so that only the empty song list can stop the next run.
    settings->set("songbook_slug", "my-show");
    const picks::SongList keep = songs;
    songs.clear();
    refresh(true);
    EXPECT_FALSE(QFile::exists(config::DB_PATH()));

    // No token: the picks are built, nothing is sent or logged.
    songs = keep;
    // Makes the show file again, without singers, and closes it at once.
    test::open_show_db(config::DB_PATH());
    refresh(true, std::make_shared<const net::ServiceClient>(server.url(), QStringLiteral("mid-7"), QString()));
    EXPECT_EQ(sent(), 0);
    EXPECT_FALSE(new_log().contains(QStringLiteral("songbook picks"))) << new_log().toStdString();
    EXPECT_FALSE(settings->contains("songbook_picks_hash"));
}

TEST_F(PicksRefresh, AFailingBuildSendsNothing) {
    // The query for singers now throws; refresh must log that and return rather than let it
    // through.
    test::open_show_db(config::DB_PATH())->exec("DROP TABLE singers");
    refresh(true);
    EXPECT_EQ(sent(), 0);
    EXPECT_TRUE(new_log().contains(QStringLiteral("songbook picks failed")));
    EXPECT_FALSE(settings->contains("songbook_picks_hash"));

    // A stored send time that is not a number fails an unchanged, unforced run the same way.
    QFile::remove(config::DB_PATH());
    {
        auto con = test::open_show_db(config::DB_PATH());
    }
    // What a show file without history builds for three songs. The hash has to match, or the run
    // would count as changed and not depend on the stored time.
    const Json empty = Json::parse(R"({"n": 3, "fav": [], "pop": {}, "rel": {}})");
    settings->set("songbook_picks_hash", picks::fingerprint(empty).toStdString());
    settings->set("songbook_picks_at", "soon");
    // The first failure logged the same words, so only text after this point counts.
    const qsizetype log_at = test::read_log().size();
    refresh();
    EXPECT_EQ(sent(), 0);
    EXPECT_TRUE(test::read_log().mid(log_at).contains(QStringLiteral("songbook picks failed")));
}

TEST(PicksFingerprint, KeyOrderDoesNotMatter) {
    // The keys are sorted as text, which puts "10" before "9".
    const Json a = Json::parse(R"({"n": 12, "fav": [3], "pop": {"9": 2, "10": 3}, "rel": {"10": [[9, 0.5]], "9": [[10, 0.5]]}})");
    const Json b = Json::parse(R"({"rel": {"9": [[10, 0.5]], "10": [[9, 0.5]]}, "pop": {"10": 3, "9": 2}, "fav": [3], "n": 12})");
    EXPECT_EQ(picks::fingerprint(a), picks::fingerprint(b));
    // SHA-256 of the sorted text: {"fav": [3], "n": 12, "pop": {"10": 3, "9": 2}, "rel": {"10": [[9, 0.5]], "9": [[10, 0.5]]}}
    EXPECT_EQ(picks::fingerprint(a),
              QString::fromLatin1(QCryptographicHash::hash(
                                      R"({"fav": [3], "n": 12, "pop": {"10": 3, "9": 2}, "rel": {"10": [[9, 0.5]], "9": [[10, 0.5]]}})",
                                      QCryptographicHash::Sha256)
                                      .toHex()));
    EXPECT_NE(picks::fingerprint(a), picks::fingerprint(Json::parse(R"({"n": 12, "fav": [3], "pop": {"9": 2, "10": 3}, "rel": {}})")));
}
}  // namespace VELMORA_UNITY_ID
