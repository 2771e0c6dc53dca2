// The real program started under a private X server with a temporary profile.

#include "tests/support/host_locale.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/backup/archive.h"
#include "velmora/backup/copies.h"
#include "velmora/backup/restore.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/schema.h"

#include <QDate>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Generous: a start, a box or an end on a machine loaded at twice its cores takes seconds; a wait
// returns as soon as what it waits for is there.
constexpr int LONG_WAIT_MS = 90000;

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
        const test::ChildProfile child = test::make_child_profile();
        profile = child.profile;
        runtime = child.runtime;
    }

    QProcessEnvironment env() const { return test::ChildProfile{profile, runtime}.env(xvfb.display()); }

    std::unique_ptr<QProcess> start(const QStringList& args = {}) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env());
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    QString data_dir() const { return profile + QStringLiteral("/VelmoraHost"); }
    QString log() const { return test::read_text(data_dir() + QStringLiteral("/logs/velmorahost.log")); }

    // Waits until the log holds `needle` `times` times (a log only grows during a test).
    bool wait_for_log(const QString& needle, int times = 1, int ms = LONG_WAIT_MS) const {
        return test::wait_until([&] { return log().count(needle) >= times; }, ms);
    }
    bool wait_for_window(const QString& title_regex) const {
        return !test::wait_for_windows(xvfb.display(), title_regex, LONG_WAIT_MS).isEmpty();
    }

    // Presses Return (a real XTest press) on the message box titled exactly "Velmora Host".
    bool answer_box() const {
        QStringList ids = test::wait_for_windows(xvfb.display(), QStringLiteral("^Velmora Host$"), LONG_WAIT_MS);
        if (ids.isEmpty()) return false;
        test::xdotool(xvfb.display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), ids.first()});
        test::xdotool(xvfb.display(), {QStringLiteral("key"), QStringLiteral("Return")});
        return true;
    }

    static void finish(QProcess& p) {
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(LONG_WAIT_MS)) {
            p.kill();
            p.waitForFinished(3000);
        }
    }

    // Settings with a song folder (no welcome) and a backup just made (none on close).
    void quiet_settings() const {
        test::write_file(data_dir() + QStringLiteral("/settings.json"),
                         QStringLiteral("{\"library_folders\": [\"%1\"], \"last_backup_at\": %2}")
                             .arg(test::make_temp_dir(QStringLiteral("songs")))
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .toUtf8());
    }

    // One run of the program: started, its window up, closed the usual way, ended with status 0.
    void run_and_close() {
        auto host = start();
        ASSERT_FALSE(test::wait_for_windows(xvfb.display(), QStringLiteral("^Velmora Host 1\\.5\\.90$"), 30000).isEmpty());
        ::kill(pid_t(host->processId()), SIGTERM);
        finish(*host);
        EXPECT_EQ(host->exitCode(), 0);
    }

    // The data folder on a small tmpfs of its own (needs root), unmounted when the test ends; null
    // with the reason in `why` where it cannot be mounted.
    struct SmallDisk {
        QByteArray where;
        ~SmallDisk() { ::umount2(where.constData(), MNT_DETACH); }
    };
    std::unique_ptr<SmallDisk> small_data_disk(std::string& why) const {
        if (::geteuid() != 0) {
            why = "mounting a small tmpfs needs root";
            return nullptr;
        }
        QDir().mkpath(data_dir());
        const QByteArray where = QFile::encodeName(data_dir());
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=3m,mode=0700") != 0) {
            why = std::string("could not mount a tmpfs: ") + std::strerror(errno);
            return nullptr;
        }
        auto disk = std::make_unique<SmallDisk>();
        disk->where = where;
        return disk;
    }

    // Fills the data folder's disk to its last byte with ballast files written `chunk` bytes at a
    // time, numbered on from `next`; returns the number the next ballast takes.
    int fill_data_disk(int next, qsizetype chunk) const {
        for (;; ++next) {
            QFile ballast(data_dir() + QStringLiteral("/ballast-%1").arg(next));
            if (!ballast.open(QIODevice::WriteOnly)) break;
            const QByteArray bytes(chunk, 'x');
            qint64 written = 0;
            while (ballast.write(bytes) == bytes.size() && ballast.flush()) written += bytes.size();
            if (written == 0) break;
        }
        return next;
    }
    void remove_ballast() const {
        for (const QString& f : QDir(data_dir()).entryList({QStringLiteral("ballast-*")}, QDir::Files))
            QFile::remove(data_dir() + u'/' + f);
    }

    // A start on the full disk: it ends with the box that says so, status 1, and one line saying why.
    void expect_full_disk_box() const {
        QProcess full;
        full.setProcessEnvironment(env());
        full.setProcessChannelMode(QProcess::MergedChannels);
        full.start(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"), {});
        ASSERT_TRUE(full.waitForStarted(10000));
        const bool boxed = answer_box();
        if (!boxed) full.kill();
        finish(full);
        const QString said = QString::fromLocal8Bit(full.readAll());
        ASSERT_TRUE(boxed) << said.toStdString();
        EXPECT_EQ(full.exitCode(), 1) << said.toStdString();
        EXPECT_EQ(said.count(QStringLiteral("main: Start ended: the disk is full")), 1) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Unhandled error"))) << said.toStdString();
    }

    test::Xvfb xvfb;
    QString profile, runtime;
};

}  // namespace

