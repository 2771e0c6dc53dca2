// Closing the host window and picking an interrupted song back up, over real settings and show
// database files, the real mpv (no picture, no sound) and a song made by ffmpeg: the question
// before the close and what each answer leaves, settling the playing song by the sung threshold,
// the backup on close, failing steps; the play position kept while a song plays, and the offer
// after a restart with everything that suppresses it.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/songs.h"
#include "tests/support/media.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/admin/window_close.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSemaphore>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <atomic>
#include <memory>
#include <optional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;

namespace {

constexpr int LONG_WAIT_MS = 60000;
const QByteArray SETTINGS(R"({"confirm_interrupt": false, "stop_fade_seconds": 0, "crash_reports": false})");
// A fixed wall clock for the backup rule and the resume offer's age.
constexpr double NOW = 1'750'000'000.0;

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// One 100 s song every test shares, made once.
const QString& song() {
    static const QString path =
        test::make_tone(test::make_temp_dir(QStringLiteral("close-songs")) + QStringLiteral("/Band - Long.mp3"), 100.0);
    return path;
}

db::SongRecord record(const QString& path, const QString& title) {
    db::SongRecord r;
    r.path = path;
    r.artist = QStringLiteral("Band");
    r.title = title;
    return r;
}

bool process_gone(qint64 pid) { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }

class CloseResume : public ::testing::Test {
protected:
    void SetUp() override {
        if (tool("mpv").isEmpty() || tool("ffmpeg").isEmpty()) GTEST_SKIP() << "mpv or ffmpeg is not installed";
        (void)song();
        static const bool logging = [] {
            log::setup_logging(config::LOG_DIR());
            return true;
        }();
        Q_UNUSED(logging);
    }

    // A window over a fresh show, or over the show left in `folder` (the next start).
    static std::unique_ptr<test::HostWindow> open(const QString& folder = QString()) {
        auto host = std::make_unique<test::HostWindow>(folder.isEmpty() ? SETTINGS : QByteArray(), tool("mpv"),
                                                       tool("ffmpeg"), false, folder);
        test::probe(host->window().context()).set_wall_clock([] { return NOW; });
        // No backup on close unless a test asks for one.
        if (folder.isEmpty()) host->settings().set("last_backup_at", json::Json(NOW));
        return host;
    }
    static void start_master(MainWindow& w) {
        test::probe(w).playback()->seam().player_timings.connect_deadline_s = 30.0;
        test::probe(w).playback()->create_master(std::nullopt);
        ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->master()->alive(); }, LONG_WAIT_MS));
    }
    // Queues the song for a new singer and starts the turn from the window; the queue id.
    static qint64 play(test::HostWindow& host, const char* singer = "Ann", const char* title = "Long") {
        const qint64 sid = *host.show().add_singer(QString::fromUtf8(singer));
        const qint64 qid = host.show().add_song(sid, record(song(), QString::fromUtf8(title)));
        host.window().turns().start_item(qid);
        EXPECT_TRUE(test::wait_until([&] { return test::probe(host.window()).playback()->loaded() && test::probe(host.window()).playback()->time_pos() > 0.2; },
                                     LONG_WAIT_MS));
        return qid;
    }
    // The song's position as the master player names it when asked.
    static std::optional<double> asked_time_pos(MainWindow& w) {
        auto answer = std::make_shared<std::optional<json::Json>>();
        test::probe(w).playback()->master()->command(json::Json::array({"get_property", "time-pos"}),
                                  [answer](const json::Json&, const json::Json& data) { *answer = data; });
        if (!test::wait_until([&] { return answer->has_value(); }, LONG_WAIT_MS) || !(*answer)->is_number())
            return std::nullopt;
        return (*answer)->get<double>();
    }
    // Pauses and waits for the position to stand still; the position.
    static double pause_still(MainWindow& w) {
        test::probe(w).playback()->set_paused(true);
        EXPECT_TRUE(test::probe(w).playback()->paused());
        // The player answers in order: its answer to a question sent after the pause comes once
        // the pause is in force, and the answer to the next one after every report of the
        // position it sent meanwhile.
        EXPECT_TRUE(asked_time_pos(w).has_value());
        EXPECT_TRUE(asked_time_pos(w).has_value());
        return test::probe(w).playback()->time_pos();
    }
    // The next start over a crash, with the player running before the offer is made: the
    // start-up's own offer is held back until then, and the test makes it.
    static std::unique_ptr<test::HostWindow> restart_with_player(const QString& folder) {
        auto host = open(folder);
        const std::optional<qint64> held = host->show().interrupted_item();
        host->show().set_interrupted_item(std::nullopt);
        start_master(host->window());
        host->show().set_interrupted_item(held);
        return host;
    }
    static QString bar(MainWindow& w) { return w.statusBar()->currentMessage(); }
    static QString settings_path(test::HostWindow& host) { return host.folder() + QStringLiteral("/settings.json"); }
    int logged(const QString& text) { return test::read_log().mid(_log_start).count(text); }

    qsizetype _log_start = test::read_log().size();
};

}  // namespace

