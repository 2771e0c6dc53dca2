#include "velmora/library/tags.h"

#include "velmora/config/paths.h"
#include "velmora/db/value_caps.h"
#include "velmora/library/taglib_stream.h"
#include "velmora/platform/files/outside_files.h"
#include "velmora/base/text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace velmora::library {
namespace {

QString to_qstring(const TagLib::String& s) { return QString::fromStdWString(s.toWString()); }

TagRecord read_ref(const TagLib::FileRef& ref) {
    TagRecord rec;
    try {
        if (ref.isNull()) return rec;
        if (const TagLib::AudioProperties* props = ref.audioProperties()) {
            const int ms = props->lengthInMilliseconds();
            if (ms != 0) rec.duration = ms / 1000.0;
        }
        const TagLib::PropertyMap tags = ref.file()->properties();
        const std::pair<const char*, std::optional<QString> TagRecord::*> keys[] = {
            {"ARTIST", &TagRecord::artist}, {"TITLE", &TagRecord::title}, {"GENRE", &TagRecord::genre}};
        for (const auto& [key, field] : keys) {
            try {
                auto it = tags.find(key);
                if (it == tags.end() || it->second.isEmpty()) continue;
                // A tag may be megabytes long: it is held as the show's tables take a field.
                rec.*field = db::hold_field(text::strip(to_qstring(it->second.front())));
            } catch (...) {
                // One unreadable tag does not cost the others.
            }
        }
    } catch (...) {
        // Whatever was read before the failure stays in the record.
    }
    return rec;
}

}  // namespace

TagRecord read_tags(const QString& path) {
    // A pipe would block the reader and a device feed it without end.
    if (!platform::is_regular_file(path)) return {};
    // A file on a hung drive would block the reader: the walk waits a few seconds at most.
    return platform::read_within_limit<TagRecord>(path, [path] {
#ifdef Q_OS_WIN
               TagLib::FileRef ref(reinterpret_cast<const wchar_t*>(path.utf16()));
#else
               const QByteArray name = QFile::encodeName(path);
               TagLib::FileRef ref(name.constData());
#endif
               return read_ref(ref);
           })
        .value_or(TagRecord{});
}

TagRecord read_tags(const QString& path, const QByteArray& data) {
    try {
        NamedByteVectorStream stream(path, data);
        TagLib::FileRef ref(&stream);
        return read_ref(ref);
    } catch (...) {
        return {};
    }
}

std::optional<QString> sibling_audio(const QString& cdg_path) {
    const QString base = cdg_path.left(cdg_path.size() - text::file_ext(cdg_path).size());
    for (const QString& ext : config::CDG_AUDIO_EXTS()) {
        for (const QString& candidate : {base + ext, base + ext.toUpper()}) {
            if (QFileInfo(candidate).isFile()) return candidate;
        }
    }
    // On a file system that tells case apart, "Song.Cdg" beside "song.MP3" is found only by
    // listing the folder.
    const qsizetype slash = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    const QString folder = slash < 0 ? QString() : base.left(slash + 1);
    const QString wanted = base.mid(slash + 1).toLower();
    const QString list_dir = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!QFileInfo(list_dir).isDir()) return std::nullopt;
    QDirIterator it(list_dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        const QString ext = text::file_ext(name);
        if (name.left(name.size() - ext.size()).toLower() != wanted) continue;
        if (!config::CDG_AUDIO_EXTS().contains(ext.toLower())) continue;
        return folder.isEmpty() ? name : folder + name;
    }
    return std::nullopt;
}

}  // namespace velmora::library