TEST_F(HostRun, StartsLogsAndEndsNormally) {
    auto host = start();
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: mpv="))) << log().toStdString();
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    ::kill(pid_t(host->processId()), SIGTERM);  // closes the window the usual way
    finish(*host);
    EXPECT_EQ(host->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host->exitCode(), 0);

    QString text = log();
    for (const char* needle : {"INFO [MainThread] main: ==== Velmora Host 1.5.90 starting (",
                               "main: Window drawing: Qt default", "main: screen 0: ", "main: mpv=",
                               " ffmpeg=", " ffprobe=", "main: Exiting normally (code 0)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(needle))) << needle << "\n" << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data_dir() + QStringLiteral("/logs/crash.log")));

    // The day's copy is taken of the database as the last run left it, so the second start
    // of the day makes it.
    QString copy = data_dir() + QStringLiteral("/backups/velmorahost-") +
                   QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".db");
    EXPECT_FALSE(QFileInfo::exists(copy));
    auto again = start();
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: mpv="), 2));
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    ::kill(pid_t(again->processId()), SIGTERM);
    finish(*again);
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
}

TEST_F(HostRun, DecimalSettingsSurviveAStartAndCloseUnderAPashtoLocale) {
    // Pashto's decimal point is two bytes (U+066B): the settings' decimals were read as whole
    // numbers and written back so at close.
    const std::optional<QString> locales = test::locale_path_for(QStringLiteral("ps_AF.UTF-8"));
    if (!locales) GTEST_SKIP() << "locale ps_AF.UTF-8 is not installed and localedef could not make it (package locales)";
    test::write_file(data_dir() + QStringLiteral("/settings.json"),
                     QStringLiteral("{\"library_folders\": [\"%1\"], \"last_backup_at\": %2, "
                                    "\"audio_buffer_seconds\": 1.25, \"stop_fade_seconds\": 2.5}")
                         .arg(test::make_temp_dir(QStringLiteral("songs")))
                         .arg(QDateTime::currentSecsSinceEpoch())
                         .toUtf8());
    QProcessEnvironment e = env();
    e.insert(QStringLiteral("LC_ALL"), QStringLiteral("ps_AF.UTF-8"));
    if (!locales->isEmpty()) e.insert(QStringLiteral("LOCPATH"), *locales);
    QProcess host;
    host.setProcessEnvironment(e);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"));
    ASSERT_TRUE(host.waitForStarted(10000));
    ASSERT_FALSE(test::wait_for_windows(xvfb.display(), QStringLiteral("^Velmora Host 1\\.5\\.90$"), LONG_WAIT_MS).isEmpty());
    ::kill(pid_t(host.processId()), SIGTERM);
    finish(host);
    EXPECT_EQ(host.exitCode(), 0);
    const config::Settings kept(data_dir() + QStringLiteral("/settings.json"));
    EXPECT_TRUE(kept.data().contains("window_geometry"));  // written at close
    EXPECT_EQ(kept.data()["audio_buffer_seconds"], 1.25);
    EXPECT_EQ(kept.data()["stop_fade_seconds"], 2.5);
}

TEST_F(HostRun, SecondHostIsRefused) {
    auto first = start();
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: mpv=")));
    auto second = start();
    ASSERT_TRUE(answer_box());
    finish(*second);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(log().count(QStringLiteral("main: mpv=")), 1);
    // A request to end is taken once the window is up; before that it ends the start at once.
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    ::kill(pid_t(first->processId()), SIGTERM);
    finish(*first);
    EXPECT_EQ(first->exitCode(), 0);
}

// A start where no session bus runs (a bare X session, Xvfb) starts none: once the program has
// ended, no process it started is left, an autolaunched dbus-daemon included.
TEST_F(HostRun, AStartWithoutASessionBusLeavesNothingRunning) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
        GTEST_SKIP() << "dbus-launch (package dbus-x11), which would start a bus, is not installed";
    quiet_settings();
    // Every process started from the program inherits this mark.
    const QString mark = QStringLiteral("VELMORA_TEST_RUN=") + QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment e = env();
    e.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    e.insert(mark.section(u'=', 0, 0), mark.section(u'=', 1));
    QProcess host;
    host.setProcessEnvironment(e);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"), {});
    ASSERT_TRUE(host.waitForStarted(10000));
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    ::kill(pid_t(host.processId()), SIGTERM);
    finish(host);
    EXPECT_EQ(host.exitCode(), 0);

    QStringList left;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile env_file(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!env_file.open(QIODevice::ReadOnly) || !env_file.readAll().split('\0').contains(mark.toUtf8())) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        left << pid + QStringLiteral(": ") + (cmdline.open(QIODevice::ReadOnly)
                                                  ? QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' '))
                                                  : QString());
        ::kill(pid.toInt(), SIGKILL);
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
}

