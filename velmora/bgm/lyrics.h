#pragma once
// Timed lyrics of background songs: reading LRC text, where the singing is, the names a song is
// searched under, the time-synced lyrics service, the per-song cache files, and the lookup that
// asks an ".lrc" file beside the song, the cache and the service in that order.
//
// Logs on "velmora.bgm_lyrics". Nothing here keeps state between calls; the functions may run
// on several threads at once. The service client and the lookup block on the network and on
// files: run them on a worker thread, never the GUI thread.

#include "velmora/base/json.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace velmora::bgm_lyrics {

// A timed line: seconds from the start (two decimals at most) and the words sung from then.
using Line = std::pair<double, QString>;
using Lines = std::vector<Line>;
// Where someone sings: start and end in seconds.
using Span = std::pair<double, double>;
using Spans = std::vector<Span>;
// A name to search under: title and artist (the artist may be empty).
using Name = std::pair<QString, QString>;
using Names = std::vector<Name>;

// ---- constants ---------------------------------------------------------------------------------

// The lyrics service's address (no trailing "/"); VELMORA_LYRICS_API in the environment
// replaces it.
inline constexpr const char* DEFAULT_API = "https://lyrics.velmorahost.invalid/api";
QString API();
// The User-Agent of every request to the lyrics service.
inline constexpr const char* AGENT = "Velmora Host (https://velmorahost.invalid)";
// Days a remembered miss answers without a new search.
inline constexpr int MISS_DAYS = 14;
// The most of a reply body that is read; a longer one is an error.
inline constexpr qint64 MAX_REPLY_BYTES = 2 * 1024 * 1024;
// The most timed lines one lyrics text gives, and the most text they hold together (each
// stamp's line counted with its whole text): a line with thousands of stamps can't make the
// lines, the cache file or the work on them grow past these. Real lyrics stay far below.
inline constexpr qsizetype MAX_LINES = 20000;
inline constexpr qsizetype MAX_TEXT = 1024 * 1024;
// The most of an ".lrc" file that is read: MAX_TEXT characters of four UTF-8 bytes each, and for
// each of MAX_LINES lines its stamp, blanks and line break. A longer file is read that far only.
inline constexpr qint64 MAX_LRC_BYTES = 4 * MAX_TEXT + 32 * MAX_LINES;
// The largest cache file read: what MAX_LINES lines of MAX_TEXT text make at most.
inline constexpr qint64 MAX_ENTRY_BYTES = 6 * MAX_TEXT + 64 * MAX_LINES + 64;
// The time-out of each request, in seconds.
inline constexpr double REQUEST_TIMEOUT = 8.0;

// ---- LRC text and sung spans (lrc.cpp) ---------------------------------------------------------

// The timed lines of LRC text, in time order (equal times keep their reading order). Every
// "[mm:ss.xx]" stamp of a line gives that line's words (what follows its last stamp, word-timing
// marks removed) at its time; lines without a stamp or without words add nothing. The stamps of
// one line share its text. Reading stops (logged) before the lines would pass MAX_LINES or their
// text MAX_TEXT. Never throws.
Lines parse_lrc(const QString& text);

// The timed lines of the LRC text (UTF-8, a leading byte order mark skipped) that `in` holds
// from where it stands, as parse_lrc gives them, read a piece at a time and each line decoded
// on its own: at most MAX_LRC_BYTES are read, and no more once the caps are reached. Past
// MAX_LRC_BYTES the lines end with the last whole one read, logged ("lyrics file too large:
// read its first N bytes of <name>"). Nothing on a read error. Never throws.
Lines read_lrc(QIODevice& in, const QString& name);

// Where the singing is, worked out from timed lines: a line lasts until the next one, unless the
// gap is over 8 s, when it lasts about as long as its words take; spans less than 1 s apart join.
// Lines sharing one text have its words counted once.
Spans vocal_spans(const Lines& lines);

// ---- search names (names.cpp) ------------------------------------------------------------------

// A title without bracketed notes ("(Official Video)", "[HD]") and a " ft. ..." tail, trimmed of
// blanks, '-' and '_'; the trimmed title itself when nothing would be left.
QString clean_title(const QString& title);

