/*
 * Computes the strings, sort orders and pixel sizes that the dialogs put into their widgets.
 * history_cells pairs each displayed text with a separate sort key, and sort_less orders those
 * keys. The search works because history_haystack and search_words put both sides through the same
 * normalisation, which leaves row_matches a plain substring test. Column widths are worked out
 * from measurements the caller passes in, so the arithmetic needs no widget. The only lasting data
 * are constant lists built on first use.
 */
#include "velmora/ui/dialogs/history_logic.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/config/paths.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora::ui::dialogs {

// ---- rich text ---------------------------------------------------------------------------

QString _esc_html(const QString& s) {
    QString out = s;
    // The ampersand must go first: replaced after "<", it would turn the new "&lt;" into
    // "&amp;lt;", and the reader would see the entity and not the sign.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

// ---- sort values -------------------------------------------------------------------------

int compare_code_points(const QString& a, const QString& b) {
    // QString's own comparison goes by UTF-16 units, where a surrogate pair starts at D800 or
    // above and so sorts before U+FF21. Converted to code points, U+1F600 correctly comes after
    // U+FF21.
    const QList<uint> ca = a.toUcs4();
    const QList<uint> cb = b.toUcs4();
    const auto n = std::min(ca.size(), cb.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (ca[i] != cb[i]) return ca[i] < cb[i] ? -1 : 1;
    }
    if (ca.size() == cb.size()) return 0;
    // All shared positions were equal, so the shorter text comes first: "Ann" before "Anna".
    return ca.size() < cb.size() ? -1 : 1;
}

QString sort_text(const SortKey& k) {
    if (const auto* n = std::get_if<qint64>(&k)) return QString::number(*n);
    if (const auto* s = std::get_if<QString>(&k)) return *s;
    if (const auto* p = std::get_if<std::pair<bool, QString>>(&k))
        return (p->first ? QStringLiteral("1") : QStringLiteral("0")) + p->second;
    return QString();
}

bool sort_less(const SortKey& a, const SortKey& b) {
    // Keys of one kind compare by their own rule, so 9 comes before 10; as texts, "10" would come
    // before "9".
    if (a.index() == b.index()) {
        if (const auto* n = std::get_if<qint64>(&a)) return *n < std::get<qint64>(b);
        if (const auto* s = std::get_if<QString>(&a)) return compare_code_points(*s, std::get<QString>(b)) < 0;
        if (const auto* p = std::get_if<std::pair<bool, QString>>(&a)) {
            const auto& q = std::get<std::pair<bool, QString>>(b);
            // With different flags, `a` is less exactly when its own flag is false, whatever the
            // texts are: (false, "zz") comes before (true, "").
            if (p->first != q.first) return !p->first;
            return compare_code_points(p->second, q.second) < 0;
        }
        // Two missing values are equal; fall through to their (equal) texts.
    }
    // Two missing values both give "", so neither is less than the other, as a sort needs for
    // equal items. For unlike kinds, the number 10 comes before the text "9" because "1" is below
    // "9".
    return compare_code_points(sort_text(a), sort_text(b)) < 0;
}

// ---- the song history table --------------------------------------------------------------

const QStringList& history_headers() {
    static const QStringList h = {QStringLiteral("Artist"), QStringLiteral("Title"), QStringLiteral("Last sung"),
                                  QStringLiteral("Times"),  QStringLiteral("Key"),   QStringLiteral("Tempo")};
    return h;
}

QString left_code_points(const QString& s, int n) { return text::left_code_points(s, n); }

namespace {
// The flag is true for an empty name, which puts nameless songs at the end of an ascending sort
// and at the top of a descending one.
std::pair<bool, QString> name_key(const QString& trimmed) { return {trimmed.isEmpty(), text::casefold(trimmed)}; }
}  // namespace

// The displayed text and the sort key differ on purpose: "2024-05-01 21:33:07" shows without its
// seconds but sorts with them, so two songs from the same minute keep their order. A tempo of 0
// becomes 100 before both are made, so such a song sorts together with real 100% ones.
std::array<HistoryCell, HISTORY_COLUMNS> history_cells(const db::HistorySong& song) {
    const QString artist = text::strip(song.artist);
    const QString title = text::strip(song.title);
    const qint64 key = song.key;
    const qint64 tempo = song.tempo == 0 ? 100 : song.tempo;
    const QString last = song.last_sung.isNull() ? QString(QLatin1String("")) : song.last_sung;
    return {{
        {artist, name_key(artist)},
        {title, name_key(title)},
        {left_code_points(last, 16), last},
        {QString::number(song.times), song.times},
        {key == 0 ? QStringLiteral("0") : text::signed_number(key), key},
        {QString::number(tempo) + QLatin1Char('%'), tempo},
    }};
}

QString history_haystack(const db::HistorySong& song) {
    // Typed words are split at blanks and so contain none; the blank between the parts therefore
    // stops a word from matching across the end of the artist and the start of the title.
    return text::normalize_text(song.artist) + QLatin1Char(' ') + text::normalize_text(song.title);
}

QString history_summary(const QString& name, qint64 songs, qint64 performances, const std::optional<QString>& last) {
    QString s = QStringLiteral("<b>") + _esc_html(name) + QStringLiteral("</b> - ") + QString::number(songs) +
                QStringLiteral(" different songs, ") + QString::number(performances) + QStringLiteral(" performances");
    // The time is escaped like the name because the whole string is shown as rich text.
    if (last && !last->isEmpty()) s += QStringLiteral(", last sang ") + _esc_html(*last);
    return s;
}

QSize history_dialog_size(const std::optional<QSize>& available) {
    int w = 1190, h = 715;
    if (available) {
        // On an available area of 1366 x 728, 94 % of the width is 1284, so 1190 stays, while 90 %
        // of the height is 655.2 and gives 655.
        w = std::min(w, static_cast<int>(std::trunc(available->width() * 0.94)));
        h = std::min(h, static_cast<int>(std::trunc(available->height() * 0.9)));
    }
    return {w, h};
}

int clamp_font_px(long long px) {
    return static_cast<int>(std::clamp<long long>(px, config::setting::HistoryFontPx.lo, config::setting::HistoryFontPx.hi));
}

// A size of 15 gives 25.5 and so a row of 25 pixels.
int history_row_height(int px) { return static_cast<int>(std::trunc(px * 1.7)); }

QString history_table_style(int px) {
    const QString n = QString::number(px);
    return QStringLiteral("QTableWidget { font-size: ") + n +
           QStringLiteral("px; } QHeaderView::section { font-size: ") + n +
           QStringLiteral("px; font-weight: bold; padding: 4px 8px; }");
}

QString history_search_style(int px) {
    // The box is 2 pixels smaller than the table text but never below 14: a size of 20 gives 18,
    // and 12 gives 14, not 10.
    return QStringLiteral("QLineEdit { font-size: ") + QString::number(std::max(14, px - 2)) +
           QStringLiteral("px; padding: 6px; }");
}

QStringList search_words(const QString& typed) {
    // Skipping empty parts makes a blank search an empty list, which row_matches accepts for every
    // row, so clearing the box shows all songs.
    return text::normalize_text(typed).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool row_matches(const QString& haystack, const QStringList& words) {
    // Words may occur in any order and inside longer words: "love be" finds "beatles all you need
    // is love".
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return haystack.contains(w); });
}

