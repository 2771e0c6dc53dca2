// What happens on the main thread when a job ends: status lines, the ready notice, and queueing
// the saved song once the library lists it. The owner's timers are driven by hand; each look-up
// runs on its worker and the tests wait for its answer.

#include "tests/song_maker/maker_host.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/sql.h"
#include "velmora/songbook/wanted.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::song_maker;

namespace {

class Finish : public ::testing::Test {
protected:
    void SetUp() override {
        maker = std::make_unique<SongMaker>(host);
        maker->after = [this](int ms, std::function<void()> fn) { timers.append({ms, std::move(fn)}); };
        saved = QDir(host.folder).filePath(QStringLiteral("made/Avery Lane - Blue Door.mp4"));
    }
    // A job that ended ready (its file saved) or failed.
    std::shared_ptr<Job> ended(const QString& singer, bool ready = true) {
        auto job = std::make_shared<Job>(QStringLiteral("Avery Lane"), QStringLiteral("Blue Door"), QStringLiteral("/in.mp3"),
                                         QString(), false, singer, host.folder + QStringLiteral("/made"));
        if (ready) {
            job->set_result(saved);
            job->set_status(QStringLiteral("Ready"), QStringLiteral("ready"));
        } else {
            job->set_status(QStringLiteral("Studio is busy"), QStringLiteral("failed"));
        }
        maker->jobs.append(job);
        return job;
    }
    // Fires the next armed timer and waits for the look it starts; false when none is armed.
    bool fire(int want_ms = -1) {
        if (timers.isEmpty()) return false;
        auto [ms, fn] = timers.takeFirst();
        if (want_ms >= 0) {
            EXPECT_EQ(ms, want_ms);
        }
        fn();
        settle();
        return true;
    }
    // Waits until no look is on its way.
    void settle() {
        EXPECT_TRUE(test::wait_until([this] {
            for (const auto& look : maker->_looks)
                if (look.busy) return false;
            return true;
        }));
    }
    qint64 wanted_done(const QString& norm) {
        SQLite::Statement st(host.sdb->con(), "SELECT done FROM wanted WHERE norm = ?");
        st.bind(1, norm.toStdString());
        return st.executeStep() ? st.getColumn(0).getInt64() : -1;
    }
    void ask(const QString& singer) { songbook::add_wanted(host.sdb->con(), QStringLiteral("Avery Lane"), QStringLiteral("Blue Door"), singer); }

    test::MakerHost host;
    std::unique_ptr<SongMaker> maker;
    QList<QPair<int, std::function<void()>>> timers;
    QString saved;
};

}  // namespace

TEST_F(Finish, AFailedJobOnlyTellsTheStatusLine) {
    ask(QStringLiteral("Ann"));
    auto job = ended(QStringLiteral("Sam"), false);
    maker->on_finished(job->id);
    maker->on_finished(job->id + 1000);  // no such job: nothing
    EXPECT_EQ(host.statuses, QStringList{QStringLiteral("⚠ Song Maker: 'Avery Lane - Blue Door' didn't finish - Studio is busy")});
    EXPECT_TRUE(host.notices.isEmpty());
    EXPECT_TRUE(timers.isEmpty());
    EXPECT_EQ(wanted_done(QStringLiteral("avery lane blue door")), 0);
}

TEST_F(Finish, AReadySongForASingerLandsInTheirQueueOnceTheLibraryListsIt) {
    ask(QStringLiteral("Ann"));
    auto job = ended(QStringLiteral("Sam"));
    maker->on_finished(job->id);
    EXPECT_EQ(host.statuses, QStringList{QStringLiteral("🎵 'Avery Lane - Blue Door' is ready - adding it to Sam's queue...")});
    EXPECT_EQ(wanted_done(QStringLiteral("avery lane blue door")), 1);
    EXPECT_TRUE(host.notices.isEmpty());
    ASSERT_TRUE(fire(1500));  // not listed yet: a miss
    EXPECT_TRUE(host.rotation_names().isEmpty());
    host.add_library_song(saved, QStringLiteral("Avery Lane"), QStringLiteral("Blue Door"));
    ASSERT_TRUE(fire(2000));
    EXPECT_FALSE(fire());
    EXPECT_EQ(host.rotation_names(), QStringList{QStringLiteral("Sam")});
    EXPECT_EQ(host.queued_for(QStringLiteral("Sam")), QStringList{saved});
    EXPECT_EQ(host.asked, QList<bool>{false});
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_EQ(host.notices[0].label, QStringLiteral("Avery Lane - Blue Door"));
    EXPECT_EQ(host.notices[0].extra, QStringLiteral("It's in Sam's queue."));
    EXPECT_TRUE(host.notices[0].offer.isEmpty());
    EXPECT_FALSE(host.notices[0].take);
}