// ---- the close --------------------------------------------------------------------------------

TEST_F(CloseResume, CloseAsksOnlyWhileASongIsLoadedAndAnythingButYesKeepsTheShow) {
    enum class Song { None, Playing, Paused };
    struct Case {
        const char* name;
        Song song;
        bool quitting;        // closed the way the update installer's start closes
        const char* refusal;  // how the question is left without Yes: "No", "Escape", "Close"; none: Yes
    };
    const Case cases[] = {
        {"nothing loaded", Song::None, false, nullptr},
        {"playing, No", Song::Playing, false, "No"},
        {"paused, Escape", Song::Paused, false, "Escape"},
        {"playing, box closed", Song::Playing, false, "Close"},
        {"playing, Yes", Song::Playing, false, nullptr},
        {"already quitting", Song::Playing, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = open();
        MainWindow& w = host->window();
        host->show().add_singer(QStringLiteral("Zed"));  // a show worth keeping in the database
        qint64 pid = 0;
        if (c.song != Song::None) {
            ASSERT_NO_FATAL_FAILURE(start_master(w));
            pid = test::probe(w).playback()->master()->process()->processId();
            play(*host);
            if (c.song == Song::Paused) pause_still(w);
        }
        host->settings().flush();
        const QString before = test::read_text(settings_path(*host));
        const bool asks = c.song != Song::None && !c.quitting;

        if (c.refusal) {
            const QString how = QString::fromLatin1(c.refusal);
            bool on_top = false;
            bool has_default = true;
            test::ModalAnswer refuse(how == QStringLiteral("No") ? how : QStringLiteral("-"), [&](QWidget* box) {
                auto* mb = qobject_cast<QMessageBox*>(box);
                on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                has_default = mb && mb->defaultButton();
                if (how == QStringLiteral("Escape")) QTest::keyClick(box, Qt::Key_Escape);
            });
            EXPECT_FALSE(w.close());
            EXPECT_EQ(refuse.seen().title, QStringLiteral("Quit"));
            EXPECT_EQ(refuse.seen().text, QStringLiteral("A song is playing. Quit anyway?"));
            EXPECT_EQ(QSet<QString>(refuse.seen().buttons.begin(), refuse.seen().buttons.end()),
                      (QSet<QString>{QStringLiteral("Yes"), QStringLiteral("No")}));
            EXPECT_TRUE(on_top);
            EXPECT_FALSE(has_default);
            // Nothing saved, nothing stopped, the song still on.
            EXPECT_FALSE(w.closing().quitting());
            EXPECT_EQ(test::read_text(settings_path(*host)), before);
            EXPECT_TRUE(test::probe(w).playback()->loaded());
            EXPECT_TRUE(test::probe(w).playback()->master()->alive());
            EXPECT_TRUE(host->show().playing_item().has_value());
        }

        // A (second) close: asked again where a song is loaded, Yes ends it.
        test::ModalAnswer yes(QStringLiteral("Yes"), {}, asks ? 20000 : 1500);
        const bool closed = c.quitting ? w.closing().quit_without_asking() : w.close();
        EXPECT_TRUE(closed);
        EXPECT_EQ(yes.answered(), asks);
        EXPECT_TRUE(w.closing().quitting());
        const QString after = test::read_text(settings_path(*host));
        for (const char* key : {"\"window_geometry\"", "\"window_state\"", "\"library_header\""})
            EXPECT_TRUE(after.contains(QString::fromLatin1(key))) << key;
        EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::Tick)->isActive());
        if (pid) {
            EXPECT_TRUE(test::wait_until([&] { return process_gone(pid); })) << "the player still runs";
        }
        EXPECT_FALSE(host->show().playing_item().has_value());
    }
}

