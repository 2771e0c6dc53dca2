// The package as a host gets it. A clean Debian system is made with debootstrap (minbase) from
// this machine's own Debian source as apt is configured here; the package goes in with
// `apt-get install ./<package>.deb`, which fetches its dependencies; a new account runs the
// desktop entry's Exec line under Xvfb and plays a CD+G song and a video on the singer screen
// with the real mpv, the UP NEXT background showing between them; `apt-get purge` takes away
// every file of the package and leaves the show and its backups; the package installed again
// finds the same show; and the program updates itself from a feed on this computer: it refuses a
// package whose checksum is wrong, and one that is not its own newer package for this computer
// (another program's, the installed version, an older one, another architecture's), before any
// password; it tells after reopening why an update did not install (a refused password, a held
// dpkg lock); a package signed with another key, and the maker's package swapped by a process of
// the account while the password is asked for (renamed over, rewritten in place, its folder
// swapped), are refused by root's own check of its copy, and the attacker's maintainer script
// never runs; it installs a good one (signed with the run's key, which the packages carry as the
// maker's) through the package's own root step, never the account's stand-ins first in PATH,
// keeping the show, removing the download and saying it was updated; and with root's check
// left out the host is told the version dpkg reports. `velmorahost --version`
// and `--help` answer without a display and write nothing.
//
// It needs root (the system is made and entered with chroot). Every command in the system runs
// in a mount namespace of its own: its /proc, /dev and /sys (and apt's download folder) are
// mounted there and end with it, whatever becomes of the test. The system's base tree and apt's
// downloads are kept for later runs in $VELMORA_CLEAN_SYSTEM_CACHE (by default
// ~/.cache/velmora-host/clean-system of the account running it); a run makes its own copy of
// the base tree there and removes it at the end, with every process still running inside.

#include "tests/support/cdg_stream.h"
#include "tests/support/https_server.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/signing_key.h"
#include "tests/support/program_run.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/base/json.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/update/download.h"
#include "velmora/update/feed.h"
#include "velmora/update/installer.h"
#include "velmora/platform/packages/release.h"
#include "velmora/root_install/root_install.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::json::Json;

namespace {

// A start, a song, a close or a small install, on a machine loaded at twice its cores.
constexpr int STEP_MS = 180000;
// apt with a few hundred packages to fetch and unpack, or debootstrap.
constexpr int APT_MS = 1200000;
// The new account of the host.
constexpr int HOST_UID = 1000;
const QString HOST_NAME = QStringLiteral("kj");
const QString HOME = QStringLiteral("/home/kj");
const QString DATA = HOME + QStringLiteral("/.config/VelmoraHost");
const QString BACKUPS = HOME + QStringLiteral("/Documents/Velmora Host Backups");
const QString TITLE = QStringLiteral("^Velmora Host %1$").arg(QRegularExpression::escape(QLatin1String(APP_VERSION)));

using Ran = test::ProgramRun;

QString cache_root() {
    const QString set = qEnvironmentVariable("VELMORA_CLEAN_SYSTEM_CACHE");
    if (!set.isEmpty()) return set;
    // The test process's HOME is its temporary profile: the account's own home keeps the cache.
    const passwd* pw = ::getpwuid(::geteuid());
    return QString::fromLocal8Bit(pw ? pw->pw_dir : "/root") + QStringLiteral("/.cache/velmora-host/clean-system");
}

// The Debian source apt is configured with here: the address and the suite of the first
// "deb" entry whose suite is a release (no "-updates" or "-security"), deb822 or one-line form.
struct Source {
    QString uri, suite;
};
std::optional<Source> debian_source() {
    QStringList files{QStringLiteral("/etc/apt/sources.list")};
    const QDir parts(QStringLiteral("/etc/apt/sources.list.d"));
    for (const QString& f : parts.entryList({QStringLiteral("*.list"), QStringLiteral("*.sources")}, QDir::Files, QDir::Name))
        files << parts.filePath(f);
    static const QRegularExpression release(QStringLiteral("^[a-z]+$"));
    for (const QString& file : files) {
        const QString text = test::read_text(file);
        if (file.endsWith(QStringLiteral(".sources"))) {
            for (const QString& stanza : text.split(QRegularExpression(QStringLiteral("\\n\\s*\\n")))) {
                QMap<QString, QStringList> fields;
                for (const QString& line : stanza.split(QLatin1Char('\n'))) {
                    if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char(':'))) continue;
                    fields[line.section(QLatin1Char(':'), 0, 0).trimmed().toLower()] =
                        line.section(QLatin1Char(':'), 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                }
                if (!fields.value(QStringLiteral("types")).contains(QStringLiteral("deb")) ||
                    fields.value(QStringLiteral("enabled")).contains(QStringLiteral("no")) ||
                    fields.value(QStringLiteral("uris")).isEmpty())
                    continue;
                for (const QString& suite : fields.value(QStringLiteral("suites")))
                    if (release.match(suite).hasMatch()) return Source{fields[QStringLiteral("uris")].first(), suite};
            }
        } else {
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                QString l = line.section(QLatin1Char('#'), 0, 0);
                l.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")));
                const QStringList w = l.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (w.size() >= 3 && w[0] == QStringLiteral("deb") && release.match(w[2]).hasMatch())
                    return Source{w[1], w[2]};
            }
        }
    }
    return std::nullopt;
}

// How a command enters the system: the tree, the account it runs as (0: root), its environment,
// and whether apt's kept downloads are mounted at /var/cache/apt/archives.
struct Entry {
    QString root;
    int uid = 0;
    QStringList env;
    QString archives;
};

// Sets `p` up to run `cmd` (looked up on the system's PATH by its env) inside the system.
void enter(QProcess& p, const Entry& e, const QStringList& cmd) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    for (const QString& kv : e.env) env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral("/usr/bin/env"));
    p.setArguments(cmd);
    p.setStandardInputFile(QProcess::nullDevice());
    // Everything the child needs is made here: after the fork it only makes system calls.
    const QByteArray root = QFile::encodeName(e.root);
    const QByteArray proc = root + "/proc", dev = root + "/dev", sys = root + "/sys";
    const QByteArray archives = QFile::encodeName(e.archives), archives_at = root + "/var/cache/apt/archives";
    const int uid = e.uid;
    p.setChildProcessModifier([=] {
        auto fail = [](const char* what) {
            (void)!::write(2, what, std::strlen(what));
            ::_exit(125);
        };
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::unshare(CLONE_NEWNS) != 0) fail("entering the system: unshare failed\n");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("entering the system: / stays shared\n");
        if (::mount("proc", proc.constData(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            fail("entering the system: no /proc\n");
        if (::mount("/dev", dev.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0) fail("entering the system: no /dev\n");
        if (::mount("sysfs", sys.constData(), "sysfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            fail("entering the system: no /sys\n");
        if (!archives.isEmpty() && ::mount(archives.constData(), archives_at.constData(), nullptr, MS_BIND, nullptr) != 0)
            fail("entering the system: no download folder\n");
        if (::chroot(root.constData()) != 0 || ::chdir("/") != 0) fail("entering the system: chroot failed\n");
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid_t(uid)) != 0))
            fail("entering the system: the account could not be taken\n");
    });
}

// A program on this machine (not in the system).
Ran run_here(const QString& program, const QStringList& args, int timeout_ms = STEP_MS) {
    return test::run_program(program, args, timeout_ms);
}

// Kills every process whose root is inside `tree` (what a run left running there).
void kill_inside(const QString& tree) {
    const QString canonical = QFileInfo(tree).canonicalFilePath();
    if (canonical.isEmpty()) return;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int n = pid.toInt(&number);
        if (!number) continue;
        const QString root = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/root")).symLinkTarget();
        if (root == canonical || root.startsWith(canonical + QLatin1Char('/'))) ::kill(n, SIGKILL);
    }
}

