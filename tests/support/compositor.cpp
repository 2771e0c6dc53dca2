/*
 * Starts a private headless sway session, runs programs and tools in it and turns what the tools
 * report into images and window lists. The constructor does the whole start in order: check the
 * programs, get an account when root, make the folder and configuration, start sway, then read the
 * session's names from a file that sway's first program writes. Those names feed session_env,
 * which tool and the programs under test rely on. run_as and give keep processes and files on the
 * same account. The destructor ends sway before it removes the folder.
 */
#include "tests/support/compositor.h"

#include "tests/support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRect>
#include <QStandardPaths>

#include <cstdlib>

#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace velmora::test {
namespace {

constexpr int START_WAIT_MS = 60000;
constexpr int TOOL_WAIT_MS = 30000;

// Folders of sessions whose test process is gone (killed): "velmora-wayland-<pid>-...".
void remove_stale_folders() {
    for (const QFileInfo& f : QDir(QStringLiteral("/tmp")).entryInfoList({QStringLiteral("velmora-wayland-*")},
                                                                        QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The process number is the third part of the name: velmora-wayland-4711-ab12cd gives
        // 4711. A folder whose process still runs stays, so tests running side by side keep
        // theirs.
        const QString pid = f.fileName().section(QLatin1Char('-'), 2, 2);
        if (!pid.isEmpty() && !QFileInfo::exists(QStringLiteral("/proc/") + pid))
            QDir(f.absoluteFilePath()).removeRecursively();
    }
}

QString make_folder() {
    // Not the test's own temporary folder, which only this account may enter.
    QByteArray pattern = "/tmp/velmora-wayland-" + QByteArray::number(::getpid()) + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
    // buffer and is read back only afterwards. The folder it makes has mode 0700.
    if (!::mkdtemp(pattern.data())) return {};
    return QString::fromLocal8Bit(pattern);
}

// "NAME=value" lines of `env` (what the session's first program was started with).
QString env_value(const QString& text, const QString& name) {
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char('='))) return line.mid(name.size() + 1);
    return {};
}

}  // namespace

