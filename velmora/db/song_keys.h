#pragma once
// The keys under which a singer's key and tempo for a song are remembered: the exact song key
// (artist and title, else the path) and the loose key that survives a renamed file (artist words
// in any order, title without its karaoke tail, case, accents and punctuation set aside).
//
// Pure functions: any thread may call them.

#include <QSet>
#include <QString>
#include <optional>

namespace velmora::db {

// "artist|title", both trimmed and lower-cased; when both are empty, the path lower-cased (not
// trimmed). Null texts count as empty.
QString song_key(const QString& artist, const QString& title, const QString& path);

struct LooseKey {
    QSet<QString> artist_words;
    QString title;
    bool operator==(const LooseKey&) const = default;
};

// The loose key of an artist and a title, or nothing when the title folds to nothing once its
// bracketed karaoke notes are removed.
std::optional<LooseKey> _loose_key(const QString& artist, const QString& title);

// The loose key of a stored song key: split at its first "|" into artist and title (a key
// without "|" has no title, so no loose key).
std::optional<LooseKey> loose_key_of_song_key(const QString& key);

}  // namespace velmora::db