// Removes a tree on this machine's own file system only (never through a mount).
void remove_tree(const QString& tree) {
    kill_inside(tree);
    run_here(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--one-file-system"), tree});
}

// Holds an exclusive lock on a file while it lives (blocking until it has it): runs on this
// machine that share the cache take turns at making the base tree and at apt's downloads.
class CacheLock {
public:
    explicit CacheLock(const QString& path) : _fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (_fd >= 0) ::flock(_fd, LOCK_EX);
    }
    ~CacheLock() {
        if (_fd >= 0) ::close(_fd);
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

private:
    int _fd;
};

// The SHA-256 of every file below `dir`, by its path there: what the host keeps.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        files.insert(QDir(dir).relativeFilePath(path), h.result().toHex());
    }
    return files;
}

// The files that differ between two snapshots (gone, new or changed).
QStringList changed(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after) {
    QStringList out;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value()) out << it.key();
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key())) out << it.key();
    return out;
}

// The number of distinct colours in a picture.
int colours_in(const QImage& picture) {
    QSet<QRgb> seen;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) seen.insert(picture.pixel(x, y) & 0xffffff);
    return int(seen.size());
}

// The share of a picture's pixels of a strong colour (far from grey).
double share_colourful(const QImage& picture) {
    qint64 n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            const int hi = std::max({qRed(c), qGreen(c), qBlue(c)}), lo = std::min({qRed(c), qGreen(c), qBlue(c)});
            n += hi - lo > 100;
        }
    return double(n) / double(std::max<qint64>(1, qint64(picture.width()) * picture.height()));
}

// The share of a picture's pixels that are exactly `colour`.
double share_of(const QImage& picture, QRgb colour) {
    qint64 same = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) same += (picture.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return double(same) / double(std::max<qint64>(1, qint64(picture.width()) * picture.height()));
}