// Up to four names to search a song under, best first: its tags, its file name read as
// "Artist - Title" (a leading track number dropped), the two nearest folders that can name an
// artist, and the title alone. Titles are not cleaned here. `path` may use '\' or '/'.
Names name_candidates(const QString& path, const QString& tag_title, const QString& tag_artist);

// ---- cache files (lyrics_cache.cpp) ------------------------------------------------------------

// The cache file of a song in `cache_dir`: the first 20 hex digits of the SHA-1 of the song's
// clean absolute path, size and whole-second modification time ("path|size|mtime"), or of the
// path as given when the song can't be read, plus ".json". Reads only the song's status.
QString _cache_file(const QString& cache_dir, const QString& path);

enum class EntryKind { None, Found, Miss, Stale };
struct CacheEntry {
    EntryKind kind = EntryKind::None;
    Lines lines;  // the stored lines of a found entry
};

// Reads a cache file as of the wall-clock time `now` (seconds since the epoch). A missing,
// unreadable, damaged or foreign file is no entry, as is one larger than MAX_ENTRY_BYTES or
// holding more than MAX_LINES lines or MAX_TEXT text; equal texts of the lines read share one
// copy; found lines never expire; an empty entry younger than MISS_DAYS is a remembered miss,
// an older one stale.
CacheEntry read_entry(const QString& file, double now);

// Writes the entry {"at": at, "lines": [[t, text], ...]} in one step, making the folder first.
// False (nothing written, nothing left behind) when the file system refuses.
bool write_entry(const QString& file, const Lines& lines, double at);

// The cache document's text.
std::string entry_text(const Lines& lines, double at);

// The wall clock: seconds since the epoch, with the fraction.
double wall_now();

// ---- the lyrics service (lyrics_service.cpp) ---------------------------------------------------

// The form-encoded query of the pairs ("a=b+c&d=%2F").
QString _query(const std::vector<std::pair<QString, QString>>& pairs);

// One GET of `url` with the service's headers; the reply's JSON value, or null when the service
// answers 404. Throws net::HttpError for other error statuses, net::NetError when no reply came,
// ValueError for a body that is not JSON or is larger than MAX_REPLY_BYTES.
json::Json _get(const QString& url, double timeout = REQUEST_TIMEOUT);

// The synced lyrics of the search result whose length is nearest to `dur` (the first of equal
// ones), when it lies within `tol` seconds or the length is unknown (0 or less). Instrumental
// entries and entries without synced lyrics are passed over; a reply that is not a list gives
// nothing. Throws ValueError for an entry that is not an object or a length that is no number.
// `unreadable` (when given) is set when the chosen entry's synced lyrics held no timed line.
Lines _closest(const json::Json& res, double dur, double tol, bool* unreadable = nullptr);

// The timed lines the service has for one name and length: the exact match, then a search by
// title and artist (within 8 s), then a free-text search (within 3 s, or 2 s with no artist;
// only with a known length). Any failure but a 404 ends the call with its error. `unreadable`
// (when given) is set when an answer had synced lyrics that held no timed line.
Lines _online(const QString& title, const QString& artist, double dur, bool* unreadable = nullptr);

// ---- the lookup (lyrics_lookup.cpp) ------------------------------------------------------------

// The ".lrc" file beside a song: its path with the extension replaced ("a.b.mp3" -> "a.b.lrc").
QString lrc_path(const QString& path);

// The search key of a name: the cleaned title and the trimmed artist, both case-folded.
Name _key(const QString& title, const QString& artist);

using WallClock = std::function<double()>;

// The timed lyrics of one song: from its ".lrc" file, else its cache entry, else (when `online`)
// the service under (title, artist) and then each of `alts`, asking once per search key and
// stopping at the first that finds lines. A finished search is remembered in the cache, lines or
// a miss; a failed one is logged ("bgm lyrics lookup skipped for ...") and remembered nowhere,
// and so is one that found only synced lyrics it could not read (asked again next time).
// Never throws; every failure gives no lines. `clock` stands in for the wall clock in tests.
Lines lookup(const QString& path, const QString& title, const QString& artist, double dur, const QString& cache_dir,
             bool online = true, const Names& alts = {}, const WallClock& clock = nullptr);

}  // namespace velmora::bgm_lyrics
