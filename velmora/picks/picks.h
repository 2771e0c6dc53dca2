#pragma once
// "Picked for you": which songs the same singers tend to sing, what the crowd sang lately and
// how many singers sang each song, worked out from a year of singer history and sent to the
// maker's service with the online songbook. Songs are named only by their position in the
// published songbook list, and only counts leave the program, never names.
//
//   keys.cpp       the name key `norm`, stored times, the song book that finds a history row's song
//   part_book.cpp  `Book::for_names`: the song book made for a few names alone
//   scoring.cpp    `build`: history rows to the picks record
//   refresh.cpp    `refresh`, `upload`, `fingerprint`
//
// Everything here runs on the calling thread (a long list is cleaned on a few helper threads of
// the call) and keeps nothing between calls but the song book of the last list (`kept_book`);
// `refresh` and `upload` block it (database read, network send): call them from a worker thread.

#include "velmora/base/json.h"
#include "velmora/net/service.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmora::config {
class Settings;
}

namespace velmora::picks {

// The published songbook list: [artist, title] pairs in page order; a position is a song number.
using Song = std::pair<QString, QString>;
using SongList = std::vector<Song>;

// ---- scoring constants -----------------------------------------------------------------------

inline constexpr int HISTORY_DAYS = 365;   // older history is ignored
inline constexpr int FAV_DAYS = 30;        // window of the crowd favourites
inline constexpr int FAV_DAYS_WIDE = 90;   // used when the narrow window gives fewer than 10
inline constexpr int PER_SINGER = 80;      // a singer's most-sung songs that form pairs
inline constexpr int MIN_TOGETHER = 2;     // singers two songs need in common to be related
inline constexpr int TOP_RELATED = 8;      // related songs kept per song
inline constexpr int MAX_SEEDS = 2500;     // songs that get related songs, at most
// Folded names that are never counted as singers.
const QSet<QString>& NOT_A_SINGER();

// ---- name keys, stored times and the song book -------------------------------------------------

// The name key: a-z and 0-9 in words of one blank (accents dropped, "&" read as "and",
// apostrophes dropped, everything else a word break); "" for an empty text.
QString norm(const QString& s);
// The same for any stored value: null, false, 0 and "" give ""; other values are written as text.
QString norm(const json::Json& value);

// A stored time ("%Y-%m-%d %H:%M:%S" in its first 19 characters; one-digit fields and any
// white-space run between date and time allowed) as a local date-time without zone (carried
// as UTC), or nothing when it does not read as a real date and time.
std::optional<QDateTime> _parse(const QString& at);

// The song-name clean-up the picks use: (artist, title, path) -> (artist, title).
using CleanFn = std::function<std::pair<QString, QString>(const QString&, const QString&, const QString&)>;
CleanFn _clean();

// An index of one songbook list that tells at which position a song stands.
class Book {
public:
    // What the book reads of one song: the keys of its artist and title, as listed and cleaned.
    struct Keys {
        QString artist, title, clean_artist, clean_title;
    };
    static Keys keys_of(const Song& song, const CleanFn& clean);

    Book(const SongList& songs, const CleanFn& clean);
    // The book of the songs with these keys, one per position.
    explicit Book(const std::vector<Keys>& keys);
    // The part of the book of `songs` (with the picks' clean-up) that answers find() for these
    // artist and title pairs as the whole book would. Only the songs whose names hold the words
    // of a pair are cleaned and filed (and, for a pair no song is filed under, those that hold the
    // words of its title), so a few thousand names cost about one pass over the list.
    static Book for_names(const SongList& songs, const std::vector<std::pair<QString, QString>>& names);
    // The position of the song with this artist and title, or nothing when it cannot tell.
    std::optional<int> find(const QString& artist, const QString& title) const;

    QHash<QPair<QString, QString>, int> by_at;  // (artist key, title key) -> lowest position
    QHash<QString, std::vector<int>> by_t;      // title key -> positions, ascending
    std::vector<QString> artist_of;             // artist key per position

private:
    Book() = default;
    // Files the song at position `i`, after every song before it.
    void file(int i, const Keys& k);
};

// The book of `songs` with the picks' clean-up, kept from one call to the next (for any
// thread): the same list again gets the kept book for the price of comparing the lists; a
// changed list is indexed again with the kept keys of the songs the last list held, so that only
// new songs are cleaned.
std::shared_ptr<const Book> kept_book(const SongList& songs);
// The kept book when it serves `songs` for little work (the same list, or one with few songs
// changed since); otherwise nothing, and the kept book stays as it was.
std::shared_ptr<const Book> warm_book(const SongList& songs);

// ---- scoring -------------------------------------------------------------------------------------

// The picks record {"n", "fav", "pop", "rel"} from the history of the last HISTORY_DAYS before
// `now` (local time carried as UTC; absent: the present). Uses the kept book when it serves
// `songs` for little work (`warm_book`); otherwise it indexes only the songs the history can
// name and leaves the kept book as it was. Reads through `con` only; database errors pass to the
// caller.
json::Json build(SQLite::Database& con, const SongList& songs, std::optional<QDateTime> now = std::nullopt);

// ---- refresh and upload ------------------------------------------------------------------------

// 64 lower-case hex digits: SHA-256 of the picks written with sorted keys in the program's
// compact JSON form; insertion order does not change it.
QString fingerprint(const json::Json& picks);
// Sends the picks for the page `slug`: (true, "<seeds> songs with picks") or (false, reason).
std::pair<bool, QString> upload(const net::ServiceClient& client, const QString& slug, const json::Json& picks);
// Builds the picks on a connection of its own and sends them when they changed, when the last
// send is 12 hours old, or when `force`; remembers the send in "songbook_picks_hash" and
// "songbook_picks_at". Then makes the kept book of `songs` whole for the next build. `client`
// absent: the shared client. Logs; never throws.
void refresh(config::Settings& settings, const SongList& songs, std::shared_ptr<const net::ServiceClient> client = nullptr,
             bool force = false);
// Runs refresh(settings, songs, shared client, force) on a new detached thread named
// "SongbookPicks". `settings` must outlive the thread (the program's one settings object does).
void refresh_in_background(config::Settings& settings, SongList songs, bool force = true);
// How many of those runs have not ended yet (whoever drops `settings` waits for none).
int background_runs();

}  // namespace velmora::picks
