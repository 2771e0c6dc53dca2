// The show database on a slow disk (a file system whose every sync waits, tests/support/slow_disk.h):
// a commit of the program's connection returns only once its log is synced, on the thread that
// committed, and the write-ahead log (its shared memory index included) works there for a second
// process too. The slow-disk show (scripts/slow-disk-show) counts on both.

#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "tests/support/profile.h"
#include "tests/support/program_run.h"
#include "tests/support/slow_disk.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(SlowDisk, ACommitWaitsForItsSyncOnTheThreadThatCommits) {
    constexpr int DELAY_MS = 15, COMMITS = 8;
    const QString folder = test::make_temp_dir() + QStringLiteral("/data");
    test::SlowDisk disk(folder, DELAY_MS);
    if (!disk.ok()) GTEST_SKIP() << disk.why().toStdString();
    const QString path = folder + QStringLiteral("/show.db");
    {
        auto con = db::connect(path);
        con->exec("CREATE TABLE t (x INTEGER)");
        const qsizetype before = disk.syncs().size();
        for (int i = 0; i < COMMITS; ++i) {
            QElapsedTimer clock;
            clock.start();
            db::Transaction tx(*con);
            con->exec("INSERT INTO t VALUES (" + std::to_string(i) + ")");
            tx.commit();
            // The delay is a floor: a commit that returned sooner did not wait for the disk.
            EXPECT_GE(clock.elapsed(), DELAY_MS) << "commit " << i;
        }
        int on_this_thread = 0;
        for (const test::SyncCall& s : disk.syncs().mid(before)) {
            EXPECT_EQ(s.process, qint64(getpid())) << s.path.toStdString();
            EXPECT_GE(s.ms, DELAY_MS);
            if (s.thread == qint64(gettid()) && s.path == QStringLiteral("/show.db-wal")) ++on_this_thread;
        }
        EXPECT_GE(on_this_thread, COMMITS);
        // Another process reads the rows through the log while the connection stays open.
        if (!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
            const test::ProgramRun read =
                test::run_program(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT count(*) FROM t")}, 30000);
            EXPECT_EQ(read.code, 0) << read.out.toStdString();
            EXPECT_EQ(read.out.trimmed(), QString::number(COMMITS));
        }
    }
    // The file is whole on the disk under the mount.
    const test::ProgramRun check = test::run_program(
        QStringLiteral("sqlite3"), {folder + QStringLiteral(".disk/show.db"), QStringLiteral("PRAGMA quick_check")}, 30000);
    if (check.code != -1) {
        EXPECT_EQ(check.out.trimmed(), QStringLiteral("ok"));
    }
}

}  // namespace VELMORA_UNITY_ID
