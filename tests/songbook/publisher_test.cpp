/*
 * Drives the object that uploads the songbook: when it schedules a run, when a run uploads or
 * merely asks whether the page is still there, and what it stores and reports. The fixture gives
 * each test a new song database, and the tests make their own settings files and local HTTPS
 * servers. Runs work on a thread of their own, so tests wait for the finished signal or for a
 * request to arrive before they look at requests, settings and status lines. The last test needs
 * none of this and compares settings before and after a change.
 */
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/songbook/publisher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using songbook::SongbookPublisher;

namespace {

// A text that would not turn up in a log by chance, so searching the log for it shows whether the
// client's token was written there.
const QString TOKEN = QStringLiteral("tok-publ1sher-77");

// Seconds with a fraction, the unit in which the publishing time is stored.
double now_s() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// A songbook set up and switched on; `extra` overrides keys.
QByteArray settings_json(const Json& extra = Json::object()) {
    Json s{{"songbook_enabled", true},
           {"songbook_title", "Friday Night"},
           {"songbook_slug", "friday-night"},
           {"songbook_form_url", ""},
           {"songbook_theme", "velmora"}};
    // Keys are assigned one by one so that a null in extra ends up as a null value. A merge patch
    // would remove the key instead.
    for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
    return QByteArray::fromStdString(s.dump());
}

class Publisher : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
        log::setup_logging(config::LOG_DIR());
        // In write-ahead mode SQLite keeps data in the -wal and -shm files beside the database.
        // They have to go together with it, before init_db makes the new one, or leftovers of an
        // earlier test could meet a fresh file.
        QFile::remove(config::DB_PATH());
        QFile::remove(config::DB_PATH() + QStringLiteral("-wal"));
        QFile::remove(config::DB_PATH() + QStringLiteral("-shm"));
        db::init_db(config::DB_PATH());
        songs(3);
    }
    void TearDown() override { log::shutdown_logging(); }

    // The show database's library holds `n` songs.
    void songs(int n) {
        auto con = db::connect(config::DB_PATH());
        // Emptying the table first makes n the total, so a test can call this again to change the
        // size of the library.
        con->exec("DELETE FROM songs");
        QList<test::Song> list;
        for (int i = 0; i < n; ++i)
            list.push_back({QStringLiteral("Artist %1").arg(i), QStringLiteral("Title %1").arg(i), QString(), QString(),
                            QStringLiteral("/karaoke/s%1.mp3").arg(i), std::nullopt});
        test::insert_songs(*con, list);
    }
    // Each call writes into a new temporary folder, so no two objects share a file. The publisher
    // is built on a reference to the settings, so tests declare them before it and they are
    // destroyed after it.
    std::unique_ptr<config::Settings> settings(const QByteArray& json = settings_json()) {
        const QString path = test::write_file(test::make_temp_dir(QStringLiteral("pub")) + QStringLiteral("/settings.json"), json);
        return std::make_unique<config::Settings>(path);
    }
    std::shared_ptr<const net::ServiceClient> client_of(const QString& url) {
        return std::make_shared<const net::ServiceClient>(url, QStringLiteral("mid-3"), TOKEN);
    }
    // The fingerprint the publisher computes for these settings and the library now.
    static QString fingerprint_now(const config::Settings& s) {
        // The songs are read from the database at this moment. The result fits only while neither
        // the library nor the title, address, form link or theme changes.
        const Json d = s.data();
        return songbook::fingerprint(json::to_qstring(d["songbook_title"]), json::to_qstring(d["songbook_slug"]),
                                     json::to_qstring(d["songbook_form_url"]), songbook::collect_songs(),
                                     songbook::theme_of(d));
    }
};

