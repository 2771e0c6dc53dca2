#include "velmora/update/installer.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/version.h"
#include "velmora/platform/processes/child_run.h"
#include "velmora/platform/files/own_file.h"
#include "velmora/root_install/root_install.h"
#include "velmora/platform/processes/process.h"
#include "velmora/platform/packages/release.h"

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
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#ifndef _WIN32
VELMORA_LOGGER(lcInstall, "velmora.updater")
#endif

namespace velmora::update {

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

// Writes `record` at `path` for the next start: owner-only from its creation, replaced whole.
// With `lock`, the new file is locked (flock) before it takes the path, and its descriptor is
// returned open (else -1 and closed); -2 when it could not be written.
int write_record(const QString& path, const json::Json& record, bool lock = false) {
    const std::string text = json::dumps(record) + "\n";
    const QByteArray part = QFile::encodeName(path + QStringLiteral(".part"));
    ::unlink(part.constData());
    int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok && lock) ok = ::flock(fd, LOCK_EX) == 0;
    if (ok) ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    if (ok) ok = ::rename(part.constData(), QFile::encodeName(path).constData()) == 0;
    if (fd >= 0 && (!ok || !lock)) {
        ok = ::close(fd) == 0 && ok;
        fd = -1;
    }
    if (!ok) {
        ::unlink(part.constData());
        log::warning(lcInstall(), QStringLiteral("Couldn't keep the update's result in %1").arg(log::plain(path)));
        return -2;
    }
    return fd;
}

// Writes the result for the next start.
void keep_result(const QString& path, const InstallResult& r) {
    json::Json out = json::Json::object();
    out["state"] = "done";
    out["status"] = r.status;
    json::Json lines = json::Json::array();
    for (const QString& l : r.output) lines.push_back(l.toStdString());
    out["output"] = lines;
    out["message"] = r.message.toStdString();
    out["installed"] = r.installed.toStdString();
    out["updated"] = r.updated;
    write_record(path, out);
}

// Ends an install that did not happen: told to the log now and kept for the next start.
InstallResult not_installed(int status, QStringList output, const QString& message, const InstallPlaces& places) {
    InstallResult r{status, std::move(output), message, QString()};
    log::warning(lcInstall(), log::plain(message));
    if (!places.result_file.isEmpty()) keep_result(places.result_file, r);
    return r;
}

// The root step's last line, when it printed one: its status, and its reason.
struct RootResult {
    bool found = false;
    int status = 0;
    QString reason;
};
RootResult root_result(QStringList& lines) {
    RootResult r;
    const QString prefix = QString::fromLatin1(root_install::RESULT_PREFIX);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].startsWith(prefix.trimmed())) continue;
        try {
            const json::Json j = json::loads(lines[i].mid(prefix.size()).toUtf8());
            if (j.is_object() && j.contains("status") && j["status"].is_number_integer()) {
                r.found = true;
                r.status = j["status"].get<int>();
                if (j.contains("reason") && j["reason"].is_string()) r.reason = json::to_qstring(j["reason"]).simplified();
            }
        } catch (const std::exception&) {
            // Not the root step's line after all.
        }
        lines.removeAt(i);
        break;
    }
    return r;
}
#endif

}  // namespace