TEST_F(CloseResume, CloseSettlesThePlayingSongByTheSungThreshold) {
    struct Case {
        const char* name;
        bool queued;     // a queue row plays (else a song loaded straight into the engine)
        int over;       // the threshold (whole seconds) this far above the song's last whole second
        bool sung;
    };
    const Case cases[] = {
        {"short of the threshold", true, 1, false},
        {"at the threshold", true, 0, true},
        {"past the threshold", true, -5, true},
        {"no queue row playing", false, -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = open();
        MainWindow& w = host->window();
        ASSERT_NO_FATAL_FAILURE(start_master(w));
        qint64 qid = -1;
        if (c.queued) {
            qid = play(*host);
        } else {
            ASSERT_TRUE(test::probe(w).playback()->play_file(song()));
            ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->time_pos() > 0.2; }, LONG_WAIT_MS));
        }
        const double pos = pause_still(w);
        host->settings().set("sung_threshold_seconds", std::max(0.0, std::floor(pos) + c.over));
        const qint64 ann = host->show().rotation().value(0, -1);

        test::ModalAnswer yes(QStringLiteral("Yes"));
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(yes.answered());
        EXPECT_FALSE(host->show().playing_item().has_value());
        if (!c.queued) continue;
        const QList<db::HistorySong> history = host->db().history(ann);
        const QList<db::QueueRow> queue = host->db().queue(ann);
        EXPECT_EQ(history.size(), c.sung ? 1 : 0);
        EXPECT_EQ(queue.size(), c.sung ? 0 : 1);
        if (!c.sung && !queue.isEmpty()) {
            EXPECT_EQ(queue.first().id, qid);
        }
    }
}

