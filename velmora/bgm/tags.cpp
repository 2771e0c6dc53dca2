// Background track tags through TagLib's format-neutral property view.

#include "velmora/bgm/tags.h"

#include "velmora/base/text.h"
#include "velmora/platform/files/outside_files.h"

#include <QFile>

#include <algorithm>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace velmora::bgm {

QString _name_stem(const QString& path) {
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = std::max({cut, path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))});
#endif
    QString name = path.mid(cut + 1);
    qsizetype lead = 0;
    while (lead < name.size() && name.at(lead) == QLatin1Char('.')) ++lead;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= lead) name.truncate(dot);
    return name;
}

namespace {

QString first_value(const TagLib::PropertyMap& tags, const char* key) {
    auto it = tags.find(key);
    if (it == tags.end() || it->second.isEmpty()) return {};
    return text::strip(QString::fromStdWString(it->second.front().toWString()));
}

}  // namespace

TrackTags read_tags(const QString& path) {
    TrackTags t;
    t.title = _name_stem(path);
    if (const qsizetype dash = t.title.indexOf(QStringLiteral(" - ")); dash >= 0) {
        t.artist = text::strip(t.title.left(dash));
        t.title = text::strip(t.title.mid(dash + 3));
    }
    // A pipe would block the reader and a device feed it without end.
    if (!platform::is_regular_file(path)) return t;
    // A file on a hung drive would block the reader: wait a few seconds at most.
    const auto read = platform::read_within_limit<TrackTags>(path, [path, t] {
        TrackTags out = t;
        try {
#ifdef Q_OS_WIN
            TagLib::FileRef ref(reinterpret_cast<const wchar_t*>(path.utf16()));
#else
            const QByteArray name = QFile::encodeName(path);
            TagLib::FileRef ref(name.constData());
#endif
            if (ref.isNull()) return out;
            if (const TagLib::AudioProperties* props = ref.audioProperties())
                out.seconds = props->lengthInMilliseconds() / 1000.0;
            const TagLib::PropertyMap tags = ref.file()->properties();
            if (QString title = first_value(tags, "TITLE"); !title.isEmpty()) out.title = title;
            if (QString artist = first_value(tags, "ARTIST"); !artist.isEmpty()) out.artist = artist;
        } catch (...) {
            // What was read before the failure stands.
        }
        return out;
    });
    if (read) t = *read;
    return t;
}

}  // namespace velmora::bgm
