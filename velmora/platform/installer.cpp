#include "velmora/platform/installer.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/platform/child_run.h"
#include "velmora/platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#ifndef _WIN32
VELMORA_LOGGER(lcUpdater, "velmora.updater")
#endif

namespace velmora::platform {

namespace {

const QString AFTER_FLAG = QStringLiteral("--after");

// How long the helper waits for the program that started it to finish closing (a close may
// write its backup archive first).
constexpr int CLOSE_WAIT_MS = 120000;

#ifndef _WIN32
// Waits until the process `pid` has ended or `ms` have passed; true when it ended (or was never there).
bool wait_for_end(qint64 pid, int ms) {
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0) return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    int got;
    do {
        got = ::poll(&p, 1, ms);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    return got > 0;
}

// The last lines of a tool's output, for the log.
QString tail_of(const QByteArray& out) {
    const QStringList lines = QString::fromLocal8Bit(out).trimmed().split(QLatin1Char('\n'));
    return log::plain(lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join(QStringLiteral(" / ")));
}
#endif

}  // namespace

QStringList installer_command(const QString& path) {
    return {QDir::toNativeSeparators(path), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
}

QStringList package_install_command(const QString& package, bool as_root, const QString& pkexec,
                                    const QString& apt_get) {
    QStringList cmd{apt_get, QStringLiteral("install"), QStringLiteral("--yes"), package};
    if (!as_root) cmd.prepend(pkexec);
    return cmd;
}

bool updates_install_here() {
#ifdef _WIN32
    return true;
#else
    static std::once_flag once;
    static bool here = false;
    std::call_once(once, [] {
        const QString exe = executable_path();
        const ChildRun run =
            run_child(QStringLiteral("dpkg-query"), {QStringLiteral("--search"), QStringLiteral("--"), exe}, 5000);
        // One line per package that lists the path: "velmora-host: /usr/bin/velmorahost".
        here = run.started && !run.timed_out && run.exit_code == 0 &&
               QString::fromLocal8Bit(run.out).split(QLatin1Char('\n')).contains(PACKAGE_NAME + QStringLiteral(": ") + exe);
    });
    return here;
#endif
}

void start_installer(const QString& path) {
#ifdef _WIN32
    // Windows paths cannot hold a double quote, so quoting each part is enough.
    QStringList parts;
    for (const QString& a : installer_command(path)) parts << QLatin1Char('"') + a + QLatin1Char('"');
    std::wstring line = parts.join(QLatin1Char(' ')).toStdWString();
    const std::wstring exe = QDir::toNativeSeparators(path).toStdWString();
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
                          nullptr, nullptr, &si, &pi))
        throw OSError(QStringLiteral("Windows could not start %1 (error %2).").arg(path).arg(::GetLastError()));
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
#else
    // What the helper will need is checked here, while the host can still be told. Only the
    // package's own program installs a package: a build folder, or a copy put somewhere by hand,
    // would not be the program that the package replaces.
    if (!updates_install_here())
        throw UserError(QStringLiteral("This copy of Velmora Host was not installed from its package, so it can't "
                                       "install updates itself."));
    if (QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty())
        throw OSError(QStringLiteral("apt-get, the system's package tool, is not installed."));
    if (::geteuid() != 0 && QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty())
        throw OSError(QStringLiteral("pkexec, which asks for the administrator's password, is not installed."));
    const QString exe = executable_path();
    QProcess helper;
    helper.setProgram(exe);
    helper.setArguments({INSTALL_UPDATE_FLAG, path, AFTER_FLAG, QString::number(QCoreApplication::applicationPid())});
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    if (!helper.startDetached()) throw OSError(QStringLiteral("Couldn't start %1: %2").arg(exe, helper.errorString()));
#endif
}

bool is_install_helper(const QStringList& args) { return args.size() > 1 && args[1] == INSTALL_UPDATE_FLAG; }

int run_install_helper(const QStringList& args, const QString& log_dir) {
#ifdef _WIN32
    (void)args;
    (void)log_dir;
    return 2;
#else
    if (args.size() != 5 || args[3] != AFTER_FLAG) return 2;
    bool ok = false;
    const qint64 after = args[4].toLongLong(&ok);
    if (!ok || after <= 0) return 2;
    const QString package = args[2];
    // The program's file is replaced by the install: its path is taken first, to start the new one.
    const QString exe = executable_path();
    // The package tool runs as a child of this process (pkexec asks the system about its parent,
    // which must live on), so this role has an application object of its own.
    static int argc = 1;
    static char name[] = "velmorahost";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    try {
        log::setup_shared_logging(log_dir, QStringLiteral("update.log"), 300000, 1);
    } catch (const std::exception& e) {
        // The install goes ahead without its log.
        (void)e;
    }

    const bool root = ::geteuid() == 0;
    const QStringList cmd =
        package_install_command(package, root, QStandardPaths::findExecutable(QStringLiteral("pkexec")),
                                QStandardPaths::findExecutable(QStringLiteral("apt-get")));
    log::info(lcUpdater(), QStringLiteral("Installing the update: %1").arg(log::plain(cmd.join(QLatin1Char(' ')))));
    // No time limit: the system waits for the host to give the password.
    const ChildRun run = run_child(cmd.first(), cmd.mid(1), -1);
    int status = run.exit_code;
    if (!run.started || run.crashed) {
        status = 1;
        log::warning(lcUpdater(), QStringLiteral("Update not installed: %1").arg(log::plain(run.error)));
    } else if (status != 0) {
        log::warning(lcUpdater(), QStringLiteral("Update not installed: %1 ended with status %2: %3")
                                      .arg(QFileInfo(cmd.first()).fileName())
                                      .arg(status)
                                      .arg(tail_of(run.err.isEmpty() ? run.out : run.err)));
    } else {
        log::info(lcUpdater(), QStringLiteral("Update installed: %1").arg(log::plain(QFileInfo(package).fileName())));
    }

    if (!wait_for_end(after, CLOSE_WAIT_MS)) {
        log::warning(lcUpdater(), QStringLiteral("Velmora Host did not close within %1 s; not started again")
                                      .arg(CLOSE_WAIT_MS / 1000));
        return status;
    }
    QProcess again;
    again.setProgram(exe);
    again.setStandardInputFile(QProcess::nullDevice());
    if (again.startDetached())
        log::info(lcUpdater(), QStringLiteral("Velmora Host started again"));
    else
        log::warning(lcUpdater(), QStringLiteral("Couldn't start %1 again: %2").arg(exe, log::plain(again.errorString())));
    log::shutdown_logging();
    return status;
#endif
}

}  // namespace velmora::platform