TEST_F(CloseResume, CloseBacksUpOnlyWhenTheLastBackupIsOverAnHourOld) {
    db::init_db(config::DB_PATH());  // the archive copies the program's own database file
    struct Case {
        const char* name;
        json::Json last_backup_at;
        bool backup;
    };
    const Case cases[] = {
        {"never backed up", json::Json(0), true},
        {"20 minutes ago", json::Json(NOW - 1200), false},
        {"exactly an hour ago", json::Json(NOW - 3600), false},
        {"an hour and a second ago", json::Json(NOW - 3601), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = open();
        MainWindow& w = host->window();
        const QString folder = test::make_temp_dir(QStringLiteral("close-backups"));
        host->settings().set("backup_folder", folder.toStdString());
        host->settings().set("last_backup_at", c.last_backup_at);
        w.show();
        const auto archives = [&] {
            return QDir(folder).entryList({QStringLiteral("Velmora Host Backup * (auto).zip")}, QDir::Files).size();
        };
        QStringList steps;
        w.hooks().on_close_step = [&](const QString& label) { steps << label; };
        // The window is out of sight before the archive is written.
        std::optional<qsizetype> archives_when_hidden;
        QObject::connect(w.windowHandle(), &QWindow::visibleChanged, &w, [&](bool visible) {
            if (!visible && !archives_when_hidden) archives_when_hidden = archives();
        });
        int closed = 0;
        QObject::connect(&w.closing(), &ui::WindowClose::closed, &w, [&] { ++closed; });
        // With no archive due the close is over when close() returns; with one, the window
        // closes once the archive is written.
        EXPECT_EQ(w.close(), !c.backup);
        EXPECT_EQ(closed, c.backup ? 0 : 1);
        EXPECT_TRUE(test::wait_until([&] { return closed > 0; }, LONG_WAIT_MS));
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(archives(), c.backup ? 1 : 0);
        EXPECT_EQ(steps.contains(QStringLiteral("hide before backup")), c.backup);
        EXPECT_EQ(steps.value(0), QStringLiteral("back to karaoke tab on close"));
        EXPECT_EQ(archives_when_hidden, 0);
        if (c.backup) {
            EXPECT_NE(host->settings().get("last_backup_at"), c.last_backup_at);
        }
    }
}

// The archive is written on a worker after the players have ended, and the close does not wait
// for it inside the window's close event: the event loop goes on (a timer fires, the wait is
// shown), a second close meanwhile is the same close, and the window closes for real, with the
// archive complete and noted, once the worker is done.
TEST_F(CloseResume, TheCloseBackupRunsOnAWorkerWhileTheEventLoopGoesOn) {
    db::init_db(config::DB_PATH());
    auto host = open();
    MainWindow& w = host->window();
    const QString folder = test::make_temp_dir(QStringLiteral("close-worker"));
    host->settings().set("backup_folder", folder.toStdString());
    host->settings().set("last_backup_at", json::Json(0));
    w.show();
    ASSERT_NO_FATAL_FAILURE(start_master(w));
    const qint64 pid = test::probe(w).playback()->master()->process()->processId();
    const auto archives = [&] {
        return QDir(folder).entryList({QStringLiteral("Velmora Host Backup * (auto).zip")}, QDir::Files).size();
    };
    QThread* const gui = QThread::currentThread();
    // The worker reports on arrival at the archive, then holds until the test lets it go.
    QSemaphore go;
    std::atomic<int> workers{0};
    std::atomic<bool> off_gui_thread{false};
    std::atomic<bool> player_gone{false};
    bool worker_waiting = false;
    w.hooks().on_close_backup = [&] {
        ++workers;
        off_gui_thread = QThread::currentThread() != gui;
        player_gone = process_gone(pid);
        QMetaObject::invokeMethod(&w, [&] { worker_waiting = true; }, Qt::QueuedConnection);
        go.acquire();
    };
    QStringList steps;
    w.hooks().on_close_step = [&](const QString& label) { steps << label; };
    int closed = 0;
    QObject::connect(&w.closing(), &ui::WindowClose::closed, &w, [&] { ++closed; });

    EXPECT_FALSE(w.close()) << "the close waited for its archive inside the close event";
    ASSERT_TRUE(test::wait_until([&] { return worker_waiting; }, LONG_WAIT_MS));
    bool timer_fired = false;
    QTimer::singleShot(0, &w, [&] { timer_fired = true; });
    EXPECT_TRUE(test::wait_for_zero_timers());
    EXPECT_TRUE(timer_fired);
    QStringList waits_shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(top); d && d->isVisible()) waits_shown << d->labelText();
    EXPECT_EQ(waits_shown, QStringList{QStringLiteral("Saving your show...")});
    EXPECT_TRUE(w.closing().archiving());
    EXPECT_FALSE(w.isVisible());

    // A second request meanwhile (the host clicks X again, a session end) starts nothing.
    const QStringList steps_of_the_close = steps;
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.closing().quit_without_asking());
    EXPECT_EQ(steps, steps_of_the_close);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(archives(), 0);
    EXPECT_EQ(host->settings().get("last_backup_at"), json::Json(0));
    go.release();

    ASSERT_TRUE(test::wait_until([&] { return closed > 0; }, LONG_WAIT_MS));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(workers.load(), 1);
    EXPECT_TRUE(off_gui_thread.load());
    EXPECT_TRUE(player_gone.load());
    EXPECT_FALSE(w.closing().archiving());
    EXPECT_EQ(archives(), 1);
    EXPECT_NE(host->settings().get("last_backup_at"), json::Json(0));
    bool wait_still_shown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(top); d && d->isVisible()) wait_still_shown = true;
    EXPECT_FALSE(wait_still_shown);
}

