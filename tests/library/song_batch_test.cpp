// The library's bulk writes in batches: the watch's changes of many files commit a batch at a
// time and leave the same rows, stamp and journal notes as a write per file did; the bound of a
// batch's work holds; no batch syncs the disk on its own, nor does the end of a copy; a run's
// checkpoints wait for its end or a far larger log; and a show change that waits for the lock while a bulk writer runs gets the very next
// turn, also in the middle of a batch's writing. Commits are counted with SQLite's commit hook,
// syncs with a VFS that counts them, never timed.

#include "tests/support/fault_vfs.h"
#include "tests/support/library_fixture.h"
#include "tests/support/profile.h"
#include "velmora/db/sql.h"
#include "velmora/db/write_turns.h"
#include "velmora/library/chunked_writes.h"
#include "velmora/library/rows.h"
#include "velmora/library/song_batch.h"
#include "velmora/library/song_writes.h"

#include <SQLiteCpp/Statement.h>
#include <QFileInfo>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::LibraryTest;

namespace {

class SongBatchTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        set_roots({root});
    }

    // The paths of `count` songs made in the library folder, with CD+G pairs among them.
    QSet<QString> make_songs(int count) {
        QSet<QString> made;
        for (int i = 0; i < count; ++i) {
            const QString stem = QStringLiteral("Disc %1/SC%2 - Artist %3 - Title %2").arg(i % 4).arg(i).arg(i % 9);
            if (i % 5 == 0) {
                made.insert(touch(root, stem + QStringLiteral(".mp3")));
                made.insert(touch(root, stem + QStringLiteral(".cdg")));
            } else {
                made.insert(touch(root, stem + QStringLiteral(".mp4")));
            }
        }
        return made;
    }
};

// A bulk writer held at a chosen moment of its work, and a show change that comes then.
struct Hold {
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<int> commits{0};  // the writer's, counted by its commit hook
    bool there = false;           // the writer has reached the moment
    bool announced = false;       // the show change has announced itself

    static int count_commit(void* h) {
        ++static_cast<Hold*>(h)->commits;
        return 0;
    }
    // The writer at the moment (again, maybe): held there until the show change has announced itself.
    void reached() {
        std::unique_lock held(lock);
        if (!there) {
            there = true;
            wake.notify_all();
        }
        wake.wait(held, [&] { return announced; });
    }
    // Once the writer is at the moment, the show change announces itself, as a change asking for
    // the lock then does (its transaction announces itself too, just after), lets the writer go
    // on and writes a row on `show`; the writer's commits when the change had the lock.
    int show_change(SQLite::Database& show) {
        {
            std::unique_lock held(lock);
            wake.wait(held, [&] { return there; });
        }
        db::ShowTurn turn;
        {
            std::lock_guard held(lock);
            announced = true;
        }
        wake.notify_all();
        db::Transaction tx(show);
        const int seen = commits.load();
        db::exec(show, "INSERT INTO state(k, v) VALUES ('turn', 'taken')");
        tx.commit();
        return seen;
    }
};

// The rows, stamp and notes of a copy of many songs, written as the watch does now and as a
// write per file (the watch before batches) on a database of its own.
TEST_F(SongBatchTest, TheWatchCommitsInBatchesAndWritesWhatAWritePerFileWrote) {
    db::set_bulk_limits({250, std::chrono::hours(1)});
    const QSet<QString> made = make_songs(540);  // 648 files: 540 songs, 108 of them CD+G pairs
    const QString other = dir + QStringLiteral("/per_file.db");
    db::init_db(other);
    auto per_file = db::connect(other);
    db::tune_for_bulk(*per_file);  // (no sync per commit: the same rows, sooner)
    QStringList ordered(made.begin(), made.end());
    std::sort(ordered.begin(), ordered.end());
    const int64_t before = *library::song_journal::stamp(*per_file);
    for (const QString& p : ordered) {
        if (p.endsWith(QLatin1String(".mp3"))) continue;  // the pair's .cdg stands for it
        const auto row = mgr->make_record(p, root, *library::read_stat(p));
        ASSERT_TRUE(row) << p.toStdString();
        library::song_exec(*per_file, library::LibraryManager::_UPSERT, row->path, row->root, row->artist, row->title,
                           row->discid, row->category, row->duration, row->mtime, row->size, row->ext, row->search);
    }
    const int64_t after = *library::song_journal::stamp(*per_file);

    const int64_t from = *library::song_journal::stamp(*con);
    // 540 songs, the .cdg of each pair upserted twice (by its own path and by its audio's):
    // 648 upserts, and the 108 pairs' audio rows removed quietly, 756 changes in batches of 250.
    EXPECT_EQ(LibraryTest::commits_during(*con, [&] { mgr->process_paths(*con, made); }), 4);
    const int64_t to = *library::song_journal::stamp(*con);
    EXPECT_EQ(test::songs_table_text(*con).size(), 540);
    // The ids count from 1 in each file, so the rows match to the id.
    EXPECT_EQ(test::songs_table_text(*con), test::songs_table_text(*per_file));
    EXPECT_EQ(to - from, 648);  // each upsert moves the stamp (an unchanged row too)
    EXPECT_EQ(after - before, 540);
    const auto noted = library::song_journal::changed_between(library::song_journal::file_of(*con), from, to);
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->size(), 540u);
    EXPECT_EQ(changed_count, 1);
    EXPECT_EQ(sqlite3_get_autocommit(con->getHandle()), 1);
}

