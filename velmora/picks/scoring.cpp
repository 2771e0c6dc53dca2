// build: a year of singer history turned into the picks record. Every table keeps its keys in
// the order of first insertion and every sort is stable: the ties in the output depend on both.

#include "velmora/picks/picks.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <QTimeZone>

namespace velmora::picks {

namespace {

// A map that walks its keys in the order they were first added.
template <class K, class V>
class Ordered {
public:
    V& operator[](const K& k) {
        auto [it, added] = _index.try_emplace(k, _items.size());
        if (added) _items.emplace_back(k, V{});
        return _items[it->second].second;
    }
    const V* get(const K& k) const {
        auto it = _index.find(k);
        return it == _index.end() ? nullptr : &_items[it->second].second;
    }
    const std::vector<std::pair<K, V>>& items() const { return _items; }

private:
    std::unordered_map<K, size_t> _index;
    std::vector<std::pair<K, V>> _items;
};

QString column_text(SQLite::Statement& q, int i) {
    const SQLite::Column c = q.getColumn(i);
    return c.isNull() ? QString("") : QString::fromUtf8(c.getText());
}

// Stable order of `keys` by `count`, largest first.
template <class T, class F>
void sort_desc(std::vector<T>& keys, F count) {
    std::stable_sort(keys.begin(), keys.end(), [&](const T& a, const T& b) { return count(a) > count(b); });
}

}  // namespace

json::Json build(SQLite::Database& con, const SongList& songs, std::optional<QDateTime> now_in) {
    const QDateTime now = now_in ? *now_in : [] {
        const QDateTime local = QDateTime::currentDateTime();
        return QDateTime(local.date(), local.time(), QTimeZone::utc());
    }();
    const CleanFn clean = _clean();

    // Singer names. An error here ends the build like any other: empty picks would replace
    // good ones on the service.
    std::unordered_map<qint64, QString> names;
    {
        SQLite::Statement q(con, "SELECT id, name FROM singers");
        while (q.executeStep()) names[q.getColumn(0).getInt64()] = text::strip(column_text(q, 1));
    }

    // History: the rows of the last year sung by counted singers, each naming one of the songs
    // it names. A year of history names the same songs again and again: each is looked up once.
    struct Named {
        QString artist, title, path;
        std::optional<int> position;
    };
    struct Row {
        qint64 t;
        QString who;
        int song;  // into `named`
    };
    const qint64 since = now.addDays(-HISTORY_DAYS).toMSecsSinceEpoch();
    std::vector<Named> named;
    std::vector<Row> sung;
    {
        QHash<QString, int> song_no;  // artist, title and path -> index into `named`
        SQLite::Statement q(con, "SELECT singer_id, artist, title, path, sung_at FROM history WHERE sung_at IS NOT NULL");
        while (q.executeStep()) {
            const std::optional<QDateTime> when = _parse(column_text(q, 4));
            if (!when) continue;
            const qint64 t = when->toMSecsSinceEpoch();
            if (t < since) continue;
            const auto name = names.find(q.getColumn(0).getInt64());
            QString who = name == names.end() ? QString("") : text::lower(text::strip(name->second));
            if (NOT_A_SINGER().contains(who)) continue;
            const QString artist = column_text(q, 1), title = column_text(q, 2), path = column_text(q, 3);
            const QString song = artist + QChar(0) + title + QChar(0) + path;
            auto it = song_no.constFind(song);
            if (it == song_no.cend()) {
                it = song_no.insert(song, int(named.size()));
                named.push_back({artist, title, path, std::nullopt});
            }
            sung.push_back({t, std::move(who), *it});
        }
    }

    // Each song's position: by its cleaned names, else by its names as they stand. The book kept
    // from the last build serves when it is at hand; otherwise only the songs that could answer
    // these names are indexed.
    std::vector<std::pair<QString, QString>> cleaned;
    cleaned.reserve(named.size());
    for (const Named& n : named) cleaned.push_back(clean(n.artist, n.title, n.path));
    std::shared_ptr<const Book> book = warm_book(songs);
    if (!book) {
        std::vector<std::pair<QString, QString>> asked = cleaned;
        for (const Named& n : named) asked.emplace_back(n.artist, n.title);
        book = std::make_shared<const Book>(Book::for_names(songs, asked));
    }
    for (size_t i = 0; i < named.size(); ++i) {
        Named& n = named[i];
        n.position = book->find(cleaned[i].first, cleaned[i].second);
        if (!n.position) n.position = book->find(n.artist, n.title);
    }

    // Singers are numbered in the order they are first counted (the walking order of every
    // per-singer table below).
    std::unordered_map<QString, int> singer_no;
    std::vector<Ordered<int, int>> per_singer;                 // singer -> position -> rows
    Ordered<int, std::vector<std::pair<qint64, int>>> recent;  // position -> (time, singer)
    for (const Row& r : sung) {
        const std::optional<int> pos = named[size_t(r.song)].position;
        if (!pos) continue;
        auto [it, added] = singer_no.try_emplace(r.who, int(per_singer.size()));
        if (added) per_singer.emplace_back();
        per_singer[size_t(it->second)][*pos] += 1;
        recent[*pos].emplace_back(r.t, it->second);
    }

    // Distinct singers per song.
    Ordered<int, int> pop;
    for (const auto& mine : per_singer)
        for (const auto& [p, n] : mine.items()) pop[p] += 1;

    // Crowd favourites over the last `days` days.
    auto favorites = [&](int days) {
        const qint64 cut = now.addDays(-days).toMSecsSinceEpoch();
        std::vector<std::pair<int, int>> counted;  // (position, distinct singers since cut)
        counted.reserve(recent.items().size());
        std::vector<int> seen;
        for (const auto& [p, rows] : recent.items()) {
            seen.clear();
            for (const auto& [t, s] : rows)
                if (t >= cut && std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
            counted.emplace_back(p, int(seen.size()));
        }
        sort_desc(counted, [](const std::pair<int, int>& e) { return e.second; });
        std::vector<int> out;
        for (size_t i = 0; i < counted.size() && i < 40; ++i)
            if (counted[i].second >= 2) out.push_back(counted[i].first);
        return out;
    };
    std::vector<int> fav = favorites(FAV_DAYS);
    if (fav.size() < 10) fav = favorites(FAV_DAYS_WIDE);

    // Songs in the same singers' top lists.
    Ordered<quint64, int> together;
    for (const auto& counts : per_singer) {
        std::vector<std::pair<int, int>> top(counts.items().begin(), counts.items().end());
        sort_desc(top, [](const std::pair<int, int>& e) { return e.second; });
        if (top.size() > size_t(PER_SINGER)) top.resize(size_t(PER_SINGER));
        std::vector<int> mine;
        mine.reserve(top.size());
        for (const auto& e : top) mine.push_back(e.first);
        std::sort(mine.begin(), mine.end());
        for (size_t i = 0; i < mine.size(); ++i)
            for (size_t j = i + 1; j < mine.size(); ++j)
                together[(quint64(quint32(mine[i])) << 32) | quint32(mine[j])] += 1;
    }

    Ordered<int, std::vector<std::pair<int, double>>> rel;
    for (const auto& [key, c] : together.items()) {
        if (c < MIN_TOGETHER) continue;
        const int a = int(key >> 32), b = int(key & 0xffffffffu);
        const long long product = (long long)(*pop.get(a)) * (long long)(*pop.get(b));
        const double s = text::round_to(double(c) / std::sqrt(double(product)), 3);
        rel[a].emplace_back(b, s);
        rel[b].emplace_back(a, s);
    }

    std::vector<int> seeds;
    seeds.reserve(rel.items().size());
    for (const auto& e : rel.items()) seeds.push_back(e.first);
    sort_desc(seeds, [&](int p) { return *pop.get(p); });
    if (seeds.size() > size_t(MAX_SEEDS)) seeds.resize(size_t(MAX_SEEDS));

    json::Json rel_out = json::Json::object();
    for (int p : seeds) {
        std::vector<std::pair<int, double>> list = *rel.get(p);
        sort_desc(list, [](const std::pair<int, double>& e) { return e.second; });
        if (list.size() > size_t(TOP_RELATED)) list.resize(size_t(TOP_RELATED));
        json::Json arr = json::Json::array();
        for (const auto& [other, s] : list) arr.push_back(json::Json::array({other, s}));
        rel_out[std::to_string(p)] = std::move(arr);
    }

    std::vector<std::pair<int, int>> pops(pop.items().begin(), pop.items().end());
    sort_desc(pops, [](const std::pair<int, int>& e) { return e.second; });
    json::Json pop_out = json::Json::object();
    for (size_t i = 0; i < pops.size() && i < 3000; ++i)
        if (pops[i].second >= 2) pop_out[std::to_string(pops[i].first)] = pops[i].second;

    json::Json out = json::Json::object();
    out["n"] = qint64(songs.size());
    out["fav"] = fav;
    out["pop"] = std::move(pop_out);
    out["rel"] = std::move(rel_out);
    return out;
}

}  // namespace velmora::picks