TEST_F(CloseResume, AFailingStepOrAnUnwritableSettingsFileDoesNotStopTheClose) {
    {
        SCOPED_TRACE("a guarded step throws");
        auto host = open();
        MainWindow& w = host->window();
        ASSERT_NO_FATAL_FAILURE(start_master(w));
        const qint64 pid = test::probe(w).playback()->master()->process()->processId();
        w.hooks().on_close_step = [](const QString& label) {
            if (label == QStringLiteral("back to karaoke tab on close")) throw std::runtime_error("tabs are gone");
        };
        EXPECT_TRUE(w.close());
        EXPECT_EQ(logged(QStringLiteral("ERROR [MainThread] velmora.ui.main_window: back to karaoke tab on close")), 1);
        EXPECT_TRUE(test::read_text(settings_path(*host)).contains(QStringLiteral("\"window_geometry\"")));
        EXPECT_TRUE(test::wait_until([&] { return process_gone(pid); }));
    }
    {
        SCOPED_TRACE("the settings file cannot be written");
        _log_start = test::read_log().size();
        auto host = open();
        MainWindow& w = host->window();
        ASSERT_NO_FATAL_FAILURE(start_master(w));
        const qint64 pid = test::probe(w).playback()->master()->process()->processId();
        // A folder where the file should be: nothing can be put in its place.
        ASSERT_TRUE(QFile::remove(settings_path(*host)));
        ASSERT_TRUE(QDir().mkpath(settings_path(*host)));
        host->settings().set("last_backup_at", json::Json(NOW));
        EXPECT_TRUE(w.close());
        EXPECT_GE(logged(QStringLiteral("Could not save settings")), 1);
        EXPECT_EQ(logged(QStringLiteral("save on close")), 0);
        EXPECT_TRUE(test::wait_until([&] { return process_gone(pid); })) << "the close stopped early";
    }
}

// ---- crash resume ------------------------------------------------------------------------------

namespace {

// What the run that went down left behind.
struct Crash {
    QString folder;
    qint64 qid = -1;
    qint64 sid = -1;
};

// A show whose song `title` of singer `singer` was playing at `pos`, saved at `saved_at`, when
// the program went down (the window went without a close).
Crash crashed_show(double pos, const QString& saved_at, const QString& title = QStringLiteral("Long"),
                   const QString& singer = QStringLiteral("Ann"), const QString& path = song()) {
    auto host = std::make_unique<test::HostWindow>(SETTINGS);
    Crash c;
    c.folder = host->folder();
    c.sid = *host->show().add_singer(singer);
    c.qid = host->show().add_song(c.sid, record(path, title));
    host->show().start_item(c.qid);
    host->show().save_position(pos);
    host->db().disk_sync()->flush();  // the position is written on the log's thread
    host->db().set_state(QStringLiteral("playing_saved_at"), saved_at);
    return c;
}

QString ago(double secs) { return QString::number(qint64(NOW - secs)); }

}  // namespace

TEST_F(CloseResume, PlayPositionIsKeptEveryThreeSecondsWhileAQueueSongPlays) {
    auto host = open();
    MainWindow& w = host->window();
    ASSERT_NO_FATAL_FAILURE(start_master(w));
    const qint64 qid = play(*host);
    db::ShowDB& sdb = host->db();
    ASSERT_EQ(sdb.get_state(QStringLiteral("playing_item")), QString::number(qid));
    ASSERT_TRUE(test::wait_until(
        [&] { return sdb.get_state(QStringLiteral("playing_pos")).value_or(QString()).toDouble() > 0.0; }, 10000));
    const double saved = sdb.get_state(QStringLiteral("playing_pos"))->toDouble();
    const double at = sdb.get_state(QStringLiteral("playing_saved_at"))->toDouble();
    EXPECT_NEAR(at, double(QDateTime::currentSecsSinceEpoch()), 5.0);
    // The next save, three seconds on.
    ASSERT_TRUE(test::wait_until(
        [&] { return sdb.get_state(QStringLiteral("playing_pos"))->toDouble() >= saved + 2.5; }, 10000));
    // Between songs nothing is kept.
    w.transport().on_stop();
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).playback()->loaded(); }, LONG_WAIT_MS));
    EXPECT_FALSE(sdb.get_state(QStringLiteral("playing_item")).has_value());
    EXPECT_FALSE(sdb.get_state(QStringLiteral("playing_pos")).has_value());
}