// A batch ends when its rows or its time are used up: with no time at all, every change is a
// batch of its own; a failed change rolls back its batch alone and reaches the caller.
TEST_F(SongBatchTest, ABatchEndsWithItsRowsOrItsTime) {
    struct Case {
        db::BatchLimits limits;
        int removals;
        int commits;
    };
    for (const Case& c : {Case{{100, std::chrono::hours(1)}, 250, 3}, Case{{100, std::chrono::microseconds(0)}, 12, 12}}) {
        library::SongBatch batch(*con, c.limits);
        const int n = LibraryTest::commits_during(*con, [&] {
            for (int i = 0; i < c.removals; ++i) batch.remove(QStringLiteral("/nowhere/%1.mp4").arg(i));
            batch.flush();
        });
        EXPECT_EQ(n, c.commits) << c.removals;
    }
    exec("CREATE TRIGGER refuse BEFORE INSERT ON songs WHEN NEW.path LIKE '%bad%' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    library::SongBatch batch(*con, {2, std::chrono::hours(1)});
    const auto row = [](const char* path) {
        library::SongFileRow r;
        r.path = QString::fromUtf8(path);
        r.root = QStringLiteral("/k");
        return r;
    };
    batch.upsert(row("/k/a.mp4"));
    batch.upsert(row("/k/b.mp4"));  // the batch of two is written here
    batch.upsert(row("/k/bad.mp4"));
    EXPECT_THROW(batch.upsert(row("/k/c.mp4")), DatabaseError);
    batch.upsert(row("/k/d.mp4"));
    batch.flush();
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("/k/a.mp4"), QStringLiteral("/k/b.mp4"), QStringLiteral("/k/d.mp4")}));
    EXPECT_EQ(sqlite3_get_autocommit(con->getHandle()), 1);
}

// The watch's batches of a copy make no sync of the disk, nor does the end of the library's run
// of tasks while the log stays under its checkpoint size: the rows reach the disk with the log's
// next sync, whoever makes it.
TEST_F(SongBatchTest, ACopysBatchesAndTheEndOfItsRunMakeNoSync) {
    test::FaultVfs vfs;  // (first: it outlives the connection opened through it)
    auto bulk = db::connect(db_path);
    db::tune_for_bulk(*bulk);
    // A first write starts the log, whose new header SQLite syncs: that is no batch's.
    bulk->exec("PRAGMA user_version=" + std::to_string(bulk->execAndGet("PRAGMA user_version").getInt()));
    db::set_bulk_limits({100, std::chrono::hours(1)});
    const QSet<QString> made = make_songs(540);  // 756 changes (see above)
    vfs.reset_counts();
    {
        const db::BulkRun run;
        EXPECT_EQ(LibraryTest::commits_during(*bulk, [&] { mgr->process_paths(*bulk, made); }), 8);
    }
    db::run_ended(*bulk);
    EXPECT_EQ(vfs.syncs_here(), 0);
    EXPECT_EQ(vfs.syncs_elsewhere(), 0);
    EXPECT_EQ(test::songs_table_text(*bulk).size(), 540);
}

