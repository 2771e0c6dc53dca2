// The show's changes without a sync on the GUI thread: committed in the host's order, brought to
// the disk by the thread "db-sync", and a change the disk refuses told to the host in one
// sentence while the changes after it are written as usual.
#include "tests/show/show_fixture.h"
#include "tests/support/fault_vfs.h"

#include "velmora/base/errors.h"
#include "velmora/base/own_waits.h"
#include "velmora/db/disk_sync.h"
#include "velmora/db/write_turns.h"
#include "velmora/show/not_kept.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

class ShowWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        vfs = std::make_unique<test::FaultVfs>();
        path = test::make_temp_dir(QStringLiteral("db")) + QStringLiteral("/velmorahost.db");
        db::init_db(path);
        sdb = std::make_unique<db::ShowDB>(path);
        mgr = std::make_unique<test::TestShow>(*sdb);
        QObject::connect(mgr.get(), &show::ShowManager::changed, mgr.get(), [this] { ++changes; });
        vfs->reset_counts();  // this (the GUI) thread from here on
    }
    void TearDown() override {
        mgr.reset();
        sdb.reset();
        vfs.reset();
    }

    // Waits for the thread "db-sync" to report every commit made so far on the disk.
    void wait_synced() {
        db::DiskSync* sync = sdb->disk_sync();
        ASSERT_NE(sync, nullptr);
        QSignalSpy spy(sync, &db::DiskSync::synced);
        const quint64 upto = sync->committed_count();
        while (sync->synced_count() < upto) ASSERT_TRUE(spy.wait(30000)) << "no sync reported";
    }

    // The rotation's names as a second connection reads them from the file.
    QStringList stored_rotation() {
        const auto other = db::connect(path);
        SQLite::Statement st(*other, "SELECT s.name FROM rotation r JOIN singers s ON s.id = r.singer_id ORDER BY r.pos");
        QStringList names;
        while (st.executeStep()) names << db::text(st.getColumn(0));
        return names;
    }

    std::unique_ptr<test::FaultVfs> vfs;
    QString path;
    std::unique_ptr<db::ShowDB> sdb;
    std::unique_ptr<test::TestShow> mgr;
    int changes = 0;
};

// A connection readied as the window's, with a DiskSync of its own (which outlives it), whose
// log is checkpointed from `pages` on; each commit waits until it is reported synced.
struct WindowLog {
    WindowLog(const QString& file, int pages, db::SyncSettle settle = {})
        : path(file), sync(file, pages, settle), gui(db::connect(file)) {
        db::tune_for_gui(*gui, sync);
    }
    void commit(const QString& name) {
        db::exec(*gui, "INSERT INTO singers(name, created) VALUES (?, '')", name);
        while (sync.synced_count() < sync.committed_count()) ASSERT_TRUE(synced.wait(30000));
    }
    qint64 frames() const { return (QFileInfo(path + QStringLiteral("-wal")).size() - 32) / (4096 + 24); }

    QString path;
    db::DiskSync sync;
    std::unique_ptr<SQLite::Database> gui;
    QSignalSpy checkpointed{&sync, &db::DiskSync::checkpointed};
    QSignalSpy synced{&sync, &db::DiskSync::synced};
};

}  // namespace