TEST_F(HostRun, DatabaseThatCannotBeOpenedEndsTheStart) {
    QDir().mkpath(data_dir() + QStringLiteral("/velmorahost.db"));  // a folder where the file should be
    auto host = start();
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: Database open failed"))) << log().toStdString();
    ASSERT_TRUE(answer_box());
    finish(*host);
    EXPECT_EQ(host->exitCode(), 1);
    EXPECT_FALSE(log().contains(QStringLiteral("main: mpv=")));
}

TEST_F(HostRun, MarqueeSwitchSelectsTheHelperRole) {
    struct Case { QStringList args; int status; };
    const Case cases[] = {{{QStringLiteral("--marquee")}, 2},
                          {{QStringLiteral("--marquee"), QStringLiteral("srv"), QStringLiteral("notanumber")}, 2},
                          {{QStringLiteral("x"), QStringLiteral("--marquee"), QStringLiteral("srv"), QStringLiteral("77")}, 3}};
    for (const auto& c : cases) {
        auto p = start(c.args);
        finish(*p);
        EXPECT_EQ(p->exitCode(), c.status) << c.args.join(' ').toStdString();
    }
    // The helper fixes the program's folders too, but writes nothing to the host's log.
    EXPECT_TRUE(QFileInfo(data_dir() + QStringLiteral("/cache/zips")).isDir());
    EXPECT_FALSE(QFileInfo::exists(data_dir() + QStringLiteral("/logs/velmorahost.log")));
}

TEST_F(HostRun, AFolderThatCannotBeMadeEndsEitherRole) {
    QString logs = data_dir() + QStringLiteral("/logs");
    test::write_file(logs, "not a folder");
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--marquee"), QStringLiteral("srv"),
                                                               QStringLiteral("77")}}) {
        auto p = start(args);
        finish(*p);
        EXPECT_EQ(p->exitCode(), 1) << args.join(' ').toStdString();
        EXPECT_TRUE(QFileInfo(logs).isFile());
    }
}

