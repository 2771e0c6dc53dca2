// Construction of the host window: it keeps the show's objects, sets its starting state and
// builds its interface.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/app/freezewatch.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/base/log.h"
#include "velmora/net/crash_report/reporter.h"
#include "velmora/show/manager.h"
#include "velmora/ui/widgets/hoverfx.h"

#include <QApplication>
#include <QStatusBar>

namespace velmora::ui {

VELMORA_LOGGER(lcWindow, "velmora.ui.main_window")

MainWindow::MainWindow(config::Settings& settings_, db::ShowDB& sdb_, show::ShowManager& show,
                       library::LibraryManager& library_, const QString& mpv_path_, const QString& ffmpeg_)
    : QMainWindow(nullptr),
      settings(settings_),
      sdb(sdb_),
      show_mgr(show),
      library(library_),
      mpv_path(mpv_path_),
      ffmpeg(ffmpeg_) {
    qRegisterMetaType<NextCheckKey>();
    qRegisterMetaType<db::QueueRow>();
    qRegisterMetaType<library::SearchResult>();
    qRegisterMetaType<SongList>();

    json::Json stored_theme = settings[std::string("theme")];
    theme = stored_theme.is_object() ? stored_theme : json::Json::object();

    setWindowTitle(config::APP_NAME + QLatin1Char(' ') + config::APP_VERSION());
    resize(1280, 800);
    statusBar();
    json::Json font = settings[std::string("font_size")];
    int pt = font.is_number() ? font.get<int>() : 10;
    qApp->setStyleSheet(config::build_qss(settings[std::string("theme")], pt));
    // The sheet begins with the graded hover rules; the fade steps buttons through them.
    hoverfx::install(qApp);
    _freezewatch = new app::FreezeWatch(this);
    _freezewatch->start();
    // After the timers: errors from here on, and a crash or an unclean close of the last run,
    // reach the maker as reports.
    try {
        crash_reporter = net::crash_report::start(settings, show_mgr.interrupted_item().has_value());
    } catch (...) {
        log::exception(lcWindow(), QStringLiteral("crash reports"));
    }
}

MainWindow::~MainWindow() = default;

}  // namespace velmora::ui
