#include "velmora/ui/startup.h"

#include "velmora/backup/archive.h"
#include "velmora/backup/copies.h"
#include "velmora/backup/leftovers.h"
#include "velmora/backup/restore.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/config/tools.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/display/bgloop.h"
#include "velmora/base/errors.h"
#include "velmora/app/gpu_pref.h"
#include "velmora/library/manager.h"
#include "velmora/library/zips.h"
#include "velmora/mpvplayer/process_reaper.h"
#include "velmora/base/log.h"
#include "velmora/base/numbers.h"
#include "velmora/platform/processes/child_process.h"
#include "velmora/platform/processes/crash_log.h"
#include "velmora/platform/processes/process.h"
#include "velmora/platform/desktop/session_bus.h"
#include "velmora/platform/processes/terminate.h"
#include "velmora/platform/windows/window_system.h"
#include "velmora/show/manager.h"
#include "velmora/show/not_kept.h"
#include "velmora/show/zip_warm.h"
#include "velmora/app/single_instance.h"
#include "velmora/base/threads.h"
#include "velmora/ui/application.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/window_close.h"
#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/widgets/screen_order.h"
#include "velmora/ui/guard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStorageInfo>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace velmora::ui {

VELMORA_LOGGER(lcMain, "main")

namespace {

// A number with `digits` decimals, the exact value rounded half to even as printf rounds it.
QString fmt(int digits, double v) { return QString::fromStdString(numbers::fixed(v, digits)); }

bool read_flag(const config::FlagSetting& flag) { return config::Settings().get(flag); }

}  // namespace

QString start_banner() {
    return QStringLiteral("==== %1 %2 starting (Qt %3) ====")
        .arg(config::APP_NAME, config::APP_VERSION(), QString::fromLatin1(qVersion()));
}

QString screen_line(int number, const QString& name, int width, int height, double logical_dpi, double ratio,
                    bool whole_steps) {
#ifdef Q_OS_WIN
    return QStringLiteral("screen %1: %2 %3x%4, Windows scaling %5% (Qt %6)%7")
#else
    return QStringLiteral("screen %1: %2 %3x%4, desktop scaling %5% (Qt %6)%7")
#endif
        .arg(QString::number(number), name, QString::number(width), QString::number(height),
             fmt(0, logical_dpi / 96.0 * 100.0), fmt(2, ratio),
             whole_steps ? QStringLiteral("  [whole steps]") : QString());
}

QString ffprobe_beside(const QString& ffmpeg, const QString& ffprobe) {
    if (ffmpeg.isEmpty() || !ffprobe.isEmpty()) return ffprobe;
    QString beside = config::join(QFileInfo(ffmpeg).absolutePath(),
                                  config::IS_WINDOWS ? QStringLiteral("ffprobe.exe") : QStringLiteral("ffprobe"));
    return QFileInfo(beside).isFile() ? beside : QString();
}

QString tools_line(const QString& mpv, const QString& ffmpeg, const QString& ffprobe) {
    auto shown = [](const QString& p) { return p.isEmpty() ? QStringLiteral("None") : p; };
    return QStringLiteral("mpv=%1 ffmpeg=%2 ffprobe=%3").arg(shown(mpv), shown(ffmpeg), shown(ffprobe));
}

QStringList program_files() {
    QStringList names{QStringLiteral("icon.png"), QStringLiteral("tools/poster.html"), QStringLiteral("tools/slips.html")};
    for (const auto& [name, label] : display::BUILT_IN()) names << QStringLiteral("backgrounds/") + name + QStringLiteral(".zip");
    return names;
}

QString database_failed_text(const QString& error_message, const QString& backups_folder) {
    return QStringLiteral("Could not open the database:\n") + error_message +
           QStringLiteral("\n\nA daily backup is kept in:\n") + backups_folder;
}

QString disk_full_text(const QString& folder) {
    return QStringLiteral("Velmora Host can't start: the disk is full.\n\nIt keeps your show on the disk that holds:\n") +
           folder +
           QStringLiteral("\n\nFree some space on that disk, then start Velmora Host again. Nothing of your show was "
                          "lost.");
}

