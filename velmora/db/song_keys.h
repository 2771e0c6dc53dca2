#pragma once
// The keys under which a singer's key and tempo for a song are remembered: the exact song key
// (artist and title, else the path) and the loose key that survives a renamed file (artist words
// in any order, title without its karaoke tail, case, accents and punctuation set aside).
//
// The functions are pure: any thread may call them. A SavedKeys belongs to its connection's
// thread.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace SQLite {
class Database;
}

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

// Every singer's saved song keys, read once, answering what ShowDB::get_pref answers about
// whether a key is saved (under the song's exact key, or a stored key that matches it loosely)
// without a query and a pass over the singer's keys per song: for jobs that test many songs. A
// singer's loose keys are made the first time one is asked for.
class SavedKeys {
public:
    // Reads the prefs table through `con`. Database errors reach the caller.
    explicit SavedKeys(SQLite::Database& con);
    // Whether the singer has a saved key for a song with this artist, title and path.
    bool has(qint64 singer_id, const QString& artist, const QString& title, const QString& path);
    // Counts a key saved since under the stored song key `key`.
    void add(qint64 singer_id, const QString& key);

private:
    struct Singer {
        QStringList stored;
        bool loose_made = false;
        QSet<QString> loose;  // loose_text of each stored key that has a loose key
    };
    static void add_loose(Singer& s, const QString& stored);

    QSet<QString> _exact;  // "<singer id>:<song key>"
    QHash<qint64, Singer> _singers;
};

}  // namespace velmora::db