TEST_F(CloseResume, NoOfferWhenThereIsNothingToPickUp) {
    struct Case {
        const char* name;
        std::function<Crash()> crash;
    };
    const Case cases[] = {
        {"nothing was playing", [] { return Crash{std::make_unique<test::HostWindow>(SETTINGS)->folder()}; }},
        {"saved more than three hours ago", [] { return crashed_show(60.0, ago(10801)); }},
        {"an unreadable save time", [] { return crashed_show(60.0, QStringLiteral("last night")); }},
        {"no save time", [] { return crashed_show(60.0, QString()); }},
        {"a web address",
         [] { return crashed_show(60.0, ago(10), QStringLiteral("Web"), QStringLiteral("Ann"),
                                  QStringLiteral("https://example.com/watch?v=1")); }},
        {"the queue row is gone",
         [] {
             // The row went after the crash, before this start (sung elsewhere, removed by hand).
             Crash c = crashed_show(60.0, ago(10));
             db::ShowDB(c.folder + QStringLiteral("/velmorahost.db")).remove_queue_item(c.qid);
             return c;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Crash crash = c.crash();
        auto host = open(crash.folder);
        MainWindow& w = host->window();
        test::ModalAnswer none(QStringLiteral("Not now"), {}, 1500);
        w.turns().offer_resume();
        EXPECT_FALSE(none.answered());
        EXPECT_FALSE(host->show().interrupted_item().has_value());
        EXPECT_EQ(bar(w), QStringLiteral("Ready"));  // untouched
    }
}

TEST_F(CloseResume, ResumingTakesTheSongBackJustBeforeWhereItWas) {
    struct Case {
        double pos;
        const char* title;
        const char* singer;
        const char* box_tail;  // the box's text after the singer's name
        const char* status;
        double seek_from;      // the song is at least here after the seek (0: no seek)
    };
    const Case cases[] = {
        {4.9, "Long", "Ann", "</b> was singing <b>Long</b>.<br><br>Pick it back up where it was?",
         "Picked 'Long' back up", 0.0},
        {5.0, "Long", "Ann", "</b> was singing <b>Long</b> at 0:05.<br><br>Pick it back up where it was?",
         "Picked 'Long' back up at 0:02", 0.0},
        {83.4, "Rock & <Roll>", "A&B",
         "</b> was singing <b>Rock &amp; &lt;Roll&gt;</b> at 1:23.<br><br>Pick it back up where it was?",
         "Picked 'Rock & <Roll>' back up at 1:20", 80.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        _log_start = test::read_log().size();
        // Saved exactly three hours ago: still offered.
        const Crash crash = crashed_show(c.pos, ago(10800), QString::fromUtf8(c.title), QString::fromUtf8(c.singer));
        auto host = restart_with_player(crash.folder);
        MainWindow& w = host->window();
        bool rich = false;
        test::ModalAnswer resume(QStringLiteral("Resume the song"), [&](QWidget* box) {
            auto* mb = qobject_cast<QMessageBox*>(box);
            rich = mb && mb->textFormat() == Qt::RichText;
        });
        w.turns().offer_resume();
        ASSERT_TRUE(resume.answered());
        ASSERT_TRUE(test::wait_until([&] { return !w.turns().starting(); }, LONG_WAIT_MS));
        const QString who = QString(QString::fromUtf8(c.singer)).replace(QStringLiteral("&"), QStringLiteral("&amp;"));
        EXPECT_EQ(resume.seen().title, QStringLiteral("Pick the song back up?"));
        EXPECT_EQ(resume.seen().text,
                  QStringLiteral("Velmora Host closed while <b>") + who + QString::fromUtf8(c.box_tail));
        EXPECT_EQ(resume.seen().default_button, QStringLiteral("Resume the song"));
        EXPECT_EQ(QSet<QString>(resume.seen().buttons.begin(), resume.seen().buttons.end()),
                  (QSet<QString>{QStringLiteral("Resume the song"), QStringLiteral("Not now")}));
        EXPECT_TRUE(rich);
        EXPECT_EQ(bar(w), QString::fromUtf8(c.status));
        EXPECT_EQ(host->show().playing_item(), crash.qid);
        EXPECT_TRUE(test::probe(w).playback()->loaded());
        if (c.seek_from > 0.0) {
            EXPECT_TRUE(test::wait_until([&] { return test::probe(w).playback()->time_pos() >= c.seek_from; }, 15000));
            EXPECT_LT(test::probe(w).playback()->time_pos(), c.pos);
        } else {
            // No seek is due: the song plays on from the start, past the moment a seek would
            // have come, and the player still places it there.
            ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->time_pos() >= 2.5; }, LONG_WAIT_MS));
            const std::optional<double> at = asked_time_pos(w);
            ASSERT_TRUE(at.has_value());
            EXPECT_LT(*at, 4.0);
        }
        EXPECT_EQ(logged(QStringLiteral("velmora.ui.main_window: Host was closed during '") +
                         QString::fromUtf8(c.title) + QStringLiteral("' (") + QString::fromUtf8(c.singer) +
                         QStringLiteral(")")),
                  1);
    }
}

