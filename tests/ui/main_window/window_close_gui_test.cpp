// The close on its own, over real settings and show database files, a real engine with no players
// started, the real section tabs, phone requests and backups, a plain main window and no host
// window: with no archive due the close is over when close() returns; with one, close() answers
// that the window stays, a second request is the same close, and the window closes for real only
// once the archive's answer comes; an archive that fails on its worker does not keep the window
// open.

#include "tests/support/probes.h"
#include "tests/support/host_context.h"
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
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/admin/window_close.h"
#include "velmora/ui/status_target.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFrame>
#include <QHash>
#include <QProgressDialog>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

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

// The status bar the Phone Requests dialog would report to (it is not opened here).
struct NoStatusBar : ui::StatusTarget {
    void status(const QString&) override {}
};

// A close over everything its Host names, made of real parts; `steps` collects the close steps'
// labels. Its archives go to `folder`.
struct Alone {
    QString dir = test::make_temp_dir(QStringLiteral("close-alone"));
    QString db_file = dir + QStringLiteral("/velmorahost.db");
    QString folder = test::make_temp_dir(QStringLiteral("close-archives"));
    config::Settings settings{test::write_file(dir + QStringLiteral("/settings.json"), "{}")};
    std::unique_ptr<db::ShowDB> sdb = [this] {
        db::init_db(db_file);
        // The archive copies the program's own database.
        db::init_db(config::DB_PATH());
        return std::make_unique<db::ShowDB>(db_file);
    }();
    show::ShowManager show{*sdb};
    library::LibraryManager library{settings, db_file};
    playback::PlaybackEngine engine{QStringLiteral("mpv")};
    ClosingWindow window;
    test::ContextParts parts{{.settings = &settings,
                              .sdb = sdb.get(),
                              .show = &show,
                              .library = &library,
                              .engine = &engine,
                              .window = &window}};
    ui::HostContext& ctx = parts.ctx();
    ui::HostHooks& hooks = parts.hooks;
    QTimer tick;
    // The music control and the section tabs with no tabs, panels or music window made.
    const QHash<QString, QDockWidget*> docks;
    ui::HostWidgets ui;
    ui::MusicControl music_obj{
        ui::MusicHost{.ctx = ctx, .has_section_tabs = [] { return false; }, .preview_players = {}, .music_window = {}},
        nullptr};
    ui::SectionTabs sections{ui::SectionTabs::Host{.ctx = ctx,
                                                   .docks = docks,
                                                   .ui = ui.sections,
                                                   .library_page = nullptr,
                                                   .preview_video = nullptr,
                                                   .preview_stack = nullptr,
                                                   .preview_panel = nullptr,
                                                   .music = music_obj},
                             nullptr};
    NoStatusBar no_status_bar;
    ui::PhoneRequestsHost phone{ui::PhoneRequestsHost::Host{.ctx = ctx, .status_target = no_status_bar}};
    ui::ShowBackups backups{ui::ShowBackups::Host{ctx}};
    WindowClose close{WindowClose::Host{
        .ctx = ctx,
        .tick_timer = &tick,
        .sections = sections,
        .music = music_obj,
        .phone = phone,
        .backups = backups,
    }};
    QStringList steps;
    QSignalSpy saving_layout{&close, &WindowClose::saving_layout};
    QSignalSpy archiving_started{&close, &WindowClose::archiving_started};
    int closed = 0;

    explicit Alone(double last_backup_at) {
        window.close_of = &close;
        test::probe(ctx).set_wall_clock([] { return NOW; });
        settings.set("last_backup_at", last_backup_at);
        settings.set("backup_folder", folder.toStdString());
        hooks.on_close_step = [this](const QString& label) { steps << label; };
        QObject::connect(&close, &WindowClose::closed, &window, [this] { ++closed; });
        tick.start(100);
        window.show();
    }
    // The close's archives written so far.
    QStringList archives() const { return QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files); }
};

TEST(WindowCloseAlone, ACloseWithAnArchiveDueEndsWhenTheArchiveAnswers) {
    struct Case {
        const char* name;
        double last_backup_at;
        bool archive_fails;
        bool closes_at_once;  // close() answers true and the close is over
    };
    const Case cases[] = {
        {"no archive due", NOW - 60, false, true},
        {"archive due", 0, false, false},
        {"archive fails on its worker", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alone a(c.last_backup_at);
        int archives_started = 0;
        a.hooks.on_close_backup = [&archives_started, fails = c.archive_fails] {
            ++archives_started;
            if (fails) throw std::runtime_error("no room for the archive");
        };

        EXPECT_EQ(a.window.close(), c.closes_at_once);
        EXPECT_TRUE(a.close.quitting());
        EXPECT_FALSE(a.window.isVisible());
        EXPECT_FALSE(a.tick.isActive());
        EXPECT_EQ(a.steps.value(0), QStringLiteral("back to karaoke tab on close"));
        EXPECT_EQ(a.saving_layout.count(), 1);
        EXPECT_EQ(a.steps.contains(QStringLiteral("hide before backup")), c.last_backup_at == 0);
        EXPECT_EQ(a.close.archiving(), !c.closes_at_once);
        EXPECT_EQ(a.archiving_started.count(), c.closes_at_once ? 0 : 1);
        EXPECT_EQ(a.closed, c.closes_at_once ? 1 : 0);
        if (c.closes_at_once) {
            EXPECT_EQ(archives_started, 0);
            EXPECT_EQ(a.archives(), QStringList());
            continue;
        }

        // Requests while the archive is written are the same close: nothing runs again.
        const QStringList steps = a.steps;
        EXPECT_FALSE(a.window.close());
        EXPECT_FALSE(a.close.quit_without_asking());
        EXPECT_EQ(a.steps, steps);
        EXPECT_EQ(a.closed, 0);

        // The archive's answer comes from its worker, through the event loop.
        ASSERT_TRUE(test::wait_until([&] { return a.closed > 0; }, 120000));
        EXPECT_EQ(a.closed, 1);
        EXPECT_EQ(archives_started, 1);
        EXPECT_FALSE(a.close.archiving());
        EXPECT_EQ(a.steps, steps);
        EXPECT_EQ(a.saving_layout.count(), 1);
        EXPECT_EQ(a.archiving_started.count(), 1);
        EXPECT_EQ(a.archives().size(), c.archive_fails ? 0 : 1) << a.archives().join(", ").toStdString();
    }
}

// Back Up Now still being written when the host closes the window: the close waits for it behind
// the wait window with its line (a hard exit would cut it short), gives its answer without a box,
// and writes its own archive after it when one is due.
TEST(WindowCloseAlone, ABackupBeingWrittenEndsBeforeTheClose) {
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "archive due" : "no archive due");
        Alone a(due ? 0 : NOW - 60);
        const QString& folder = a.folder;
        QStringList status;
        QObject::connect(&a.ctx, &ui::HostContext::status, &a.window, [&](const QString& line) { status << line; });
        QStringList order;
        QObject::connect(&a.backups, &ui::ShowBackups::job_finished, &a.window,
                         [&] { order << QStringLiteral("backup written"); });
        // The archives there when the close ends.
        QObject::connect(&a.close, &WindowClose::closed, &a.window, [&] {
            order << QStringLiteral("closed with %1").arg(QDir(folder).entryList({"*.zip"}, QDir::Files).size());
        });

        a.backups.backup_now();
        ASSERT_TRUE(a.backups.busy());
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
