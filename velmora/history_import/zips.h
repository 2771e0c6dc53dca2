#pragma once
// History sources inside backup zips: Hoster's databases from its backup zip, and this
// program's own "singer-history.csv" from its backup archives, copied out to a folder the
// caller owns so the readers can work on plain files.
//
// Blocking file work on the calling thread; the command runs it behind a wait cursor.

#include <QString>

#include <optional>

namespace velmora::history_import {

// The largest member copied out (Access's own file size limit); a larger declared size is
// refused before anything is written.
inline constexpr qint64 MAX_MEMBER_BYTES = qint64(2) * 1024 * 1024 * 1024;

// Copies "singers.mdb" and, when the zip holds it, "songs.mdb" (found by base name in any
// folder, any letter case; the later of two wins) to `dest` under those lower-case names and
// returns the path of "singers.mdb"; none, with nothing written, when the zip holds no
// "singers.mdb". Throws on an unreadable archive, a member it cannot decompress or a file it
// cannot write.
std::optional<QString> extract_hoster_zip(const QString& zip_path, const QString& dest);

// The same for "singer-history.csv".
std::optional<QString> extract_velmora_zip(const QString& zip_path, const QString& dest);

}  // namespace velmora::history_import