QStringList installer_command(const QString& path) {
    return {QDir::toNativeSeparators(path), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
}

QStringList package_install_command(const QString& package, const QString& signature, const QString& offered,
                                    const SystemTools& tools) {
    QStringList cmd{tools.install_helper, package, signature, offered};
    if (!tools.pkexec.isEmpty()) cmd.prepend(tools.pkexec);
    return cmd;
}

QString signature_path(const QString& package) { return package + QStringLiteral(".sig"); }

bool updates_install_here() {
#ifdef _WIN32
    return true;
#else
    static std::once_flag once;
    static bool here = false;
    std::call_once(once, [] {
        const QString exe = platform::executable_path();
        const platform::ChildRun run =
            platform::run_child(SYSTEM_TOOLS().dpkg_query, {QStringLiteral("--search"), QStringLiteral("--"), exe}, 5000);
        // One line per package that lists the path: "velmora-host: /usr/bin/velmorahost".
        here = run.started && !run.timed_out && run.exit_code == 0 &&
               QString::fromLocal8Bit(run.out).split(QLatin1Char('\n')).contains(platform::PACKAGE_NAME + QStringLiteral(": ") + exe);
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
    if (!QFileInfo(tools.install_helper).isExecutable())
        throw OSError(QStringLiteral("%1, which installs the update, is missing: reinstall Velmora Host's package.")
                          .arg(tools.install_helper));
    if (!tools.pkexec.isEmpty() && !QFileInfo(tools.pkexec).isExecutable())
        throw OSError(QStringLiteral("pkexec, which asks for the administrator's password, is not installed."));
    const QString exe = platform::executable_path();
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

QString installed_version(const SystemTools& tools) {
    const platform::ChildRun run = platform::run_child(tools.dpkg_query,
                                   {QStringLiteral("--show"), QStringLiteral("--showformat=${db:Status-Status} ${Version}"),
                                    platform::PACKAGE_NAME},
                                   30000, false, 65536);
    const QString out = QString::fromUtf8(run.out).trimmed();
    if (!run.started || run.timed_out || run.crashed || run.exit_code != 0 || !out.startsWith(QStringLiteral("installed ")))
        return QString();
    return out.mid(10).trimmed();
}

InstallResult install_update(const QString& package, const QString& offered, const InstallPlaces& places,
                             const SystemTools& tools) {
#ifdef _WIN32
    (void)package;
    (void)offered;
    (void)places;
    (void)tools;
    return {2, {}, QString(), QString()};
#else
    // Only the program's own download folder holds what may be installed, and the file is
    // identified again here, so that a package that could never pass is refused before the
    // password; what root installs, root checks for itself on its own copy.
    const QString signature = signature_path(package);
    QString refusal = place_refusal(package, places.download_dir);
    // The package's own version carries this system's release ("1.6.0~deb12").
    const QString wanted = platform::package_version(offered);
    if (refusal.isEmpty())
        refusal = package_refusal(package, wanted, platform::package_version(QString::fromLatin1(APP_VERSION)), tools);
    if (refusal.isEmpty() && !place_refusal(signature, places.download_dir).isEmpty())
        refusal = QStringLiteral("the downloaded package carries no signature of its maker");
    const bool through_pkexec = !tools.pkexec.isEmpty();
    if (refusal.isEmpty() && !QFileInfo(tools.install_helper).isExecutable())
        refusal = QStringLiteral("%1, which installs the update, is missing").arg(tools.install_helper);
    if (refusal.isEmpty() && through_pkexec && !QFileInfo(tools.pkexec).isExecutable())
        refusal = QStringLiteral("pkexec, which asks for the administrator's password, is not installed");
    if (!refusal.isEmpty()) return not_installed(REFUSED, {}, not_installed_sentence(refusal), places);

    // The mark of an install under way: a helper ended before it writes its result leaves it for
    // the next start, which tells that the update did not finish (the lock ends with the process).
    int mark = -1;
    if (!places.result_file.isEmpty()) {
        json::Json m = json::Json::object();
        m["state"] = "started";
        m["offered"] = offered.toStdString();
        m["from"] = APP_VERSION;
        mark = write_record(places.result_file, m, true);
    }
    auto finish = [&](InstallResult r) {
        r.installed = installed_version(tools);
        r.message = install_outcome_message(offered, r.installed, r.status, r.output, through_pkexec, r.message);
        r.updated = r.installed == wanted && !offered.isEmpty();
        if (r.updated) {
            log::info(lcInstall(), QStringLiteral("Update installed: %1: %2")
                                       .arg(log::plain(QFileInfo(package).fileName()), log::plain(r.message)));
            // The download has done its work.
            if (!QFile::remove(package))
                log::warning(lcInstall(), QStringLiteral("Couldn't remove the installed update's file %1").arg(log::plain(package)));
            QFile::remove(signature);
        } else {
            log::warning(lcInstall(), log::plain(r.message));
        }
        if (!places.result_file.isEmpty()) keep_result(places.result_file, r);
        if (mark >= 0) ::close(mark);
        return r;
    };

    const QStringList cmd = package_install_command(package, signature, wanted, tools);
    log::info(lcInstall(), QStringLiteral("Installing the update: %1").arg(log::plain(cmd.join(QLatin1Char(' ')))));
    QProcess p;
    // apt's reason is read in one language (and pkexec passes the language on).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(cmd.first(), cmd.mid(1), QIODevice::ReadOnly);
    if (!p.waitForStarted(-1))
        return finish({1, {}, QStringLiteral("%1 could not be started (%2)")
                                  .arg(QFileInfo(cmd.first()).fileName(), log::plain(p.errorString())), QString()});
    // No time limit: the system waits for the host to give the password. Only the end of the
    // output is kept.
    QByteArray out;
    while (p.state() != QProcess::NotRunning) {
        if (!p.waitForReadyRead(-1)) p.waitForFinished(-1);
        out += p.readAll();
        if (out.size() > RESULT_MAX_BYTES) out = out.right(RESULT_MAX_BYTES / 2);
    }
    out += p.readAll();
    QStringList lines = last_lines(out, KEPT_LINES + 1);
    const RootResult root = root_result(lines);
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - KEPT_LINES));
    if (p.exitStatus() != QProcess::NormalExit)
        return finish({1, lines, QStringLiteral("%1 stopped before it finished").arg(QFileInfo(cmd.first()).fileName()), QString()});
    const int status = root.found ? root.status : p.exitCode();
    if (status != 0)
        log::info(lcInstall(), QStringLiteral("%1 ended with status %2: %3")
                                   .arg(QFileInfo(cmd.first()).fileName())
                                   .arg(status)
                                   .arg(log::plain(lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join(QStringLiteral(" / ")))));
    return finish({status, lines, root.reason, QString()});
#endif
}

std::optional<InstallNews> take_install_result(const QString& result_file, const SystemTools& tools) {
    const platform::OwnFile f = platform::read_own_file(result_file, RESULT_MAX_BYTES, true);
    if (f.state == platform::OwnFile::State::Missing) return std::nullopt;
    if (f.state != platform::OwnFile::State::Read) {
        const bool removed = platform::remove_passed_over(result_file, f.state);
        log::warning(lcInstall(), QStringLiteral("The update's result %1 %2: %3")
                                      .arg(log::plain(result_file), platform::own_file_problem(f.state, RESULT_MAX_BYTES),
                                           removed ? QStringLiteral("removed") : QStringLiteral("left as it is")));
        return std::nullopt;
    }
    if (f.locked) {
        log::info(lcInstall(), QStringLiteral("An update is still being installed"));
        return std::nullopt;
    }
    QFile::remove(result_file);
    InstallNews news;
    try {
        const json::Json r = json::loads(f.data);
        if (r.is_object() && r.contains("state") && r["state"] == "started") {
            const QString offered = r.contains("offered") && r["offered"].is_string() ? json::to_qstring(r["offered"]) : QString();
            const QString now = installed_version(tools);
            if (!offered.isEmpty() && now == platform::package_version(offered)) return InstallNews{updated_sentence(log::plain(offered)), true};
            return InstallNews{not_installed_sentence(
                                   now.isEmpty() ? QStringLiteral("the update did not finish; the system's package tool "
                                                                  "reports Velmora Host not installed")
                                                 : QStringLiteral("the update did not finish; the system's package tool "
                                                                  "reports version %1 installed")
                                                       .arg(log::plain(now))),
                               false};
        }
        if (r.is_object() && r.contains("message") && r["message"].is_string())
            news.message = QString::fromStdString(r["message"].get<std::string>()).simplified();
        news.installed = !news.message.isEmpty() && r.is_object() && r.contains("updated") && r["updated"] == true;
    } catch (const std::exception&) {
        // A damaged record still says that the last update did not install.
    }
    if (news.message.isEmpty()) news.message = not_installed_sentence(QStringLiteral("the system's package tool stopped it"));
    return news;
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
    const QString exe = platform::executable_path();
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
        log::warning(lcInstall(), QStringLiteral("Velmora Host did not close within %1 s; not started again")
                                      .arg(CLOSE_WAIT_MS / 1000));
        return status;
    }
    QProcess again;
    again.setProgram(exe);
    again.setStandardInputFile(QProcess::nullDevice());
    if (again.startDetached())
        log::info(lcInstall(), QStringLiteral("Velmora Host started again"));
    else
        log::warning(lcInstall(), QStringLiteral("Couldn't start %1 again: %2").arg(exe, log::plain(again.errorString())));
    log::shutdown_logging();
    return status;
#endif
}

}  // namespace velmora::update
