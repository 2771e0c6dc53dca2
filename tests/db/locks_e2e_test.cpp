// The show's database under an outside reader: the host as the program starts it holds its lock
// on the file all through each run (the first start of the day, which writes the day's copy
// while the show opens the file, and a later one), another process reads and closes the file
// mid-show, and what the show writes afterwards is on the disk after a kill -9 and after a
// normal close.

#include "tests/support/media.h"
#include "tests/support/posix_locks.h"
#include "tests/support/profile.h"
#include "tests/support/xvfb.h"
#include "velmora/db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <signal.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Generous for a start on a machine loaded at twice its cores; each wait ends at its event.
constexpr int LONG_WAIT_MS = 120000;

class ShowLocks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
        child = test::make_child_profile();
        const QString songs = test::make_temp_dir(QStringLiteral("songs"));
        for (const char c : {'A', 'B', 'C'})
            song[c] = test::make_tone(songs + QStringLiteral("/Artist %1 - Song %1.mp3").arg(QLatin1Char(c)), 2.0);
        QDir().mkpath(data());
        test::write_file(data() + QStringLiteral("/settings.json"),
                         QStringLiteral("{\"library_folders\": [\"%1\"], \"last_backup_at\": %2, \"crash_reports\": false, "
                                        "\"check_updates\": false}")
                             .arg(songs)
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .toUtf8());
    }

    QString data() const { return child.profile + QStringLiteral("/VelmoraHost"); }
    QString db() const { return data() + QStringLiteral("/velmorahost.db"); }
    QString day_copy() const {
        return data() + QStringLiteral("/backups/velmorahost-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral(".db");
    }

    void start() {
        host = std::make_unique<QProcess>();
        QProcessEnvironment e = child.env(xvfb.display());
        e.insert(QStringLiteral("VELMORA_MPV_EXTRA"), QStringLiteral("--vo=null --ao=null"));
        e.insert(QStringLiteral("VELMORA_NET_LOOPBACK_ONLY"), QStringLiteral("1"));
        host->setProcessEnvironment(e);
        host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host->start(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_show_hand"), {});
        ASSERT_TRUE(host->waitForStarted(10000));
        ASSERT_TRUE(said("ready"));
    }

    // Waits for the hand's answer line "hand: WHAT".
    bool said(const char* what) {
        const QByteArray line = QByteArray("hand: ") + what;
        QDeadlineTimer deadline(LONG_WAIT_MS);
        while (true) {
            while (host->canReadLine())
                if (host->readLine().trimmed() == line) return true;
            if (host->state() != QProcess::Running || deadline.hasExpired()) return false;
            host->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // One step of the hand, done when it answers `answer`.
    bool step(const QString& command, const char* answer) {
        host->write((command + QLatin1Char('\n')).toUtf8());
        return said(answer);
    }

    int locks() const { return test::posix_locks(host->processId(), db()); }

    // A query by another process (the sqlite3 program), which opens, reads and closes the file.
    QString outside(const char* sql) const {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {db(), QString::fromLatin1(sql)});
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(3000);
            return QStringLiteral("(sqlite3 did not end)");
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString queue() const { return outside("SELECT path FROM queue ORDER BY pos, id"); }
    QString history() const { return outside("SELECT path FROM history ORDER BY id"); }

    // The outside read in the middle of the show, then a song queued and a turn sung.
    void read_outside_then_queue_and_sing(const QString& queued, const QString& sung) {
        EXPECT_GT(locks(), 0) << "no lock after the start";
        EXPECT_EQ(outside("SELECT COUNT(*) FROM singers"), QStringLiteral("1"));
        EXPECT_GT(locks(), 0) << "no lock after the outside read";
        ASSERT_TRUE(step(QStringLiteral("queue ") + queued, "queued"));
        ASSERT_TRUE(step(QStringLiteral("sing"), "sung"));
        EXPECT_GT(locks(), 0) << "no lock after the turn";
        EXPECT_TRUE(QFileInfo::exists(db() + QStringLiteral("-wal")));
        EXPECT_TRUE(history().endsWith(sung)) << "the outside reader sees the turn";
    }

    // Closes the window the usual way; the program ends by itself.
    void close() {
        host->write("quit\n");
        ASSERT_TRUE(host->waitForFinished(LONG_WAIT_MS));
        EXPECT_EQ(host->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host->exitCode(), 0);
    }

    void TearDown() override {
        if (host && host->state() != QProcess::NotRunning) {
            host->kill();
            host->waitForFinished(5000);
        }
    }

    test::Xvfb xvfb;
    test::ChildProfile child;
    QMap<char, QString> song;
    std::unique_ptr<QProcess> host;
};

}  // namespace

TEST_F(ShowLocks, WhatTheShowWritesAfterAnOutsideReadOutlivesAKillAndAClose) {
    // The first start of the day writes the day's copy of the file there is while the show
    // opens it.
    db::init_db(db());
    ASSERT_FALSE(QFileInfo::exists(day_copy()));
    start();
    ASSERT_TRUE(step(QStringLiteral("singer Ana"), "added"));
    ASSERT_TRUE(step(QStringLiteral("queue ") + song['A'], "queued"));
    read_outside_then_queue_and_sing(song['B'], song['A']);
    ::kill(pid_t(host->processId()), SIGKILL);
    ASSERT_TRUE(host->waitForFinished(10000));

    // A later start of the same day finds both, then the same with a normal close.
    start();
    EXPECT_EQ(queue(), song['B']);
    EXPECT_EQ(history(), song['A']);
    read_outside_then_queue_and_sing(song['C'], song['B']);
    close();

    start();
    EXPECT_GT(locks(), 0);
    EXPECT_EQ(queue(), song['C']);
    EXPECT_EQ(history(), song['A'] + QLatin1Char('\n') + song['B']);
    close();
    EXPECT_TRUE(QFileInfo::exists(day_copy()));
}
}  // namespace VELMORA_UNITY_ID