TEST_F(ShowWritesTest, ChangesAreCommittedInOrderAndSyncedOffTheGuiThread) {
    ASSERT_NE(sdb->disk_sync(), nullptr);
    ASSERT_TRUE(sdb->disk_sync()->ready());
    EXPECT_EQ(sdb->con().execAndGet("PRAGMA synchronous").getInt(), 1);  // NORMAL: the commit does not wait
    const quint64 before = sdb->disk_sync()->committed_count();
    for (const char* name : {"Ann", "Bo", "Cy", "Dee"}) mgr->add_singer(QString::fromUtf8(name));
    const qint64 bo = *mgr->add_singer(QStringLiteral("Bo"));
    mgr->set_away(bo, true);
    mgr->make_next(*mgr->add_singer(QStringLiteral("Dee")));
    mgr->remove_from_rotation(*mgr->add_singer(QStringLiteral("Cy")));
    const qint64 ann = *mgr->add_singer(QStringLiteral("Ann"));
    const qint64 song = mgr->add_song(ann, db::SongRecord{QStringLiteral("/k/one.cdg"), {}, QStringLiteral("One"), {}, {}});
    ASSERT_TRUE(mgr->start_item(song));
    EXPECT_TRUE(mgr->save_position(42.5));
    ASSERT_TRUE(sdb->disk_sync()->flush());  // the commits, and the position written by "db-sync"

    // What a second connection reads is the host's last word on each, in the order made.
    EXPECT_EQ(stored_rotation(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Dee")}));
    EXPECT_EQ(sdb->get_state(QStringLiteral("away")), QString::number(bo));
    EXPECT_EQ(sdb->get_state(QStringLiteral("playing_item")), QString::number(song));
    EXPECT_EQ(sdb->get_state(QStringLiteral("playing_pos")), QStringLiteral("42.5"));
    EXPECT_GE(sdb->disk_sync()->committed_count() - before, 10u);
    // Not one sync on this thread; the log was synced on another.
    EXPECT_EQ(vfs->syncs_here(), 0);
    EXPECT_GT(vfs->syncs_elsewhere(), 0);
}

TEST_F(ShowWritesTest, TheCommitsOfOneActionAreSyncedTogetherOnceItEnds) {
    // One host action of several commits, without a return to the event loop between them: no
    // sync begins while it runs (its log writes never meet one under way), one sync after it.
    for (const char* name : {"Ann", "Bo", "Cy", "Dee"}) mgr->add_singer(QString::fromUtf8(name));
    mgr->set_away(*sdb->singer_id_for(QStringLiteral("Bo")), true);
    EXPECT_EQ(vfs->syncs_elsewhere(), 0);
    wait_synced();
    EXPECT_EQ(vfs->syncs_elsewhere(), 1);
    EXPECT_EQ(vfs->syncs_here(), 0);
    EXPECT_EQ(stored_rotation(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy"),
                                              QStringLiteral("Dee")}));
}

TEST_F(ShowWritesTest, TheCommitsOfAnActionOverSeveralTurnsAreSyncedOnceTheyPause) {
    // Commits that come each in a turn of the event loop of its own (as a song's start makes
    // them), until `more` says no: the syncs made by the time the first is reported, and the
    // commits. flush() then wakes the thread at once (it holds the event loop, and with it the
    // settle's timer: otherwise it would wait for ever).
    struct Run {
        int commits = 0;
        int syncs = 0;       // when the first sync was reported
        int all_syncs = 0;   // once one more commit was flushed
    };
    const auto run = [&](db::SyncSettle settle, const std::function<bool(int)>& more) -> Run {
        WindowLog w(path, 1000, settle);
        EXPECT_TRUE(sdb->disk_sync()->flush());  // (the window's own, from the set-up)
        vfs->reset_counts();
        Run r;
        static int runs = 0;
        const int this_run = ++runs;
        std::function<void()> step = [&] {
            db::exec(*w.gui, "INSERT INTO singers(name, created) VALUES (?, '')",
                     QStringLiteral("Run %1 turn %2").arg(this_run).arg(++r.commits));
            if (more(r.commits)) QMetaObject::invokeMethod(&w.sync, step, Qt::QueuedConnection);
        };
        step();
        EXPECT_TRUE(w.synced.wait(30000)) << "no sync";
        QCoreApplication::removePostedEvents(&w.sync);  // (a step still posted stays undone)
        r.syncs = vfs->syncs_elsewhere();
        db::exec(*w.gui, "INSERT INTO singers(name, created) VALUES (?, '')", QStringLiteral("Run %1 last").arg(this_run));
        EXPECT_TRUE(w.sync.flush());
        EXPECT_EQ(w.sync.synced_count(), w.sync.committed_count());
        r.all_syncs = vfs->syncs_elsewhere();
        EXPECT_EQ(vfs->syncs_here(), 0);
        return r;
    };
    // An action of five turns, well inside a settle of a second: one sync, after its last commit.
    const Run action = run({std::chrono::seconds(1), std::chrono::hours(1)}, [](int i) { return i < 5; });
    EXPECT_EQ(action.commits, 5);
    EXPECT_EQ(action.syncs, 1) << "the action's commits were not synced together";
    EXPECT_EQ(action.all_syncs, 2);
    // Commits that never pause: synced once the settle's bound has passed, while they still come.
    const Run busy = run({std::chrono::hours(1), std::chrono::milliseconds(50)},
                         [&](int) { return vfs->syncs_elsewhere() == 0; });
    EXPECT_GE(busy.commits, 2);
    EXPECT_GE(busy.syncs, 1);
}

TEST_F(ShowWritesTest, TheLogIsCheckpointedAndStartedOverOffTheGuiThread) {
    WindowLog w(path, 8);
    const auto commit = [&](int i) { w.commit(QStringLiteral("Singer %1").arg(i)); };
    vfs->reset_counts();
    int i = 0;
    while (w.frames() < 8) commit(++i);  // the last one asks for the checkpoint
    ASSERT_TRUE(w.checkpointed.wait(30000));
    ASSERT_TRUE(w.checkpointed.first().first().toBool()) << "the checkpoint did not empty the log";
    // Three more (two pages each after the new start's one): under the checkpoint size again, so
    // no second checkpoint runs while the window commits (its copy emptying the log just before
    // the window's next commit would leave that commit the new start).
    for (int more = 0; more < 3; ++more) commit(++i);

    EXPECT_EQ(vfs->syncs_here(), 0);  // the log's new start was synced on "db-sync" too
    EXPECT_GT(vfs->syncs_elsewhere(), 0);
    EXPECT_EQ(w.gui->execAndGet("SELECT COUNT(*) FROM singers WHERE name LIKE 'Singer %'").getInt(), i);
}

TEST_F(ShowWritesTest, TheWindowsCheckpointWaitsWhileTheLibrarysRunGoesOn) {
    // As above, with the library's run of work going on: the window's commits take the log past
    // its checkpoint size and no checkpoint comes until the run has ended.
    WindowLog w(path, 8);
    int i = 0;
    {
        const db::BulkRun run;
        while (w.frames() < 12) w.commit(QStringLiteral("Singer %1").arg(++i));
    }
    vfs->reset_counts();
    w.commit(QStringLiteral("Singer %1").arg(++i));  // the first commit after the run asks for it; each before did not
    ASSERT_TRUE(w.checkpointed.wait(30000));
    EXPECT_EQ(w.checkpointed.size(), 1);
    EXPECT_TRUE(w.checkpointed.first().first().toBool());
    EXPECT_EQ(vfs->syncs_here(), 0);
}

TEST_F(ShowWritesTest, TheLibrarysCheckpointLeavesNoSyncToTheWindowsNextCommit) {
    // The library's connection, checkpointed from 16 pages on, fills its log in batches as a copy
    // of songs into the library does; the batch that reaches 16 pages is its last.
    const auto bulk = db::connect(path);
    db::tune_for_bulk(*bulk, 16);
    bulk->exec("CREATE TABLE scratch(b BLOB)");
    const QString log = path + QStringLiteral("-wal");
    const auto frames = [&] { return (QFileInfo(log).size() - 32) / (4096 + 24); };
    while (frames() < 16) {
        bulk->exec("INSERT INTO scratch VALUES (zeroblob(12000))");
        db::batch_written(*bulk);
    }
    vfs->reset_counts();
    mgr->add_singer(QStringLiteral("Ann"));
    wait_synced();

    EXPECT_EQ(vfs->syncs_here(), 0);  // the log was started over by the library, not the window
    int log_pages = -1;
    int copied = -1;
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(bulk->getHandle(), "main", SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied),
              SQLITE_OK);
    EXPECT_LT(log_pages, 16) << "the library's batches were not checkpointed";
    EXPECT_EQ(stored_rotation(), QStringList{QStringLiteral("Ann")});
}