TEST_F(HostRun, StartNoticesFollowTheRestoreAndTheLibraryFolders) {
    // A staged restore and no library folder: the restore notice and the welcome box both come up.
    QDir().mkpath(data_dir());
    db::init_db(data_dir() + QStringLiteral("/restore-pending.db"));
    auto host = start();
    EXPECT_TRUE(wait_for_window(QStringLiteral("^Welcome to Velmora Host$")));
    EXPECT_TRUE(wait_for_window(QStringLiteral("^Velmora Host$")));
    EXPECT_FALSE(QFileInfo::exists(data_dir() + QStringLiteral("/restore-pending.db")));
    ::kill(pid_t(host->processId()), SIGTERM);
    finish(*host);
    EXPECT_EQ(host->exitCode(), 0);

    // A library folder and nothing staged: neither comes up.
    QString songs = test::make_temp_dir(QStringLiteral("songs"));
    test::write_file(data_dir() + QStringLiteral("/settings.json"),
                     QStringLiteral("{\"library_folders\": [\"%1\"]}").arg(songs).toUtf8());
    const int warmed = int(log().count(QStringLiteral("library warm")));
    auto again = start();
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    // Either box would be up (0.6 s and 0.8 s after the start) long before the library warm-up
    // logs (10 s after it).
    ASSERT_TRUE(wait_for_log(QStringLiteral("library warm"), warmed + 1)) << log().toStdString();
    EXPECT_TRUE(test::xdotool(xvfb.display(), {QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("1"),
                                               QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                               QStringLiteral("^(Welcome to )?Velmora Host$")})
                    .isEmpty());
    ::kill(pid_t(again->processId()), SIGTERM);
    finish(*again);
    EXPECT_EQ(again->exitCode(), 0);
}

TEST_F(HostRun, AFirstStartWithoutSongFoldersWelcomesOnce) {
    // The welcome comes up after the host window, and the settings file says it was seen while it
    // is still open.
    auto host = start();
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Welcome to Velmora Host$")));
    EXPECT_TRUE(test::read_text(data_dir() + QStringLiteral("/settings.json")).contains("\"onboarding_seen\": true"));
    ::kill(pid_t(host->processId()), SIGTERM);
    finish(*host);
    EXPECT_EQ(host->exitCode(), 0);
    EXPECT_FALSE(log().contains(QStringLiteral("welcome screen")));
}

TEST_F(HostRun, TwoHostsStartedAtOnceLeaveOneRunning) {
    auto a = start();
    auto b = start();
    ASSERT_TRUE(answer_box());  // the notice of the one that stands down
    ASSERT_TRUE(test::wait_until(
        [&] { return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning; }, LONG_WAIT_MS));
    ASSERT_NE(a->state() == QProcess::Running, b->state() == QProcess::Running) << "one of the two ends";
    QProcess* ended = a->state() == QProcess::Running ? b.get() : a.get();
    QProcess* stays = ended == a.get() ? b.get() : a.get();
    finish(*ended);
    EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended->exitCode(), 0);
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: mpv=")));
    EXPECT_EQ(stays->state(), QProcess::Running);
    EXPECT_EQ(log().count(QStringLiteral("main: mpv=")), 1);
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    ::kill(pid_t(stays->processId()), SIGTERM);
    finish(*stays);
    EXPECT_EQ(stays->exitCode(), 0);
}

TEST_F(HostRun, AKilledHostsLockIsTakenOver) {
    auto first = start();
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: mpv=")));
    first->kill();  // SIGKILL: no clean-up of the lock or the server name
    finish(*first);
    EXPECT_TRUE(QFileInfo::exists(data_dir() + QStringLiteral("/velmorahost.lock")));

    auto second = start();
    ASSERT_TRUE(wait_for_log(QStringLiteral("main: mpv="), 2)) << log().toStdString();
    EXPECT_EQ(second->state(), QProcess::Running);
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    ::kill(pid_t(second->processId()), SIGTERM);
    finish(*second);
    EXPECT_EQ(second->exitCode(), 0);
}