TEST_F(CloseResume, TheSeekIsSkippedWhenTheSongIsStoppedFirst) {
    const Crash crash = crashed_show(83.4, ago(60));
    auto host = restart_with_player(crash.folder);
    MainWindow& w = host->window();
    test::ModalAnswer resume(QStringLiteral("Resume the song"));
    w.turns().offer_resume();
    ASSERT_TRUE(resume.answered());
    ASSERT_TRUE(test::wait_until([&] { return !w.turns().starting(); }, LONG_WAIT_MS));
    ASSERT_TRUE(test::probe(w).playback()->loaded());
    w.transport().on_stop();
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).playback()->loaded(); }, LONG_WAIT_MS));
    // Whatever short timer the start left behind has fired.
    ASSERT_TRUE(test::wait_for_timers(1200));
    EXPECT_FALSE(test::probe(w).playback()->loaded());
    EXPECT_EQ(logged(QStringLiteral("Unhandled error")), 0);
    EXPECT_EQ(logged(QStringLiteral("offer resume")), 0);
}

// The song's file moved within the library before the next start: it is found on a worker, and
// the song is loaded at its saved place once it is; the status line comes when it plays.
TEST_F(CloseResume, AMovedSongPlaysOnFromItsSavedPlace) {
    const QString library = test::make_temp_dir(QStringLiteral("moved-library"));
    QDir().mkpath(library + QStringLiteral("/old"));
    QDir().mkpath(library + QStringLiteral("/new"));
    const QString old_path = library + QStringLiteral("/old/Band - Long.mp3");
    const QString new_path = library + QStringLiteral("/new/Band - Long.mp3");
    ASSERT_TRUE(QFile::copy(song(), old_path));
    const Crash crash = crashed_show(83.4, ago(60), QStringLiteral("Long"), QStringLiteral("Ann"), old_path);
    ASSERT_TRUE(QFile::rename(old_path, new_path));
    auto host = restart_with_player(crash.folder);
    MainWindow& w = host->window();
    test::insert_songs(host->db().con(), {test::Song{"Band", "Long", {}, {}, new_path, 100.0}});

    test::ModalAnswer resume(QStringLiteral("Resume the song"));
    w.turns().offer_resume();
    ASSERT_TRUE(resume.answered());
    EXPECT_NE(bar(w), QStringLiteral("Picked 'Long' back up at 1:20"));  // not playing yet
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->loaded(); }, LONG_WAIT_MS));
    EXPECT_EQ(bar(w), QStringLiteral("Picked 'Long' back up at 1:20"));
    EXPECT_EQ(host->db().queue_item(crash.qid)->path, new_path);
    // The player's own reports of the position, once it plays.
    const double loaded_at = test::probe(w).playback()->time_pos();
    ASSERT_TRUE(test::wait_until([&] { return std::abs(test::probe(w).playback()->time_pos() - loaded_at) > 0.2; }, LONG_WAIT_MS));
    EXPECT_GE(test::probe(w).playback()->time_pos(), 80.4);
    EXPECT_LT(test::probe(w).playback()->time_pos(), 83.4 + 10.0);
}