// A step that fails leaves its reason in _why and returns with _ok still false, so the caller has
// to check ok() before using the session.
Compositor::Compositor(bool xwayland, int width, int height) {
    for (const char* name : {"sway", "swaymsg", "grim", "wtype"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty()) {
            _why = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(name));
            return;
        }
    if (xwayland && QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty()) {
        _why = QStringLiteral("Xwayland is not installed");
        return;
    }
    // sway refuses to run as root, so a root test needs a second account. It has to be there
    // before give() and run_as(), which without one leave ownership and user as they are.
    if (::geteuid() == 0) {
        _account = std::make_unique<OtherAccount>();
        if (!_account->ok()) {
            _why = QStringLiteral("no account of its own for the compositor: ") + _account->why();
            return;
        }
    }
    remove_stale_folders();
    _folder = make_folder();
    if (_folder.isEmpty()) {
        _why = QStringLiteral("no folder for the session");
        return;
    }
    _runtime = _folder + QStringLiteral("/run");
    QDir().mkpath(_runtime);
    // The runtime folder has to be private to its user, as the XDG rules for XDG_RUNTIME_DIR ask.
    QFile::setPermissions(_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The session's first program writes down the session's names, then nothing else runs.
    const QString env_file = _folder + QStringLiteral("/session.env");
    // The second output starts where the first ends, at x = 1280 for the default width. The
    // environment goes to a .part file and is then renamed, so once the final name exists its
    // contents are complete and the wait below can't read half a file.
    const QString config = QStringLiteral(
                               "output HEADLESS-1 mode --custom %1x%2 position 0 0\n"
                               "output HEADLESS-2 mode --custom %1x%2 position %1 0\n"
                               "xwayland %3\n"
                               "exec sh -c 'env > %4.part && mv %4.part %4'\n")
                               .arg(width)
                               .arg(height)
                               .arg(xwayland ? QStringLiteral("enable") : QStringLiteral("disable"), env_file);
    QFile f(_folder + QStringLiteral("/sway.config"));
    if (!f.open(QIODevice::WriteOnly) || f.write(config.toUtf8()) < 0) {
        _why = QStringLiteral("the compositor's configuration could not be written");
        return;
    }
    // Closing flushes the text to disk before sway reads it.
    f.close();
    // Comes after the folder, runtime folder and configuration exist, because give() changes only
    // what is there at the time. Without it another account could not enter the 0700 folder.
    give(_folder);

    // Built from nothing instead of copied from this process, so that a desktop's own
    // WAYLAND_DISPLAY or DISPLAY can't reach sway.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), _folder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtime);
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("2"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    _sway.setProcessEnvironment(env);
    _sway.setWorkingDirectory(_folder);
    // Error output joins standard output, so the failure message below can quote what sway said.
    _sway.setProcessChannelMode(QProcess::MergedChannels);
    run_as(_sway);
    _sway.start(QStringLiteral("sway"), {QStringLiteral("-c"), _folder + QStringLiteral("/sway.config")});
    if (!_sway.waitForStarted(10000)) {
        _why = QStringLiteral("sway could not be started: ") + _sway.errorString();
        return;
    }
    // Also ends when sway exits, so a failed start is reported at once and not after the full
    // minute. That is why the file is checked again afterwards.
    const bool started = wait_until(
        [&] { return QFileInfo::exists(env_file) || _sway.state() == QProcess::NotRunning; }, START_WAIT_MS);
    if (!started || !QFileInfo::exists(env_file)) {
        _why = QStringLiteral("sway did not start its session: ") + QString::fromLocal8Bit(_sway.readAll()).right(2000);
        return;
    }
    QFile names(env_file);
    const QString text = names.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(names.readAll()) : QString();
    _wayland = env_value(text, QStringLiteral("WAYLAND_DISPLAY"));
    // Stays empty without XWayland, and session_env() then leaves DISPLAY out.
    _x11 = xwayland ? env_value(text, QStringLiteral("DISPLAY")) : QString();
    _swaysock = env_value(text, QStringLiteral("SWAYSOCK"));
    if (_wayland.isEmpty() || _swaysock.isEmpty() || (xwayland && _x11.isEmpty())) {
        _why = QStringLiteral("sway's session has no display: ") + text;
        return;
    }
    _ok = true;
    // A new window opens on the output that has the focus: the first, the host's own screen, as
    // on a desktop (Debian 13's sway may give it to the other).
    if (!tool(QStringLiteral("swaymsg"), {QStringLiteral("focus"), QStringLiteral("output"), QStringLiteral("HEADLESS-1")})) {
        _ok = false;
        _why = QStringLiteral("sway did not focus its first output");
    }
}

Compositor::~Compositor() {
    if (_sway.state() != QProcess::NotRunning) {
        // Asks sway to end first and kills it only after ten seconds. The wait comes before the
        // folder is removed, so that sway isn't still writing there.
        _sway.terminate();
        if (!_sway.waitForFinished(10000)) {
            _sway.kill();
            _sway.waitForFinished(5000);
        }
    }
    if (!_folder.isEmpty()) QDir(_folder).removeRecursively();
}

void Compositor::give(const QString& path) const {
    if (!_account) return;
    // The path itself is handled here, since the iterator below yields only what is inside it.
    _account->give(path);
    if (!QFileInfo(path).isDir()) return;
    // Hidden and System bring in dot files, sockets and broken links, which the iterator would
    // otherwise pass over.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) _account->give(it.next());
}

namespace {

// Copies the folder `from` into `to`, with what is in it; false when a file could not be copied.
bool copy_folder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        // QFile::copy refuses to replace an existing file, so the target folder has to be fresh.
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target)) return false;
    }
    return true;
}

}  // namespace

QString Compositor::copy_of_program() const {
    const QString app = _folder + QStringLiteral("/app");
    const QString binary = app + QStringLiteral("/velmorahost");
    // The copies run left to right and stop at the first failure. A second call for the same
    // compositor finds the binary in place and returns an empty path.
    if (!QDir().mkpath(app) || !QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"), binary) ||
        !copy_folder(QStringLiteral(VELMORA_BINARY_DIR "/assets"), app + QStringLiteral("/assets")))
        return {};
    // The copies belong to this process's account until now, so this has to follow the copying.
    give(app);
    return binary;
}

QProcessEnvironment Compositor::session_env() const {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), _folder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtime);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), _wayland);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("SWAYSOCK"), _swaysock);
    if (!_x11.isEmpty()) env.insert(QStringLiteral("DISPLAY"), _x11);
    return env;
}