TEST_F(Finish, WithoutASingerTheNoticeOffersTheSongToWhoAsked) {
    for (const QString& name : {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cid")}) ask(name);
    host.show->add_singer(QStringLiteral("Ann"));
    host.show->add_singer(QStringLiteral("Bob"));
    host.add_library_song(saved);
    auto job = ended(QString());
    maker->on_finished(job->id);
    EXPECT_EQ(host.statuses, QStringList{QStringLiteral("🎵 'Avery Lane - Blue Door' is ready")});
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_EQ(host.notices[0].extra, QStringLiteral("Bob asked for this one."));
    EXPECT_EQ(host.notices[0].offer, QStringLiteral("Bob"));
    EXPECT_TRUE(host.queued_for(QStringLiteral("Bob")).isEmpty());  // nothing until the host says so
    EXPECT_TRUE(timers.isEmpty());

    host.notices[0].take();  // "Add to Bob's queue": looks at once
    settle();
    EXPECT_EQ(job->singer(), QStringLiteral("Bob"));
    EXPECT_EQ(host.queued_for(QStringLiteral("Bob")), QStringList{saved});
    ASSERT_EQ(host.notices.size(), 2);
    EXPECT_EQ(host.notices[1].extra, QStringLiteral("It's in Bob's queue."));
}

TEST_F(Finish, NobodyAskedGivesAPlainNotice) {
    auto job = ended(QString());
    maker->on_finished(job->id);
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices[0].extra.isEmpty());
    EXPECT_TRUE(host.notices[0].offer.isEmpty());
    EXPECT_TRUE(timers.isEmpty());
    EXPECT_EQ(wanted_done(QStringLiteral("avery lane blue door")), -1);  // no entry is made
}

TEST_F(Finish, AFileTheLibraryNeverListsEndsAfter45LooksWithOneNudge) {
    host.note_fails = true;  // what the nudge throws is swallowed
    auto job = ended(QStringLiteral("Sam"));
    maker->on_finished(job->id);
    int looks = 0;
    while (fire(looks == 0 ? 1500 : 2000)) {
        ++looks;
        EXPECT_EQ(host.noted.size(), looks >= 3 ? 1 : 0) << looks;
        EXPECT_EQ(host.notices.size(), looks >= 45 ? 1 : 0) << looks;
    }
    EXPECT_EQ(looks, 45);
    EXPECT_EQ(host.noted, QStringList{saved});
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_EQ(host.notices[0].extra, QStringLiteral("It's saved, but the library hasn't picked it up yet - search for it and add it by hand."));
    EXPECT_TRUE(host.rotation_names().isEmpty());

    // Asking again for that job starts a new count; asking once more while that look is on its
    // way starts no second chain of looks.
    maker->queue_for(job->id, QStringLiteral("Sam"));
    maker->queue_for(job->id, QStringLiteral("Sam"));
    settle();
    EXPECT_EQ(maker->_queue_waits.value(job->id), 1);
    EXPECT_EQ(timers.size(), 1);
    maker->queue_for(job->id, QString());  // no singer: nothing
    maker->queue_for(job->id + 1000, QStringLiteral("Sam"));
    settle();
    EXPECT_EQ(maker->_queue_waits.value(job->id), 1);

    // A new attempt drops the look its predecessor had armed.
    maker->queue_for(job->id, QStringLiteral("Sam"));
    settle();
    EXPECT_EQ(timers.size(), 2);
    ASSERT_TRUE(fire(2000));  // the older attempt's: no look
    EXPECT_EQ(maker->_queue_waits.value(job->id), 1);
    EXPECT_EQ(timers.size(), 1);
    ASSERT_TRUE(fire(2000));
    EXPECT_EQ(maker->_queue_waits.value(job->id), 2);
}

TEST_F(Finish, ADatabaseErrorCountsAsAMissAndIsLogged) {
    log::setup_logging(config::LOG_DIR());
    const int start = int(test::read_log().size());
    host.add_library_song(saved);
    auto job = ended(QStringLiteral("Sam"));
    // The songs table is out of reach for one look (as during a restore or another program's
    // schema change).
    db::exec(host.sdb->con(), "ALTER TABLE songs RENAME TO songs_away");
    maker->on_finished(job->id);
    ASSERT_TRUE(fire(1500));
    EXPECT_TRUE(host.notices.isEmpty());
    EXPECT_EQ(timers.size(), 1);
    db::exec(host.sdb->con(), "ALTER TABLE songs_away RENAME TO songs");
    ASSERT_TRUE(fire(2000));
    EXPECT_EQ(host.queued_for(QStringLiteral("Sam")), QStringList{saved});
    log::shutdown_logging();
    EXPECT_EQ(test::read_log().mid(start).count(QStringLiteral("couldn't look up the made song in the library")), 1);
}

// The threads that ran a statement reading the songs table by path, on any connection.
std::mutex look_lock;
std::vector<std::thread::id> look_threads;
int trace_look(unsigned, void*, void* stmt, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql && std::strstr(sql, "FROM songs WHERE path")) {
        std::lock_guard hold(look_lock);
        look_threads.push_back(std::this_thread::get_id());
    }
    return 0;
}
int trace_connection(sqlite3* con, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(con, SQLITE_TRACE_STMT, trace_look, nullptr);
    return SQLITE_OK;
}