// While a run of the library's work goes on, its checkpoints (each a sync of the log that holds
// the window's next write on a FUSE disk) wait until the log is RUN_LOG_FACTOR times its usual
// size or the run ends; outside a run they come at the usual size. Each case on a new file, whose
// log's pages are read from its size; syncs counted.
TEST_F(SongBatchTest, ARunsCheckpointsWaitForItsEndOrAFarLargerLog) {
    test::FaultVfs vfs;
    constexpr int PAGES = 16;
    struct Log {
        QString path = test::make_temp_dir(QStringLiteral("log")) + QStringLiteral("/songs.db");
        std::unique_ptr<SQLite::Database> con = db::connect(path);
        qint64 frames() const { return (QFileInfo(path + QStringLiteral("-wal")).size() - 32) / (4096 + 24); }
    };
    const auto fresh = [&] {
        auto log = std::make_unique<Log>();
        db::tune_for_bulk(*log->con, PAGES);
        log->con->exec("CREATE TABLE scratch(b BLOB)");
        return log;
    };
    // One batch of a few pages, and the syncs batch_written made after it.
    const auto batch = [&](Log& log) {
        vfs.reset_counts();
        log.con->exec("INSERT INTO scratch VALUES (zeroblob(12000))");
        db::batch_written(*log.con);
        return vfs.syncs_here();
    };
    // The batches until one checkpoints; the log's pages before that one.
    const auto until_checkpoint = [&](Log& log, qint64 most) {
        for (;;) {
            const qint64 before = log.frames();
            if (before > most) return before;
            if (batch(log) > 0) return before;
        }
    };

    // Outside a run: at the usual size.
    auto outside = fresh();
    const qint64 outside_at = until_checkpoint(*outside, 4 * PAGES);
    EXPECT_LT(outside_at, PAGES);
    EXPECT_GE(outside_at, PAGES - 6);

    // In a run: not at the usual size, then at RUN_LOG_FACTOR times it.
    auto long_run = fresh();
    {
        const db::BulkRun run;
        const qint64 at = until_checkpoint(*long_run, 2 * db::RUN_LOG_FACTOR * PAGES);
        EXPECT_LT(at, db::RUN_LOG_FACTOR * PAGES);
        EXPECT_GE(at, db::RUN_LOG_FACTOR * PAGES - 6);
    }

    // A run that ends with its log past the usual size: the checkpoint that waited comes then,
    // and only once.
    auto short_run = fresh();
    {
        const db::BulkRun run;
        while (short_run->frames() < 2 * PAGES) EXPECT_EQ(batch(*short_run), 0);
    }
    vfs.reset_counts();
    db::run_ended(*short_run->con);
    EXPECT_GE(vfs.syncs_here(), 2);  // the log and the file (and the new log's header)
    vfs.reset_counts();
    db::run_ended(*short_run->con);
    EXPECT_EQ(vfs.syncs_here(), 0);
}

// A batch gathered whole is written in one transaction unless a change comes to wait for the
// lock while it is written: the transaction then ends after the change under way, the waiting
// change goes next, and the batch goes on after it.
TEST_F(SongBatchTest, AShowChangeThatComesDuringABatchsWritingGoesBeforeItsRest) {
    auto bulk = db::connect(db_path);
    db::tune_for_bulk(*bulk);
    auto show = db::connect(db_path);
    Hold hold;
    sqlite3_commit_hook(bulk->getHandle(), Hold::count_commit, &hold);
    // Once the writing is under way (some steps into its statements) the show change comes.
    sqlite3_progress_handler(
        bulk->getHandle(), 50,
        [](void* h) {
            static_cast<Hold*>(h)->reached();
            return 0;
        },
        &hold);
    int seen = -1;
    std::thread changer([&] { seen = hold.show_change(*show); });
    library::SongBatch batch(*bulk, {1000, std::chrono::hours(1)});
    for (int i = 0; i < 300; ++i) {
        library::SongFileRow r;
        r.path = QStringLiteral("/k/%1.mp4").arg(i);
        r.root = QStringLiteral("/k");
        batch.upsert(std::move(r));
    }
    EXPECT_EQ(hold.commits.load(), 0);  // gathered, none written yet
    batch.flush();
    changer.join();
    sqlite3_progress_handler(bulk->getHandle(), 0, nullptr, nullptr);
    sqlite3_commit_hook(bulk->getHandle(), nullptr, nullptr);
    EXPECT_EQ(seen, 1);  // after the batch's first transaction, before its second
    EXPECT_EQ(hold.commits.load(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM songs"), 300);
    EXPECT_EQ(count("SELECT COUNT(*) FROM state WHERE k = 'turn'"), 1);
}

// A show change that asks for the lock while a bulk writer holds it gets it as soon as the
// writer's batch is committed: no other batch of the writer comes before it.
TEST_F(SongBatchTest, AShowChangeThatWaitsGetsTheNextTurn) {
    auto bulk = db::connect(db_path);
    db::tune_for_bulk(*bulk);
    auto show = db::connect(db_path);
    {
        // A write transaction announces itself until it ends.
        db::Transaction tx(*show);
        EXPECT_TRUE(db::change_waiting());
    }
    EXPECT_FALSE(db::change_waiting());

    Hold hold;
    sqlite3_commit_hook(
        bulk->getHandle(),
        [](void* h) {
            Hold::count_commit(h);
            if (static_cast<Hold*>(h)->commits == 2) static_cast<Hold*>(h)->reached();  // the second batch's commit
            return 0;
        },
        &hold);
    std::thread writer([&] {
        library::_write_in_chunks(*bulk, "INSERT INTO songs(path, root) VALUES (?, '/k')", 1000,
                                  [](SQLite::Statement& st, qsizetype i) { db::bind_all(st, QStringLiteral("/k/%1.mp4").arg(i)); },
                                  100);
    });
    const int seen = hold.show_change(*show);
    writer.join();
    sqlite3_commit_hook(bulk->getHandle(), nullptr, nullptr);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(hold.commits.load(), 10);  // the writer's batches of 100, none cut short
    EXPECT_EQ(count("SELECT COUNT(*) FROM songs"), 1000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM state WHERE k = 'turn'"), 1);
    EXPECT_EQ(db::guarded([&] { return bulk->execAndGet("PRAGMA synchronous").getInt(); }), 1);  // NORMAL
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
