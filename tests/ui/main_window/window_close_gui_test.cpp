// The close on its own, over real settings and show database files, a real engine with no players
// started, a plain main window and no host window: with no archive due the close is over when
// close() returns; with one, close() answers that the window stays, a second request is the same
// close, and the window closes for real only once the archive's answer comes; an archive that
// cannot be started does not keep the window open.

#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/backup/archive.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/bgm_preview.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/show_backups.h"
#include "velmora/ui/main_window/window_close.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QProgressDialog>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::WindowClose;

constexpr double NOW = 1'750'000'000.0;

// A main window that hands its close event to the close, as the host window does.
class ClosingWindow : public QMainWindow {
public:
    WindowClose* close_of = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override { close_of->close_event(e); }
};

// A close over everything its Host names, made of real parts; `steps` collects the close steps'
// labels, `archives_started` the archive's starts, `archive_done` the last start's answer.
struct Alone {
    QString dir = test::make_temp_dir(QStringLiteral("close-alone"));
    QString db_file = dir + QStringLiteral("/velmorahost.db");
    config::Settings settings{test::write_file(dir + QStringLiteral("/settings.json"), "{}")};
    std::unique_ptr<db::ShowDB> sdb = [this] {
        db::init_db(db_file);
        return std::make_unique<db::ShowDB>(db_file);
    }();
    show::ShowManager show{*sdb};
    library::LibraryManager library{settings, db_file};
    playback::PlaybackEngine engine{QStringLiteral("mpv")};
    ClosingWindow window;
    ui::HostHooks hooks;
    const json::Json theme = json::Json::object();
    const QString no_program;
    const ui::ScreenSlots outputs{};
    ui::HostContext ctx{ui::HostContext::Parts{.settings = settings,
                                               .sdb = *sdb,
                                               .show = show,
                                               .library = library,
                                               .engine = engine,
                                               .theme = theme,
                                               .mpv_path = no_program,
                                               .ffmpeg = no_program,
                                               .outputs = outputs,
                                               .window = window,
                                               .hooks = hooks,
                                               .services = {}},
                        [](const char*, std::exception_ptr) {}};
    QTimer tick;
    QTimer* tick_timer = &tick;
    ui::HostWidgets widgets;
    ui::bgm_window::BgmWindow*& bgm_win = widgets.music_window;
    ui::MusicControl music_obj{ui::MusicHost{.ctx = ctx, .ui = widgets, .preview_players = {}}, nullptr};
    QStringList steps;
    // The host window's own backups, when a test gives them.
    std::unique_ptr<ui::ShowBackups> backups;
    int archives_started = 0;
    bool archive_fails_to_start = false;
    std::function<void()> archive_done;
    WindowClose close{WindowClose::Host{
        .ctx = ctx,
        .tick_timer = tick_timer,
        .bgm_win = bgm_win,
        .music = music_obj,
        .bgm_pv = [] { return static_cast<ui::BgmPreview*>(nullptr); },
        .live = [] { return static_cast<phone_requests::LiveRequests*>(nullptr); },
        .back_to_karaoke = [this] { steps << QStringLiteral("karaoke tab shown"); },
        .save_library_header = [] {},
        .stop_timers = [this] { steps << QStringLiteral("timers stopped"); },
        .backup_on_close =
            [this](bool due, std::function<void()> done) {
                if (backups) return backups->backup_on_close(due, std::move(done));
                if (!due) return false;
                ++archives_started;
                if (archive_fails_to_start) throw std::runtime_error("no room for the archive");
                archive_done = std::move(done);
                return true;
            },
    }};
    int closed = 0;

    explicit Alone(double last_backup_at) {
        window.close_of = &close;
        ctx.set_wall_clock([] { return NOW; });
        settings.set("last_backup_at", last_backup_at);
        hooks.on_close_step = [this](const QString& label) { steps << label; };
        QObject::connect(&close, &WindowClose::closed, &window, [this] { ++closed; });
        tick.start(100);
        window.show();
    }
};

