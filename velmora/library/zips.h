#pragma once
// Zipped songs: which members of a zip make the song, and the extraction cache in
// ZIP_CACHE_DIR where a zipped song is unpacked once and played from.
//
// Cache layout: one entry folder per zip, named by the cache key (16 hex digits), holding the
// wanted members as "track" + their extension; each extraction writes into its own partial
// folder "<key>.<pid>.<thread>.partial" and publishes it by a rename that never replaces a
// complete entry. Safe on any thread, also several threads unpacking the same zip at once.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <zip.h>

#include "velmora/zip/archive.h"

namespace velmora::library {

// What a song plays: the file the player opens and, for a CD+G pair, the separate audio file.
struct MediaPair {
    QString media;
    std::optional<QString> audio;
    bool operator==(const MediaPair&) const = default;
};

// The CD+G, audio and video members of a zip, as the archive names them, or absent.
struct ZipMembers {
    std::optional<QString> cdg;
    std::optional<QString> audio;
    std::optional<QString> video;
};

// Video extensions a zipped song may carry.
const QStringList& ZIP_VIDEO_EXTS();
inline constexpr qint64 COPY_CHUNK = 1048576;
inline constexpr int ZIP_CACHE_MAX_AGE_DAYS = 10;
// The most the unpacked songs may take together; older entries go first to make room.
inline constexpr qint64 ZIP_CACHE_MAX_BYTES = qint64(4) * 1024 * 1024 * 1024;
// Free disk space an unpack always leaves behind it.
inline constexpr qint64 ZIP_CACHE_FREE_MARGIN = qint64(1) * 1024 * 1024 * 1024;
// An entry used this recently may be playing: it is never removed to make room.
inline constexpr int ZIP_CACHE_IN_USE_SECONDS = 30 * 60;

// The lower-cased extension of a member name's last component ("" when it has none).
QString member_ext(const QString& name);

// The zip's members by kind (the first of each kind in archive order; folders, "__MACOSX/",
// "._" files and empty members never count). Never fails: an unreadable zip has none.
ZipMembers zip_members(const QString& path);

// Unpacks what the song needs into the cache (or finds it there) and returns the paths to play.
// Older entries not in use go first when the cache would pass ZIP_CACHE_MAX_BYTES or the disk
// would keep less than ZIP_CACHE_FREE_MARGIN free; a failed unpack leaves nothing behind.
// Throws UserError with a sentence for the host when the zip holds no song or looks damaged,
// and OSError when the zip is missing or the disk refuses the files.
MediaPair extract_zip(const QString& path);
// The same, with the decoder's failures not yet reworded.
MediaPair _extract_zip(const QString& path);

// Runs `use` on the song's files: the cached entry when the song is in the cache, else a
// private copy unpacked for the call and removed after it (the cache keeps nothing new).
// Throws like extract_zip, and whatever `use` throws.
void with_unpacked_zip(const QString& path, const std::function<void(const MediaPair&)>& use);

// Removes cache folders unused for more than max_age_days, and the partial folders of unpacks
// that no longer run. Never removes the folders of a zip this process is unpacking or has
// queued (zip/unpack_claims.h), nor the partial folder of another running process younger
// than max_age_days. Never fails; never follows a symbolic link.
void cleanup_zip_cache(int max_age_days = ZIP_CACHE_MAX_AGE_DAYS);

// The cache key of a zip: the first 16 hex digits of the SHA-1 of "path|mtime|size".
QString _cache_key(const QString& path, double mtime, qint64 size);

// An open archive, closed (discarded) when it goes.
using ZipPtr = zip::ArchivePtr;
// Opens a zip for reading; throws ValueError with the reader's reason.
ZipPtr open_zip(const QString& path);
// The index of the member with that name; throws ValueError when there is none.
zip_uint64_t member_index(zip_t* z, const QString& name);

}  // namespace velmora::library
