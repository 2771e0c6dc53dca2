#pragma once
// Where everything of the program lives: its own folder, the per-user data folder with
// the show database, settings, logs and caches, and the file-type tables. The values are
// computed once per process on first use and never change afterwards.

#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora::config {

inline const QString APP_NAME = QStringLiteral("Velmora Host");
// The program's id on the desktop: the name of its desktop entry (without ".desktop"), of its
// icon and of its AppStream file.
inline const QString APP_ID = QStringLiteral("example.velmora.Host");
// The maker's web site (ends with "/").
inline const QString SITE_URL = QStringLiteral("https://velmora.example/");
QString APP_VERSION();
#ifdef Q_OS_WIN
inline constexpr bool IS_WINDOWS = true;
#else
inline constexpr bool IS_WINDOWS = false;
#endif

// All of the paths below are computed (and the data folders created) on the first call
// of any of them; a folder that cannot be created throws OSError.
const QString& APP_DIR();
const QString& BIN_DIR();
const QString& ASSETS_DIR();
const QString& DATA_DIR();
const QString& DB_PATH();
const QString& SETTINGS_PATH();
const QString& LOG_DIR();
const QString& CACHE_DIR();
const QString& ZIP_CACHE_DIR();

// The file extensions the song library takes in (lower case, leading dot).
const QSet<QString>& MEDIA_EXTS();
// The audio extensions that can partner a CD+G file, in the order they are tried.
const QStringList& CDG_AUDIO_EXTS();

// Computes every value above and makes the data folders. Throws OSError when a folder
// cannot be created.
void init_paths();

// The per-user data folder for the given environment values, made with its parents.
QString _data_dir();

// The folder of the program's read-only files for a program in `app_dir`: "../share/<package
// name>" (platform::PACKAGE_NAME) from it where that folder exists (an installed program in <prefix>/bin); otherwise, as in a
// build folder and in the Windows program folder, "assets" beside it.
QString _assets_dir(const QString& app_dir);
// The folder of the tools shipped with the program (BIN_DIR) for a program in `app_dir`: "bin" in
// the share folder of an installed program, otherwise "bin" beside it.
QString _bin_dir(const QString& app_dir);

// Those of `names` (paths relative to `dir`) that are not files in `dir`, in their order.
QStringList missing_files(const QString& dir, const QStringList& names);

// Joins path parts with "/".
QString join(const QString& a, const QString& b);

}  // namespace velmora::config
