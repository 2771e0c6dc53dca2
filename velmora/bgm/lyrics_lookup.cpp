// The lyrics of one background song: its own ".lrc" file, else the cache, else the service.

#include "velmora/base/errors.h"
#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/platform/files/outside_files.h"

#include <QFile>

#include <algorithm>
#include <exception>

namespace velmora::bgm_lyrics {

VELMORA_LOGGER(lyrics_log, "velmora.bgm_lyrics")

namespace {

// Where the file name starts: after the last separator ('\' too on Windows).
qsizetype name_start(const QString& path) {
#ifdef Q_OS_WIN
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
#else
    const qsizetype sep = path.lastIndexOf(QLatin1Char('/'));
#endif
    return sep + 1;
}

// The lines of the song's ".lrc" file; none when it is missing, unreadable, not a plain file or
// has no timed line. Only as much of it is read as the caps can use.
Lines lrc_lines(const QString& path) {
    const QString lrc = lrc_path(path);
    // A pipe would block the open and a device never end the read.
    if (!platform::is_regular_file(lrc)) return {};
    QFile in(lrc);
    if (!in.open(QIODevice::ReadOnly)) return {};
    return read_lrc(in, lrc.mid(name_start(lrc)));
}

QString what_failed() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

QString lrc_path(const QString& path) {
    const qsizetype start = name_start(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= start) {
        const QStringView before = QStringView(path).mid(start, dot - start);
        if (!std::all_of(before.begin(), before.end(), [](QChar c) { return c == QLatin1Char('.'); }))
            return path.left(dot) + QStringLiteral(".lrc");
    }
    return path + QStringLiteral(".lrc");
}

Name _key(const QString& title, const QString& artist) {
    return {text::casefold(clean_title(title)), text::casefold(text::strip(artist))};
}

Lines lookup(const QString& path, const QString& title, const QString& artist, double dur, const QString& cache_dir,
             bool online, const Names& alts, const WallClock& clock) {
    Lines own = lrc_lines(path);
    if (!own.empty()) return own;

    const QString file = _cache_file(cache_dir, path);
    const double now = clock ? clock() : wall_now();
    CacheEntry entry = read_entry(file, now);
    if (entry.kind == EntryKind::Found) return std::move(entry.lines);
    if (entry.kind == EntryKind::Miss || !online) return {};

    Names names{{title, artist}};
    names.insert(names.end(), alts.begin(), alts.end());
    Lines result;
    bool unreadable = false;
    try {
        std::vector<Name> tried;
        for (const auto& [t, a] : names) {
            const Name key = _key(t, a);
            if (key.first.isEmpty() || std::find(tried.begin(), tried.end(), key) != tried.end()) continue;
            tried.push_back(key);
            result = _online(t, a, dur, &unreadable);
            if (!result.empty()) break;
        }
    } catch (...) {
        log::info(lyrics_log(), QStringLiteral("bgm lyrics lookup skipped for %1: %2")
                                    .arg(log::plain(path.mid(name_start(path))), log::plain(what_failed())));
        return {};
    }
    if (result.empty() && unreadable) {
        // Not a miss: the service had lyrics, they could not be read here.
        log::info(lyrics_log(), QStringLiteral("bgm lyrics lookup for %1: the synced lyrics found hold no timed line; not kept")
                                    .arg(log::plain(path.mid(name_start(path)))));
        return {};
    }
    write_entry(file, result, clock ? clock() : wall_now());
    return result;
}

}  // namespace velmora::bgm_lyrics
