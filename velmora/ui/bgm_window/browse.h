#pragma once
// The music browser's widget-free core: the song rows of a folder listing, the names and search
// words read from a music file's name, folders and tags, the forgiving search over the rows, and
// the folder walk that finds the music files.
//
// Threads: rows are made on the listing thread and then shared by the GUI thread (which shows
// them and swaps in the texts read from tags) and the one search thread of a window (which fills
// the search caches). A row's texts are one immutable block swapped whole; its caches are written
// only by the search that runs, never by the GUI thread.

#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::ui::bgm_window {

// The texts of a row that tags may change, replaced as one block.
struct RowText {
    QString title;
    QString artist;
    double len = 0.0;  // seconds; 0.0 until read from the file
    QString hay;       // the search words
    bool tagged = false;
};
using RowTextPtr = std::shared_ptr<const RowText>;

// One music file of a listing.
class Row {
public:
    Row(QString path_, QStringList dirs_, RowText text);

    const QString path;
    // The folders above the file, from the listed folder downwards, the listed folder's own name
    // last.
    const QStringList dirs;

    // The texts as they stand now, read whole (any thread).
    RowTextPtr text() const {
        std::lock_guard<std::mutex> lock(_swap);
        return _text;
    }
    // Replaces the texts whole (GUI thread). The caches below stay as they are.
    void set_text(RowText t) {
        auto next = std::make_shared<const RowText>(std::move(t));
        std::lock_guard<std::mutex> lock(_swap);
        _text.swap(next);
    }

    // Search caches: absent until first needed; only the running search writes them.
    std::optional<QStringList> _inits;  // initials of the artist, the title and the folders
    std::optional<QStringList> _hw;     // the words of hay
    std::optional<QString> _fl;         // the first character of each of those words
    std::optional<QSet<QString>> _aw;   // the artist's words
    std::optional<QSet<QString>> _tw;   // the title's words

private:
    // Guards only the swap of the pointer: a reader keeps the block it got.
    mutable std::mutex _swap;
    RowTextPtr _text;
};
using RowPtr = std::shared_ptr<Row>;
using Rows = std::vector<RowPtr>;
// A listing's rows: never changed as a list once handed over.
using RowsPtr = std::shared_ptr<const Rows>;

// The artist and title of a file's own-music index entry.
struct IndexTags {
    QString a;
    QString t;
};

// Artist and title of a music file: from its name (a leading track number dropped, " - " between
// artist and title), else from its tags, else the first folder of `rel` as the artist.
std::pair<QString, QString> split_name(const QString& stem, const QString& rel = {},
                                       const std::optional<IndexTags>& tags = std::nullopt);
// The search words of a file: the folded names, then the artist and the folders squashed.
QString make_hay(const QString& artist, const QString& title, const QString& rel, const QString& folder = {});
// The parts of a relative folder text, split at "/" and "\", without empty parts and ".".
QStringList rel_parts(const QString& rel);
// The last component of a folder text after its trailing separators ("" for a drive root).
QString last_component(const QString& folder);

// The row's cached views (computed once, kept on the row; the search thread only).
const QStringList& _name_inits(Row& r);
const QStringList& _row_words(Row& r);
const QString& _first_letters(Row& r);
namespace detail {
// The same, from a block of the row's texts read once by the caller.
const QStringList& name_inits(Row& r, const RowText& t);
const QStringList& row_words(Row& r, const RowText& t);
const QString& first_letters(Row& r, const RowText& t);
}  // namespace detail

// A newer search replaced this one.
class SearchCancelled : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

// Whether a file name fits a wildcard pattern ("*", "?", "[set]", "[!set]", ranges); the whole
// name must fit. Exact on code points: fold the case before when it should not count.
bool wild_match(const QString& pattern, const QString& name);

// The rows that fit every typed word, best first, at most `limit`; file-type words ("*.mp4",
// ".avi") keep only the rows whose file names fit one of them. Off the main thread `cancel` is
// asked before every 400th row and a true answer throws SearchCancelled.
Rows smart_match(const Rows& rows, const QString& query, int limit = 1000,
                 const std::function<bool()>& cancel = {});

// Code-point order of two texts (UTF-16 order differs above the surrogates).
bool code_point_less(const QString& a, const QString& b);

// ---- the folder walk ------------------------------------------------------------------------
inline constexpr int WALK_LIMIT = 40000;

// A music file found by the walk and its folder relative to the walked one ("." for the folder
// itself; "" for a shallow listing).
struct Found {
    QString path;
    QString rel;
};
// The music files of `folder` (deep: with every subfolder not starting with a dot, links to
// folders never entered; the walk stops after a folder once more than `limit` files are found or
// `stop` answers true). Errors end the collecting quietly; what was found stays.
std::vector<Found> collect_music(const QString& folder, bool deep, const std::function<bool()>& stop,
                                 int limit = WALK_LIMIT);
// Rows for found files, ordered by their lower-cased paths (stable); `tags` by path. `stale` is
// asked before every 400th row (then a 1 ms pause); a true answer gives none.
std::optional<Rows> make_rows(std::vector<Found> found, const QString& folder,
                              const std::function<std::optional<IndexTags>(const QString&)>& tags,
                              const std::function<bool()>& stale);

}  // namespace velmora::ui::bgm_window

Q_DECLARE_METATYPE(velmora::ui::bgm_window::RowsPtr)
