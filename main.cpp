// Program entry: sets up the log and the error hooks, creates the application and the main window.

#include "velmora/config/paths.h"
#include "velmora/log.h"
#include "velmora/platform/process.h"
#include "velmora/threads.h"
#include "velmora/ui/application.h"

#include <QMainWindow>

#include <cstdio>

VELMORA_LOGGER(lcMain, "main")

int main(int argc, char** argv) {
    using namespace velmora;
    threads::mark_main_thread();
    try {
        config::init_paths();
        log::setup_logging();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    qInstallMessageHandler(log::qt_message);
    log::info(lcMain(), QStringLiteral("==== %1 %2 starting (Qt %3) ====")
                            .arg(config::APP_NAME, config::APP_VERSION(), QString::fromLatin1(qVersion())));
    ui::Application app(argc, argv);
    app.setApplicationName(config::APP_NAME);
    ui::install_status_notifier();

    QMainWindow window;
    window.setWindowTitle(config::APP_NAME + QLatin1Char(' ') + config::APP_VERSION());
    window.resize(1280, 800);
    window.show();

    int code = app.exec();
    log::info(lcMain(), QStringLiteral("Exiting normally (code %1)").arg(code));
    log::shutdown_logging();
    std::fflush(stdout);
    std::fflush(stderr);
    platform::hard_exit(code);
}
