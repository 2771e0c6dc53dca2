// The song drag data and the file addresses of a drop.

#include "velmora/library/song_drags.h"

#include "velmora/base/json.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <optional>
#include <string>

namespace velmora::library {

namespace {

// A text of a drag's record: the text, or "" for anything else.
QString text_or_empty(const json::Json& v) { return v.is_string() ? json::to_qstring(v) : QStringLiteral(""); }

std::optional<double> length_or_none(const json::Json& v) {
    if (v.is_number() && !v.is_boolean() && v.get<double>() > 0) return v.get<double>();
    return std::nullopt;
}

}  // namespace

QMimeData* song_mime_data(const QList<db::SongRecord>& songs) {
    json::Json list = json::Json::array();
    QStringList lines;
    for (const db::SongRecord& s : songs) {
        // The keys in this order, the way other copies of the program read them.
        json::Json d = json::Json::object();
        d["path"] = json::from_qstring(s.path);
        d["artist"] = json::from_qstring(s.artist);
        d["title"] = json::from_qstring(s.title);
        d["discid"] = json::from_qstring(s.discid);
        d["duration"] = s.duration ? json::Json(*s.duration) : json::Json(nullptr);
        list.push_back(std::move(d));
        lines << s.artist + QStringLiteral(" - ") + s.title;
    }
    auto* md = new QMimeData;
    md->setData(SONG_MIME, QByteArray::fromStdString(json::dumps(list)));
    md->setText(lines.join(QLatin1Char('\n')));
    return md;
}

QList<db::SongRecord> songs_from_mime(const QMimeData* md) {
    if (!md || !md->hasFormat(SONG_MIME)) return {};
    json::Json parsed;
    try {
        // Invalid UTF-8 inside a JSON text is a parse error; outside texts any non-ASCII byte is.
        parsed = json::loads(md->data(SONG_MIME));
    } catch (...) {
        return {};
    }
    if (!parsed.is_array()) return {};
    QList<db::SongRecord> out;
    for (const json::Json& item : parsed) {
        if (!item.is_object()) continue;
        const auto path = item.find("path");
        if (path == item.end() || !path->is_string() || path->get<std::string>().empty()) continue;
        auto field = [&item](const char* key) {
            const auto it = item.find(key);
            return it == item.end() ? json::Json() : *it;
        };
        out << db::SongRecord{json::to_qstring(*path), text_or_empty(field("artist")), text_or_empty(field("title")),
                              text_or_empty(field("discid")), length_or_none(field("duration"))};
    }
    return out;
}

QStringList _local_files(const QMimeData* md) {
    if (!md || md->hasFormat(SONG_MIME) || !md->hasUrls()) return {};
    QStringList out;
    for (const QUrl& url : md->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty() || QFileInfo(path).isDir()) continue;
        out << path;
    }
    return out;
}

}  // namespace velmora::library