// Counts finished runs and keeps the status lines.
struct Watch {
    explicit Watch(SongbookPublisher& pub) {
        // The publisher is also the context object, so the lambda runs in its thread and the
        // connection ends with it. The lambda holds this, so a Watch must stay where it was built
        // and outlive the last signal.
        QObject::connect(&pub, &SongbookPublisher::finished, &pub, [this](bool, const QString&, const QString&) { ++runs; });
        QObject::connect(&pub, &SongbookPublisher::status, &pub, [this](const QString& s) { lines << s; });
    }
    int runs = 0;
    QStringList lines;
};

// The songbook's own calls; the picks that follow a good publish have their own tests.
QList<QByteArray> paths(const test::HttpsServer& server) {
    QList<QByteArray> out;
    // Leaving the picks out keeps comparisons exact whether or not that request has already
    // arrived.
    for (const test::Received& r : server.received())
        if (r.path != "/v1/songbook/picks") out << r.path;
    return out;
}

}  // namespace

TEST_F(Publisher, TimerFollowsStartupAndTheLastLibraryChange) {
    auto s = settings();
    SongbookPublisher pub(*s);
    qint64 now = 1000;
    // Only due() is checked against this clock. The timer itself runs in real time, so the test
    // moves through minutes without waiting for them.
    pub.clock = [&now] { return now; };
    EXPECT_FALSE(pub._timer->isActive());  // nothing is scheduled before startup
    EXPECT_EQ(pub.due(), std::nullopt);
    pub.startup();
    ASSERT_TRUE(pub._timer->isActive());
    EXPECT_TRUE(pub._timer->isSingleShot());
    EXPECT_EQ(pub._timer->interval(), 30000);
    EXPECT_EQ(pub.due(), 1000 + 30000);
    // A burst of changes: each restarts the countdown from 90 s.
    pub.library_changed();
    EXPECT_EQ(pub._timer->interval(), songbook::AUTO_DELAY_MS);
    EXPECT_EQ(pub.due(), 1000 + songbook::AUTO_DELAY_MS);
    // Five changes 2 s apart move the clock from 1000 to 11000, so the publish is due at 101000 at
    // the end of the burst.
    for (int i = 0; i < 5; ++i) {
        now += 2000;
        pub.library_changed();
        EXPECT_EQ(pub.due(), now + songbook::AUTO_DELAY_MS);
    }
    EXPECT_TRUE(pub._timer->isActive());
    EXPECT_EQ(pub._timer->interval(), songbook::AUTO_DELAY_MS);
    EXPECT_FALSE(pub._busy);

    // A change every 3 s (a pack downloading): the publish stays due 5 minutes after the first
    // change it waits for, however many follow, and the next wait starts anew.
    const qint64 latest = 1000 + songbook::AUTO_MAX_WAIT_MS;
    while (now + 3000 <= latest) {
        now += 3000;
        pub.library_changed();
        ASSERT_EQ(pub.due(), std::min(now + songbook::AUTO_DELAY_MS, latest)) << now;
    }
    EXPECT_EQ(pub.due(), latest);
    pub._timer->stop();  // as when it fires
    pub.library_changed();
    // The wait starts afresh: the publish is due at 389000, well past the old limit of 301000.
    EXPECT_EQ(pub.due(), now + songbook::AUTO_DELAY_MS);
}

