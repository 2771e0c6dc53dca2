#include "velmora/db/song_keys.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/db/sql.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::db {

QString song_key(const QString& artist, const QString& title, const QString& path) {
    const QString a = text::lower(text::strip(artist));
    const QString t = text::lower(text::strip(title));
    if (!a.isEmpty() || !t.isEmpty()) return a + QLatin1Char('|') + t;
    return path.isEmpty() ? QLatin1String("") : text::lower(path);
}

std::optional<LooseKey> _loose_key(const QString& artist, const QString& title) {
    QString bare = title;
    // Every karaoke tail starts with a bracket: most titles skip the pattern.
    if (bare.contains(QLatin1Char('(')) || bare.contains(QLatin1Char('['))) bare.remove(text::detail::TITLE_JUNK());
    QString folded = text::normalize_text(bare);
    if (folded.isEmpty()) return std::nullopt;
    return LooseKey{text::_artist_words(artist), folded};
}

std::optional<LooseKey> loose_key_of_song_key(const QString& key) {
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    if (bar < 0) return _loose_key(key, QString());
    return _loose_key(key.left(bar), key.mid(bar + 1));
}

namespace {

QString exact_text(qint64 singer_id, const QString& key) { return QString::number(singer_id) + QLatin1Char(':') + key; }

// A loose key as one text: its artist words sorted, then its title. Folded words hold no blank
// and folded text no line break, so two keys give the same text only when they are equal.
QString loose_text(const LooseKey& k) {
    QStringList words(k.artist_words.cbegin(), k.artist_words.cend());
    words.sort();
    return words.join(QLatin1Char(' ')) + QLatin1Char('\n') + k.title;
}

}  // namespace

SavedKeys::SavedKeys(SQLite::Database& con) {
    guarded([&] {
        SQLite::Statement st(con, "SELECT singer_id, song_key FROM prefs WHERE song_key IS NOT NULL");
        while (st.executeStep()) add(st.getColumn(0).getInt64(), text(st.getColumn(1)));
    });
}

bool SavedKeys::has(qint64 singer_id, const QString& artist, const QString& title, const QString& path) {
    if (_exact.contains(exact_text(singer_id, song_key(artist, title, path)))) return true;
    const auto wanted = _loose_key(artist, title);
    if (!wanted) return false;
    Singer& s = _singers[singer_id];
    if (!s.loose_made) {
        for (const QString& stored : std::as_const(s.stored)) add_loose(s, stored);
        s.loose_made = true;
    }
    return s.loose.contains(loose_text(*wanted));
}

void SavedKeys::add(qint64 singer_id, const QString& key) {
    _exact.insert(exact_text(singer_id, key));
    Singer& s = _singers[singer_id];
    s.stored << key;
    if (s.loose_made) add_loose(s, key);
}

void SavedKeys::add_loose(Singer& s, const QString& stored) {
    if (!stored.contains(QLatin1Char('|'))) return;  // a path key never matches loosely
    if (const auto k = loose_key_of_song_key(stored)) s.loose.insert(loose_text(*k));
}

}  // namespace velmora::db