TEST(WindowCloseAlone, ACloseWithAnArchiveDueEndsWhenTheArchiveAnswers) {
    struct Case {
        const char* name;
        double last_backup_at;
        bool fails_to_start;
        bool closes_at_once;  // close() answers true and the close is over
    };
    const Case cases[] = {
        {"no archive due", NOW - 60, false, true},
        {"archive due", 0, false, false},
        {"archive cannot start", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alone a(c.last_backup_at);
        a.archive_fails_to_start = c.fails_to_start;

        EXPECT_EQ(a.window.close(), c.closes_at_once);
        EXPECT_TRUE(a.close.quitting());
        EXPECT_FALSE(a.window.isVisible());
        EXPECT_FALSE(a.tick.isActive());
        EXPECT_EQ(a.steps.value(0), QStringLiteral("back to karaoke tab on close"));
        EXPECT_EQ(a.steps.contains(QStringLiteral("hide before backup")), c.last_backup_at == 0);
        EXPECT_EQ(a.archives_started, c.last_backup_at == 0 ? 1 : 0);
        EXPECT_EQ(a.close.archiving(), !c.closes_at_once);
        EXPECT_EQ(a.closed, c.closes_at_once ? 1 : 0);
        if (c.closes_at_once) continue;

        // Requests while the archive is written are the same close: nothing runs again.
        const QStringList steps = a.steps;
        EXPECT_FALSE(a.window.close());
        EXPECT_FALSE(a.close.quit_without_asking());
        EXPECT_EQ(a.steps, steps);
        EXPECT_EQ(a.archives_started, 1);
        EXPECT_EQ(a.closed, 0);

        // The archive's answer comes from the event loop, as the worker's does.
        ASSERT_TRUE(a.archive_done);
        QTimer::singleShot(0, &a.window, a.archive_done);
        ASSERT_TRUE(test::wait_until([&] { return a.closed > 0; }));
        EXPECT_EQ(a.closed, 1);
        EXPECT_FALSE(a.close.archiving());
        EXPECT_EQ(a.steps, steps);
    }
}

// Back Up Now still being written when the host closes the window: the close waits for it behind
// the wait window with its line (a hard exit would cut it short), gives its answer without a box,
// and writes its own archive after it when one is due.
TEST(WindowCloseAlone, ABackupBeingWrittenEndsBeforeTheClose) {
    db::init_db(config::DB_PATH());
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "archive due" : "no archive due");
        Alone a(due ? 0 : NOW - 60);
        const QString folder = test::make_temp_dir(QStringLiteral("close-backups"));
        a.settings.set("backup_folder", folder.toStdString());
        QStringList status;
        a.backups = std::make_unique<ui::ShowBackups>(ui::ShowBackups::Host{a.ctx});
        QObject::connect(&a.ctx, &ui::HostContext::status, &a.window, [&](const QString& line) { status << line; });
        QStringList order;
        QObject::connect(a.backups.get(), &ui::ShowBackups::job_finished, &a.window,
                         [&] { order << QStringLiteral("backup written"); });
        // The archives there when the close ends.
        QObject::connect(&a.close, &WindowClose::closed, &a.window, [&] {
            order << QStringLiteral("closed with %1").arg(QDir(folder).entryList({"*.zip"}, QDir::Files).size());
        });

        a.backups->backup_now();
        ASSERT_TRUE(a.backups->busy());
        EXPECT_FALSE(a.window.close());
        EXPECT_TRUE(a.close.archiving());
        EXPECT_FALSE(a.window.isVisible());
        QStringList waits;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<QProgressDialog*>(w); wait && wait->isVisible()) waits << wait->labelText();
        EXPECT_EQ(waits, QStringList{QStringLiteral("Saving a backup of your show...")});

        test::ModalAnswer no_box(QStringLiteral("OK"), {}, 2000);
        ASSERT_TRUE(test::wait_until([&] { return a.closed > 0; }, 120000));
        EXPECT_FALSE(no_box.answered());
        EXPECT_EQ(order.mid(0, 2), QStringList({"backup written", due ? "closed with 2" : "closed with 1"}));
        EXPECT_TRUE(status.last().startsWith(QStringLiteral("Backup saved: ")));
        // Every archive whole under its own name, nothing half-written beside them.
        const QStringList all = QDir(folder).entryList(QDir::Files);
        EXPECT_EQ(all.size(), due ? 2 : 1) << all.join(", ").toStdString();
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("* (auto).zip")}, QDir::Files).size(), due ? 1 : 0);
    }
}

}  // namespace VELMORA_UNITY_ID
