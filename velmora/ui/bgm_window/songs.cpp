// The songs panel of the music browser: the search line with the kind filter and the count, over
// the song table; filling the table from rows, and the column layout kept in "bgm_cols".

#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/widgets/tooltip.h"

#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/song_table.h"
#include "velmora/ui/bgm_window/songs.h"
#include "velmora/ui/guard.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui::bgm_window {

// With 1200 matches, 500 rows shown and a query, this reads "1200 songs found (showing 500)". A
// single song drops the plural "s".
QString count_text(qsizetype all, qsizetype shown, const QString& q) {
    QString text = QString::number(all) + QStringLiteral(" song") + (all == 1 ? QString() : QStringLiteral("s"));
    if (!q.isEmpty()) text += QStringLiteral(" found");
    if (all > shown) text += QStringLiteral(" (showing %1)").arg(shown);
    return text;
}

// The mark and length columns are fixed, and the rest is split 58 to 42 between title and artist.
// A viewport of 600 leaves 512, giving 30, 296, 216 and 58, which add up to 600 again because the
// artist takes the rounding remainder. At 200 or less the floor of 120 applies, and the sum is
// 208.
std::array<int, 4> fit_widths(int viewport) {
    const int w = std::max(200, viewport);
    const int r = std::max(120, w - 30 - 58);
    const int title = static_cast<int>(r * 0.58);
    return {30, title, r - title, 58};
}

// Each character is checked first because QByteArray::fromHex skips invalid ones instead of
// failing, and would turn arbitrary text into some bytes.
std::optional<QByteArray> cols_bytes(const QString& hex) {
    if (hex.isEmpty() || hex.size() % 2 != 0) return std::nullopt;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        const bool digit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!digit) return std::nullopt;
    }
    return QByteArray::fromHex(hex.toLatin1());
}

// True for an empty artist or one made of digits alone: "01" and " 12 " are unusable, "U2" is not.
// Text of blanks only returns false, and needs its own exit because the loop below would find
// nothing to reject.
bool unusable_artist(const QString& artist) {
    if (artist.isEmpty()) return true;
    const QString t = artist.trimmed();
    if (t.isEmpty()) return false;
    // Code points, so digits outside the basic plane count too.
    for (char32_t c : t.toUcs4()) {
        const auto cat = QChar::category(c);
        if (cat != QChar::Number_DecimalDigit && QChar::digitValue(c) < 0) return false;
    }
    return true;
}

QWidget* BgmWindow::_songs() {
    auto* pane = new QWidget;
    auto* box = new QVBoxLayout(pane);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    auto* row = new QHBoxLayout;
    search = new QLineEdit;
    search->setPlaceholderText(
        QStringLiteral("🔍 Search this folder + subfolders (typos OK, *.mp4 for a file type)"));
    search->setClearButtonEnabled(true);
    search->setAccessibleName(QStringLiteral("Search the music folder"));
    // Single shot, and restarted by each change of the text, so the search runs once typing has
    // paused for 250 ms.
    _search_t = new QTimer(this);
    _search_t->setSingleShot(true);
    _search_t->setInterval(250);
    found = new QLabel;
    found->setTextFormat(Qt::PlainText);
    found->setStyleSheet(QStringLiteral("color: %1;").arg(bgm_window::palette().MUTED));
    kind = new QComboBox;
    // show_rows reads the item data, not the label: empty means no filter, "video" keeps videos,
    // and another value keeps everything that is not a video.
    kind->addItem(QStringLiteral("All"), QString());
    kind->addItem(QStringLiteral("🎬 Videos"), QStringLiteral("video"));
    kind->addItem(QStringLiteral("♪ Audio"), QStringLiteral("audio"));
    kind->setToolTip(QStringLiteral("Show everything, only music videos, or only audio"));
    row->addWidget(kind);
    row->addWidget(search, 1);
    row->addWidget(found);
    box->addLayout(row);

    table = new SongTable;
    table->setAccessibleName(QStringLiteral("Music in the folder"));
    table->setToolTip(QStringLiteral("Double-click a song to play it now. Drag songs to the playlist, or onto "
                                     "the waveform.\nDrag a folder from the left to add it all."));
    box->addWidget(table, 1);
    // Dragging a header edge sends a stream of resize signals; the layout is saved once, 800 ms
    // after the last. save_pending_cols writes it earlier when a save is still waiting.
    _cols_t = new QTimer(this);
    _cols_t->setSingleShot(true);
    _cols_t->setInterval(800);

    // The stored layout: none fits the columns once the window is up; text that is not
    // hexadecimal, or a state the header refuses, keeps the table's own widths.
    const json::Json stored = bgm ? bgm->opt().value(config::bgm_option::Cols.key, json::Json()) : json::Json();
    const QString hex = json::to_qstring(stored);
    // Null, false, 0, an empty string and an empty array or object all count as no stored layout.
    const bool none = stored.is_null() || (stored.is_boolean() && !stored.get<bool>()) ||
                      (stored.is_number() && stored.get<double>() == 0.0) || (stored.is_string() && hex.isEmpty()) ||
                      ((stored.is_array() || stored.is_object()) && stored.empty());
    if (none) {
        window_guard().later(0, this, "_fit_cols", [this] { _fit_cols(); });
    } else if (const auto bytes = cols_bytes(hex)) {
        // Done before sectionResized is connected below, so restoring a layout does not start the
        // timer that saves it.
        table->horizontalHeader()->restoreState(*bytes);
    }

    window_guard().connect(search, &QLineEdit::textChanged, _search_t, "_songs", [this] { _search_t->start(); });
    window_guard().connect(_search_t, &QTimer::timeout, this, "apply_search",
                           [this](auto&&...) { apply_search(true); });
    // Connected after the items were added: the first one moves the index from -1 to 0, which
    // would otherwise start a search while the pane is still being built.
    window_guard().connect(kind, &QComboBox::currentIndexChanged, this, "apply_search",
                           [this](auto&&...) { apply_search(false); });
    window_guard().connect(table->horizontalHeader(), &QHeaderView::sectionResized, _cols_t, "_songs",
                           [this] { _cols_t->start(); });
    window_guard().connect(_cols_t, &QTimer::timeout, this, "save_cols", [this](auto&&...) { save_cols(); });
    window_guard().connect(table, &QAbstractItemView::doubleClicked, this, "_play_from_library",
                           [this](const QModelIndex& ix) { _play_from_library(ix); });
    return pane;
}

