#include "tests/support/profile.h"

#include "velmora/config/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace velmora::test {

QString profile_dir() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

QString make_temp_dir(const QString& name) {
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

QString child_profile(const QString& config_home) {
    QDir().mkpath(config_home + QStringLiteral("/Documents"));
    write_file(config_home + QStringLiteral("/user-dirs.dirs"),
               "XDG_DOCUMENTS_DIR=\"" + config_home.toUtf8() + "/Documents\"\n");
    return config_home;
}

QString read_log() { return read_text(config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log"))); }

}  // namespace velmora::test