void Compositor::run_as(QProcess& p) const {
    const bool other = _account != nullptr;
    // Taken out before the fork and captured by value, so the child needs nothing from this
    // object.
    const uid_t uid = other ? _account->uid() : 0;
    const gid_t gid = other ? _account->gid() : 0;
    p.setChildProcessModifier([other, uid, gid] {
        // Between fork and exec: system calls only. An account it can't become never runs.
        if (other && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
        // Set after the change of account, which clears it: nothing of the session outlives a
        // test that was killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

std::optional<QByteArray> Compositor::tool(const QString& name, const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(session_env());
    p.setWorkingDirectory(_folder);
    run_as(p);
    p.start(name, args);
    // Qt reports a program that can't be executed here, so a missing tool gives nothing at once.
    if (!p.waitForStarted(TOOL_WAIT_MS)) return std::nullopt;
    // The event loop runs on meanwhile: the program under test may be this process's.
    if (!wait_until([&] { return p.state() == QProcess::NotRunning; }, TOOL_WAIT_MS)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    // A crash and a non-zero exit code both count as failure, whatever was printed before.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput();
}

QImage Compositor::grab(const QString& output) const {
    const QString png = _folder + QStringLiteral("/grab-%1.png").arg(output);
    // Removes the picture of an earlier grab of this output, so it can't be taken for the new one.
    QFile::remove(png);
    if (!tool(QStringLiteral("grim"), {QStringLiteral("-o"), output, png})) return {};
    // One fixed pixel format lets tests compare colours whatever the PNG was stored as. An
    // unreadable file stays a null image through the conversion.
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

QJsonObject Compositor::tree() const {
    // The -r option asks for plain JSON. Output that doesn't parse ends up as an empty object, the
    // same as a failed call.
    const std::optional<QByteArray> out = tool(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"),
                                                                           QStringLiteral("get_tree")});
    return out ? QJsonDocument::fromJson(*out).object() : QJsonObject();
}

bool Compositor::type(const QStringList& keys) const {
    // wtype brings a keyboard (and a keymap) of its own each time; XWayland's clients read the
    // new keymap a moment after it comes, so the keys wait for it (-s: milliseconds).
    return tool(QStringLiteral("wtype"), QStringList{QStringLiteral("-s"), QStringLiteral("400")} << keys).has_value();
}

namespace {

// A window is a container with a program's surface in it: an app id (Wayland) or the X11
// window's properties (XWayland).
void collect(const QJsonObject& node, const QString& output, QList<TreeWindow>& out) {
    const QString type = node.value(QStringLiteral("type")).toString();
    // An output node sets the name that is handed down to its descendants; other nodes pass on
    // what they were given.
    const QString here = type == QLatin1String("output") ? node.value(QStringLiteral("name")).toString() : output;
    const QJsonValue app_id = node.value(QStringLiteral("app_id"));
    const QJsonObject x11 = node.value(QStringLiteral("window_properties")).toObject();
    // Split containers are of type con too but carry neither an app id nor X11 properties, so they
    // aren't listed, though their children are still searched.
    if ((type == QLatin1String("con") || type == QLatin1String("floating_con")) && (app_id.isString() || !x11.isEmpty())) {
        TreeWindow w;
        w.title = node.value(QStringLiteral("name")).toString();
        // sway gives an X11 window a null app_id, which is not a string, so its class is used
        // instead.
        w.app = app_id.isString() ? app_id.toString() : x11.value(QStringLiteral("class")).toString();
        w.output = here;
        const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
        // The place is in the layout shared by both outputs: a window at the left edge of
        // HEADLESS-2 has x = 1280 at the default width.
        w.rect = QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                       r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
        w.focused = node.value(QStringLiteral("focused")).toBool();
        w.fullscreen = node.value(QStringLiteral("fullscreen_mode")).toInt() != 0;
        out << w;
    }
    // sway keeps floating windows in a list of their own, so following nodes alone would miss
    // them.
    for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QString::fromLatin1(key)).toArray()) collect(child.toObject(), here, out);
}

}  // namespace

// The output name starts empty because the root lies above the outputs. An empty tree, as from a
// failed tree(), gives an empty list.
QList<TreeWindow> tree_windows(const QJsonObject& tree) {
    QList<TreeWindow> out;
    collect(tree, QString(), out);
    return out;
}

}  // namespace velmora::test