QString match_label_text(int words, int matches) {
    if (words <= 0) return QString();
    return QStringLiteral("  -  ") + QString::number(matches) + QStringLiteral(" match") +
           (matches == 1 ? QString() : QStringLiteral("es"));
}

const std::array<QString, 4>& SHORT_COLUMN_SAMPLES() {
    // The order must follow columns 2 to 5, because fit_columns pairs sample i with the header of
    // column 2 + i.
    static const std::array<QString, 4> s = {QStringLiteral("2026-12-31 23:59"), QStringLiteral("999"),
                                             QStringLiteral("+12"), QStringLiteral("100%")};
    return s;
}

std::array<int, HISTORY_COLUMNS> history_column_widths(const ColumnMeasure& m) {
    std::array<int, HISTORY_COLUMNS> w{};
    // The two fallbacks are separate: a viewport of 0 counts as 1000, while a real width of 400 is
    // raised to 600.
    const int avail = std::max(600, m.viewport == 0 ? 1000 : m.viewport);
    // Each short column takes the wider of its sample and its header, the header with 26 pixels
    // more: a sample of 130 and a header of 70 give max(152, 118) = 152.
    for (int i = 0; i < 4; ++i) w[2 + i] = std::max(m.sample[i] + 22, m.header[i] + 22 + 26);
    w[0] = std::min(m.artist, static_cast<int>(std::trunc(avail * 0.18)));
    const int others = w[0] + w[2] + w[3] + w[4] + w[5];
    // "Title" needs the other five widths first. With 1000 available and others of 180, 152, 80,
    // 70 and 90 (572 together), it gets 1000 - 572 - 2 = 426; when the remainder is small, the
    // largest of the lower bounds is used.
    w[1] = std::max({160, avail - others - 2, w[0] + 1, w[2] + 1});
    return w;
}

QString song_not_found_text(const QString& artist, const QString& title) {
    // The names go in unescaped, so the text must be shown as plain text, as add_selected does.
    return QStringLiteral("'") + artist + QStringLiteral(" - ") + title +
           QStringLiteral("' isn't in your library right now.\n\nSearch the library for another version instead.");
}

// ---- saved singers -----------------------------------------------------------------------

QString delete_singers_question(qsizetype n) {
    return QStringLiteral("Permanently delete ") + QString::number(n) +
           QStringLiteral(" singer(s) and all their history?");
}

// ---- column mapper -----------------------------------------------------------------------

QString found_rows_text(qsizetype rows) {
    return QStringLiteral("Found ") + text::group_thousands(rows) +
           QStringLiteral(" rows. Check that each item points at the right column (it's pre-filled with a best "
                          "guess). Singer name plus either Song title or File name are required.");
}

QString column_choice_text(const QString& header, const QString& sample) {
    // Cutting by code points keeps a surrogate pair at the limit whole.
    return header + QStringLiteral("   e.g. ") + left_code_points(sample, 40);
}

QString column_sample(const QList<QStringList>& rows, int col) {
    // The empty check must come first, since front() needs an element. Only the first row is
    // consulted, so a column it lacks has no sample even if later rows fill it.
    if (rows.isEmpty() || col < 0 || col >= rows.front().size()) return QString();
    return rows.front().at(col);
}

bool mapping_complete(const QMap<QString, std::optional<int>>& mapping) {
    // A field absent from the map and a field set to no column both count as not chosen. Singer
    // with path passes; title alone does not.
    auto has = [&](const char* k) { return mapping.value(QLatin1String(k)).has_value(); };
    return has("singer") && (has("title") || has("path"));
}

// ---- update offer ------------------------------------------------------------------------

}  // namespace velmora::ui::dialogs
