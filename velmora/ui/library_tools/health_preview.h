#pragma once
// Files that belong together: a CD+G song's lyric file and its audio partners.
// No widgets; reads only whether files exist. Any thread.

#include <QString>
#include <QStringList>

namespace velmora::ui::library_tools {

// `path` first, then, for a ".cdg" or CD+G audio file, each existing partner of the same stem in
// the same folder: ".cdg" then the CD+G audio extensions in their order (the file's own skipped),
// each tried in lower case and then in upper case; the first that exists is taken. Any other
// file: `path` alone.
QStringList _companions(const QString& path);

}  // namespace velmora::ui::library_tools
