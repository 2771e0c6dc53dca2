// Backups and imports as the host's program makes them, for tests that kill the process or run
// it as another account. Arguments:
//   FOLDER now|night|close      backups written one after another, as the host's Back Up Now, New
//                               Night's archive and the close's archive write them, until the
//                               process is killed;
//   FOLDER auto N FROM          N automatic backups ("on close"), the clock at FROM (ISO local
//                               time) and a minute later for each, then the end;
//   FOLDER hold                 the partial archive of an automatic backup being written, held
//                               until a line comes on standard input;
//   ZIP unpack                  a history import's unpacking of ZIP into its work folder, which
//                               kills the process once the first member is being written.
// Each whole archive is announced on standard output ("written PATH"); "ready" comes first, once
// the profile (its show database made when missing) is set up.
//
// The process mask lets others read what it makes: the temporaries must be owner-only anyway.

#include "velmora/backup/archive.h"
#include "velmora/backup/leftovers.h"
#include "velmora/backup/machine.h"
#include "velmora/base/errors.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/history_import/sources.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Kills this process once a file in `folder` is being written (the unpacking is under way).
std::thread kill_when_written(const QString& folder) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_MODIFY) < 0) std::_Exit(4);
    return std::thread([watch] {
        char events[4096];
        if (::read(watch, events, sizeof events) > 0) ::kill(::getpid(), SIGKILL);
    });
}

int unpack(const QString& zip) {
    backup::BackupWork work;
    say(QStringLiteral("unpacking ") + work.dir());
    std::thread killer = kill_when_written(work.dir());
    killer.detach();
    history_import::find_source(zip, work.dir());
    return 3;  // the member was whole before the kill came
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::umask(022);
    if (argc < 3) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString kind = QString::fromLatin1(argv[2]);
    try {
        config::init_paths();
        if (kind == QLatin1String("unpack")) {
            say(QStringLiteral("ready"));
            return unpack(folder);
        }
        if (!QFileInfo::exists(config::DB_PATH())) db::init_db(config::DB_PATH());
        if (kind == QLatin1String("auto")) {
            if (argc != 5) return 2;
            const int count = std::stoi(argv[3]);
            const QDateTime from = QDateTime::fromString(QString::fromLatin1(argv[4]), Qt::ISODate);
            int done = 0;
            backup::set_clock([&] { return from.addSecs(60 * done); });
            say(QStringLiteral("ready"));
            for (; done < count; ++done) say(QStringLiteral("written ") + backup::write_backup(folder, true, QStringLiteral("on close")));
            return 0;
        }
        if (kind == QLatin1String("hold")) {
            say(QStringLiteral("ready"));
            backup::BackupWork work;
            const QString partial = work.make_partial(QDir(folder).filePath(backup::archive_name(backup::now(), true)));
            QFile f(partial);
            if (!f.open(QIODevice::WriteOnly) || f.write("PK half an archive") < 0) return 5;
            f.close();
            say(QStringLiteral("holding ") + partial);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin)) return 0;
            return 0;
        }
        const bool is_auto = kind != QLatin1String("now");
        const QString reason = kind == QLatin1String("now")     ? QStringLiteral("Back Up Now")
                               : kind == QLatin1String("night") ? QStringLiteral("before New Night")
                                                                : QStringLiteral("on close");
        say(QStringLiteral("ready"));
        for (;;) say(QStringLiteral("written ") + backup::write_backup(folder, is_auto, reason));
    } catch (...) {
        std::fprintf(stderr, "%s", error_report(std::current_exception()).toLocal8Bit().constData());
        return 1;
    }
}