TEST(ShowStartTest, TheSchemaStepLeavesItsLogAndItsSyncToTheShowsConnection) {
    test::FaultVfs vfs;
    const QString path = test::make_temp_dir(QStringLiteral("db")) + QStringLiteral("/velmorahost.db");
    vfs.reset_counts();  // this thread, as the start-up's
    db::prepare_db(path);
    // A new file: only its switch to the write-ahead log (the rollback journal twice, then the
    // file) and the new log's header are synced here; the schema's commit and its close are not.
    EXPECT_EQ(vfs.syncs_here(), 4);
    auto sdb = std::make_unique<db::ShowDB>(path);
    ASSERT_NE(sdb->disk_sync(), nullptr);
    db::exec(sdb->con(), "INSERT INTO singers(name, created) VALUES (?, '')", QStringLiteral("Ann"));
    ASSERT_TRUE(sdb->disk_sync()->flush());
    // The show's first commit goes on in the same log (no new header to sync), synced elsewhere
    // with the schema step's writes.
    EXPECT_EQ(vfs.syncs_here(), 4);
    EXPECT_GT(vfs.syncs_elsewhere(), 0);
    sdb.reset();
    EXPECT_EQ(db::connect(path)->execAndGet("SELECT COUNT(*) FROM singers").getInt(), 1);
}