TEST_F(HostRun, AKillDuringTheBeforeRestoreCopyLeavesNoCopyThatLooksGood) {
    // A live database large enough that its copy takes a while, and a staged restore.
    QDir().mkpath(data_dir());
    const QString live = data_dir() + QStringLiteral("/velmorahost.db");
    db::init_db(live);
    {
        SQLite::Database con(live.toStdString(), SQLite::OPEN_READWRITE);
        con.exec("INSERT INTO singers(name) VALUES ('Ann'); CREATE TABLE ballast(b BLOB);"
                 "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<160) "
                 "INSERT INTO ballast SELECT zeroblob(1048576) FROM c");
    }
    db::init_db(data_dir() + QStringLiteral("/restore-pending.db"));

    auto host = start();
    const QDir backups(data_dir() + QStringLiteral("/backups"));
    bool killed = false;
    QElapsedTimer t;
    t.start();
    while (!killed && t.elapsed() < 30000 && host->state() == QProcess::Running) {
        for (const QFileInfo& f : backups.entryInfoList({QStringLiteral("*before-restore-*")}, QDir::Files | QDir::Hidden)) {
            if (f.size() > 0) {
                ::kill(pid_t(host->processId()), SIGKILL);
                killed = true;
                break;
            }
        }
        // The kill must land while the copy runs: look again almost at once (no file event
        // tells a growing copy sooner, and the copy left behind proves the timing below).
        QThread::msleep(2);
    }
    finish(*host);
    ASSERT_TRUE(killed);
    ASSERT_TRUE(QFileInfo::exists(data_dir() + QStringLiteral("/restore-pending.db"))) << "the copy ended before the kill";

    // Whatever carries a before-restore copy's name holds the whole old database.
    for (const QFileInfo& f : backups.entryInfoList({QStringLiteral("before-restore-*.db")}, QDir::Files)) {
        try {
            EXPECT_EQ(backup::counts(f.filePath()).singers, 1) << f.fileName().toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << f.fileName().toStdString() << " looks like a copy but is not one: " << e.what();
        }
    }
    EXPECT_EQ(backup::counts(live).singers, 1);
}

