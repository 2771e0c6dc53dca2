#pragma once
// The playable files under a folder, for the background-music playlist.

#include <QString>
#include <QStringList>

namespace velmora::bgm {

// Every file under `folder` whose extension is a music or music-video one, at most `limit`
// (the walk stops at the limit): the folder's own files first, then its subfolders depth first,
// each in the order the file system lists it. Subfolders named with a leading dot and linked
// folders are not entered; "._" files are left out; an unreadable folder is skipped. Paths are
// the given text joined with "/", sorted by their lower-case form (by code point, stable).
// Never throws: a folder that is missing or unreadable gives an empty list.
QStringList scan_folder(const QString& folder, qsizetype limit = 50000);

}  // namespace velmora::bgm
