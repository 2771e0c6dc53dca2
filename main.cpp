// Program entry: one executable, four roles. "--read-access" makes this process the reader of
// one Access database (no Qt application, no folders, one JSON answer on standard output);
// "--install-update" installs a downloaded update package and starts the host again;
// "--marquee" anywhere on the command line makes it a marquee helper; otherwise it is the host,
// which answers "--version" and "--help" (and refuses what it does not take) before anything else.

#include "velmora/app/command_line.h"
#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/history_import/access_mdb.h"
#include "velmora/marquee/protocol.h"
#include "velmora/update/download.h"
#include "velmora/update/installer.h"
#include "velmora/platform/desktop/session_bus.h"
#include "velmora/ui/audience/marquee_helper.h"
#include "velmora/ui/startup.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    // Before any library looks for the session bus: where none runs, none is started (it would
    // outlive the program).
    velmora::platform::no_session_bus_autolaunch();
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (velmora::history_import::is_read_access(args)) return velmora::history_import::run_read_access(args);
    if (const std::optional<int> answered = velmora::app::answer_command_line(args)) return *answered;
    // The program's folders are fixed (and made) first, in the other roles; a folder that cannot be
    // made ends the start here, before there is a log to tell. (The Access reader needs none.)
    try {
        velmora::config::init_paths();
    } catch (...) {
        std::fprintf(stderr, "%s", velmora::error_report(std::current_exception()).toLocal8Bit().constData());
        return 1;
    }
    if (velmora::update::is_install_helper(args))
        return velmora::update::run_install_helper(args, velmora::update::update_install_places());
    if (args.contains(velmora::marquee::FLAG)) return velmora::ui::marquee_proc::run_helper(args);
    return velmora::ui::run_host(argc, argv);
}