// The library changes every 100 ms, faster than the wait after a change: the songbook is
// published all the same, while the changes go on.
TEST_F(Publisher, PublishedWhileTheLibraryKeepsChanging) {
    test::HttpsServer server;
    server.set_fallback(test::Reply::with(200, R"({"ok": true})"));
    auto s = settings();
    SongbookPublisher pub(*s);
    pub.client = client_of(server.url());
    // A change every 100 ms keeps restarting the 500 ms countdown, so it would not run out. Only
    // the limit of 1500 ms can bring the publish about.
    pub.change_delay_ms = 500;
    pub.change_max_wait_ms = 1500;
    Watch watch(pub);
    QTimer changes;
    // The changes told after the publish had finished: the next wait begins with the first.
    int changes_after = 0;
    QObject::connect(&changes, &QTimer::timeout, &pub, [&] {
        pub.library_changed();
        if (watch.runs > 0) ++changes_after;
    });
    changes.start(100);
    // Begins the wait at once instead of at the first tick of the timer.
    pub.library_changed();
    // Stops at the first change after the finished run. Waiting longer could let a second publish
    // begin and upset the counts below.
    ASSERT_TRUE(test::wait_until([&] { return changes_after == 1; }));
    EXPECT_EQ(watch.runs, 1);
    EXPECT_EQ(paths(server), QList<QByteArray>{"/v1/songbook"});
    EXPECT_EQ(watch.lines, QStringList{QStringLiteral("📖 Songbook updated: 3 songs.")});
    // The changes go on: the next wait began with the first change after the publish.
    EXPECT_TRUE(pub._timer->isActive());
    // Shows that the limit counts from the change after the publish. The timer is active, so due()
    // has a value to read.
    EXPECT_LE(*pub.due() - pub.clock(), 1500);
}

TEST_F(Publisher, NothingIsScheduledWhileOff) {
    // Being off is not tied to one JSON type: 0 counts like false, and a null address like an
    // empty one.
    const Json cases[] = {
        Json{{"songbook_enabled", false}},
        Json{{"songbook_enabled", 0}},
        Json{{"songbook_slug", ""}},
        Json{{"songbook_slug", nullptr}},
    };
    for (const Json& c : cases) {
        auto s = settings(settings_json(c));
        SongbookPublisher pub(*s);
        EXPECT_FALSE(pub.enabled()) << c.dump();
        // Startup and a library change can each start the timer, so both are tried.
        pub.startup();
        pub.library_changed();
        EXPECT_FALSE(pub._timer->isActive()) << c.dump();
    }
    // The address is not trimmed for this test.
    auto s = settings(settings_json(Json{{"songbook_slug", " "}}));
    EXPECT_TRUE(SongbookPublisher(*s).enabled());
}

