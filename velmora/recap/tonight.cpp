/*
 * Reads the singer history from the newest song backwards until a long pause, turns the rows it
 * collected around to oldest first, and derives counts and highlight lines from them. The list
 * from tonight feeds stats, whose result feeds _facts. Stats holds pointers into that list, so the
 * list must stay alive and unchanged until _facts has run. Times are compared as plain clock
 * readings, which is why _parse_time gives them all the same zone.
 */
#include "velmora/recap/tonight.h"

#include "velmora/base/text.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/recap/names.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>

namespace velmora::recap {

namespace {

// A pause of exactly 7200 seconds still belongs to the same night; 7201 seconds ends it.
constexpr qint64 MAX_GAP_SECS = 2 * 3600;

// The key with the highest count; ties go to the key seen first (keys arrive in list order).
template <class Key>
std::optional<std::pair<Key, int>> most(const QList<Key>& order, const QHash<Key, int>& counts) {
    std::optional<std::pair<Key, int>> best;
    for (const Key& k : order) {
        const int n = counts.value(k);
        // Only a strictly higher count replaces the best, so with counts A 2, B 3, C 3 the result
        // is B.
        if (!best || n > best->second) best = std::pair<Key, int>(k, n);
    }
    return best;
}

// Counts `key(p)` over the performances where it is not empty, keeping first-seen order.
template <class Key, class F>
std::pair<QList<Key>, QHash<Key, int>> tally(const Performances& perf, F key) {
    QList<Key> order;
    QHash<Key, int> counts;
    for (const Performance& p : perf) {
        const std::optional<Key> k = key(p);
        if (!k) continue;
        if (!counts.contains(*k)) order << *k;
        ++counts[*k];
    }
    return {order, counts};
}

}  // namespace

QDateTime _parse_time(const QString& text) {
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return {};
    // The stored form is a wall-clock time without zone: keep its fields as they read.
    return QDateTime(t.date(), t.time(), QTimeZone::utc());
}

Performances tonight(const db::ShowDB& sdb) {
    struct Row {
        qint64 sid;
        QString artist, title, path;
        QDateTime at;
    };
    QList<Row> rows;
    db::guarded([&] {
        SQLite::Statement st(sdb.con(),
                             "SELECT singer_id, artist, title, path, sung_at FROM history WHERE sung_at IS NOT NULL "
                             "ORDER BY sung_at DESC, id DESC LIMIT 600");
        // Time of the last row kept, which is the later one because rows come newest first. Rows
        // skipped for an unreadable time leave it untouched, so they neither start nor end a gap.
        std::optional<QDateTime> prev;
        while (st.executeStep()) {
            const SQLite::Column when = st.getColumn(4);
            if (!when.isText()) continue;
            const QDateTime at = _parse_time(db::text(when));
            if (!at.isValid()) continue;
            if (prev && at.secsTo(*prev) > MAX_GAP_SECS) break;
            rows.append({st.getColumn(0).getInt64(), db::text(st.getColumn(1)), db::text(st.getColumn(2)),
                         db::text(st.getColumn(3)), at});
            prev = at;
        }
    });
    Performances perf;
    perf.reserve(rows.size());
    // Walking the rows backwards puts the oldest performance first, the order that stats relies on
    // for first, last and its ties.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const auto [artist, title] = clean_song(it->artist, it->title, it->path);
        QString name = sdb.singer_name(it->sid);
        if (name.isEmpty()) name = QStringLiteral("Someone");
        perf.append({name, it->sid, artist, title, it->at});
    }
    const std::optional<QString> started = sdb.get_state(QStringLiteral("night_started"));
    const QDateTime start = started ? _parse_time(*started) : QDateTime();
    if (start.isValid()) {
        Performances cut;
        std::copy_if(perf.cbegin(), perf.cend(), std::back_inserter(cut),
                     [&](const Performance& p) { return p.at >= start; });
        // The cut is dropped when it would leave nothing: after a New Night with no song yet, the
        // whole run is returned.
        if (!cut.isEmpty()) return cut;
    }
    return perf;
}

QString _song(const Performance& p) {
    QStringList parts;
    if (!p.title.isEmpty()) parts << p.title;
    if (!p.artist.isEmpty()) parts << p.artist;
    return parts.isEmpty() ? QStringLiteral("a mystery song") : parts.join(QStringLiteral(" - "));
}

Stats stats(const Performances& perf) {
    Stats s;
    s.count = int(perf.size());
    if (!perf.isEmpty()) {
        s.first = &perf.first();
        s.last = &perf.last();
    }
    using SongKey = std::pair<QString, QString>;
    // Songs count by lower-cased title and artist, so a difference in capitals does not split a
    // song. A performance without a title is left out, since an artist alone names no song.
    const auto [song_order, song_counts] = tally<SongKey>(perf, [](const Performance& p) -> std::optional<SongKey> {
        if (p.title.isEmpty()) return std::nullopt;
        return SongKey(p.title.toLower(), p.artist.toLower());
    });
    if (const auto top = most(song_order, song_counts); top && top->second > 1) {
        // The key is lower-cased, so the first performance with that key is looked up to show its
        // own spelling. One exists because the key was counted from this same list, which makes
        // the dereference below valid.
        const auto it = std::find_if(perf.cbegin(), perf.cend(), [&](const Performance& p) {
            return !p.title.isEmpty() && SongKey(p.title.toLower(), p.artist.toLower()) == top->first;
        });
        s.top_song = Counted(_song(*it), top->second);
    }
    const auto [artist_order, artist_counts] = tally<QString>(perf, [](const Performance& p) -> std::optional<QString> {
        if (p.artist.isEmpty()) return std::nullopt;
        return p.artist;
    });
    if (const auto top = most(artist_order, artist_counts); top && top->second > 1) s.top_artist = *top;
    const auto [singer_order, singer_counts] =
        tally<QString>(perf, [](const Performance& p) -> std::optional<QString> { return p.singer; });
    s.singers = singer_order;
    if (const auto top = most(singer_order, singer_counts); top && top->second > 1) s.mvp = *top;
    return s;
}

QList<Fact> _facts(const Stats& s) {
    QList<Fact> out;
    if (s.first)
        out.append({QStringLiteral("Kicked off by"), text::isolate(s.first->singer) + QStringLiteral(": ") + _song(*s.first)});
    // The artist stands in only when no song was repeated, so the two never take up two of the
    // four lines.
    if (s.top_song)
        out.append({QStringLiteral("Song of the night"),
                    s.top_song->first + QStringLiteral(" (sung %1x)").arg(s.top_song->second)});
    else if (s.top_artist)
        out.append({QStringLiteral("Artist of the night"),
                    s.top_artist->first + QStringLiteral(" (%1 songs)").arg(s.top_artist->second)});
    if (s.mvp)
        out.append({QStringLiteral("Most songs"), text::isolate(s.mvp->first) + QStringLiteral(" (%1)").arg(s.mvp->second)});
    // Both pointers are equal when the night has one performance, which then shows as the opener
    // only.
    if (s.last && s.last != s.first)
        out.append({QStringLiteral("Last call"), text::isolate(s.last->singer) + QStringLiteral(": ") + _song(*s.last)});
    if (out.size() > 4) out.resize(4);
    return out;
}

}  // namespace velmora::recap
