// Backups written one after another, as the host's Back Up Now, New Night's archive and the
// close's archive write them, until the process is killed: a test kills it at a random moment
// and looks at what the kill left. Arguments: the backup folder, then "now", "night" or
// "close". Each whole archive is announced on standard output ("written PATH").
//
// The process mask lets others read what it makes: the temporaries must be owner-only anyway.

#include "velmora/backup/archive.h"
#include "velmora/base/errors.h"
#include "velmora/config/paths.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include <sys/stat.h>

using namespace velmora;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::umask(022);
    if (argc != 3) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString kind = QString::fromLatin1(argv[2]);
    const bool is_auto = kind != QLatin1String("now");
    const QString reason = kind == QLatin1String("now")     ? QStringLiteral("Back Up Now")
                           : kind == QLatin1String("night") ? QStringLiteral("before New Night")
                                                            : QStringLiteral("on close");
    try {
        config::init_paths();
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            const QString made = backup::write_backup(folder, is_auto, reason);
            std::printf("written %s\n", made.toLocal8Bit().constData());
            std::fflush(stdout);
        }
    } catch (...) {
        std::fprintf(stderr, "%s", error_report(std::current_exception()).toLocal8Bit().constData());
        return 1;
    }
}