bool disk_full(const std::exception_ptr& e, qint64 free_bytes) {
    try {
        std::rethrow_exception(e);
    } catch (const DatabaseError& d) {
        return d.code() == SQLITE_FULL || (d.code() == SQLITE_IOERR && free_bytes >= 0 && free_bytes < DISK_FULL_MARGIN);
    } catch (...) {
        return false;
    }
}

qint64 free_bytes(const QString& folder) {
    const QStorageInfo disk(folder);
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

namespace {

// At the program's end: how long the players let go of during the show get to end after their
// "quit", and how long a kill of what is left is waited for.
constexpr int PLAYERS_END_WAIT_MS = 1500;
constexpr int PLAYERS_KILL_WAIT_MS = 1000;

// Tells the host why the start ends when the disk is full; false for any other failure.
bool refused_for_full_disk(const std::exception_ptr& e) {
    if (!e || !disk_full(e, free_bytes(config::DATA_DIR()))) return false;
    log::exception(lcMain(), QStringLiteral("Start ended: the disk is full"), e);
    QMessageBox::critical(nullptr, config::APP_NAME, disk_full_text(config::DATA_DIR()));
    return true;
}

// A start on a disk with no room left ends before anything of it writes. Otherwise whether it
// ends at all would hang on which write met the full disk first and when: the day's copy on its
// worker takes the last free pages and gives them back when it fails, and a write of the show
// that comes after it then finds room.
bool refused_for_no_room() {
    const qint64 room = free_bytes(config::DATA_DIR());
    if (room < 0 || room >= DISK_FULL_MARGIN) return false;
    log::error(lcMain(), QStringLiteral("Start ended: the disk is full (%1 bytes free)").arg(room));
    QMessageBox::critical(nullptr, config::APP_NAME, disk_full_text(config::DATA_DIR()));
    return true;
}

void first_run(MainWindow* window) {
    bool shown = false;
    try {
        shown = maybe_first_run(window);
    } catch (...) {
        log::exception(lcMain(), QStringLiteral("welcome screen"));
    }
    if (shown) return;
    QMessageBox::information(window, QStringLiteral("Welcome to Velmora Host"),
                             QStringLiteral("Let's add your karaoke song folders.\n\nIn the next window, use 'Add "
                                            "Folder...' for each of your library folders, then click Save. Songs you "
                                            "add to those folders later appear automatically."));
    window->open_settings();
}

// Steps from the settings to the running event loop; errors escape to the caller.
int run_show(Application& app, bool restored) {
    auto settings = std::make_unique<config::Settings>();
    QString mpv = config::find_tool(QStringLiteral("mpv"), settings->get(config::setting::MpvPath));
    QString ffmpeg = config::find_tool(QStringLiteral("ffmpeg"), settings->get(config::setting::FfmpegPath));
    QString ffprobe = config::find_tool(QStringLiteral("ffprobe"), QString());
    ffprobe = ffprobe_beside(ffmpeg, ffprobe);
    log::info(lcMain(), tools_line(mpv, ffmpeg, ffprobe));
    app::gpu_pref::apply(*settings, mpv);
    // Queued zipped songs are unpacked in the background so they start at once.
    show::set_zip_unpacker([](const QString& path) { (void)library::extract_zip(path); });

    // The core objects live until the process ends; nothing destroys them.
    auto* showdb = new db::ShowDB();
    auto* show = new show::ShowManager(*showdb);
    auto* library = new library::LibraryManager(*settings);
    auto* window = new MainWindow(*settings, *showdb, *show, *library, mpv, ffmpeg);
    // The show's commits reach the disk on the thread "db-sync"; a sync that fails is said.
    if (db::DiskSync* sync = showdb->disk_sync())
        window_guard().connect(sync, &db::DiskSync::failed, window, "run_show",
                               [window](quint64, const QString& detail) {
            window->status(show::not_synced(detail));
        });
    window->show();
    // Asked to end from outside (log-out, a terminal): close the window the usual way. A box
    // still open (the welcome, a restore notice) would keep the run going after the window
    // has closed, so a close that went through ends every event loop. A close that writes its
    // archive first (this one or one under way) does so once the window has closed.
    platform::on_end_request(window, threads::guard([window] {
        if (window->close()) {
            QCoreApplication::exit(0);
        } else if (window->closing().archiving()) {
            window_guard().connect(&window->closing(), &WindowClose::closed, window, "run_show",
                                   [] { QCoreApplication::exit(0); },
                                   Qt::SingleShotConnection);
        }
    }));

    if (restored) {
        QPointer<MainWindow> w(window);
        window_guard().later(800, window, "run_show", [w] {
            if (w && !w->closing().quitting())
                QMessageBox::information(w, config::APP_NAME,
                                         QStringLiteral("Your backup was restored. The singers and history from "
                                                        "before the restore were saved too, in case you need them "
                                                        "back."));
        });
    }
    library->start(ffprobe.isEmpty() ? std::nullopt : std::optional<QString>(ffprobe));
    if (settings->get(config::setting::LibraryFolders).isEmpty())
        window_guard().later(600, window, "run_show", [window] {
            // A close already under way (its archive is written while events go on) has no welcome.
            if (!window->closing().quitting()) first_run(window);
        });
    settings.release();
    int code = app.exec();
    // The close holds the automatic quit off while it writes its archive, and an end request
    // waits for it; should the loop still end meanwhile, the archive is finished before the
    // program goes.
    if (window->closing().archiving()) {
        window_guard().connect(&window->closing(), &WindowClose::closed, window, "run_show",
                               [code] { QCoreApplication::exit(code); },
                               Qt::SingleShotConnection);
        code = app.exec();
    }
    // The window has closed: what it committed last goes to the disk before the program ends.
    if (db::DiskSync* sync = showdb->disk_sync()) sync->flush();
    return code;
}

}  // namespace

int run_host(int argc, char** argv) {
    threads::mark_main_thread();
    // Before the application exists (main does it first too; a program that runs the host
    // through here alone, such as the tests' show hands, gets it here).
    platform::no_session_bus_autolaunch();
    // Log and crash log: before anything else of the host logs.
    try {
        config::init_paths();
        log::setup_logging(config::LOG_DIR());
        platform::install_crash_log(config::join(config::LOG_DIR(), QStringLiteral("crash.log")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    try {
        qInstallMessageHandler(log::qt_message);
    } catch (...) {
        log::exception(lcMain(), QStringLiteral("qt message handler"));
    }

    std::unique_ptr<Application> app;
    std::unique_ptr<platform::FileLock> profile_lock;
    std::unique_ptr<QLocalServer> guard;
    bool whole_steps = false;
    try {
        log::info(lcMain(), start_banner());
        // Where the read-only files are looked for, and any that are not there: each reader goes
        // on without its file (no icon, a plain UP NEXT, the tools' web pages).
        log::info(lcMain(), QStringLiteral("program files: ") + config::ASSETS_DIR());
        for (const QString& name : config::missing_files(config::ASSETS_DIR(), program_files()))
            log::warning(lcMain(), QStringLiteral("Program file missing: ") + config::join(config::ASSETS_DIR(), name));
        try {
            // The OpenGL back end is a Windows-only choice; elsewhere Qt's default stays.
            bool opengl = false;
            if (config::IS_WINDOWS && read_flag(config::setting::WebGlDraw)) {
                if (qEnvironmentVariableIsEmpty("QT_WIDGETS_RHI_BACKEND")) qputenv("QT_WIDGETS_RHI_BACKEND", "opengl");
                if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
                opengl = true;
            }
            log::info(lcMain(), opengl ? QStringLiteral("Window drawing: OpenGL") : QStringLiteral("Window drawing: Qt default"));
        } catch (...) {
            log::exception(lcMain(), QStringLiteral("drawing setting"));
        }
        try {
            whole_steps = read_flag(config::setting::DpiWholeSteps);
        } catch (...) {
            log::exception(lcMain(), QStringLiteral("display scaling setting"));
            whole_steps = false;
        }
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(whole_steps
                                                                 ? Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor
                                                                 : Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        // The video surfaces are native windows, and so are their ancestors; without this every
        // sibling along the way (menu bar, status bar, every dock) would be one too, which makes
        // the first paint and every resize of the host window slow.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

        // The desktop entry this program belongs to (Wayland's app id, the dock's grouping).
        QGuiApplication::setDesktopFileName(config::APP_ID);
        // In a Wayland session the program is an X11 client where XWayland is there: only an
        // X11 window can hold the players' pictures. The choice is Qt's alone: the programs
        // the host starts from here get the session as it was.
        const QByteArray chosen = platform::qt_platform_choice(platform::session_env());
        if (!chosen.isEmpty()) qputenv("QT_QPA_PLATFORM", chosen);
        app = std::make_unique<Application>(argc, argv);
        if (!chosen.isEmpty()) qunsetenv("QT_QPA_PLATFORM");
        log::info(lcMain(), QStringLiteral("Window system: ") + platform::windowing_name(platform::windowing()));
        app->setApplicationName(config::APP_NAME);
        try {
            const auto screens = screens_in_order();
            for (int i = 0; i < screens.size(); ++i) {
                QScreen* s = screens[i];
                log::info(lcMain(), screen_line(i, log::plain(s->name()), s->size().width(), s->size().height(),
                                                s->logicalDotsPerInch(), s->devicePixelRatio(), whole_steps));
            }
        } catch (...) {
            // The screen lines are only for the log; reading them must never stop the start.
        }
        app->setWindowIcon(QIcon(config::join(config::ASSETS_DIR(), QStringLiteral("icon.png"))));
        app->setQuitOnLastWindowClosed(true);

        // The profile's lock decides (a host starting at the same moment holds it too); it is held
        // until the process ends, from before the staged restore is applied.
        profile_lock = app::lock_profile();
        if (app::another_host_running(profile_lock.get(), 300)) {
            QMessageBox::information(nullptr, config::APP_NAME, QStringLiteral("Velmora Host is already running."));
            return 0;
        }
        guard = app::claim_single_instance();
    } catch (...) {
        QString report = velmora::error_report(std::current_exception());
        std::fprintf(stderr, "%s", report.toLocal8Bit().constData());
        return 1;
    }

    install_status_notifier();

    int code = 0;
    std::optional<backup::DailyCopies> daily_copies;
    try {
        // What a run cut short left of a restore or a copy goes first (a restore staged without
        // the host's Yes is never applied); what backups and imports left, which may be on a slow
        // drive (a partial archive in the backup folder), is swept on a worker.
        backup::sweep_start_leftovers();
        if (refused_for_no_room()) return 1;
        threads::start_thread(QStringLiteral("BackupSweep"), [] { backup::sweep_backup_leftovers(); }).detach();
        bool restored = backup::apply_pending_restore();
        // The day's copy holds the database as it is now, before the schema step touches it; it
        // is written while the window comes up (or before the schema step, when that would change
        // the file). The same worker makes the copy of each new date while the program runs.
        daily_copies.emplace(backup::start_daily_copy());
        try {
            db::prepare_db();
        } catch (const std::exception& e) {
            if (refused_for_full_disk(std::current_exception())) return 1;
            log::exception(lcMain(), QStringLiteral("Database open failed"));
            plain_box(nullptr, QMessageBox::Critical, config::APP_NAME,
                      database_failed_text(QString::fromUtf8(e.what()), backup::backups_folder()));
            return 1;
        }
        // The integrity check reads the whole file: it only logs, and the window need not wait.
        threads::start_thread(QStringLiteral("DbCheck"), [] { db::check_db(); }).detach();
        library::cleanup_zip_cache();
        code = run_show(*app, restored);
    } catch (...) {
        // Writes at start (the show's saved state) meet a full disk first: the host is told,
        // and nothing was changed.
        if (!refused_for_full_disk(std::current_exception())) threads::excepthook(std::current_exception());
        log::shutdown_logging();
        platform::hard_exit(1);
    }

    // Players let go of during the show (a monitor change, a screen switched off) and still
    // ending are waited for now that the windows are gone, before their channels' folder goes.
    mpvplayer::ProcessReaper::end_all(PLAYERS_END_WAIT_MS, PLAYERS_KILL_WAIT_MS);

    // A copy still being written is waited for a while; past that it is left to the hard exit
    // (an unfinished copy is removed, and made again, by the next start).
    if (daily_copies && !daily_copies->stop(backup::DailyCopies::END_WAIT))
        log::warning(lcMain(), QStringLiteral("The day's copy of the database didn't finish in time; left unfinished"));
    log::info(lcMain(), QStringLiteral("Exiting normally (code %1)").arg(code));
    platform::remove_private_runtime_dir();
    log::shutdown_logging();
    std::fflush(stdout);
    std::fflush(stderr);
    platform::hard_exit(code);
}

}  // namespace velmora::ui
