// The program left running for days: the host as the program starts it, worked by the show hand,
// under a wall clock of libfaketime's that the test sets (the monotonic clock, which times the
// players and the timers, is left alone). Across midnight the new day's copy of the database is
// written and seven are kept while the show goes on unasked; after a night without songs the
// first Next Singer asks "New night?", once.

#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/db/connection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Generous for a start on a machine loaded at twice its cores; each wait ends at its event.
constexpr int LONG_WAIT_MS = 120000;

QString faketime_library() {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime", "/usr/lib/faketime"}) {
        const QString lib = QString::fromLatin1(dir) + QStringLiteral("/libfaketime.so.1");
        if (QFileInfo::exists(lib)) return lib;
    }
    return {};
}

class LeftOpen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
        faketime = faketime_library();
        if (faketime.isEmpty()) GTEST_SKIP() << "libfaketime is not installed";
        child = test::make_child_profile();
        const QString songs = test::make_temp_dir(QStringLiteral("songs"));
        for (const char c : {'A', 'B'})
            song[c] = test::make_tone(songs + QStringLiteral("/Artist %1 - Song %1.mp3").arg(QLatin1Char(c)), 1.0);
        QDir().mkpath(backups());
        test::write_file(data() + QStringLiteral("/settings.json"),
                         QStringLiteral("{\"library_folders\": [\"%1\"], \"crash_reports\": false, \"check_updates\": false}")
                             .arg(songs)
                             .toUtf8());
        db::init_db(data() + QStringLiteral("/velmorahost.db"));
        clock_file = test::make_temp_dir(QStringLiteral("clock")) + QStringLiteral("/faketime");
    }

    QString data() const { return child.profile + QStringLiteral("/VelmoraHost"); }
    QString backups() const { return data() + QStringLiteral("/backups"); }
    QStringList daily_copies() const {
        return QDir(backups()).entryList({QStringLiteral("velmorahost-*.db")}, QDir::Files, QDir::Name);
    }
    QString log() const { return test::read_text(data() + QStringLiteral("/logs/velmorahost.log")); }

    // The program's wall clock jumps to `at` ("yyyy-MM-dd HH:mm:ss") and runs on from there.
    void set_clock(const QString& at) { test::write_file(clock_file, ("@" + at + "\n").toUtf8()); }

    void start() {
        host = std::make_unique<QProcess>();
        QProcessEnvironment e = child.env(xvfb.display());
        e.insert(QStringLiteral("VELMORA_MPV_EXTRA"), QStringLiteral("--vo=null --ao=null"));
        e.insert(QStringLiteral("VELMORA_NET_LOOPBACK_ONLY"), QStringLiteral("1"));
        e.insert(QStringLiteral("LD_PRELOAD"), faketime);
        e.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clock_file);
        e.insert(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
        e.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        e.insert(QStringLiteral("FAKETIME_SKIP_CMDS"), QStringLiteral("mpv,ffmpeg,ffprobe"));
        host->setProcessEnvironment(e);
        host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host->start(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_show_hand"), {});
        ASSERT_TRUE(host->waitForStarted(10000));
        ASSERT_TRUE(said("ready"));
    }

    // Waits for the hand's line "hand: WHAT"; every line it said on the way is kept in `heard`.
    bool said(const QString& what) {
        const QString line = QStringLiteral("hand: ") + what;
        QDeadlineTimer deadline(LONG_WAIT_MS);
        while (true) {
            while (host->canReadLine()) {
                heard << QString::fromUtf8(host->readLine()).trimmed();
                if (heard.last().startsWith(line)) return true;
            }
            if (host->state() != QProcess::Running || deadline.hasExpired()) return false;
            host->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // One step of the hand, done when it answers `answer`; what it said meanwhile.
    QStringList step(const QString& command, const QString& answer) {
        heard.clear();
        host->write((command + QLatin1Char('\n')).toUtf8());
        EXPECT_TRUE(said(answer)) << command.toStdString() << ": " << heard.join(QLatin1Char('|')).toStdString();
        return heard;
    }

    void TearDown() override {
        if (host && host->state() != QProcess::NotRunning) {
            host->kill();
            host->waitForFinished(5000);
        }
    }

    test::Xvfb xvfb;
    QString faketime;
    test::ChildProfile child;
    QMap<char, QString> song;
    QString clock_file;
    std::unique_ptr<QProcess> host;
    QStringList heard;
};

const QString NIGHT_BOX = QStringLiteral("hand: box New night?");
const QString COPY_LINE = QStringLiteral("Day's copy of the database written: ");

}  // namespace

TEST_F(LeftOpen, ANewDaysCopyAtMidnightAndNewNightAfterANightWithoutSongs) {
    // Copies of nine earlier days, older by name than the two this run writes.
    for (int day = 1; day <= 9; ++day)
        test::write_file(backups() + QStringLiteral("/velmorahost-202503%1.db").arg(day, 2, 10, QLatin1Char('0')), "old");
    set_clock(QStringLiteral("2025-03-14 23:59:40"));
    start();
    ASSERT_TRUE(test::wait_until([&] { return log().contains(COPY_LINE + QStringLiteral("velmorahost-20250314.db")); },
                                 LONG_WAIT_MS));

    // The show runs past midnight: a turn before it, the day's copy at it, a turn after it.
    step(QStringLiteral("singer Ann"), QStringLiteral("added"));
    for (const char c : {'A', 'B', 'A', 'B'}) step(QStringLiteral("queue ") + song[c], QStringLiteral("queued"));
    EXPECT_FALSE(step(QStringLiteral("sing"), QStringLiteral("sung")).contains(NIGHT_BOX));
    ASSERT_TRUE(test::wait_until([&] { return log().contains(COPY_LINE + QStringLiteral("velmorahost-20250315.db")); },
                                 LONG_WAIT_MS));
    EXPECT_TRUE(step(QStringLiteral("clock"), QStringLiteral("clock")).last().startsWith(QStringLiteral("hand: clock 2025-03-15 00:")));
    EXPECT_FALSE(step(QStringLiteral("sing"), QStringLiteral("sung")).contains(NIGHT_BOX));
    EXPECT_EQ(daily_copies(), (QStringList{"velmorahost-20250305.db", "velmorahost-20250306.db", "velmorahost-20250307.db",
                                           "velmorahost-20250308.db", "velmorahost-20250309.db", "velmorahost-20250314.db",
                                           "velmorahost-20250315.db"}));

    // Left open until the next evening: its first Next Singer asks, once.
    set_clock(QStringLiteral("2025-03-15 19:00:00"));
    ASSERT_TRUE(test::wait_until(
        [&] { return step(QStringLiteral("clock"), QStringLiteral("clock")).last() >= QStringLiteral("hand: clock 2025-03-15 19"); },
        LONG_WAIT_MS));
    EXPECT_EQ(step(QStringLiteral("sing"), QStringLiteral("sung")).count(NIGHT_BOX), 1);
    EXPECT_FALSE(step(QStringLiteral("sing"), QStringLiteral("sung")).contains(NIGHT_BOX));
    EXPECT_EQ(log().count(COPY_LINE), 2);
    EXPECT_EQ(daily_copies().size(), 7);

    host->write("quit\n");
    ASSERT_TRUE(host->waitForFinished(LONG_WAIT_MS));
    EXPECT_EQ(host->exitCode(), 0);
}

}  // namespace VELMORA_UNITY_ID
