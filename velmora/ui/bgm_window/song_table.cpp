/*
 * Sets up the table's columns and behaviour, and turns its selection into file paths for drags.
 * Both the list of paths and the drag data rest on the path stored on the item in column 1, so
 * whoever fills the table must set it there. Sorting stays on from construction and has to be
 * switched off while rows are filled in.
 */
#include "velmora/ui/bgm_window/song_table.h"

#include "velmora/ui/bgm_window/module.h"

#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

#include <set>

namespace velmora::ui::bgm_window {

SongTable::SongTable(QWidget* parent) : QTableWidget(0, 4, parent) {
    setHorizontalHeaderLabels({QString(), QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Length")});
    verticalHeader()->setVisible(false);
    // Tab goes on to the next control (the arrows move between the rows).
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(22);
    QHeaderView* h = horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(24);
    const int widths[] = {30, 230, 170, 60};
    for (int c = 0; c < 4; ++c) setColumnWidth(c, widths[c]);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setWordWrap(false);
    setSortingEnabled(true);
    h->setSortIndicatorShown(true);
}

QStringList SongTable::selected_paths() const {
    // A selected row yields one index per column; the set folds them into one and puts the rows in
    // top-to-bottom order.
    std::set<int> rows;
    for (const QModelIndex& ix : selectionModel()->selectedIndexes()) rows.insert(ix.row());
    QStringList out;
    for (int r : rows) {
        if (const QTableWidgetItem* it = item(r, 1)) out << it->data(ROLE).toString();
    }
    return out;
}

// The given items are ignored: the selection is read instead, giving one URL per song rather than
// per cell.
QMimeData* SongTable::mimeData(const QList<QTableWidgetItem*>&) const {
    auto* out = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : selected_paths()) urls << QUrl::fromLocalFile(p);
    out->setUrls(urls);
    return out;
}

QStringList SongTable::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

}  // namespace velmora::ui::bgm_window

#include "moc_song_table.cpp"
