// Program entry: one executable, two roles. "--marquee" anywhere on the command line makes this
// process a marquee helper; otherwise it is the host.

#include "velmora/marquee_proc.h"
#include "velmora/ui/startup.h"

#include <QStringList>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--marquee"))) return velmora::marquee_proc::run_helper(args);
    return velmora::ui::run_host(argc, argv);
}