TEST_F(Publisher, TakenDownWhileTheTimerWaitsSendsNothing) {
    test::HttpsServer server;
    auto s = settings();
    SongbookPublisher pub(*s);
    pub.client = client_of(server.url());
    pub.startup();
    ASSERT_TRUE(pub._timer->isActive());
    // The take-down switches the songbook off and forgets what was published.
    s->set("songbook_enabled", false);
    s->set("songbook_hash", "");
    // Restarts the same timer with 1 ms to spare the test the 30 s wait after startup.
    pub._timer->start(1);
    // A single-shot timer turns inactive when it fires, so this waits for the moment at which a
    // run could have begun.
    ASSERT_TRUE(test::wait_until([&] { return !pub._timer->isActive(); }, 5000));
    EXPECT_FALSE(pub._busy);
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(Publisher, RequestsDuringASlowUploadMakeOneFollowUp) {
    test::HttpsServer server;
    // The reply is held back for 1500 ms, which leaves time to ask for more runs while the first
    // is under way.
    server.push(test::Reply::with(200, R"({"ok": true})", 1500));
    server.set_fallback(test::Reply::with(200, R"({"ok": true, "mine": true})"));
    auto s = settings();
    SongbookPublisher pub(*s);
    pub.client = client_of(server.url());
    Watch watch(pub);
    pub.publish_now();
    // Once the request has arrived the first run is surely in its upload, so the calls below fall
    // in the middle of it.
    ASSERT_TRUE(server.wait_for_requests(1, 20000));
    // Three requests end up in one flag, so they cost a single further run.
    for (int i = 0; i < 3; ++i) pub.publish_now(true);
    EXPECT_TRUE(pub._busy);
    EXPECT_TRUE(pub._again);
    ASSERT_TRUE(test::wait_until([&] { return watch.runs == 2; }));
    EXPECT_FALSE(pub._busy);  // no third run
    // The follow-up ran without force on a snapshot taken after the first run stored its
    // fingerprint: it only asked whether the page is still online.
    EXPECT_EQ(paths(server), (QList<QByteArray>{"/v1/songbook", "/v1/songbook/check"}));
    // A run that finds the page still online has no message, so the second run adds no line.
    EXPECT_EQ(watch.lines, QStringList{QStringLiteral("\U0001F4D6 Songbook updated: 3 songs.")});
    EXPECT_FALSE(pub._again);
}

TEST_F(Publisher, UnchangedTestDecidesTheUpload) {
    auto probe = settings();
    // One fingerprint serves all cases. They differ in the stored hash and time, which do not
    // enter into it, while title, address, form link, theme and library stay the same.
    const QString fp = fingerprint_now(*probe);
    const double hour = 3600.0;
    struct Case {
        const char* name;
        Json stored;  // songbook_hash and songbook_published_at
        bool force;
        QByteArray check_reply;  // "" = the service cannot be reached
        QList<QByteArray> paths;
    };
    const QByteArray mine = R"({"ok": true, "mine": true})";
    const QByteArray gone = R"({"ok": true, "mine": false})";
    // A matching hash and a recent time lead to a question instead of an upload, and the upload
    // follows only if the answer says the page is gone. A service that cannot be reached is not
    // taken as a sign of that. One hour counts as recent and seven do not. A stored time may also
    // be a number written as text. A missing time, another hash or force leads straight to the
    // upload.
    const Case cases[] = {
        {"fresh and online", Json{{"songbook_hash", fp.toStdString()}, {"songbook_published_at", now_s() - hour}}, false,
         mine, {"/v1/songbook/check"}},
        {"fresh but gone", Json{{"songbook_hash", fp.toStdString()}, {"songbook_published_at", now_s() - hour}}, false,
         gone, {"/v1/songbook/check", "/v1/songbook"}},
        {"fresh, service unreachable", Json{{"songbook_hash", fp.toStdString()}, {"songbook_published_at", now_s() - hour}},
         false, "", {}},
        {"seven hours old", Json{{"songbook_hash", fp.toStdString()}, {"songbook_published_at", now_s() - 7 * hour}},
         false, mine, {"/v1/songbook"}},
        {"time as text", Json{{"songbook_hash", fp.toStdString()}, {"songbook_published_at", std::to_string(now_s() - hour)}},
         false, mine, {"/v1/songbook/check"}},
        {"never published", Json{{"songbook_hash", fp.toStdString()}}, false, mine, {"/v1/songbook"}},
        {"other list", Json{{"songbook_hash", "0123"}, {"songbook_published_at", now_s() - 60}}, false, mine, {"/v1/songbook"}},
        {"forced", Json{{"songbook_hash", fp.toStdString()}, {"songbook_published_at", now_s() - 60}}, true, mine,
         {"/v1/songbook"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = settings(settings_json(c.stored));
        test::HttpsServer server;
        QString url = server.url();
        if (c.check_reply.isEmpty()) {
            // This server ends with the block, which leaves an address where it no longer listens.
            // The outer server stays unused and its list of requests empty.
            test::HttpsServer closed;
            url = closed.url();
        } else {
            server.set_fallback(test::Reply::with(200, R"({"ok": true})"));
            // Pushed replies are used before the fallback. In the "gone" case the check gets this
            // one and the upload that follows gets the fallback.
            if (c.paths.first() == "/v1/songbook/check") server.push(test::Reply::with(200, c.check_reply));
        }
        const Json before = s->data();
        // Called directly on the test's thread, so the result comes back as a value and no signal
        // has to be awaited.
        const songbook::PublishResult r = SongbookPublisher::publish_work(s->data(), c.force, *s, client_of(url));
        EXPECT_EQ(paths(server), c.paths);
        const bool uploaded = c.paths.contains("/v1/songbook");
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        // Runs without an upload are good as well. The empty message is what tells them apart.
        EXPECT_EQ(r.message.isEmpty(), !uploaded);
        if (uploaded) {
            EXPECT_EQ(json::to_qstring(s->get("songbook_hash")), fp);
            EXPECT_NEAR(s->get("songbook_published_at").get<double>(), now_s(), 60.0);
        } else {
            // Without an upload the stored values stay as they were: a check that finds the page
            // online does not renew the publishing time.
            for (const char* key : {"songbook_hash", "songbook_published_at", "songbook_count"})
                EXPECT_EQ(s->get(key), before[key]) << key;
        }
    }
}

TEST_F(Publisher, GoodUploadStoresWhatWasPublished) {
    // Enough songs for the status line to need a thousands separator: 1,234.
    songs(1234);
    test::HttpsServer server;
    server.push(test::Reply::with(200, R"({"ok": true, "url": "https://x.test/s/friday-night"})"));
    // Old values that have to be replaced. The time is a whole number here, so the check for a
    // float below proves that a new one was written.
    auto s = settings(settings_json(Json{{"songbook_published_at", 5}, {"songbook_count", 2}}));
    SongbookPublisher pub(*s);
    pub.client = client_of(server.url());
    Watch watch(pub);
    const double before = now_s();
    pub.publish_now();
    ASSERT_TRUE(test::wait_until([&] { return watch.runs == 1; }));
    EXPECT_FALSE(pub._busy);
    EXPECT_EQ(watch.lines, QStringList{QStringLiteral("\U0001F4D6 Songbook updated: 1,234 songs.")});
    const QString fp = fingerprint_now(*s);
    // In memory and in the file, in the order given.
    for (const Json& d : {s->data(), config::Settings(s->path()).data()}) {
        EXPECT_EQ(json::to_qstring(d["songbook_hash"]), fp);
        EXPECT_GE(d["songbook_published_at"].get<double>(), before - 1);
        EXPECT_TRUE(d["songbook_published_at"].is_number_float());
        EXPECT_EQ(d["songbook_count"], 1234);
    }
}

TEST_F(Publisher, FailedRunsStoreNothing) {
    struct Case {
        const char* name;
        int songs;
        Json extra;
        QString line;
    };
    const Case cases[] = {
        {"empty library", 0, Json::object(),
         QStringLiteral("\u26A0 Your library is empty, so there's nothing to share yet.")},
        {"time that is no number", 3, Json{{"songbook_hash", "*"}, {"songbook_published_at", "soon"}},
         QStringLiteral("\u26A0 Songbook update failed: could not convert string to float: 'soon'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        songs(c.songs);
        test::HttpsServer server;
        server.set_fallback(test::Reply::with(200, R"({"ok": true, "mine": true})"));
        auto s = settings(settings_json(c.extra));
        // The "*" in the table stands for the fingerprint of these settings, which is known only
        // now. With a matching hash the run has to look at the stored time, and "soon" makes it
        // fail.
        if (c.extra.contains("songbook_hash")) s->set("songbook_hash", fingerprint_now(*s).toStdString());
        const Json before = s->data();
        SongbookPublisher pub(*s);
        pub.client = client_of(server.url());
        Watch watch(pub);
        pub.publish_now(false);
        ASSERT_TRUE(test::wait_until([&] { return watch.runs == 1; }));
        EXPECT_FALSE(pub._busy);
        EXPECT_EQ(watch.lines, QStringList{c.line});
        // Both runs end before a request is sent.
        EXPECT_TRUE(server.received().isEmpty());
        // Compares the settings as a whole, so a failed run may not touch the hash or time of an
        // earlier publish either.
        EXPECT_EQ(s->data(), before);
    }
    // The failure's trace names the worker thread.
    log::shutdown_logging();
    const QString log = test::read_log();
    EXPECT_TRUE(log.contains(QStringLiteral("[SongbookPublish] velmora.songbook: songbook publish failed"))) << log.toStdString();
    // The trace of the failure must not carry the client's token into the log.
    EXPECT_FALSE(log.contains(TOKEN));
}

TEST_F(Publisher, FailingSaveKeepsTheRunGood) {
    test::HttpsServer server;
    server.push(test::Reply::with(200, R"({"ok": true})"));
    // The settings file's folder is a file: every save fails.
    const QString blocker = test::write_file(test::make_temp_dir(QStringLiteral("blocked")) + QStringLiteral("/f"), "x");
    config::Settings s(blocker + QStringLiteral("/settings.json"));
    // There is no file to load, so the values are put in through update().
    s.update(Json::parse(settings_json().toStdString()));
    SongbookPublisher pub(s);
    pub.client = client_of(server.url());
    Watch watch(pub);
    pub.publish_now();
    ASSERT_TRUE(test::wait_until([&] { return watch.runs == 1; }));
    // The page is online at this point, so the user is told of the success and the failed save
    // appears only in the log.
    EXPECT_EQ(watch.lines, QStringList{QStringLiteral("\U0001F4D6 Songbook updated: 3 songs.")});
    // The new count is kept in memory even though it did not reach the file.
    EXPECT_EQ(s.get("songbook_count"), 3);
    log::shutdown_logging();
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("[SongbookPublish] velmora.songbook: saving songbook state")));
}

TEST_F(Publisher, RunOutlivingThePublisherReachesNothing) {
    test::HttpsServer server;
    server.push(test::Reply::with(200, R"({"ok": true})", 800));
    auto s = settings();
    auto pub = std::make_unique<SongbookPublisher>(*s);
    // The test keeps a copy of its own, so that it can later count who else still holds the
    // client.
    const auto client = client_of(server.url());
    pub->client = client;
    int lines = 0;
    QObject::connect(pub.get(), &SongbookPublisher::status, [&lines](const QString&) { ++lines; });
    pub->publish_now();
    // Makes sure the run is in the middle of its upload when the publisher is destroyed.
    ASSERT_TRUE(server.wait_for_requests(1, 20000));
    pub.reset();
    // The abandoned run still stores what it published, then hands its result to nobody: its
    // thread holds the service client until it has sent the result, which is delivered after.
    ASSERT_TRUE(test::wait_until([&] { return s->get("songbook_count") == 3; }));
    // A count of 1 means that only the test's copy is left, so the worker thread has let go of the
    // client.
    ASSERT_TRUE(test::wait_until([&] { return client.use_count() == 1; }));
    // Delivers what is still waiting in the event queue. Without this, a count of 0 could just
    // mean that the result had not been handed over yet.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(lines, 0);
}

TEST(PublisherSettings, SavedSongbookChangesPublish) {
    const Json base{{"songbook_enabled", true}, {"songbook_title", "T"}, {"songbook_slug", "s"},
                    {"songbook_form_url", ""}, {"songbook_theme", "velmora"}, {"volume", 50}};
    // Returns a copy of base with one key changed, so each case shows the effect of that key
    // alone.
    auto with = [&base](const char* key, const Json& v) {
        Json j = base;
        j[key] = v;
        return j;
    };
    Json no_theme = base;
    no_theme.erase("songbook_theme");
    struct Case { Json before, after; bool publish; };
    // The songbook has to be on afterwards, and either it was off before or its title, address,
    // form link or theme has changed. A theme that was missing before counts as changed. The last
    // case changes the title while switching off, and being off wins.
    const Case cases[] = {
        {base, base, false},
        {base, with("volume", 80), false},
        {base, with("songbook_title", "U"), true},
        {base, with("songbook_slug", "t"), true},
        {base, with("songbook_form_url", "https://x"), true},
        {base, with("songbook_theme", "ocean"), true},
        {no_theme, base, true},
        {with("songbook_enabled", false), base, true},
        {base, with("songbook_enabled", false), false},
        {with("songbook_title", "U"), with("songbook_enabled", 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(songbook::publish_after_settings(c.before, c.after), c.publish) << c.before.dump() << " -> " << c.after.dump();
}
}  // namespace VELMORA_UNITY_ID
