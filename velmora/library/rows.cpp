/*
 * Turns one file on disk into the row the songs table stores for it, or into nothing when the file
 * does not count as a song. The extension and the path limits are tested first, then partner files
 * and zip contents. Names come from the file name and the category from the folder, and tags may
 * then replace them. The search text is built last from the final values.
 */
#include "velmora/library/rows.h"

#include "velmora/config/settings.h"
#include "velmora/config/paths.h"
#include "velmora/db/value_caps.h"
#include "velmora/library/manager.h"
#include "velmora/library/media_ext.h"
#include "velmora/library/names.h"
#include "velmora/library/search/search.h"
#include "velmora/library/tags.h"
#include "velmora/library/zips.h"
#include "velmora/base/text.h"
#include "velmora/platform/files/outside_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#endif

namespace velmora::library {

std::optional<FileStat> read_stat(const QString& path) {
    const platform::EntryInfo info = platform::entry_info(path);
    // Folders and anything else that is not a plain file give no result, as does a path that
    // cannot be found.
    if (info.kind != platform::EntryKind::File) return std::nullopt;
    return FileStat{info.mtime, info.size};
}

QString file_name(const QString& path) { return path.mid(path.lastIndexOf(SEP) + 1); }

QString folder_category(const QString& path, const QString& root) {
    const qsizetype slash = path.lastIndexOf(SEP);
    // A file directly under "/" has its only separator at 0, where left(0) would give an empty
    // folder instead of "/".
    const QString folder = slash < 0 ? QString() : (slash == 0 ? QString(SEP) : path.left(slash));
    QString rel;
    const QString prefix = folder_prefix(root);
    if (compare_form(folder) == compare_form(root)) {
        rel = QString();
    } else if (compare_form(folder).startsWith(compare_form(prefix))) {
        rel = folder.mid(prefix.size());
    } else {
        // relativeFilePath answers with forward slashes; they are converted so that the cut at SEP
        // below works on Windows.
        rel = QDir::toNativeSeparators(QDir(root).relativeFilePath(folder));
    }
    if (rel.isEmpty() || rel == QLatin1String(".")) return file_name(root);
    // Only the first folder level counts: "Rock/Live" gives "Rock".
    return rel.section(SEP, 0, 0);
}

LibraryManager::RecordSettings LibraryManager::record_settings() const {
    RecordSettings out;
    out.pattern = settings.get(config::setting::FilenamePattern);
    out.prefer_tags = settings.get(config::setting::PreferTags);
    out.tag_category = settings.get(config::setting::CategorySource) == QLatin1String("tag");
    return out;
}

// With `prechecked` the caller vouches for the partner, zip and plain-audio tests; the extension
// and path limits still apply. A null `read` means the settings are fetched here, and a null
// `category` means it is worked out from the folder.
std::optional<SongFileRow> LibraryManager::make_record(const QString& path, const QString& root,
                                                         const FileStat& st, bool prechecked,
                                                         const RecordSettings* read, const QString* category) const {
    // A view into `path`, not a copy; it is valid only while `path` is unchanged.
    const QStringView name = QStringView(path).sliced(path.lastIndexOf(SEP) + 1);
    const qsizetype ext_size = text::file_ext_size(name);
    const MediaExt* media = media_ext_any_case(name.last(ext_size));
    if (!media) return std::nullopt;
    const QString& ext = media->text;
    const QString stem = name.first(name.size() - ext_size).toString();
    // A path past a path's caps could not come back from a backup: such a file stays out.
    if (!db::path_fits(path)) return std::nullopt;

    if (!prechecked) {
        // Audio with a .cdg partner is represented by the .cdg row, so a row of its own would list
        // the song twice. Both spellings are tried because file names can be case-sensitive.
        if (media->cdg_audio) {
            const QString base = path.left(path.size() - ext.size());
            if (QFileInfo(base + QStringLiteral(".cdg")).isFile() || QFileInfo(base + QStringLiteral(".CDG")).isFile())
                return std::nullopt;
            if (settings.get(config::setting::SkipPlainAudio)) return std::nullopt;
        }
        if (ext == QLatin1String(".cdg") && !sibling_audio(path)) return std::nullopt;
        if (ext == QLatin1String(".zip")) {
            const ZipMembers m = zip_members(path);
            // A zip with graphics but no audio is left out, unless it also holds a video.
            if (!((m.cdg && m.audio) || m.video)) return std::nullopt;
        }
    }

    // Declared at function level because `read` may point into it until the row is finished.
    std::optional<RecordSettings> own;
    if (!read) read = &own.emplace(record_settings());
    const NameRecord names = parse_filename(stem, read->pattern);
    SongFileRow row;
    row.path = path;
    row.root = root;
    row.artist = names.artist;
    row.title = names.title;
    row.discid = names.discid;
    row.category = category ? *category : folder_category(path, root);
    row.mtime = st.mtime;
    row.size = st.size;
    row.ext = ext;

    const bool prefer_tags = read->prefer_tags;
    const bool tag_category = read->tag_category;
    if (prefer_tags || tag_category) {
        std::optional<QString> tag_source = path;
        // A .cdg file holds only graphics, so the tags come from its partner audio file.
        if (ext == QLatin1String(".cdg")) tag_source = sibling_audio(path);
        if (tag_source && !tag_source->isEmpty() && ext != QLatin1String(".zip")) {
            const TagRecord tags = read_tags(*tag_source);
            if (prefer_tags) {
                // Each field is replaced on its own and only by a non-empty tag: a file with just
                // a title tag keeps the artist from its name.
                if (tags.artist && !tags.artist->isEmpty()) row.artist = *tags.artist;
                if (tags.title && !tags.title->isEmpty()) row.title = *tags.title;
            }
            // A genre tag also overrides a category passed in by the caller.
            if (tag_category && tags.genre && !tags.genre->isEmpty()) row.category = *tags.genre;
            row.duration = tags.duration;
        }
    }
    // Must follow the tag step, or the search text would hold the replaced names. The stem goes in
    // as well, as it does in reparse_all.
    row.search = build_search_text(row.artist, row.title, row.discid, row.category, stem);
    return row;
}

}  // namespace velmora::library