TEST_F(HostRun, AStartOnAFullDiskSaysSoAndTheNextStartWithRoomRuns) {
    std::string why;
    const auto disk = small_data_disk(why);
    if (!disk) GTEST_SKIP() << why;
    const QString data = data_dir();

    // A profile made by a first start, a singer in its show, then a disk with no byte left.
    quiet_settings();
    run_and_close();
    const QString live = data + QStringLiteral("/velmorahost.db");
    SQLite::Database(live.toStdString(), SQLite::OPEN_READWRITE).exec("INSERT INTO singers(name) VALUES ('Ann')");
    fill_data_disk(0, 4096);
    expect_full_disk_box();
    if (HasFatalFailure()) return;

    // Nothing was damaged; with room again the program starts as usual.
    remove_ballast();
    EXPECT_EQ(backup::counts(live).singers, 1);
    run_and_close();
    SQLite::Database check(live.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(check.execAndGet("PRAGMA integrity_check").getString(), "ok");
}

// A disk filled to its last byte after a show, with the day's copy still to be made: every start
// ends with the box that says the disk is full, and only with it, whatever of the start's writes
// (the day's copy on its worker, the schema step, the show's saved state) would have met it first.
TEST_F(HostRun, EveryStartOnAFullDiskWithItsCopyDueEndsWithTheBox) {
    std::string why;
    const auto disk = small_data_disk(why);
    if (!disk) GTEST_SKIP() << why;
    const QString data = data_dir();

    quiet_settings();
    run_and_close();
    const QString live = data + QStringLiteral("/velmorahost.db");
    {
        SQLite::Database con(live.toStdString(), SQLite::OPEN_READWRITE);
        con.exec("PRAGMA journal_mode=WAL; INSERT INTO singers(name) VALUES ('Ann'), ('Bo')");
    }
    // No copy of today yet: the next start owes one.
    for (const QString& f : QDir(data + QStringLiteral("/backups")).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(data + QStringLiteral("/backups/") + f);
    int ballasts = 0;
    const auto fill = [&] { ballasts = fill_data_disk(ballasts, 512); };
    // The first half of the starts finds the log and its index there (kept by a reader of the
    // database here, as a run cut short leaves them), so the day's copy could open its source and
    // race the show's own writes for the pages it takes and gives back; the second half finds
    // neither. Neither may decide how the start ends.
    std::optional<SQLite::Database> reader(std::in_place, live.toStdString(), SQLite::OPEN_READWRITE);
    reader->execAndGet("SELECT COUNT(*) FROM singers");
    fill();

    constexpr int STARTS = 20;
    for (int run = 0; run < STARTS; ++run) {
        SCOPED_TRACE(run);
        if (run == STARTS / 2) {
            reader.reset();
            fill();
        }
        expect_full_disk_box();
        if (HasFatalFailure()) return;
    }
    remove_ballast();
    EXPECT_EQ(backup::counts(live).singers, 2);
}

// The first start after an upgrade takes its day's copy before the schema step changes the file:
// killed while it copies, it leaves the file as the older version left it, and the next start
// copies that. A start also removes what runs cut short left (a restore staged while its question
// was open, a backup's folder and its partial archive, the unfinished copy), and tonight's show
// stays as it was.
TEST_F(HostRun, TheDaysCopyOfAnUpgradeHoldsTheOlderSchemaEvenAfterAKill) {
    quiet_settings();
    const QString live = data_dir() + QStringLiteral("/velmorahost.db");
    db::init_db(live);
    // Large enough that its copy takes a while.
    SQLite::Database(live.toStdString(), SQLite::OPEN_READWRITE)
        .exec("INSERT INTO singers(name) VALUES ('Came tonight'); DROP TABLE wanted; CREATE TABLE ballast(b BLOB);"
              "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<160) "
              "INSERT INTO ballast SELECT zeroblob(1048576) FROM c; PRAGMA user_version=1");
    db::init_db(data_dir() + QStringLiteral("/restore-staged.db"));
    const QString job = data_dir() + QStringLiteral("/backup-work/job-00000000000000a1");
    const QString partial = profile + QStringLiteral("/Documents/Velmora Host Backups/.Velmora Host Backup 2026-01-01 2000.zip.part");
    test::write_file(job + QStringLiteral("/velmorahost.db"), "a copy of the show");
    test::write_file(partial, "half an archive");
    // The job's note names the partial archive and the very file it made.
    struct stat made {};
    ASSERT_EQ(::lstat(QFile::encodeName(partial).constData(), &made), 0);
    test::write_file(job + QStringLiteral("/partial-archive"),
                     (partial + QStringLiteral("\nmade %1 %2").arg(qulonglong(made.st_dev)).arg(qulonglong(made.st_ino))).toUtf8());
    const QString today = QStringLiteral("velmorahost-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                          QStringLiteral(".db");
    const QString copy = data_dir() + QStringLiteral("/backups/") + today;
    const QString part = data_dir() + QStringLiteral("/backups/.") + today + QStringLiteral(".part");

    auto first = start();
    bool killed = false;
    QElapsedTimer t;
    t.start();
    while (!killed && t.elapsed() < 30000 && first->state() == QProcess::Running) {
        if (QFileInfo(part).size() > 0) {
            ::kill(pid_t(first->processId()), SIGKILL);
            killed = true;
        }
        // The kill must land while the copy runs: look again almost at once (no file event tells
        // a growing copy sooner, and the unfinished copy left behind proves the timing below).
        QThread::msleep(2);
    }
    finish(*first);
    ASSERT_TRUE(killed);
    ASSERT_FALSE(QFileInfo::exists(copy)) << "the copy ended before the kill";
    EXPECT_EQ(SQLite::Database(live.toStdString(), SQLite::OPEN_READONLY).execAndGet("PRAGMA user_version").getInt(), 1);

    auto second = start();
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$")));
    ::kill(pid_t(second->processId()), SIGTERM);
    finish(*second);
    EXPECT_EQ(second->exitCode(), 0);

    {
        SQLite::Database old(copy.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(old.execAndGet("PRAGMA user_version").getInt(), 1);
        EXPECT_EQ(old.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE name = 'wanted'").getInt(), 0);
        EXPECT_EQ(old.execAndGet("SELECT COUNT(*) FROM singers WHERE name = 'Came tonight'").getInt(), 1);
    }
    SQLite::Database now(live.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(now.execAndGet("PRAGMA user_version").getInt(), db::SCHEMA_VERSION);
    EXPECT_EQ(now.execAndGet("SELECT COUNT(*) FROM singers WHERE name = 'Came tonight'").getInt(), 1);
    EXPECT_FALSE(log().contains(QStringLiteral("Backup restored")));
    EXPECT_EQ(QDir(data_dir()).entryList({QStringLiteral("restore-*")}, QDir::Files), QStringList());
    EXPECT_FALSE(QFileInfo::exists(job));
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_FALSE(QFileInfo::exists(part));
}

namespace {

// What a restore must bring back: the singers, their history and their key changes, as rows.
QStringList show_rows(const QString& db_path) {
    SQLite::Database con(db_path.toStdString(), SQLite::OPEN_READONLY);
    QStringList rows;
    for (const char* sql : {"SELECT 'singer', id, name FROM singers ORDER BY id",
                            "SELECT 'sung', singer_id, path, artist, title, key, tempo, sung_at FROM history ORDER BY id",
                            "SELECT 'key', singer_id, song_key, key, tempo FROM prefs ORDER BY singer_id, song_key"}) {
        SQLite::Statement q(con, sql);
        while (q.executeStep()) {
            QStringList cells;
            for (int c = 0; c < q.getColumnCount(); ++c) cells << QString::fromStdString(q.getColumn(c).getString());
            rows << cells.join(u'|');
        }
    }
    return rows;
}

}  // namespace

TEST_F(HostRun, EveryKindOfBackupOfAProfileTheProgramMadeRestores) {
    // The program makes its profile; a show goes into it; the next run keeps the day's copy at
    // start and an archive on close.
    quiet_settings();
    run_and_close();
    const QString theirs = data_dir() + QStringLiteral("/velmorahost.db");
    {
        SQLite::Database con(theirs.toStdString(), SQLite::OPEN_READWRITE);
        con.exec("INSERT INTO singers(id, name, created) VALUES (1, 'Ann', '2025-01-01 20:00:00'), "
                 "(2, 'Bo', '2025-01-02 20:00:00');"
                 "INSERT INTO history(singer_id, path, artist, title, key, tempo, sung_at) VALUES "
                 "(1, '/songs/a.cdg', 'Art', 'Song A', 2, 100, '2025-01-01 21:00:00'),"
                 "(2, '/songs/b.mp4', 'Band', 'Song B', -1, 95, '2025-01-02 21:30:00');"
                 "INSERT INTO prefs(singer_id, song_key, key, tempo) VALUES (1, 'art|song a', 2, 100);");
    }
    QString settings_text = test::read_text(data_dir() + QStringLiteral("/settings.json"));
    settings_text.replace(QRegularExpression(QStringLiteral("\"last_backup_at\": [0-9.e+]+")),
                          QStringLiteral("\"last_backup_at\": 0"));
    test::write_file(data_dir() + QStringLiteral("/settings.json"), settings_text.toUtf8());
    run_and_close();
    const QStringList show = show_rows(theirs);
    ASSERT_EQ(show.size(), 5);

    // The day's copy and the archive on close, as the program wrote them.
    QStringList backups;
    QDirIterator it(profile, {QStringLiteral("Velmora Host Backup * (auto).zip"),
                              QStringLiteral("velmorahost-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".db")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) backups << it.next();
    ASSERT_EQ(backups.size(), 2) << backups.join(u' ').toStdString();
    // Back Up Now and the archive before New Night, made here of the same database.
    for (const char* tail : {"", "-wal", "-shm"}) QFile::remove(config::DB_PATH() + QString::fromLatin1(tail));
    ASSERT_TRUE(QFile::copy(theirs, config::DB_PATH()));
    config::Settings settings(test::make_temp_dir(QStringLiteral("cfg")) + QStringLiteral("/settings.json"));
    settings.set("backup_folder", test::make_temp_dir(QStringLiteral("archives")).toStdString());
    backups << backup::make_backup(settings, false, QStringLiteral("Back Up Now"));
    backups << backup::make_backup(settings, true, QStringLiteral("before New Night"));

    for (const QString& made : backups) {
        SCOPED_TRACE(made.toStdString());
        SQLite::Database(config::DB_PATH().toStdString(), SQLite::OPEN_READWRITE)
            .exec("DELETE FROM history; DELETE FROM prefs; DELETE FROM singers");
        try {
            EXPECT_EQ(backup::stage_restore(made), (backup::Counts{2, 2}));
            backup::confirm_restore();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "refused: " << e.what();
            continue;
        }
        ASSERT_TRUE(backup::apply_pending_restore());
        EXPECT_EQ(show_rows(config::DB_PATH()), show);
    }
}

// A backup an earlier release made (an older schema, the older journal mode of a plain copy),
// restored and then the program started on a day whose copy is still to be made: the start
// copies the restored file, opens it, says the backup was restored and shows the host window,
// and the show is the backup's, every row of it.
TEST_F(HostRun, ARestoredBackupOfAnEarlierReleaseOpensOnADayWithItsCopyDue) {
    quiet_settings();
    const QString live = data_dir() + QStringLiteral("/velmorahost.db");
    db::init_db(live);
    SQLite::Database(live.toStdString(), SQLite::OPEN_READWRITE).exec("INSERT INTO singers(name) VALUES ('Tonight')");

    const QString older = test::make_temp_dir(QStringLiteral("older")) + QStringLiteral("/velmorahost-20250101.db");
    db::init_db(older);
    {
        SQLite::Database con(older.toStdString(), SQLite::OPEN_READWRITE);
        con.exec("INSERT INTO singers(id, name, created) VALUES (1, 'Ann', '2025-01-01 20:00:00'), "
                 "(2, 'Bo', '2025-01-01 20:05:00');"
                 "INSERT INTO history(singer_id, path, artist, title, key, tempo, sung_at) VALUES "
                 "(1, '/songs/a.cdg', 'Art', 'Song A', 2, 100, '2025-01-01 21:00:00'),"
                 "(2, '/songs/b.mp4', 'Band', 'Song B', -1, 95, '2025-01-01 21:30:00');"
                 "INSERT INTO prefs(singer_id, song_key, key, tempo) VALUES (1, 'art|song a', 2, 100);"
                 "DROP TABLE wanted; PRAGMA user_version=1; PRAGMA journal_mode=DELETE");
    }
    const QStringList show = show_rows(older);
    ASSERT_EQ(show.size(), 5);
    // Staged and agreed to here, then handed to the program's profile as its pending restore.
    ASSERT_EQ(backup::stage_restore(older), (backup::Counts{2, 2}));
    backup::confirm_restore();
    ASSERT_TRUE(QFile::rename(backup::PENDING_RESTORE(), data_dir() + QStringLiteral("/restore-pending.db")));

    auto host = start();
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host 1\\.5\\.90$"))) << log().toStdString();
    // The restore notice over it.
    ASSERT_TRUE(wait_for_window(QStringLiteral("^Velmora Host$"))) << log().toStdString();
    ::kill(pid_t(host->processId()), SIGTERM);
    finish(*host);
    EXPECT_EQ(host->exitCode(), 0);
    const QString said = log();
    EXPECT_FALSE(said.contains(QStringLiteral("Database open failed"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Day's copy of the database written: velmorahost-") +
                              QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))))
        << said.toStdString();
    EXPECT_EQ(show_rows(live), show);
}

// Everything under a folder, hidden entries too, as paths relative to it.
QStringList everything_in(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    return out;
}

// A test run started as a user would start it, with only a home and a runtime folder of its own
// (here stand-ins for the real ones), that starts the real program and ends it: the run works
// in a profile of its own and leaves both folders as they were.
TEST(TestProfile, ARunLeavesTheRealHomeUntouched) {
    const QString home = test::make_temp_dir(QStringLiteral("real-home"));
    const QString runtime = test::make_temp_dir(QStringLiteral("real-run"));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    test::write_file(home + QStringLiteral("/.config/keep.txt"), "the user's own");
    const QStringList before = everything_in(home);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HostRun.StartsLogsAndEndsNormally")});
    ASSERT_TRUE(run.waitForStarted(10000));
    const bool ended = run.waitForFinished(240000);
    if (!ended) run.kill();
    const QString out = QString::fromUtf8(run.readAll());
    ASSERT_TRUE(ended) << out.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("SKIPPED"))) << out.toStdString();

    EXPECT_EQ(everything_in(home), before);
    EXPECT_EQ(everything_in(runtime), QStringList());
}

}  // namespace VELMORA_UNITY_ID