TEST_F(CloseResume, NoOfferOnceTheHostHasStartedASong) {
    {
        SCOPED_TRACE("a turn started before the offer");
        const Crash crash = crashed_show(60.0, ago(60));
        auto host = restart_with_player(crash.folder);
        MainWindow& w = host->window();
        const qint64 bo = *host->show().add_singer(QStringLiteral("Bo"));
        w.turns().start_item(host->show().add_song(bo, record(song(), QStringLiteral("Other"))));
        ASSERT_TRUE(test::wait_until([&] { return !w.turns().starting(); }, LONG_WAIT_MS));
        ASSERT_TRUE(test::probe(w).playback()->loaded());
        test::ModalAnswer none(QStringLiteral("Not now"), {}, 1500);
        w.turns().offer_resume();
        EXPECT_FALSE(none.answered());
        // The interrupted song waits in its singer's queue.
        EXPECT_EQ(host->db().queue(crash.sid).size(), 1);
    }
    {
        SCOPED_TRACE("a song loaded without a queue row");
        const Crash crash = crashed_show(60.0, ago(60));
        auto host = restart_with_player(crash.folder);
        MainWindow& w = host->window();
        ASSERT_TRUE(test::probe(w).playback()->play_file(song()));
        test::ModalAnswer none(QStringLiteral("Not now"), {}, 1500);
        w.turns().offer_resume();
        EXPECT_FALSE(none.answered());
        EXPECT_FALSE(host->show().interrupted_item().has_value());
    }
}

// The start-up makes the offer by itself; declined (by "Not now" or Escape) it never comes back.
TEST_F(CloseResume, ADeclinedOfferKeepsTheSongQueuedAndNeverReturns) {
    for (const char* how : {"Not now", "Escape"}) {
        SCOPED_TRACE(how);
        const Crash crash = crashed_show(60.0, QString::number(QDateTime::currentSecsSinceEpoch() - 30));
        {
            auto host = std::make_unique<test::HostWindow>(QByteArray(), tool("mpv"), tool("ffmpeg"), false, crash.folder);
            MainWindow& w = host->window();
            const bool escape = QString::fromLatin1(how) == QStringLiteral("Escape");
            test::ModalAnswer decline(escape ? QStringLiteral("-") : QStringLiteral("Not now"), [&](QWidget* box) {
                if (escape) QTest::keyClick(box, Qt::Key_Escape);
            });
            ASSERT_TRUE(test::wait_until([&] { return !decline.seen().title.isEmpty(); }, 30000))
                << "the start-up made no offer";
            EXPECT_EQ(bar(w), QStringLiteral("'Long' is still in Ann's queue"));
            EXPECT_FALSE(test::probe(w).playback()->loaded());
            EXPECT_FALSE(host->show().playing_item().has_value());
            EXPECT_EQ(host->db().queue(crash.sid).size(), 1);
        }
        auto again = open(crash.folder);
        EXPECT_FALSE(again->show().interrupted_item().has_value());
        test::ModalAnswer none(QStringLiteral("Not now"), {}, 1500);
        again->window().turns().offer_resume();
        EXPECT_FALSE(none.answered());
    }
}
}  // namespace VELMORA_UNITY_ID
