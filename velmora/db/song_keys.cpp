#include "velmora/db/song_keys.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"

namespace velmora::db {

QString song_key(const QString& artist, const QString& title, const QString& path) {
    const QString a = text::lower(text::strip(artist));
    const QString t = text::lower(text::strip(title));
    if (!a.isEmpty() || !t.isEmpty()) return a + QLatin1Char('|') + t;
    return path.isEmpty() ? QLatin1String("") : text::lower(path);
}

std::optional<LooseKey> _loose_key(const QString& artist, const QString& title) {
    QString bare = title;
    bare.remove(text::detail::TITLE_JUNK());
    QString folded = text::normalize_text(bare);
    if (folded.isEmpty()) return std::nullopt;
    return LooseKey{text::_artist_words(artist), folded};
}

std::optional<LooseKey> loose_key_of_song_key(const QString& key) {
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    if (bar < 0) return _loose_key(key, QString());
    return _loose_key(key.left(bar), key.mid(bar + 1));
}

}  // namespace velmora::db
