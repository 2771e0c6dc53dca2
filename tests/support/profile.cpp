/*
 * Lays out the temporary folders a test process or a program it starts lives in, and reads the
 * program's log there. use_profile comes first: it sets XDG_CONFIG_HOME, which profile_dir reads
 * and make_temp_dir builds on, so the later helpers land inside the root it was given.
 * child_profile serves both this process and started programs.
 */
#include "tests/support/profile.h"

#include "velmora/config/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace velmora::test {

bool use_profile(const QString& root) {
    const struct {
        const char* variable;
        const char* folder;  // inside root; "" is root itself
    } places[] = {
        {"HOME", "home"},        {"XDG_CONFIG_HOME", ""},   {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"}, {"XDG_STATE_HOME", "home/.local/state"}, {"XDG_RUNTIME_DIR", "run"},
    };
    for (const auto& p : places) {
        // With root "/tmp/p", "run" gives "/tmp/p/run"; an empty folder name starts with the
        // terminating zero and gives "/tmp/p" itself.
        const QString dir = *p.folder ? root + QLatin1Char('/') + QLatin1String(p.folder) : root;
        if (!QDir().mkpath(dir)) return false;
        qputenv(p.variable, QFile::encodeName(dir));
    }
    // The runtime folder is the user's own and private, as the system makes it.
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The user's Documents folder (default backups) is the profile's too, never the real one.
    child_profile(root);
    // child_profile() reports no failure, so the file it writes last is checked instead.
    return QFileInfo(root + QStringLiteral("/user-dirs.dirs")).isFile();
}

QString profile_dir() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

QString make_temp_dir(const QString& name) {
    // Eight hex digits of a fresh UUID keep calls with the same name apart, as in
    // "t-tmp-1a2b3c4d".
    QString dir = QDir(profile_dir()).filePath(
        QStringLiteral("t-%1-%2").arg(name, QUuid::createUuid().toString(QUuid::Id128).left(8)));
    QDir().mkpath(dir);
    return dir;
}

QString read_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

QString write_file(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
    return path;
}

ChildProfile make_child_profile() {
    ChildProfile p{child_profile(make_temp_dir(QStringLiteral("profile"))), make_temp_dir(QStringLiteral("run"))};
    QFile::setPermissions(p.runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return p;
}

QProcessEnvironment ChildProfile::env(const QString& display) const {
    // Starts from this process's environment, so HOME and the other folders set by use_profile()
    // carry over unless replaced below.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), profile);
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    e.insert(QStringLiteral("DISPLAY"), display);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return e;
}

QString child_profile(const QString& config_home) {
    QDir().mkpath(config_home + QStringLiteral("/Documents"));
    // Qt looks up the Documents folder in this file under XDG_CONFIG_HOME.
    write_file(config_home + QStringLiteral("/user-dirs.dirs"),
               "XDG_DOCUMENTS_DIR=\"" + config_home.toUtf8() + "/Documents\"\n");
    return config_home;
}

namespace {
QString log_path() { return config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log")); }
}  // namespace

QString read_log() { return read_text(log_path()); }

// A log that does not exist yet has size 0, so the mark then covers it from its first byte.
LogMark::LogMark() : _start(QFileInfo(log_path()).size()) {}

QString LogMark::text() const {
    QFile f(log_path());
    if (!f.open(QIODevice::ReadOnly)) return QString();
    // A log rotated since the mark is read whole.
    if (f.size() >= _start) f.seek(_start);
    // With a mark at 5000 and a log now 800 bytes long, no seek happened and reading starts at 0.
    return QString::fromUtf8(f.readAll());
}

}  // namespace velmora::test
