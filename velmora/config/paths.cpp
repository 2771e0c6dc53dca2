/*
 * Works out where the program's files live and makes its per-user folders on disk. The exported
 * getters read one record that is filled on first use, so whichever runs first pays for the
 * lookups and may throw. The program's own folder decides where the tools and assets are, while
 * the environment decides the data folder, below which the database, settings, logs and caches
 * sit. The file-type tables are separate and touch no disk.
 */
#include "velmora/config/paths.h"

#include "velmora/base/errors.h"
#include "velmora/platform/packages/release.h"
#include "velmora/platform/files/private_files.h"
#include "velmora/platform/processes/process.h"
#include "velmora/base/version.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <optional>

namespace velmora::config {
namespace {

struct Paths {
    QString app_dir, bin_dir, assets_dir, data_dir, db_path, settings_path, log_dir, cache_dir, zip_cache_dir;
};

// Makes one folder below an existing parent, for this user only.
void make_folder(const QString& path) { platform::make_private_folder(path); }

const Paths& paths() {
    // C++ runs this initializer once, even with several threads calling. If it throws, the record
    // stays unset and the next call starts over. It must not call getters such as DATA_DIR(),
    // which would re-enter it; hence the helpers take app_dir as an argument. Parents come before
    // children: cache before cache/zips.
    static const Paths p = [] {
        Paths v;
        v.app_dir = platform::executable_dir();
        v.bin_dir = _bin_dir(v.app_dir);
        v.assets_dir = _assets_dir(v.app_dir);
        v.data_dir = _data_dir();
        v.db_path = join(v.data_dir, QStringLiteral("velmorahost.db"));
        v.settings_path = join(v.data_dir, QStringLiteral("settings.json"));
        v.log_dir = join(v.data_dir, QStringLiteral("logs"));
        make_folder(v.log_dir);
        v.cache_dir = join(v.data_dir, QStringLiteral("cache"));
        make_folder(v.cache_dir);
        v.zip_cache_dir = join(v.cache_dir, QStringLiteral("zips"));
        make_folder(v.zip_cache_dir);
        return v;
    }();
    return p;
}

}  // namespace

// The qualified name is needed: a bare APP_VERSION here would mean this function.
QString APP_VERSION() { return QString::fromLatin1(velmora::APP_VERSION); }

// Adds a slash only where `a` lacks a separator: "x" and "x/" with "y" both give "x/y". An empty
// `a` yields `b` alone, without a leading slash that would make it absolute.
QString join(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (a.endsWith(QLatin1Char('/')) || a.endsWith(QLatin1Char('\\'))) return a + b;
    return a + QLatin1Char('/') + b;
}

// Reads the environment and makes the folder on every call; paths() keeps the result. An empty
// variable counts as unset.
QString _data_dir() {
    QString base;
    if (IS_WINDOWS) {
        base = qEnvironmentVariable("APPDATA");
        if (base.isEmpty()) base = join(join(QDir::homePath(), QStringLiteral("AppData")), QStringLiteral("Roaming"));
    } else {
        base = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (base.isEmpty()) base = join(QDir::homePath(), QStringLiteral(".config"));
    }
    QString dir = join(base, QStringLiteral("VelmoraHost"));
    // The show database, the settings, the logs and the backups live here: this user's only.
    platform::make_private_folder(dir);
    return dir;
}

namespace {

// The installed program's share folder (`<prefix>/share/velmora-host` beside `<prefix>/bin`), or
// none for a program that is not installed so (a build folder, a copy put somewhere by hand).
std::optional<QString> installed_share(const QString& app_dir) {
    if (IS_WINDOWS) return std::nullopt;
    // cleanPath folds the ".." textually, so /usr/bin leads to a folder in /usr/share.
    const QString installed = QDir::cleanPath(join(app_dir, QStringLiteral("../share/") + platform::PACKAGE_NAME));
    if (QFileInfo(installed).isDir()) return installed;
    return std::nullopt;
}

}  // namespace

QString _assets_dir(const QString& app_dir) {
    return installed_share(app_dir).value_or(join(app_dir, QStringLiteral("assets")));
}

QString _bin_dir(const QString& app_dir) {
    // Installed, the program's own folder is the system's (/usr/bin): its tools folder is in its
    // share folder, never a "bin" inside the system's.
    if (const std::optional<QString> share = installed_share(app_dir)) return join(*share, QStringLiteral("bin"));
    return join(app_dir, QStringLiteral("bin"));
}

// A folder bearing a listed name counts as missing, and a name listed twice is reported twice.
QStringList missing_files(const QString& dir, const QStringList& names) {
    QStringList missing;
    for (const QString& name : names)
        if (!QFileInfo(join(dir, name)).isFile()) missing << name;
    return missing;
}

const QString& APP_DIR() { return paths().app_dir; }
const QString& BIN_DIR() { return paths().bin_dir; }
const QString& ASSETS_DIR() { return paths().assets_dir; }
const QString& DATA_DIR() { return paths().data_dir; }
const QString& DB_PATH() { return paths().db_path; }
const QString& SETTINGS_PATH() { return paths().settings_path; }
const QString& LOG_DIR() { return paths().log_dir; }
const QString& CACHE_DIR() { return paths().cache_dir; }
const QString& ZIP_CACHE_DIR() { return paths().zip_cache_dir; }

// Lookups are exact, so ".MP3" is not found: lower-case the extension first.
const QSet<QString>& MEDIA_EXTS() {
    static const QSet<QString> exts = {
        QStringLiteral(".3gp"), QStringLiteral(".aac"), QStringLiteral(".avi"),  QStringLiteral(".cdg"),
        QStringLiteral(".divx"), QStringLiteral(".flac"), QStringLiteral(".flv"), QStringLiteral(".kar"),
        QStringLiteral(".m4a"), QStringLiteral(".m4v"), QStringLiteral(".mkv"),  QStringLiteral(".mov"),
        QStringLiteral(".mp3"), QStringLiteral(".mp4"), QStringLiteral(".mpeg"), QStringLiteral(".mpg"),
        QStringLiteral(".ogg"), QStringLiteral(".ts"),  QStringLiteral(".vob"),  QStringLiteral(".wav"),
        QStringLiteral(".webm"), QStringLiteral(".wma"), QStringLiteral(".wmv"), QStringLiteral(".zip"),
    };
    return exts;
}

// A list, because a QSet would lose the order.
const QStringList& CDG_AUDIO_EXTS() {
    static const QStringList exts = {QStringLiteral(".mp3"), QStringLiteral(".ogg"), QStringLiteral(".wav"),
                                     QStringLiteral(".flac"), QStringLiteral(".m4a"), QStringLiteral(".aac"),
                                     QStringLiteral(".wma")};
    return exts;
}

// Called early, it brings a folder failure out here instead of in some later getter.
void init_paths() { (void)paths(); }

}  // namespace velmora::config
