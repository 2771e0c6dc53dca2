#pragma once
// The texts and numbers of the host's history, singer and column-matching dialogs, without
// widgets: the song history's summary, cells, sort values, text size and column widths, the
// match count and the column mapper's texts.
//
// Pure functions over their arguments: any thread may call them.

#include "velmora/base/json.h"
#include "velmora/config/setting_rows.h"
#include "velmora/db/song_records.h"

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <variant>

namespace velmora::ui::dialogs {

// ---- rich text ---------------------------------------------------------------------------

// `s` made safe to place in rich text: "&", "<" and ">" become entities (in that order);
// quotes stay as they are.
QString _esc_html(const QString& s);

// ---- sort values of the song history table ------------------------------------------------

// A cell's sort value: none, a whole number, a text (already case-folded by its maker) or a
// pair (flag, text) whose false sorts first.
using SortKey = std::variant<std::monostate, qint64, QString, std::pair<bool, QString>>;

// Texts compare code point by code point (a character above U+FFFF after every one below it),
// a text that starts a longer one first.
int compare_code_points(const QString& a, const QString& b);
// The text a value compares by against a value of another kind: decimal digits for a number,
// the text itself, "" for none, and for a pair its flag (0 or 1) then its text.
QString sort_text(const SortKey& k);
// Numbers by value, texts and pairs as above; values of unlike kinds by their texts.
bool sort_less(const SortKey& a, const SortKey& b);

// ---- the song history table --------------------------------------------------------------

inline constexpr int HISTORY_COLUMNS = 6;
// "Artist", "Title", "Last sung", "Times", "Key", "Tempo".
const QStringList& history_headers();

struct HistoryCell {
    QString text;
    SortKey key;
};
// The six cells of one history song: artist and title trimmed (empty ones sort last), the last
// time cut to its minutes (sorting by the whole time), times sung, the key with its sign ("0",
// "+2", "-3") and the tempo with "%"; a tempo of 0 shows as 100%.
std::array<HistoryCell, HISTORY_COLUMNS> history_cells(const db::HistorySong& song);
// The text the search compares a song with: the folded artist, a blank and the folded title.
QString history_haystack(const db::HistorySong& song);

// The first `n` characters of `s`, counting code points (a pair of surrogates is one).
QString left_code_points(const QString& s, int n);

// "<b>name</b> - 5 different songs, 12 performances, last sang 2024-05-01 21:33:07" with the
// name escaped; the last part only when a time is known.
QString history_summary(const QString& name, qint64 songs, qint64 performances, const std::optional<QString>& last);

// The dialog's size: 1190 x 715, at most 94 % of the available width and 90 % of the available
// height (each cut toward zero); 1190 x 715 when no screen is known.
QSize history_dialog_size(const std::optional<QSize>& available);

// The text size before the host picks one: the setting `history_font_px`'s default.
inline constexpr int DEFAULT_FONT_PX = config::setting::HistoryFontPx.fallback;
// The text size kept within the setting's range, 12 to 36 pixels.
int clamp_font_px(long long px);
// Row height for a text size: px x 1.7, cut toward zero.
int history_row_height(int px);
QString history_table_style(int px);
QString history_search_style(int px);

// The words of a typed search, folded like the rows' search texts.
QStringList search_words(const QString& typed);
// True when every word occurs in the haystack (as any part of it); true for no words.
bool row_matches(const QString& haystack, const QStringList& words);
// "  -  7 matches" ("1 match"); empty when the search has no words.
QString match_label_text(int words, int matches);

// The texts that fix the widths of columns 2 to 5.
const std::array<QString, 4>& SHORT_COLUMN_SAMPLES();

struct ColumnMeasure {
    int viewport = 0;                   // the table viewport's width
    int artist = 0;                     // column 0's width after fitting to its contents
    std::array<int, 4> sample{};        // each sample's width in the cell font
    std::array<int, 4> header{};        // each header text's width in the header font
};
// The widths of the six columns: every column on screen, the four short ones just fitting their
// text, "Artist" at most 18 % of the width (600 at least, 1000 when the viewport reports 0) and
// "Title" the rest, at least 160 and wider than "Artist" and "Last sung".
std::array<int, HISTORY_COLUMNS> history_column_widths(const ColumnMeasure& m);

// "'Artist - Title' isn't in your library right now.\n\nSearch the library for another version instead."
QString song_not_found_text(const QString& artist, const QString& title);

// ---- saved singers -----------------------------------------------------------------------

// "Permanently delete 3 singer(s) and all their history?"
QString delete_singers_question(qsizetype n);

// ---- history import column mapper ---------------------------------------------------------

// The first line of the column mapper, with the row count grouped "1,234".
QString found_rows_text(qsizetype rows);
// A column's choice: the header, "   e.g. " and the first 40 characters of its sample.
QString column_choice_text(const QString& header, const QString& sample);
// The sample of column `col`: that cell of the first data row, "" when there is none.
QString column_sample(const QList<QStringList>& rows, int col);
// True when a singer column and a title or path column are chosen.
bool mapping_complete(const QMap<QString, std::optional<int>>& mapping);

}  // namespace velmora::ui::dialogs