TEST_F(ShowWritesTest, AChangeTheDiskRefusesIsToldAndTheNextOnesAreStillWritten) {
    mgr->add_singer(QStringLiteral("Ann"));
    changes = 0;
    QSignalSpy told(mgr.get(), &show::ShowManager::not_kept);
    vfs->fail_next_log_write(SQLITE_FULL);
    try {
        mgr->add_singer(QStringLiteral("Bo"));
        FAIL() << "the refused change was reported done";
    } catch (const NotKeptError& e) {
        EXPECT_STREQ(e.what(), "Bo was not added: the disk is full.");
        EXPECT_EQ(e.code(), SQLITE_FULL);  // still a full disk to a handler of database errors
    }
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(told.size(), 1);  // the window reads the show again
    EXPECT_EQ(told.at(0).at(0).toString(), QStringLiteral("Bo was not added: the disk is full."));
    EXPECT_EQ(mgr->rotation(), QList<qint64>{*sdb->singer_id_for(QStringLiteral("Ann"))});

    vfs->fail_next_log_write(SQLITE_IOERR_WRITE);
    const qint64 ann = *sdb->singer_id_for(QStringLiteral("Ann"));
    EXPECT_THROW(
        {
            try {
                mgr->set_away(ann, true);
            } catch (const NotKeptError& e) {
                EXPECT_STREQ(e.what(), "Ann was not put on break: the disk could not be written.");
                throw;
            }
        },
        NotKeptError);
    EXPECT_TRUE(mgr->away().isEmpty());  // the manager shows what the database holds

    mgr->add_singer(QStringLiteral("Cy"));
    mgr->add_singer(QStringLiteral("Dee"));
    wait_synced();
    EXPECT_EQ(stored_rotation(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Cy"), QStringLiteral("Dee")}));
    EXPECT_EQ(sdb->get_state(QStringLiteral("away"), QString()).value_or(QString()), QString());
    EXPECT_EQ(vfs->syncs_here(), 0);
}

TEST_F(ShowWritesTest, ThePlayPositionIsWrittenAndSyncedByTheLogThreadNeverTheWindow) {
    const qint64 ann = *mgr->add_singer(QStringLiteral("Ann"));
    const qint64 song = mgr->add_song(ann, db::SongRecord{QStringLiteral("/k/one.cdg"), {}, {}, {}, {}});
    ASSERT_TRUE(mgr->start_item(song));
    db::DiskSync& sync = *sdb->disk_sync();
    ASSERT_TRUE(sync.flush());
    const QString log = path + QStringLiteral("-wal");
    const auto log_size = [&] { return QFileInfo(log).size(); };
    const quint64 commits = sync.committed_count();
    vfs->reset_counts();

    // One position alone: what one write of it adds to the log.
    qint64 before = log_size();
    mgr->clock = 1'800'000'010.0;
    ASSERT_TRUE(mgr->save_position(10.0));
    ASSERT_TRUE(sync.flush());
    const qint64 one_write = log_size() - before;
    ASSERT_GT(one_write, 0);
    EXPECT_EQ(sdb->get_state(QStringLiteral("playing_pos")), QStringLiteral("10.0"));
    EXPECT_EQ(sdb->get_state(QStringLiteral("playing_saved_at")), QStringLiteral("1800000010"));

    // Three while another connection holds the lock: the window neither waits nor writes, and
    // only the newest is written once the lock is free.
    const auto other = db::connect(path);
    other->exec("BEGIN IMMEDIATE");
    const double waited = own_waits::total();
    before = log_size();
    for (const double secs : {13.0, 16.0, 19.04}) {
        mgr->clock = 1'800'000'000.0 + secs;
        EXPECT_TRUE(mgr->save_position(secs));
    }
    EXPECT_EQ(own_waits::total(), waited);
    other->exec("COMMIT");
    ASSERT_TRUE(sync.flush());
    EXPECT_EQ(sdb->get_state(QStringLiteral("playing_pos")), QStringLiteral("19.0"));
    EXPECT_EQ(sdb->get_state(QStringLiteral("playing_saved_at")), QStringLiteral("1800000019"));
    EXPECT_EQ(log_size() - before, one_write) << "more than the newest position was written";

    EXPECT_EQ(sync.committed_count(), commits) << "the window committed a position itself";
    EXPECT_EQ(vfs->syncs_here(), 0);
    EXPECT_EQ(vfs->syncs_elsewhere(), 2);  // one for each flush()
    EXPECT_EQ(sdb->get_state(QStringLiteral("playing_item")), QString::number(song));
}

TEST_F(ShowWritesTest, APositionWrittenAloneWaitsForTheNextSyncOrFlush) {
    // While the song plays and the host does nothing, the positions are written and no sync runs
    // for them (one would hold the window's next write to the log on some file systems); the
    // host's next action's sync takes them to the disk with it, and flush() syncs one at once.
    const qint64 ann = *mgr->add_singer(QStringLiteral("Ann"));
    const qint64 song = mgr->add_song(ann, db::SongRecord{QStringLiteral("/k/one.cdg"), {}, {}, {}, {}});
    ASSERT_TRUE(mgr->start_item(song));
    db::DiskSync& sync = *sdb->disk_sync();
    ASSERT_TRUE(sync.flush());
    vfs->reset_counts();
    // Heard on this thread (queued), so a write reported before the wait begins is not missed.
    int written = 0;
    QEventLoop heard;
    QObject::connect(&sync, &db::DiskSync::position_written, &heard, [&] { ++written, heard.quit(); }, Qt::QueuedConnection);
    const auto wait_written = [&](int n) {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &heard, &QEventLoop::quit);
        deadline.start(30000);
        while (written < n && deadline.isActive()) heard.exec();
        return written >= n;
    };
    const auto stored_pos = [&] {
        const auto other = db::connect(path);
        return db::text(other->execAndGet("SELECT v FROM state WHERE k = 'playing_pos'"));
    };

    int n = 0;
    for (const double secs : {3.0, 6.0, 9.0}) {
        ASSERT_TRUE(mgr->save_position(secs));
        ASSERT_TRUE(wait_written(++n)) << "the position was not written";
    }
    EXPECT_EQ(stored_pos(), QStringLiteral("9.0"));
    EXPECT_EQ(vfs->syncs_elsewhere(), 0) << "a position alone was synced";

    // The host's action: one sync, which covers the positions before it; flush() needs no other.
    mgr->add_singer(QStringLiteral("Bo"));
    wait_synced();
    EXPECT_EQ(vfs->syncs_elsewhere(), 1);
    ASSERT_TRUE(sync.flush());
    EXPECT_EQ(vfs->syncs_elsewhere(), 1);

    // One more alone, then flush(): synced at once.
    ASSERT_TRUE(mgr->save_position(12.0));
    ASSERT_TRUE(wait_written(++n));
    EXPECT_EQ(vfs->syncs_elsewhere(), 1);
    ASSERT_TRUE(sync.flush());
    EXPECT_EQ(vfs->syncs_elsewhere(), 2);
    EXPECT_EQ(stored_pos(), QStringLiteral("12.0"));
    EXPECT_EQ(vfs->syncs_here(), 0);
}

TEST_F(ShowWritesTest, APositionHandedOverIsNeverWrittenOverTheNextSongsState) {
    // The song ends, the next one starts, or the same one starts over while the log thread has
    // the position and waits for the lock (the window's change holds it): what the change left
    // stays, in the file.
    const qint64 ann = *mgr->add_singer(QStringLiteral("Ann"));
    const qint64 a = mgr->add_song(ann, db::SongRecord{QStringLiteral("/k/a.cdg"), {}, {}, {}, {}});
    const qint64 b = mgr->add_song(ann, db::SongRecord{QStringLiteral("/k/b.cdg"), {}, {}, {}, {}});
    struct Case {
        const char* what;
        std::optional<qint64> next;  // the song started after the first one ended
    };
    for (const Case& c : {Case{"ended", std::nullopt}, Case{"next song", b}, Case{"same song again", a}}) {
        ASSERT_TRUE(mgr->start_item(a));
        {
            db::Transaction change(sdb->con());  // the lock, from before the position is handed over
            ASSERT_TRUE(mgr->save_position(30.0));
            mgr->finish_item(false);
            if (c.next) {
                ASSERT_TRUE(mgr->start_item(*c.next));
            }
            change.commit();
        }
        ASSERT_TRUE(sdb->disk_sync()->flush());
        const auto other = db::connect(path);
        const auto stored = [&](const char* k) {
            SQLite::Statement st(*other, "SELECT coalesce(v, '<null>') FROM state WHERE k = ?");
            st.bind(1, k);
            return st.executeStep() ? db::text(st.getColumn(0)) : QStringLiteral("<none>");
        };
        EXPECT_EQ(stored("playing_item"), c.next ? QString::number(*c.next) : QStringLiteral("<null>")) << c.what;
        EXPECT_EQ(stored("playing_pos"), c.next ? QStringLiteral("0") : QStringLiteral("<null>")) << c.what;
        if (c.next) mgr->finish_item(false);
    }
}

TEST_F(ShowWritesTest, ALatePositionWriteChangesNothingOnceItsSongNoLongerPlays) {
    // The write itself, on a second connection of the same file, against what the window's
    // connection stored last.
    const auto late = db::connect(path);
    const db::PlayPosition of_a{.item = 7, .secs = QStringLiteral("42.0"), .saved_at = 1'800'000'042};
    struct Case {
        std::optional<QString> playing;  // "playing_item" as stored
        bool handed;                     // the position is still there to take
        bool written;
    };
    const Case cases[] = {
        {QStringLiteral("7"), true, true},
        {QStringLiteral("8"), true, false},
        {std::nullopt, true, false},
        {QStringLiteral("7"), false, false},
    };
    for (const Case& c : cases) {
        sdb->set_states({{QStringLiteral("playing_item"), c.playing},
                         {QStringLiteral("playing_pos"), QStringLiteral("0")},
                         {QStringLiteral("playing_saved_at"), QStringLiteral("1800000000")}});
        const std::optional<qint64> wrote = db::write_play_position(*late, [&]() -> std::optional<db::PlayPosition> {
            if (!c.handed) return std::nullopt;
            return of_a;
        });
        EXPECT_EQ(wrote.has_value(), c.written) << c.playing.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(sdb->get_state(QStringLiteral("playing_pos")), c.written ? QStringLiteral("42.0") : QStringLiteral("0"));
        EXPECT_EQ(sdb->get_state(QStringLiteral("playing_saved_at")),
                  c.written ? QStringLiteral("1800000042") : QStringLiteral("1800000000"));
        EXPECT_EQ(sdb->get_state(QStringLiteral("playing_item")), c.playing);
    }
}

TEST(NotKeptTest, TheSentenceNamesWhatWasNotKeptAndWhy) {
    struct Case {
        int code;
        int wait_ms;
        const char* line;
    };
    const Case cases[] = {
        {SQLITE_FULL, 10000, "Ann was not added: the disk is full."},
        {SQLITE_IOERR_WRITE, 10000, "Ann was not added: the disk could not be written."},
        {SQLITE_BUSY, 10000, "Ann was not added: another program kept the show's database busy for over 10 seconds."},
        {SQLITE_BUSY, 1000, "Ann was not added: another program kept the show's database busy for over 1 second."},
        {SQLITE_LOCKED, 1500, "Ann was not added: another program kept the show's database busy for over 1.5 seconds."},
        {SQLITE_READONLY, 10000, "Ann was not added: the show's database cannot be written."},
        {SQLITE_CORRUPT, 10000, "Ann was not added: the show's database is damaged."},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(show::cannot_write(c.code)) << c.code;
        EXPECT_EQ(show::not_kept(QStringLiteral("Ann was not added"), c.code, c.wait_ms), QString::fromUtf8(c.line)) << c.code;
    }
    EXPECT_FALSE(show::cannot_write(SQLITE_CONSTRAINT));  // the program's own fault, told as one
    EXPECT_EQ(show::song_for_host(QString(), QStringLiteral("/k/Artist - Song.cdg")), QStringLiteral("Artist - Song.cdg"));
    EXPECT_EQ(show::song_for_host(QStringLiteral("Song"), QStringLiteral("/k/x.cdg")), QStringLiteral("Song"));
}

}  // namespace VELMORA_UNITY_ID
