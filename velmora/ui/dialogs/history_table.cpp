// The song history table's behaviour once built: cell order, search filter, text size, column
// widths, the search box's keys and sending the chosen songs.

#include "velmora/ui/dialogs/history_dialog.h"

#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/library/match.h"
#include "velmora/ui/guard.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

#include <set>

namespace velmora::ui::dialogs {

namespace {
// The rows of the selected cells, each once, top to bottom; hidden (filtered out) rows left out.
std::set<int> visible_selected_rows(const QTableWidget* table) {
    // A selected row yields one index per cell, so the set reduces six entries to one. The hidden
    // check is needed because a selection range can span rows the filter has hidden.
    std::set<int> rows;
    for (const QModelIndex& i : table->selectionModel()->selectedIndexes())
        if (!table->isRowHidden(i.row())) rows.insert(i.row());
    return rows;
}
}  // namespace

SortItem::SortItem(const QString& text, SortKey key) : QTableWidgetItem(text), _key(std::move(key)) {}

bool SortItem::operator<(const QTableWidgetItem& other) const {
    // The pointer form of the cast gives null for an ordinary table item, which is then compared
    // as a missing value and so as an empty text.
    const auto* o = dynamic_cast<const SortItem*>(&other);
    return sort_less(_key, o ? o->_key : SortKey{});
}

// Anything that reads `rows` or `_haystack` for a table row must go through here: after sorting,
// table row 0 may hold song 7. A row without an item in column 0 falls back to its own number.
int HistoryDialog::data_index(int table_row) const {
    const QTableWidgetItem* item = table->item(table_row, 0);
    if (!item) return table_row;
    return item->data(Qt::UserRole).toInt();
}

// Runs on every change of the search text and walks the rows in displayed order, so the first hit
// is the topmost visible one.
void HistoryDialog::_filter(const QString& text) {
    const QStringList words = search_words(text);
    int count = 0;
    int first = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        const int idx = data_index(r);
        const bool hit = row_matches(_haystack.value(idx), words);
        table->setRowHidden(r, !hit);
        if (hit) {
            ++count;
            if (first < 0) first = r;
        }
    }
    match_label->setText(match_label_text(static_cast<int>(words.size()), count));
    // The old selection is dropped first, so no song from an earlier search stays chosen.
    // Selecting the top hit lets Enter in the search box add it at once; an empty search selects
    // nothing.
    table->clearSelection();
    if (!words.isEmpty() && first >= 0) table->selectRow(first);
}

void HistoryDialog::_set_font(int px, bool save) {
    // Clamping before storing keeps _font_px in range, so the next step of 2 starts from the size
    // actually shown.
    px = clamp_font_px(px);
    _font_px = px;
    table->setStyleSheet(history_table_style(px));
    search->setStyleSheet(history_search_style(px));
    // Polishing applies the new style sheets now; otherwise fit_columns could measure the texts
    // with the previous font.
    table->ensurePolished();
    table->horizontalHeader()->ensurePolished();
    table->verticalHeader()->setDefaultSectionSize(history_row_height(px));
    fit_columns();
    // Saving comes after the new size is in effect, so a failure to store it leaves the dialog
    // usable at that size.
    if (save && _settings) {
        try {
            _settings->set(config::setting::HistoryFontPx, px);
            _settings->save_async();
        } catch (...) {
            // The size simply stays unsaved; the settings store already logged why.
        }
    }
}

void HistoryDialog::fit_columns() {
    // This fits every column to its contents, but only the width of column 0 is read back; the
    // others are replaced by the computed widths below.
    table->resizeColumnsToContents();
    ColumnMeasure m;
    m.viewport = table->viewport()->width();
    m.artist = table->columnWidth(0);
    // Cells and headers are measured separately because the style sheet makes the headers bold,
    // and so usually wider.
    const QFontMetrics cell = table->fontMetrics();
    const QFontMetrics head = table->horizontalHeader()->fontMetrics();
    for (int i = 0; i < 4; ++i) {
        m.sample[i] = cell.horizontalAdvance(SHORT_COLUMN_SAMPLES()[i]);
        const QTableWidgetItem* h = table->horizontalHeaderItem(2 + i);
        m.header[i] = head.horizontalAdvance(h ? h->text() : QString());
    }
    const auto widths = history_column_widths(m);
    for (int c : {2, 3, 4, 5, 0, 1}) table->setColumnWidth(c, widths[c]);
}

// The viewport has its real width only once the dialog is laid out, so the fit is queued to run
// after this event. The flag limits it to the first showing, which keeps columns the user has
// resized when the dialog is shown again.
void HistoryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (_fitted_on_show) return;
    _fitted_on_show = true;
    window_guard().later(0, this, "fit_columns", [this] { fit_columns(); });
}

// Returning true consumes a key, so neither the line edit nor the dialog's own handling of Enter
// and Escape sees it; everything else goes on to the base class.
bool HistoryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down) {
            table->setFocus();
            return true;
        }
        // Enter is consumed even when no visible row is selected, so it then does nothing.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!visible_selected_rows(table).empty()) threads::run_guarded([this] { add_selected(); });
            return true;
        }
        // The first Escape empties the search, and the resulting textChanged makes _filter show
        // all rows again. With the box already empty, Escape passes through and closes the dialog.
        if (key == Qt::Key_Escape && !search->text().isEmpty()) {
            search->clear();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void HistoryDialog::add_selected() {
    const std::set<int> chosen = visible_selected_rows(table);
    int sent = 0;
    for (int r : chosen) {
        // This is a copy, so a path or disc id taken from the library changes only what is sent
        // and not the entry in `rows`.
        db::HistorySong song = rows.value(data_index(r));
        const QString path = song.path;
        const QString lower = path.toLower();
        // Web addresses are passed over without a message and are not counted, so a selection of
        // nothing else leaves the dialog open.
        if (lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("https://"))) continue;
        // Only a regular file is a song: a folder of that name is looked up like a missing file.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            const auto found = library::find_in_library(sdb.con(), song.artist, song.title,
                                                        song.discid.isNull() ? QStringLiteral("") : song.discid);
            if (!found) {
                // The box blocks until it is dismissed, then the loop goes on with the next song,
                // so one missing file does not hold back the rest.
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Song not found"),
                                song_not_found_text(song.artist, song.title), QMessageBox::Ok, this);
                box.setTextFormat(Qt::PlainText);
                box.exec();
                continue;
            }
            song.path = found->path;
            // The path always comes from the library match, but the history's disc id is kept when
            // the match has none.
            if (!found->discid.isEmpty()) song.discid = found->discid;
        }
        // Only these four fields are filled in; the song's key and tempo are not copied here.
        db::SongRecord out;
        out.path = song.path;
        out.artist = song.artist;
        out.title = song.title;
        out.discid = song.discid;
        Q_EMIT add_requested(singer_id, out);
        ++sent;
    }
    if (sent > 0) accept();
}

}  // namespace velmora::ui::dialogs