TEST_F(Finish, TheLookUpRunsOffTheMainThread) {
    const auto entry = reinterpret_cast<void (*)()>(trace_connection);
    sqlite3_auto_extension(entry);  // every connection opened from now on
    trace_connection(host.sdb->con().getHandle(), nullptr, nullptr);
    host.add_library_song(saved);
    auto job = ended(QString());
    maker->queue_for(job->id, QStringLiteral("Sam"));
    settle();
    sqlite3_cancel_auto_extension(entry);
    sqlite3_trace_v2(host.sdb->con().getHandle(), 0, nullptr, nullptr);
    EXPECT_EQ(host.queued_for(QStringLiteral("Sam")), QStringList{saved});
    std::lock_guard hold(look_lock);
    ASSERT_FALSE(look_threads.empty());
    for (const std::thread::id& t : look_threads) EXPECT_NE(t, std::this_thread::get_id());
}

TEST_F(Finish, AnAnswerForAnOwnerGoneDoesNothing) {
    host.add_library_song(saved);
    std::weak_ptr<Job> job = ended(QStringLiteral("Sam"));
    maker->queue_for(job.lock()->id, QStringLiteral("Sam"));
    maker.reset();  // before the answer can land: it is posted to this thread's event loop
    EXPECT_TRUE(test::wait_until([&] { return job.expired(); }));  // the answer has been dropped
    EXPECT_TRUE(host.queued_for(QStringLiteral("Sam")).isEmpty());
    EXPECT_TRUE(host.notices.isEmpty());
    EXPECT_TRUE(timers.isEmpty());
}

TEST(FindSongRow, TheSameFileWhateverTheSpellingOfItsPath) {
    test::MakerHost host;
    const QString dir = host.folder + QStringLiteral("/lib");
    const QString wanted = dir + QStringLiteral("/new/50%_off - A.mp4");
    const struct {
        QString stored;
        bool same;
    } cases[] = {
        {wanted, true},
        {dir + QStringLiteral("//new/./50%_off - A.mp4"), true},
        {dir + QStringLiteral("/x/../new/50%_off - A.mp4"), true},
        {dir + QStringLiteral("/other/50%_off - A.mp4"), false},
        {dir + QStringLiteral("/new/50%Xoff - A.mp4"), false},
#ifdef Q_OS_WIN
        {dir + QStringLiteral("\\new\\50%_OFF - a.mp4"), true},
#else
        {dir + QStringLiteral("/new/50%_OFF - a.mp4"), false},  // another file on this system
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        db::exec(host.sdb->con(), "DELETE FROM songs");
        host.add_library_song(dir + QStringLiteral("/other/decoy.mp4"));
        host.add_library_song(c.stored);
        const auto row = find_song_row(host.sdb->con(), wanted);
        ASSERT_EQ(row.has_value(), c.same);
        if (c.same) {
            EXPECT_EQ(json::to_qstring((*row)["path"]), c.stored);
            EXPECT_EQ((*row)["duration"].get<double>(), 200.0);
            EXPECT_TRUE((*row)["id"].is_number_integer());
            EXPECT_TRUE((*row).contains("search"));
        }
    }
}
}  // namespace VELMORA_UNITY_ID