// The clean system of one run.
class CleanSystem : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "The clean-system test of the package needs root, to make a Debian system and enter it "
                            "with chroot: skipped.";
        for (const char* tool : {"debootstrap", "dpkg-deb", "Xvfb", "xdotool", "import", "ffmpeg"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << "The clean-system test of the package needs " << tool
                             << ", which is not installed here (scripts/install-deps installs it): skipped.";
        const std::optional<Source> source = debian_source();
        if (!source) GTEST_SKIP() << "No Debian source is configured for apt here: the clean-system test is skipped.";
        const QStringList debs = QDir(QStringLiteral(VELMORA_BINARY_DIR "/package-test"))
                                     .entryList({QStringLiteral("velmora-host_*.deb")}, QDir::Files);
        ASSERT_EQ(debs.size(), 1) << "no package in " VELMORA_BINARY_DIR "/package-test (made by Package.Builds)";
        package = QStringLiteral(VELMORA_BINARY_DIR "/package-test/") + debs.first();

        cache = cache_root();
        ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/runs")));
        ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/archives/partial")));
        archives = cache + QStringLiteral("/archives");
        // What runs that were cut short left behind (their test process is gone).
        for (const QString& old : QDir(cache + QStringLiteral("/runs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (::kill(pid_t(old.section(QLatin1Char('-'), 0, 0).toInt()), 0) != 0 && errno == ESRCH)
                remove_tree(cache + QStringLiteral("/runs/") + old);
        const QString base = make_base(*source);
        ASSERT_FALSE(base.isEmpty()) << base_failure.toStdString();
        root = cache + QStringLiteral("/runs/%1-%2").arg(::getpid()).arg(QDateTime::currentMSecsSinceEpoch());
        const Ran copied = run_here(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--reflink=auto"), base, root});
        ASSERT_EQ(copied.code, 0) << copied.out.toStdString();
        prepare();
    }

    void TearDown() override {
        for (const auto& p : processes) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(10000);
        }
        processes.clear();
        if (!root.isEmpty()) {
            if (HasFailure()) std::fprintf(stderr, "%s", qPrintable(QStringLiteral("The host's log:\n") + host_log()));
            step(QStringLiteral("removing the system"));
            remove_tree(root);
            step(QStringLiteral("removed"));
        }
    }

    // debootstrap's tree of the suite, made once and kept; empty (with base_failure) when it
    // could not be made.
    QString make_base(const Source& source) {
        const QString base = cache + QLatin1Char('/') + source.suite;
        CacheLock lock(cache + QStringLiteral("/lock"));
        if (QFileInfo::exists(base + QStringLiteral(".ready"))) return base;
        remove_tree(base + QStringLiteral(".new"));
        remove_tree(base);
        // debootstrap mounts /proc and /sys inside the tree while it works: in a namespace of its own.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setProgram(QStringLiteral("debootstrap"));
        p.setArguments({QStringLiteral("--variant=minbase"), source.suite, base + QStringLiteral(".new"), source.uri});
        p.setChildProcessModifier([] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(125);
        });
        p.start();
        const Ran r = test::finish_program(p, APT_MS);
        if (r.code != 0 || !QDir().rename(base + QStringLiteral(".new"), base)) {
            base_failure = QStringLiteral("debootstrap failed:\n") + r.out.right(4000);
            return QString();
        }
        test::write_file(base + QStringLiteral(".ready"), source.uri.toUtf8() + ' ' + source.suite.toUtf8() + '\n');
        return base;
    }

    // The copy made ready as an administrator would before installing: apt reads this machine's
    // sources, services are not started inside (there is no init), dpkg does not wait for the
    // disk after each file.
    void prepare() {
        for (const QString& f : {QStringLiteral("/etc/apt/sources.list"), QStringLiteral("/etc/apt/sources.list.d")})
            run_here(QStringLiteral("rm"), {QStringLiteral("-rf"), root + f});
        ASSERT_EQ(run_here(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("/etc/apt/sources.list.d"),
                                                 root + QStringLiteral("/etc/apt/")}).code, 0);
        if (QFileInfo::exists(QStringLiteral("/etc/apt/sources.list")))
            QFile::copy(QStringLiteral("/etc/apt/sources.list"), root + QStringLiteral("/etc/apt/sources.list"));
        test::write_file(root + QStringLiteral("/usr/sbin/policy-rc.d"), "#!/bin/sh\nexit 101\n");
        QFile::setPermissions(root + QStringLiteral("/usr/sbin/policy-rc.d"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        test::write_file(root + QStringLiteral("/etc/dpkg/dpkg.cfg.d/unsafe-io"), "force-unsafe-io\n");
    }

    // Runs `cmd` inside as root (or as the host, `uid`), waits for it.
    Ran in_system(const QStringList& cmd, int timeout_ms = STEP_MS, int uid = 0, const QStringList& env = {},
                  bool with_archives = false) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        enter(p, Entry{root, uid, env, with_archives ? archives : QString()}, cmd);
        p.start();
        return test::finish_program(p, timeout_ms);
    }

    // apt inside, with the kept downloads (one run of this machine at a time uses them).
    Ran apt(const QStringList& args, int timeout_ms = APT_MS) {
        CacheLock lock(cache + QStringLiteral("/lock"));
        return in_system(QStringList{QStringLiteral("apt-get"), QStringLiteral("--yes")} + args, timeout_ms, 0,
                         {QStringLiteral("DEBIAN_FRONTEND=noninteractive")}, true);
    }

    QString version_installed() {
        const Ran r = in_system({QStringLiteral("dpkg-query"), QStringLiteral("--show"),
                                 QStringLiteral("--showformat=${db:Status-Status} ${Version}"), platform::PACKAGE_NAME});
        return r.code == 0 ? r.out.trimmed() : QStringLiteral("not installed");
    }

    // A process started inside that lives on (kept until the test ends).
    QProcess* start_in_system(const QStringList& cmd, int uid, const QStringList& env) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        enter(*p, Entry{root, uid, env, QString()}, cmd);
        p->start();
        EXPECT_TRUE(p->waitForStarted(30000)) << cmd.join(' ').toStdString();
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    // The host's environment on the desktop.
    QStringList host_env() const {
        return {QStringLiteral("HOME=") + HOME, QStringLiteral("USER=") + HOST_NAME, QStringLiteral("LOGNAME=") + HOST_NAME,
                QStringLiteral("SHELL=/bin/bash"), QStringLiteral("DISPLAY=") + xvfb->display(),
                // Debian's ~/.profile puts the account's own programs first.
                QStringLiteral("PATH=") + HOME + QStringLiteral("/.local/bin:/usr/local/bin:/usr/bin:/bin"),
                QStringLiteral("XDG_RUNTIME_DIR=/run/user/%1").arg(HOST_UID),
                // No sound card here, and no GPU for mpv's own window in the singer screen.
                QStringLiteral("VELMORA_MPV_EXTRA=--ao=null --vo=x11"), QStringLiteral("VELMORA_NET_LOOPBACK_ONLY=1")};
    }

    // The desktop entry's Exec line, split into words (it has no field codes).
    QStringList exec_line() {
        const QString entry = test::read_text(root + QStringLiteral("/usr/share/applications/") + config::APP_ID +
                                              QStringLiteral(".desktop"));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption).match(entry);
        return m.hasMatch() ? m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
    }

    // The program started as the host from the menu; its window's id once it is up.
    QString start_host(QProcess** proc = nullptr) {
        QProcess* p = start_in_system(exec_line(), HOST_UID, host_env());
        if (proc) *proc = p;
        const QStringList ids = test::wait_for_windows(xvfb->display(), TITLE, STEP_MS);
        return ids.isEmpty() ? QString() : ids.first();
    }

    // Closes the program as a log-out would (SIGTERM) and waits for its end; its exit code.
    static int close_host(QProcess* p) {
        ::kill(pid_t(p->processId()), SIGTERM);
        if (!p->waitForFinished(STEP_MS)) {
            p->kill();
            p->waitForFinished(10000);
            return -1;
        }
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    void keys(const QString& window, const QStringList& keys) {
        test::xdotool(xvfb->display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        test::xdotool(xvfb->display(), QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
    }

    QString host_log() const { return test::read_text(root + DATA + QStringLiteral("/logs/velmorahost.log")); }
    // Waits for `needle` in the log after its first `mark` characters (what this run wrote).
    bool wait_for_log(qsizetype mark, const QString& needle, int ms = STEP_MS) const {
        return test::wait_until([&] { return host_log().indexOf(needle, mark) >= 0; }, ms);
    }

    // Waits until the picture inside window `id` passes `shows`; the last one is kept as <name>.png.
    bool wait_for_picture(const QString& id, const QString& name, const std::function<bool(const QImage&)>& shows) {
        return test::wait_until(
            [&] {
                const QImage p = window_shot(id, name);
                return !p.isNull() && shows(p);
            },
            STEP_MS);
    }

    // The show as the database holds it: the singers, the rotation and the history.
    QList<QStringList> show_rows() const {
        QList<QStringList> rows(3);
        SQLite::Database db((root + DATA + QStringLiteral("/velmorahost.db")).toStdString(), SQLite::OPEN_READONLY);
        const char* queries[] = {"SELECT id || ' ' || name FROM singers ORDER BY id",
                                 "SELECT pos || ' ' || singer_id FROM rotation ORDER BY pos",
                                 "SELECT singer_id || ' ' || path || ' ' || sung_at FROM history ORDER BY id"};
        for (int i = 0; i < 3; ++i) {
            SQLite::Statement q(db, queries[i]);
            while (q.executeStep()) rows[i] << QString::fromStdString(q.getColumn(0).getString());
        }
        return rows;
    }

    // The program's version with its last number one up: the next release's.
    static QString next_version() {
        QStringList parts = QString::fromLatin1(APP_VERSION).split(QLatin1Char('.'));
        parts.last() = QString::number(parts.last().toInt() + 1);
        return parts.join(QLatin1Char('.'));
    }

    // The next release's package: this package with the higher version (the same files) and the
    // test's key as the maker's; with `name` or `architecture`, another program's or another
    // computer's, and with `evil` an attacker's, whose maintainer script leaves /ran-as-root
    // when it runs.
    QString make_next_package(const QString& version, const QString& name = QString(), const QString& architecture = QString(),
                              bool evil = false) {
        const QString work = test::make_temp_dir(QStringLiteral("next"));
        if (run_here(QStringLiteral("dpkg-deb"), {QStringLiteral("--raw-extract"), package, work + QStringLiteral("/tree")}).code != 0)
            return QString();
        const QString control = work + QStringLiteral("/tree/DEBIAN/control");
        QString text = test::read_text(control);
        auto set = [&](const char* field, const QString& value) {
            if (value.isEmpty()) return;
            text.replace(QRegularExpression(QStringLiteral("^%1: .*$").arg(QLatin1String(field)), QRegularExpression::MultilineOption),
                         QLatin1String(field) + QStringLiteral(": ") + value);
        };
        set("Version", platform::package_version(version));
        set("Package", name);
        set("Architecture", architecture);
        test::write_file(control, text.toUtf8());
        if (maker) {
            const QString keyring = work + QStringLiteral("/tree") + QLatin1String(root_install::KEYRING_PATH);
            if (!QFile::remove(keyring) || !QFile::copy(maker->keyring(), keyring)) return QString();
            QFile::setPermissions(keyring, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        if (!name.isEmpty() || !architecture.isEmpty() || evil) {
            const QString script = test::write_file(work + QStringLiteral("/tree/DEBIAN/postinst"), "#!/bin/sh\ntouch /ran-as-root\n");
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        const QString out = work + QLatin1Char('/') +
                            QFileInfo(package).fileName().replace(QLatin1String(APP_VERSION), version);
        const Ran built = run_here(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("--build"),
                                                               work + QStringLiteral("/tree"), out});
        return built.code == 0 ? out : QString();
    }

    // The maker's detached signature of `file` (beside it, as the feed's publisher keeps it).
    QString signed_by_maker(const QString& file) { return file.isEmpty() ? QString() : maker->sign(file, file + QStringLiteral(".asc")); }

    // Marks the start of a step in the test's output, with the time since the test began.
    void step(const QString& name) {
        if (!clock.isValid()) clock.start();
        std::fprintf(stderr, "[clean system] %6.1f s: %s\n", clock.elapsed() / 1000.0, qPrintable(name));
    }

    // The screen's picture inside window `id`.
    QImage window_shot(const QString& id, const QString& name) {
        const QString png = test::make_temp_dir(QStringLiteral("shots")) + QLatin1Char('/') + name + QStringLiteral(".png");
        const Ran grab = run_here(QStringLiteral("import"), {QStringLiteral("-display"), xvfb->display(),
                                                             QStringLiteral("-window"), QStringLiteral("root"), png});
        if (grab.code != 0) return {};
        const QString geo = test::xdotool(xvfb->display(), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        auto value = [&](const char* key) {
            return QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(key))).match(geo).captured(1).toInt();
        };
        const QImage shot = QImage(png).convertToFormat(QImage::Format_RGB32);
        const QImage part = shot.copy(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
        part.save(png);
        return part;
    }

    // Writes the host's settings (the program is closed): `changes` over what is there.
    void set_settings(const Json& changes) {
        const QString path = root + DATA + QStringLiteral("/settings.json");
        Json s = QFileInfo::exists(path) ? json::loads(test::read_text(path).toUtf8()) : Json::object();
        for (const auto& [k, v] : changes.items()) s[k] = v;
        test::write_file(path, QByteArray::fromStdString(json::dumps(s)));
        own(path);
    }

    // Gives a file inside to the host (written from here as root).
    void own(const QString& path) {
        const QByteArray p = QFile::encodeName(path);
        ASSERT_EQ(::chown(p.constData(), HOST_UID, HOST_UID), 0) << p.constData();
    }

    QElapsedTimer clock;
    // The maker's key pair of this run: the packages it installs trust its public half.
    std::unique_ptr<test::SigningKey> maker;
    QString package;  // the package under test (with the run's key as the maker's)
    QString cache, archives, root, base_failure;
    std::unique_ptr<test::Xvfb> xvfb;
    std::vector<std::unique_ptr<QProcess>> processes;
};

}  // namespace

TEST_F(CleanSystem, InstalledUsedRemovedReinstalledAndUpdated) {
    // ---- the package goes in with what it needs, as a host installs it ----------------------
    step(QStringLiteral("install"));
    // The package as the maker builds it, with this run's key standing for the maker's.
    maker = std::make_unique<test::SigningKey>(QStringLiteral("Velmora Host test releases <releases@velmora.example>"));
    ASSERT_TRUE(maker->ok());
    package = make_next_package(QLatin1String(APP_VERSION));
    ASSERT_FALSE(package.isEmpty());
    const QString deb_name = QFileInfo(package).fileName();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/tmp/package")));
    ASSERT_TRUE(QFile::copy(package, root + QStringLiteral("/tmp/package/") + deb_name));
    Ran r = apt({QStringLiteral("update")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    r = apt({QStringLiteral("install"), QStringLiteral("/tmp/package/") + deb_name});
    ASSERT_EQ(r.code, 0) << r.out.right(6000).toStdString();
    ASSERT_EQ(version_installed(), QStringLiteral("installed ") + platform::package_version(QLatin1String(APP_VERSION)));
    const Ran listed = in_system({QStringLiteral("dpkg-query"), QStringLiteral("--listfiles"), platform::PACKAGE_NAME});
    ASSERT_EQ(listed.code, 0);
    const QStringList files = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& f : {QStringLiteral("/usr/bin/velmorahost"),
                             QStringLiteral("/usr/share/applications/") + config::APP_ID + ".desktop",
                             QStringLiteral("/usr/share/velmora-host/backgrounds/starfield.zip")})
        EXPECT_TRUE(files.contains(f)) << f.toStdString();

    // ---- a new account with a small library, and the feed's server ---------------------------
    step(QStringLiteral("account"));
    r = in_system({QStringLiteral("useradd"), QStringLiteral("--create-home"), QStringLiteral("--uid"),
                   QString::number(HOST_UID), QStringLiteral("--shell"), QStringLiteral("/bin/bash"), HOST_NAME});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    const QString runtime = root + QStringLiteral("/run/user/%1").arg(HOST_UID);
    ASSERT_TRUE(QDir().mkpath(runtime));
    own(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString songs = HOME + QStringLiteral("/Karaoke");
    ASSERT_TRUE(QDir().mkpath(root + songs));
    // Ten seconds each: long enough for pictures of them on a busy machine.
    ASSERT_FALSE(test::make_tone(root + songs + QStringLiteral("/Ann Artist - Sing Along.mp3"), 10.0).isEmpty());
    test::write_file(root + songs + QStringLiteral("/Ann Artist - Sing Along.cdg"), test::song_cdg(10));
    ASSERT_FALSE(test::make_video(root + songs + QStringLiteral("/Bob Band - Video Night.mp4"), 10.0).isEmpty());
    for (const QString& f : QDir(root + songs).entryList(QDir::Files)) own(root + songs + QLatin1Char('/') + f);
    own(root + songs);
    ASSERT_TRUE(QDir().mkpath(root + DATA));
    own(root + HOME + QStringLiteral("/.config"));
    own(root + DATA);
    QFile::setPermissions(root + DATA, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Over SSH, with no display: the version and the usage, and nothing written for them.
    {
        const QMap<QString, QByteArray> home = snapshot(root + HOME);
        const QStringList env{QStringLiteral("HOME=") + HOME, QStringLiteral("USER=") + HOST_NAME};
        r = in_system({QStringLiteral("velmorahost"), QStringLiteral("--version")}, STEP_MS, HOST_UID, env);
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("velmorahost ") + QLatin1String(APP_VERSION) + QLatin1Char('\n'));
        r = in_system({QStringLiteral("velmorahost"), QStringLiteral("--help")}, STEP_MS, HOST_UID, env);
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: velmorahost [--version | --help]\n"))) << r.out.toStdString();
        EXPECT_EQ(QDir(root + DATA).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_EQ(changed(home, snapshot(root + HOME)), QStringList());
    }
    // The account's own programs, first in its PATH, each leaving a mark if it ever runs.
    for (const char* tool : {"apt-get", "pkexec", "dpkg-deb", "dpkg"}) {
        const QString stand_in = test::write_file(root + HOME + QStringLiteral("/.local/bin/") + QLatin1String(tool),
                                                  "#!/bin/sh\necho \"$0 $*\" >> /tmp/stand-in-ran\n");
        QFile::setPermissions(stand_in, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        own(stand_in);
    }
    own(root + HOME + QStringLiteral("/.local/bin"));
    own(root + HOME + QStringLiteral("/.local"));
    // The system trusts the test authority, as it would a company's own.
    ASSERT_TRUE(test::test_pki().ok);
    ASSERT_TRUE(QFile::copy(test::test_pki().ca_cert, root + QStringLiteral("/usr/local/share/ca-certificates/velmora-test.crt")));
    r = in_system({QStringLiteral("update-ca-certificates")});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    // The feed says this version is the newest until the update below.
    server.set_fallback(test::Reply::with(200, QByteArray::fromStdString(json::dumps(
                                                   Json{{"version", APP_VERSION}, {"linux", {{"url", "https://x.invalid/a.deb"}}}}))));
    set_settings({{"library_folders", Json::array({songs.toStdString()})},
                  {"update_feed", (server.url() + QStringLiteral("/feed.json")).toStdString()},
                  {"onboarding_seen", true},
                  {"break_video", "starfield"}});

    // ---- the program from the menu: the window and its class, the library scanned -------------
    step(QStringLiteral("first start"));
    xvfb = std::make_unique<test::Xvfb>(QStringLiteral("1366x768x24"));
    ASSERT_TRUE(xvfb->ok());
    QProcess* host = nullptr;
    qsizetype mark = host_log().size();
    QString window = start_host(&host);
    ASSERT_FALSE(window.isEmpty()) << "the program started from its desktop entry showed no window";
    // The dock groups the window with its desktop entry by the window's class.
    EXPECT_FALSE(test::shown_top_level_windows(xvfb->display(), QStringLiteral("^Velmora Host$")).isEmpty());
    ASSERT_TRUE(wait_for_log(mark, QStringLiteral("status: Library ready: Karaoke has 2 songs")));
    EXPECT_EQ(close_host(host), 0);

    // ---- tonight's show: Ann sings the CD+G song, Bob the video -------------------------------
    {
        SQLite::Database db((root + DATA + QStringLiteral("/velmorahost.db")).toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction t(db);
        SQLite::Statement songs_q(db, "SELECT path, artist, title, discid, duration FROM songs ORDER BY path");
        int pos = 0;
        while (songs_q.executeStep()) {
            SQLite::Statement singer(db, "INSERT INTO singers (name, created) VALUES (?, datetime('now'))");
            singer.bind(1, pos == 0 ? "Ann" : "Bob");
            singer.exec();
            const int64_t id = db.getLastInsertRowid();
            SQLite::Statement turn(db, "INSERT INTO rotation (pos, singer_id) VALUES (?, ?)");
            turn.bind(1, pos);
            turn.bind(2, id);
            turn.exec();
            SQLite::Statement queued(db, "INSERT INTO queue (singer_id, path, artist, title, discid, duration, key, tempo, "
                                         "pos, added) VALUES (?, ?, ?, ?, ?, ?, 0, 100, 0, datetime('now'))");
            queued.bind(1, id);
            for (int c = 0; c < 4; ++c) queued.bind(c + 2, songs_q.getColumn(c).getString());
            queued.bind(6, songs_q.getColumn(4).getDouble());
            queued.exec();
            ++pos;
        }
        t.commit();
        ASSERT_EQ(pos, 2);
    }
    for (const QString& f : QDir(root + DATA).entryList({QStringLiteral("velmorahost.db*")}, QDir::Files))
        own(root + DATA + QLatin1Char('/') + f);

    step(QStringLiteral("show"));
    mark = host_log().size();
    window = start_host(&host);
    ASSERT_FALSE(window.isEmpty());
    // The singer screen's player is up before the first song starts.
    ASSERT_TRUE(wait_for_log(mark, QStringLiteral("mpv [vid1] connected")));
    keys(window, {QStringLiteral("ctrl+n")});
    const QStringList screens = test::wait_for_windows(xvfb->display(), QStringLiteral("^Velmora Host - Vid 1$"), STEP_MS);
    ASSERT_FALSE(screens.isEmpty()) << "no singer screen";
    const QString screen = screens.first();
    // Ann's CD+G song: its graphics (lines of coloured tiles) drawn over black on the singer
    // screen while mpv plays the sound.
    ASSERT_TRUE(wait_for_picture(screen, QStringLiteral("cdg"), [](const QImage& p) {
        return share_of(p, qRgb(0, 0, 0)) > 0.6 && share_colourful(p) > 0.02;
    })) << "no CD+G graphics on the singer screen";
    ASSERT_TRUE(wait_for_log(mark, QStringLiteral("status: Ann finished 'Sing Along' (saved to history)")));
    // Between singers UP NEXT shows over its moving background (the built-in one of the package),
    // not over the plain colour it keeps without one.
    ASSERT_TRUE(wait_for_picture(screen, QStringLiteral("upnext"), [](const QImage& p) {
        return share_of(p, qRgb(0x0b, 0x0d, 0x12)) < 0.05 && share_of(p, qRgb(0, 0, 0)) < 0.3 && colours_in(p) > 100;
    })) << "UP NEXT shows no background";
    keys(window, {QStringLiteral("ctrl+n")});
    // Bob's video, drawn by mpv into the singer screen: the test picture's bars.
    ASSERT_TRUE(wait_for_picture(screen, QStringLiteral("video"), [](const QImage& p) {
        return share_of(p, qRgb(255, 255, 0)) > 0.01 && share_of(p, qRgb(0, 255, 0)) > 0.01;
    })) << "no video on the singer screen";
    ASSERT_TRUE(wait_for_log(mark, QStringLiteral("status: Bob finished 'Video Night' (saved to history)")));
    // The update check (4 s after the start) has reached the feed over HTTPS by now.
    ASSERT_TRUE(server.wait_for_requests(1, STEP_MS));
    EXPECT_EQ(close_host(host), 0);
    {
        const QString text = host_log().mid(mark);
        // Clean: nothing missing, no certificate trouble, no warning at all. ("NO AUDIO DEVICE"
        // in the status lines is mpv's null sound output of this test: there is no sound card.)
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral(" (WARNING|ERROR|CRITICAL) ")))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("missing"), Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(QStringLiteral("certificate"), Qt::CaseInsensitive));
        EXPECT_TRUE(text.contains(QStringLiteral("main: program files: /usr/share/velmora-host\n")));
    }

    // ---- purge: every file of the package goes, the show and its backups stay -----------------
    step(QStringLiteral("purge"));
    // (The show is read first: a reader of the database touches its shared-memory file.)
    const QList<QStringList> show = show_rows();
    ASSERT_EQ(show[2].size(), 2) << "the history holds the two songs";
    const QMap<QString, QByteArray> data = snapshot(root + DATA), backups = snapshot(root + BACKUPS);
    ASSERT_FALSE(backups.isEmpty()) << "no backup was made";
    QStringList gone;  // the package's files and folders of its own, as they were
    for (const QString& f : files)
        if (!QFileInfo(root + f).isDir() || f.contains(QStringLiteral("velmora"))) gone << f;
    r = apt({QStringLiteral("purge"), platform::PACKAGE_NAME});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_EQ(version_installed(), QStringLiteral("not installed"));
    for (const QString& f : gone) EXPECT_FALSE(QFileInfo::exists(root + f)) << "left behind: " << f.toStdString();
    EXPECT_EQ(changed(data, snapshot(root + DATA)), QStringList()) << "the data folder changed";
    EXPECT_EQ(changed(backups, snapshot(root + BACKUPS)), QStringList()) << "the backups changed";

    // ---- installed again: the same show -------------------------------------------------------
    step(QStringLiteral("reinstall"));
    r = apt({QStringLiteral("install"), QStringLiteral("/tmp/package/") + deb_name});
    ASSERT_EQ(r.code, 0) << r.out.right(6000).toStdString();
    // The next release, and a damaged copy of it for the first offer.
    const QString next = next_version();
    const QString next_deb = make_next_package(next);
    ASSERT_FALSE(next_deb.isEmpty());
    QByteArray next_bytes;
    {
        QFile f(next_deb);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        next_bytes = f.readAll();
    }
    const QString next_url = server.url() + QStringLiteral("/dl/") + QFileInfo(next_deb).fileName();
    const Json feed = update::make_feed(QString(), next, QString(), {QStringLiteral("The next release")},
                                     QDate::currentDate().toString(Qt::ISODate),
                                     {{platform::RELEASE_TAG, next_deb, next_url, signed_by_maker(next_deb)}});
    ASSERT_TRUE(feed.contains(update::FEED_ENTRY));
    const QString downloads = root + DATA + QStringLiteral("/cache/VelmoraHostUpdate");

    // ---- offers refused before any password: each told in its sentence, nothing installed ------
    step(QStringLiteral("refused updates"));
    {
        QByteArray damaged = next_bytes;
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
        const QString arch = run_here(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out.trimmed();
        const QString other_arch = arch == QStringLiteral("arm64") ? QStringLiteral("amd64") : QStringLiteral("arm64");
        const QString older = QStringLiteral("0.1.0");
        struct Refused {
            QString file;    // what the feed offers as `next`
            QByteArray body;  // what the server sends (the file's bytes unless damaged)
            QString said;
            bool signed_ = true;  // the feed carries the maker's signature of the file
        };
        const QString not_installed = QStringLiteral("The update wasn't installed: ");
        const Refused refused[] = {
            {next_deb, {}, QStringLiteral("The update carries no signature of its maker, so it won't be installed."), false},
            {next_deb, damaged,
             QStringLiteral("The downloaded update didn't pass its safety check (it may be damaged). Nothing was installed - "
                            "please try again.")},
            {make_next_package(next, QStringLiteral("some-other-package")), {},
             not_installed + QStringLiteral("the downloaded file is the package of another program (some-other-package).")},
            {package, {},
             not_installed + QStringLiteral("the downloaded package is version %1, not newer than the installed %1.")
                                 .arg(platform::package_version(QLatin1String(APP_VERSION)))},
            {make_next_package(older), {},
             not_installed +
                 QStringLiteral("the downloaded package is version %1, not newer than the installed %2.").arg(platform::package_version(older), platform::package_version(QLatin1String(APP_VERSION)))},
            {make_next_package(next, QString(), other_arch), {},
             not_installed + QStringLiteral("the downloaded package is made for another kind of computer (%1; this one is %2).")
                                 .arg(other_arch, arch)},
        };
        int n = 0;
        for (const Refused& c : refused) {
            SCOPED_TRACE(c.said.toStdString());
            ++n;
            ASSERT_FALSE(c.file.isEmpty());
            QByteArray bytes = c.body;
            if (bytes.isEmpty()) {
                QFile f(c.file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                bytes = f.readAll();
            }
            const QString url = server.url() + QStringLiteral("/refused/%1/").arg(n) + QFileInfo(c.file).fileName();
            // The feed's checksum is the file's: only the damaged copy fails it.
            server.push(test::Reply::with(200, QByteArray::fromStdString(json::dumps(update::make_feed(
                                                   QString(), next, QString(), {}, QString(),
                                                   {{platform::RELEASE_TAG, c.file, url, c.signed_ ? signed_by_maker(c.file) : QString()}})))));
            // An unsigned offer is refused before its download.
            if (c.signed_) server.push(test::Reply::with(200, bytes));
            mark = host_log().size();
            window = start_host(&host);
            ASSERT_FALSE(window.isEmpty());
            // The offer between songs; Install Now is its default button.
            const QStringList offer = test::wait_for_windows(xvfb->display(), QStringLiteral("^Update available$"), STEP_MS);
            ASSERT_FALSE(offer.isEmpty()) << "no update offer";
            keys(offer.first(), {QStringLiteral("Return")});
            ASSERT_TRUE(wait_for_log(mark, QStringLiteral("Update not downloaded: ") + c.said));
            keys(offer.first(), {QStringLiteral("Escape")});
            EXPECT_EQ(close_host(host), 0);
            EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList()) << "a refused download stays on disk";
        }
        EXPECT_EQ(version_installed(), QStringLiteral("installed ") + platform::package_version(QLatin1String(APP_VERSION)));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/ran-as-root"))) << "a refused package's script ran";
        EXPECT_EQ(show_rows(), show) << "the show came back different";
    }

    // ---- handed over, not installed, and told by the reopened program --------------------------
    // The system's bus and its authority, as a desktop has them; the administrator's rule plays the
    // host giving the password when the system asks for it.
    // It answers only for the update's own action (pkexec finds it by the program it runs), after
    // the account's attacker below has had its turn when one is armed.
    const QString attacker = QStringLiteral("/usr/local/bin/velmora-update-attacker");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_update_attacker"), root + attacker));
    QFile::setPermissions(root + attacker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString meet = QStringLiteral("/tmp/attack");
    test::write_file(root + QStringLiteral("/etc/polkit-1/rules.d/50-velmora-test.rules"),
                     "polkit.addRule(function(action, subject) {\n"
                     "    if (action.id == \"" + QByteArray(root_install::POLKIT_ACTION) + "\" && subject.user == \"" +
                         HOST_NAME.toUtf8() + "\") {\n"
                         "        try { polkit.spawn([\"" + attacker.toUtf8() + "\", \"typed\", \"" + meet.toUtf8() + "\"]); } catch (e) {}\n"
                         "        return polkit.Result.YES;\n    }\n});\n");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/run/dbus")));
    QProcess* bus = start_in_system({QStringLiteral("dbus-daemon"), QStringLiteral("--system"), QStringLiteral("--nofork"),
                                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address")},
                                    0, {});
    ASSERT_TRUE(test::wait_until([&] { return bus->canReadLine() || bus->state() != QProcess::Running; }, STEP_MS));
    ASSERT_TRUE(bus->readLine().startsWith("unix:")) << "the system bus did not start";
    const QString update_log = root + DATA + QStringLiteral("/logs/update.log");
    // Offers the next release and takes Install Now; the program closes and its helper hands the
    // package over, then opens the program again: that program's pid.
    auto handed_over = [&]() -> qint64 {
        server.push(test::Reply::with(200, QByteArray::fromStdString(json::dumps(feed))));
        server.push(test::Reply::with(200, next_bytes));
        const qsizetype update_mark = test::read_text(update_log).size();
        window = start_host(&host);
        if (window.isEmpty()) return 0;
        const QStringList offer = test::wait_for_windows(xvfb->display(), QStringLiteral("^Update available$"), STEP_MS);
        if (offer.isEmpty()) return 0;
        keys(offer.first(), {QStringLiteral("Return")});
        // The program closes for the install...
        EXPECT_TRUE(host->waitForFinished(STEP_MS)) << "the program stayed open";
        EXPECT_EQ(host->exitCode(), 0);
        // ...and its helper hands the package over and opens it again.
        EXPECT_TRUE(test::wait_until(
            [&] { return test::read_text(update_log).indexOf(QStringLiteral("Velmora Host started again"), update_mark) >= 0; },
            APT_MS))
            << test::read_text(update_log).toStdString();
        const QStringList reopened = test::wait_for_windows(xvfb->display(), TITLE, STEP_MS);
        if (reopened.isEmpty()) return 0;
        return test::xdotool(xvfb->display(), {QStringLiteral("getwindowpid"), reopened.first()}).toLongLong();
    };
    auto end = [&](qint64 pid) {
        ::kill(pid_t(pid), SIGTERM);
        EXPECT_TRUE(test::wait_until([&] { return ::kill(pid_t(pid), 0) != 0; }, STEP_MS)) << "the reopened program did not close";
    };
    struct NotInstalled {
        QString step, said;
        std::function<void()> set_up, tear_down;
    };
    const QString pkexec = root + QStringLiteral("/usr/bin/pkexec");
    int lock_fd = -1;
    const NotInstalled not_installed[] = {
        // The password refused: pkexec (a recording stand-in in its place) ends with its status 127.
        {QStringLiteral("refused password"), QStringLiteral("The update wasn't installed: the password was refused."),
         [&] {
             ASSERT_TRUE(QFile::rename(pkexec, pkexec + QStringLiteral(".real")));
             test::write_file(pkexec, "#!/bin/sh\necho \"$*\" >> /tmp/pkexec-asked\n"
                                      "echo 'Error executing command as another user: Not authorized' >&2\nexit 127\n");
             QFile::setPermissions(pkexec, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                               QFile::ExeOther);
         },
         [&] {
             ASSERT_TRUE(QFile::remove(pkexec));
             ASSERT_TRUE(QFile::rename(pkexec + QStringLiteral(".real"), pkexec));
             // The system's pkexec was asked for the package's own root step, with the download,
             // its signature and the offered version.
             const QString got = downloads.mid(root.size()) + QLatin1Char('/') + update::installer_file_name(next_url);
             EXPECT_EQ(test::read_text(root + QStringLiteral("/tmp/pkexec-asked")),
                       QLatin1String(root_install::HELPER_PATH) + QLatin1Char(' ') + got + QLatin1Char(' ') +
                           update::signature_path(got) + QLatin1Char(' ') + platform::package_version(next) + QLatin1Char('\n'));
         }},
        // The system's own updates hold dpkg's lock (as apt takes it) all through the install.
        {QStringLiteral("held lock"),
         QStringLiteral("The update wasn't installed: another program is installing updates; try again in a few minutes."),
         [&] {
             lock_fd = ::open(QFile::encodeName(root + QStringLiteral("/var/lib/dpkg/lock-frontend")).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0640);
             ASSERT_GE(lock_fd, 0);
             struct flock lock {};
             lock.l_type = F_WRLCK;
             lock.l_whence = SEEK_SET;
             ASSERT_EQ(::fcntl(lock_fd, F_SETLK, &lock), 0);
         },
         [&] { ::close(lock_fd); }},
    };
    for (const NotInstalled& c : not_installed) {
        step(c.step);
        c.set_up();
        if (HasFatalFailure()) return;
        mark = host_log().size();
        const qint64 pid = handed_over();
        c.tear_down();
        ASSERT_GT(pid, 0) << "the program did not open again";
        // The reopened program says why, in a box and in its log, before any new offer.
        ASSERT_TRUE(wait_for_log(mark, QStringLiteral("velmora.updater: ") + c.said + QLatin1Char('\n')))
            << test::read_text(update_log).toStdString();
        EXPECT_TRUE(test::read_text(update_log).contains(c.said));
        const QStringList told = test::wait_for_windows(xvfb->display(), QStringLiteral("^Update$"), STEP_MS);
        ASSERT_FALSE(told.isEmpty()) << "the reopened program told nothing";
        keys(told.first(), {QStringLiteral("Return")});
        end(pid);
        EXPECT_EQ(version_installed(), QStringLiteral("installed ") + platform::package_version(QLatin1String(APP_VERSION)));
    }

    // ---- swapped while the password is asked for: root installs only the maker's signed package --
    // The helper is run as the account runs it (its download in place), and a process of the
    // account, watching with inotify, swaps the package once the administrator's rule is asked;
    // the rule lets the password through only after the swap. The attacker's package has the
    // right name and version and a maintainer script that leaves /ran-as-root.
    const QString result_file = root + DATA + QLatin1Char('/') + update::UPDATE_RESULT_NAME;
    const QString target = downloads + QLatin1Char('/') + update::installer_file_name(next_url);
    // Runs the helper on `deb` and its signature `sig` (none: no signature), with the attacker's
    // swap `mode` to `evil` (none: no attacker); what the next start will tell.
    auto direct = [&](const QString& deb, const QString& sig, const QString& mode, const QString& evil) -> QString {
        QDir(downloads).removeRecursively();
        QDir(downloads + QStringLiteral(".old")).removeRecursively();
        QFile::remove(result_file);
        QDir().mkpath(downloads);
        own(downloads);
        QFile::setPermissions(downloads, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const auto& [from, to] : {std::pair{deb, target}, std::pair{sig, update::signature_path(target)}}) {
            if (from.isEmpty()) continue;
            EXPECT_TRUE(QFile::copy(from, to));
            own(to);
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        }
        QDir(root + meet).removeRecursively();
        if (!mode.isEmpty()) {
            QDir().mkpath(root + meet);
            QFile::setPermissions(root + meet, QFileDevice::Permissions(0x7777));
            QFile::remove(root + QStringLiteral("/tmp/evil.deb"));
            EXPECT_TRUE(QFile::copy(evil, root + QStringLiteral("/tmp/evil.deb")));
            QFile::setPermissions(root + QStringLiteral("/tmp/evil.deb"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            start_in_system({attacker, QStringLiteral("swap"), mode, meet, target.mid(root.size()), QStringLiteral("/tmp/evil.deb")},
                            HOST_UID, host_env());
            test::write_file(root + meet + QStringLiteral("/armed"), "");
        }
        // It waits for a program that stays (the system's bus) after its result: it is ended then.
        QProcess* helper = start_in_system({QStringLiteral("velmorahost"), update::INSTALL_UPDATE_FLAG, target.mid(root.size()),
                                            QStringLiteral("--offered"), next, QStringLiteral("--after"),
                                            QString::number(bus->processId())},
                                           HOST_UID, host_env());
        EXPECT_TRUE(test::wait_until([&] { return test::read_text(result_file).contains(QStringLiteral("\"state\": \"done\"")); },
                                     APT_MS))
            << test::read_text(update_log).toStdString();
        helper->kill();
        helper->waitForFinished(30000);
        if (!mode.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(root + meet + QStringLiteral("/done")) && !QFileInfo::exists(root + meet + QStringLiteral("/failed")))
                << "the attacker did not swap the package";
        }
        QDir(root + meet).removeRecursively();
        const Json kept = json::loads(test::read_text(result_file).toUtf8());
        return kept.is_object() && kept.contains("message") ? json::to_qstring(kept["message"]) : QString();
    };
    {
        step(QStringLiteral("swaps"));
        const QString evil = make_next_package(next, QString(), QString(), true);
        ASSERT_FALSE(evil.isEmpty());
        const test::SigningKey stranger(QStringLiteral("Someone Else <else@velmora.example>"));
        ASSERT_TRUE(stranger.ok());
        const QString strangers = stranger.sign(evil, evil + QStringLiteral(".stranger.asc"));
        const QString signed_next = next_deb + QStringLiteral(".asc");
        const QString not_signed = QStringLiteral("The update wasn't installed: the downloaded package is not signed with its maker's key.");
        struct Swap {
            QString name, deb, sig, mode;
        };
        const Swap swaps[] = {
            {QStringLiteral("signed with another key"), evil, strangers, QString()},
            {QStringLiteral("renamed over"), next_deb, signed_next, QStringLiteral("rename")},
            {QStringLiteral("rewritten in place"), next_deb, signed_next, QStringLiteral("rewrite")},
            {QStringLiteral("folder swapped"), next_deb, signed_next, QStringLiteral("folder")},
        };
        for (const Swap& c : swaps) {
            SCOPED_TRACE(c.name.toStdString());
            EXPECT_EQ(direct(c.deb, c.sig, c.mode, evil), not_signed) << test::read_text(update_log).toStdString();
            EXPECT_EQ(version_installed(), QStringLiteral("installed ") + platform::package_version(QLatin1String(APP_VERSION)));
            EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/ran-as-root"))) << "the attacker's package ran as root";
        }
        QFile::remove(result_file);
        QDir(downloads).removeRecursively();
        QDir(downloads + QStringLiteral(".old")).removeRecursively();
    }

    // ---- the update: downloaded, checked, installed through pkexec, the program opened again ---
    step(QStringLiteral("update"));
    // Checks after the update find nothing (the reopened program is the next release).
    server.set_fallback(test::Reply::with(404, "{}"));
    mark = host_log().size();
    const qint64 pid = handed_over();
    ASSERT_GT(pid, 0) << "the program did not open again";
    EXPECT_TRUE(test::read_text(update_log).contains(QStringLiteral("Update installed: ") + update::installer_file_name(next_url)))
        << test::read_text(update_log).toStdString();
    EXPECT_EQ(version_installed(), QStringLiteral("installed ") + platform::package_version(next));
    // The reopened program says so (and has taken the result).
    EXPECT_TRUE(wait_for_log(mark, QStringLiteral("velmora.updater: Velmora Host was updated to ") + next + QStringLiteral(".\n")));
    // It runs the file the update put in place, not the one it replaced.
    // (The very file, whatever path /proc shows for it from where this test runs.)
    struct stat running {}, installed {};
    ASSERT_EQ(::stat(QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid)).constData(), &running), 0);
    ASSERT_EQ(::stat(QFile::encodeName(root + QStringLiteral("/usr/bin/velmorahost")).constData(), &installed), 0);
    EXPECT_TRUE(running.st_dev == installed.st_dev && running.st_ino == installed.st_ino);
    end(pid);
    EXPECT_EQ(show_rows(), show) << "the update lost the show";
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList()) << "the installed download stays on disk";
    EXPECT_FALSE(QFileInfo::exists(root + DATA + QLatin1Char('/') + update::UPDATE_RESULT_NAME));
    EXPECT_EQ(test::read_text(root + QStringLiteral("/tmp/stand-in-ran")), QString()) << "a program of the account's PATH ran";
    int downloads_asked = 0;
    for (const test::Received& got : server.received())
        downloads_asked += got.path == QStringLiteral("/dl/") + QFileInfo(next_deb).fileName();
    // The two that did not install, and the update.
    EXPECT_EQ(downloads_asked, 3);

    // ---- what the host sees if root skipped its checks: the truth from dpkg -------------------
    // A root step that installs whatever path it is given (the check left out) installs the
    // attacker's package, and the host is told the version dpkg reports, not "updated".
    step(QStringLiteral("a step skipped"));
    {
        const QString helper = root + QLatin1String(root_install::HELPER_PATH);
        ASSERT_TRUE(QFile::rename(helper, helper + QStringLiteral(".real")));
        test::write_file(helper, "#!/bin/sh\n/usr/bin/apt-get install --yes --no-remove \"$1\"\n");
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const QString higher = next + QStringLiteral(".1");
        const QString evil = make_next_package(higher, QString(), QString(), true);
        ASSERT_FALSE(evil.isEmpty());
        EXPECT_EQ(direct(next_deb, next_deb + QStringLiteral(".asc"), QStringLiteral("rename"), evil),
                  QStringLiteral("The update wasn't installed: the system's package tool reports version %1 installed, not %2.")
                      .arg(platform::package_version(higher), platform::package_version(next)));
        EXPECT_EQ(version_installed(), QStringLiteral("installed ") + platform::package_version(higher));
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/ran-as-root"))) << "the swap did not reach root in time";
        ASSERT_TRUE(QFile::remove(helper));
        ASSERT_TRUE(QFile::rename(helper + QStringLiteral(".real"), helper));
    }
    step(QStringLiteral("done"));
}

}  // namespace VELMORA_UNITY_ID
