#include "velmora/platform/installer.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/version.h"
#include "velmora/platform/child_run.h"
#include "velmora/platform/process.h"
#include "velmora/platform/release.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#ifndef _WIN32
VELMORA_LOGGER(lcUpdater, "velmora.updater")
#endif

namespace velmora::platform {

namespace {

const QString AFTER_FLAG = QStringLiteral("--after");
const QString OFFERED_FLAG = QStringLiteral("--offered");

// The most of a result file (and of apt's output) that is read.
constexpr qint64 RESULT_MAX_BYTES = 65536;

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

// The last lines of a tool's output: at most `n`, without empty ones.
QStringList last_lines(const QByteArray& out, int n) {
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    for (QString& l : lines) l = l.trimmed();
    lines.removeAll(QString());
    return lines.mid(std::max<qsizetype>(0, lines.size() - n));
}

// The exit status of an install refused before anything ran.
constexpr int REFUSED = 3;
// apt's lines kept with a result.
constexpr int KEPT_LINES = 10;

// Why `package` is not a file to hand over from the folder `dir` (empty when it is): an absolute
// path straight inside this user's own folder of mode 0700, of a regular file of this user's.
QString place_refusal(const QString& package, const QString& dir) {
    const QString not_ours = QStringLiteral("the downloaded file is not in the program's own download folder");
    if (!QDir::isAbsolutePath(package) || QDir::cleanPath(package) != package || dir.isEmpty() ||
        QFileInfo(package).path() != QDir::cleanPath(dir))
        return not_ours;
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return not_ours;
    if (::lstat(QFile::encodeName(package).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return not_ours;
    return QString();
}

// Writes the result for the next start: owner-only from its creation, replaced whole.
void keep_result(const QString& path, const InstallResult& r) {
    json::Json out = json::Json::object();
    out["status"] = r.status;
    json::Json lines = json::Json::array();
    for (const QString& l : r.output) lines.push_back(l.toStdString());
    out["output"] = lines;
    out["message"] = r.message.toStdString();
    const std::string text = json::dumps(out) + "\n";
    const QByteArray part = QFile::encodeName(path + QStringLiteral(".part"));
    ::unlink(part.constData());
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
    }
    if (ok) ok = ::rename(part.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        ::unlink(part.constData());
        log::warning(lcUpdater(), QStringLiteral("Couldn't keep the update's result in %1").arg(log::plain(path)));
    }
}

// Ends an install that did not happen: told to the log now and kept for the next start.
InstallResult not_installed(int status, QStringList output, const QString& message, const InstallPlaces& places) {
    InstallResult r{status, std::move(output), message};
    log::warning(lcUpdater(), log::plain(message));
    if (!places.result_file.isEmpty()) keep_result(places.result_file, r);
    return r;
}
#endif

}  // namespace

QStringList installer_command(const QString& path) {
    return {QDir::toNativeSeparators(path), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
}

QStringList package_install_command(const QString& package, const SystemTools& tools) {
    QStringList cmd{tools.apt_get, QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("--no-remove"), package};
    if (!tools.pkexec.isEmpty()) cmd.prepend(tools.pkexec);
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
            run_child(SYSTEM_TOOLS().dpkg_query, {QStringLiteral("--search"), QStringLiteral("--"), exe}, 5000);
        // One line per package that lists the path: "velmora-host: /usr/bin/velmorahost".
        here = run.started && !run.timed_out && run.exit_code == 0 &&
               QString::fromLocal8Bit(run.out).split(QLatin1Char('\n')).contains(PACKAGE_NAME + QStringLiteral(": ") + exe);
    });
    return here;
#endif
}

void start_installer(const QString& path, const QString& offered) {
#ifdef _WIN32
    (void)offered;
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
    const SystemTools& tools = SYSTEM_TOOLS();
    if (!QFileInfo(tools.apt_get).isExecutable())
        throw OSError(QStringLiteral("apt-get, the system's package tool, is not installed."));
    if (!tools.pkexec.isEmpty() && !QFileInfo(tools.pkexec).isExecutable())
        throw OSError(QStringLiteral("pkexec, which asks for the administrator's password, is not installed."));
    const QString exe = executable_path();
    QProcess helper;
    helper.setProgram(exe);
    helper.setArguments({INSTALL_UPDATE_FLAG, path, OFFERED_FLAG, offered, AFTER_FLAG,
                         QString::number(QCoreApplication::applicationPid())});
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    if (!helper.startDetached()) throw OSError(QStringLiteral("Couldn't start %1: %2").arg(exe, helper.errorString()));
#endif
}

bool is_install_helper(const QStringList& args) { return args.size() > 1 && args[1] == INSTALL_UPDATE_FLAG; }

QString install_failure_message(int status, const QStringList& output, bool through_pkexec) {
    // pkexec's own statuses: 126, the password dialog dismissed; 127, not authorised.
    if (through_pkexec && (status == 126 || status == 127))
        return not_installed_sentence(QStringLiteral("the password was refused"));
    for (const QString& line : output)
        if (line.contains(QStringLiteral("Could not get lock")) || line.contains(QStringLiteral("Unable to acquire the dpkg")) ||
            line.contains(QStringLiteral("Unable to lock the administration directory")))
            return not_installed_sentence(QStringLiteral("another program is installing updates; try again in a few minutes"));
    QString reason;
    for (const QString& line : output)
        if (line.startsWith(QStringLiteral("E: "))) {
            reason = line.mid(3).trimmed();
            break;
        }
    if (reason.isEmpty() && !output.isEmpty()) reason = output.last().trimmed();
    while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    if (reason.isEmpty()) reason = QStringLiteral("apt-get ended with status %1").arg(status);
    return not_installed_sentence(log::plain(reason));
}

InstallResult install_update(const QString& package, const QString& offered, const InstallPlaces& places,
                             const SystemTools& tools) {
#ifdef _WIN32
    (void)package;
    (void)offered;
    (void)places;
    (void)tools;
    return {2, {}, QString()};
#else
    // Only the program's own download folder holds what may be installed, and the file is
    // identified again here: whatever stands at the path now is what apt-get gets.
    QString refusal = place_refusal(package, places.download_dir);
    if (refusal.isEmpty())
        refusal = package_refusal(package, package_version(offered), package_version(QString::fromLatin1(APP_VERSION)), tools);
    const bool through_pkexec = !tools.pkexec.isEmpty();
    if (refusal.isEmpty() && !QFileInfo(tools.apt_get).isExecutable())
        refusal = QStringLiteral("apt-get, the system's package tool, is not installed");
    if (refusal.isEmpty() && through_pkexec && !QFileInfo(tools.pkexec).isExecutable())
        refusal = QStringLiteral("pkexec, which asks for the administrator's password, is not installed");
    if (!refusal.isEmpty()) return not_installed(REFUSED, {}, not_installed_sentence(refusal), places);

    const QStringList cmd = package_install_command(package, tools);
    log::info(lcUpdater(), QStringLiteral("Installing the update: %1").arg(log::plain(cmd.join(QLatin1Char(' ')))));
    QProcess p;
    // apt's reason is read in one language (and pkexec passes the language on).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(cmd.first(), cmd.mid(1), QIODevice::ReadOnly);
    if (!p.waitForStarted(-1))
        return not_installed(1, {}, not_installed_sentence(QStringLiteral("%1 could not be started (%2)")
                                                               .arg(QFileInfo(cmd.first()).fileName(), log::plain(p.errorString()))),
                             places);
    // No time limit: the system waits for the host to give the password. Only the end of apt's
    // output is kept.
    QByteArray out;
    while (p.state() != QProcess::NotRunning) {
        if (!p.waitForReadyRead(-1)) p.waitForFinished(-1);
        out += p.readAll();
        if (out.size() > RESULT_MAX_BYTES) out = out.right(RESULT_MAX_BYTES / 2);
    }
    out += p.readAll();
    const QStringList lines = last_lines(out, KEPT_LINES);
    if (p.exitStatus() != QProcess::NormalExit)
        return not_installed(1, lines, not_installed_sentence(QStringLiteral("%1 stopped before it finished")
                                                                  .arg(QFileInfo(cmd.first()).fileName())),
                             places);
    const int status = p.exitCode();
    if (status != 0) {
        log::info(lcUpdater(), QStringLiteral("%1 ended with status %2: %3")
                                   .arg(QFileInfo(cmd.first()).fileName())
                                   .arg(status)
                                   .arg(log::plain(lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join(QStringLiteral(" / ")))));
        return not_installed(status, lines, install_failure_message(status, lines, through_pkexec), places);
    }
    log::info(lcUpdater(), QStringLiteral("Update installed: %1").arg(log::plain(QFileInfo(package).fileName())));
    // Installed: the download has done its work, and an older result says nothing any more.
    if (!QFile::remove(package))
        log::warning(lcUpdater(), QStringLiteral("Couldn't remove the installed update's file %1").arg(log::plain(package)));
    if (!places.result_file.isEmpty()) QFile::remove(places.result_file);
    return {0, lines, QString()};
#endif
}

std::optional<QString> take_install_result(const QString& result_file) {
    QFile f(result_file);
    if (!f.exists()) return std::nullopt;
    QByteArray text;
    if (f.open(QIODevice::ReadOnly)) text = f.read(RESULT_MAX_BYTES);
    f.close();
    QFile::remove(result_file);
    QString message;
    try {
        const json::Json r = json::loads(text);
        if (r.is_object() && r.contains("message") && r["message"].is_string())
            message = QString::fromStdString(r["message"].get<std::string>()).simplified();
    } catch (const std::exception&) {
        // A damaged record still says that the last update did not install.
    }
    if (message.isEmpty()) message = not_installed_sentence(QStringLiteral("the system's package tool stopped it"));
    return message;
}

int run_install_helper(const QStringList& args, const InstallPlaces& places) {
#ifdef _WIN32
    (void)args;
    (void)places;
    return 2;
#else
    if (args.size() != 7 || args[3] != OFFERED_FLAG || args[5] != AFTER_FLAG) return 2;
    bool ok = false;
    const qint64 after = args[6].toLongLong(&ok);
    if (!ok || after <= 0) return 2;
    const QString package = args[2];
    const QString offered = args[4];
    // The program's file is replaced by the install: its path is taken first, to start the new one.
    const QString exe = executable_path();
    // The package tool runs as a child of this process (pkexec asks the system about its parent,
    // which must live on), so this role has an application object of its own.
    static int argc = 1;
    static char name[] = "velmorahost";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    try {
        log::setup_shared_logging(places.log_dir, QStringLiteral("update.log"), 300000, 1);
    } catch (const std::exception& e) {
        // The install goes ahead without its log.
        (void)e;
    }

    const int status = install_update(package, offered, places).status;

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