// Fills the table from show_in, while allrows_in supplies the total for the count. With a kind
// chosen, both are derived again from allrows_in, so songs that the caller's shorter list left out
// can appear.
void BgmWindow::show_rows(const Rows& allrows_in, const Rows& show_in, const QString& q) {
    if (!table) return;
    const QString want = kind ? kind->currentData().toString() : QString();
    Rows filtered;
    Rows capped;
    const Rows* allrows = &allrows_in;
    const Rows* show = &show_in;
    if (!want.isEmpty()) {
        const bool video = want == QStringLiteral("video");
        for (const RowPtr& r : allrows_in)
            if (bgm::is_video(r->path) == video) filtered.push_back(r);
        // The cap comes after the filter; capping first could hide videos that lie beyond the
        // first SHOW_MAX rows.
        capped.assign(filtered.begin(), filtered.begin() + std::min<size_t>(filtered.size(), SHOW_MAX));
        allrows = &filtered;
        show = &capped;
    }

    const bool sorting = table->isSortingEnabled();
    // With sorting on, setting an item in the sorted column could move the row at once, and the
    // remaining cells would land in another song's row. The earlier state is put back after the
    // fill.
    table->setSortingEnabled(false);
    table->setUpdatesEnabled(false);
    // Going through zero rows discards the old items and their selection before the new rows are
    // made.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(show->size()));
    _row_of.clear();
    const Palette& pal = bgm_window::palette();
    int i = 0;
    for (const RowPtr& r : *show) {
        // Read once per row, so title, artist and length come from the same state of the tags.
        const RowTextPtr t = r->text();
        const bool video = bgm::is_video(r->path);
        auto* mark = new QTableWidgetItem(video ? QStringLiteral("🎬") : QStringLiteral("♪"));
        mark->setTextAlignment(Qt::AlignCenter);
        mark->setToolTip(video ? QStringLiteral("Music video (plays on the singer screens)") : QStringLiteral("Audio only"));
        mark->setForeground(QColor(video ? pal.BLUE : pal.MUTED));
        auto* title = new QTableWidgetItem(t->title);
        // selected_paths and _remap_rows both find the song through this path, whatever the
        // displayed title is.
        title->setData(ROLE, r->path);
        title->setToolTip(plain_tooltip(r->path));
        table->setItem(i, 0, mark);
        table->setItem(i, 1, title);
        table->setItem(i, 2, new QTableWidgetItem(t->artist));
        // A length of 0 leaves the cell blank rather than showing a zero time.
        table->setItem(i, 3, new QTableWidgetItem(t->len != 0.0 ? _mmss(t->len) : QString()));
        _row_of.insert(r->path, i);
        ++i;
    }
    table->setSortingEnabled(sorting);
    // Switching sorting back on reorders the rows at once, so the positions noted during the fill
    // no longer hold.
    if (sorting) _remap_rows();
    table->setUpdatesEnabled(true);
    if (found) found->setText(count_text(static_cast<qsizetype>(allrows->size()), static_cast<qsizetype>(show->size()), q));
    // Comes last, when the rows and _row_of have settled.
    _read_tags(*show);
}

// Rebuilds the map from path to row out of the table itself, so it must run again whenever the
// rows have moved.
void BgmWindow::_remap_rows() {
    _row_of.clear();
    if (!table) return;
    for (int i = 0; i < table->rowCount(); ++i) {
        if (const QTableWidgetItem* it = table->item(i, 1)) _row_of.insert(it->data(ROLE).toString(), i);
    }
}

void BgmWindow::_fit_cols() {
    if (!table) return;
    // The viewport's width leaves out the frame and a visible vertical scroll bar, so the columns
    // fit the area that is really drawn.
    const auto w = fit_widths(table->viewport()->width());
    for (int c = 0; c < 4; ++c) table->setColumnWidth(c, w[static_cast<size_t>(c)]);
}

void BgmWindow::save_cols() {
    if (!table || !bgm) return;
    // Stored as hexadecimal text, the form cols_bytes accepts at the next start. The option must
    // be set before save_options, which hands on a copy of the engine's options.
    bgm->remember_option(config::bgm_option::Cols.key, table->horizontalHeader()->saveState().toHex().toStdString());
    save_options();
}

// Writes a waiting layout change now. Without an active timer there is nothing unsaved and it
// returns; stopping the timer first prevents a second save.
void BgmWindow::save_pending_cols() {
    if (!_cols_t || !_cols_t->isActive()) return;
    _cols_t->stop();
    save_cols();
}

}  // namespace velmora::ui::bgm_window
