// The lyrics cache: one small JSON file per song, named after the song file's path, size and
// modification time, holding the lines found or an empty list for a miss.

#include "velmora/base/json.h"
#include "velmora/base/text.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/platform/files/cache_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace velmora::bgm_lyrics {

namespace {

// UTF-8 with '?' for a lone surrogate (a name that was never valid text).
QByteArray utf8_or_question(const QString& s) {
    QString clean;
    clean.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            clean += c;
            clean += s[++i];
        } else if (c.isSurrogate()) {
            clean += QLatin1Char('?');
        } else {
            clean += c;
        }
    }
    return clean.toUtf8();
}

}  // namespace

QString _cache_file(const QString& cache_dir, const QString& path) {
    QString sig = path;
    const QFileInfo info(path);
    const std::optional<double> mtime = path.isEmpty() ? std::nullopt : platform::file_mtime(path);
    if (mtime && info.exists()) {
        const QString absolute = platform::fold_path_case(QDir::cleanPath(info.absoluteFilePath()));
        sig = QStringLiteral("%1|%2|%3").arg(absolute).arg(info.size()).arg(static_cast<qint64>(std::trunc(*mtime)));
    }
    const QByteArray digest = QCryptographicHash::hash(utf8_or_question(sig), QCryptographicHash::Sha1).toHex();
    return QDir(cache_dir).filePath(QString::fromLatin1(digest.left(20)) + QStringLiteral(".json"));
}

double wall_now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

std::string entry_text(const Lines& lines, double at) {
    json::Json items = json::Json::array();
    for (const Line& l : lines) items.push_back(json::Json::array({l.first, l.second.toStdString()}));
    return json::dumps(json::Json{{"at", at}, {"lines", std::move(items)}});
}

bool write_entry(const QString& file, const Lines& lines, double at) {
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
    const std::string body = entry_text(lines, at);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(body.data(), qint64(body.size())) != qint64(body.size())) {
        out.cancelWriting();
        return false;
    }
    return platform::commit_save_file(out);
}

CacheEntry read_entry(const QString& file, double now) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    // A file past what capped lines can make is none of ours (or from before the cap).
    if (in.size() > MAX_ENTRY_BYTES) return {};
    const QByteArray data = in.read(MAX_ENTRY_BYTES + 1);
    if (data.size() > MAX_ENTRY_BYTES) return {};
    if (in.error() != QFileDevice::NoError) return {};
    // The JSON reader would skip a byte-order mark; the cache is written without one.
    if (data.startsWith("\xEF\xBB\xBF")) return {};
    const std::optional<json::Json> doc = json::try_loads(data);
    if (!doc || !doc->is_object()) return {};

    const auto lines = doc->find("lines");
    if (lines != doc->end() && !lines->is_array()) return {};
    if (lines != doc->end() && !lines->empty()) {
        if (qsizetype(lines->size()) > MAX_LINES) return {};
        CacheEntry found{EntryKind::Found, {}};
        QSet<QString> texts;  // one copy of each text, shared by the lines that repeat it
        qsizetype expanded = 0;
        for (const json::Json& item : *lines) {
            if (!item.is_array() || item.size() != 2 || !item[0].is_number() || !item[1].is_string()) return {};
            QString text = json::to_qstring(item[1]);
            expanded += text.size();
            if (expanded > MAX_TEXT) return {};
            auto kept = texts.constFind(text);
            if (kept == texts.cend()) kept = texts.insert(std::move(text));
            found.lines.emplace_back(item[0].get<double>(), *kept);
        }
        return found;
    }
    double at = 0.0;
    if (const auto it = doc->find("at"); it != doc->end()) {
        const std::optional<double> v = json::number(*it);
        if (!v) return {};
        at = *v;
    }
    if (now - at < double(MISS_DAYS) * 86400.0) return {EntryKind::Miss, {}};
    return {EntryKind::Stale, {}};
}

}  // namespace velmora::bgm_lyrics
