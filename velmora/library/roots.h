#pragma once
// Path forms of library folders and song paths, and the folder tests built on them.
//
// Normal form: a lexical clean-up of the text (no disk access). On Windows forward slashes become
// backslashes; elsewhere the separator is "/". Repeated separators and "." parts drop, a name
// followed by ".." cancels out, a trailing separator drops except on a root ("/", "D:\").
// Comparison form: the normal form, folded to lower case on Windows only, so that /k/Songs and
// /k/songs are two folders on Linux.
//
// Pure functions: any thread may call them.

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::library {

// The separator of path texts on this system.
#ifdef Q_OS_WIN
inline constexpr QChar SEP = QLatin1Char('\\');
#else
inline constexpr QChar SEP = QLatin1Char('/');
#endif

// The normal form of a path text (an empty text stays empty).
QString normal_path(const QString& path);
// The comparison form: normal form, and on Windows lower case.
QString compare_form(const QString& path);
// A folder text with every trailing slash and backslash removed, then one separator: the prefix
// that every path below the folder starts with in the same form.
QString folder_prefix(const QString& folder);
// True when `path` lies strictly below `folder`, at any depth (comparison forms).
bool _inside(const QString& path, const QString& folder);
// The folder of `roots` that holds `path` (equal to it or above it); of several, the longest text,
// the earlier one on a tie. None when no folder holds it.
std::optional<QString> root_for(const QStringList& roots, const QString& path);
// The path text of an entry of a folder: the folder and the name joined by one separator.
QString join_entry(const QString& folder, const QString& name);

}  // namespace velmora::library
