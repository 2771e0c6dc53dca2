/*
 * Sets up the host window's frame and gives the program one place to show short messages. The
 * constructor keeps the show's objects, styles the application from the settings, starts the
 * freeze watch and only then the crash reporter. Messages passed to status() go to the log as well
 * as the status bar.
 */
#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/app/freezewatch.h"
#include "velmora/base/log.h"
#include "velmora/config/theme.h"
#include "velmora/net/crash_report/reporter.h"
#include "velmora/show/manager.h"

#include <QApplication>
#include <QStatusBar>

namespace velmora::ui {

VELMORA_LOGGER(lcWindow, "velmora.ui.main_window")

MainWindow::MainWindow(config::Settings& settings, db::ShowDB& db, show::ShowManager& show,
                       library::LibraryManager& library, const QString& mpv_path, const QString& ffmpeg_path,
                       QWidget* parent)
    : QMainWindow(parent),
      _settings(settings),
      _db(db),
      _show(show),
      _library(library),
      _mpv(mpv_path.isEmpty() ? QStringLiteral("mpv") : mpv_path),
      _ffmpeg(ffmpeg_path) {
    setWindowTitle(config::APP_NAME + QLatin1Char(' ') + config::APP_VERSION());
    resize(1280, 800);
    // QMainWindow creates its status bar on the first call, so the bar is part of the window from
    // the start.
    statusBar();
    json::Json font = settings[std::string("font_size")];
    // A stored size that is not a number, such as text, gives 10 points.
    int pt = font.is_number() ? font.get<int>() : 10;
    // Set on the application, so it styles the program's other windows too.
    qApp->setStyleSheet(config::build_qss(settings[std::string("theme")], pt));
    _freeze = new app::FreezeWatch(this);
    _freeze->start();
    // After the timers: errors from here on, and a crash or an unclean close of the last run,
    // reach the maker as reports.
    try {
        crash_reporter = net::crash_report::start(settings, show.interrupted_item().has_value());
    } catch (...) {
        // A reporter that fails to start is only logged; the window is still built.
        log::exception(lcWindow(), QStringLiteral("crash reports"));
    }
}

void MainWindow::status(const QString& text) {
    log::info(lcWindow(), QStringLiteral("status: %1").arg(text));
    statusBar()->showMessage(text, 10000);
}

void MainWindow::open_settings() {}

}  // namespace velmora::ui
