// The song history dialog's construction: its data, widgets, first order, size and text size.

#include "velmora/ui/dialogs/history_dialog.h"

#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/ui/widgets/one_row_wheel.h"
#include "velmora/ui/guard.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::ui::dialogs {

// The order of the steps matters: cells are filled before sorting is turned on, and the text size
// is applied last because _set_font styles the search box and measures the filled table.
HistoryDialog::HistoryDialog(db::ShowDB& sdb_, qint64 singer_id_, QWidget* parent, config::Settings* settings)
    : QDialog(parent), sdb(sdb_), singer_id(singer_id_), _settings(settings) {
    const QString name = sdb.singer_name(singer_id);
    setWindowTitle(QStringLiteral("Song history - ") + name);
    const QList<db::HistorySong> records = sdb.history(singer_id);

    auto* lay = new QVBoxLayout(this);
    const db::SingerStats stats = sdb.singer_stats(singer_id);
    // The song count is the number of table rows, one per different song, while the performance
    // count comes from the singer's statistics, so a song sung four times adds 1 to the first.
    auto* summary = new QLabel(history_summary(name, records.size(), stats.sung, stats.last));
    summary->setTextFormat(Qt::RichText);
    lay->addWidget(summary);

    search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search this singer's songs (artist or title)..."));
    search->setClearButtonEnabled(true);
    search->setAccessibleName(QStringLiteral("Search this singer's songs"));
    window_guard().connect(search, &QLineEdit::textChanged, this, "_filter", [this](const QString& t) { _filter(t); });
    // The filter lets eventFilter see the search box's keys before the line edit handles them, for
    // Down, Enter and Escape.
    search->installEventFilter(this);
    lay->addWidget(search);

    match_label = new QLabel(QString());
    match_label->setTextFormat(Qt::PlainText);

    table = new QTableWidget(static_cast<int>(records.size()), HISTORY_COLUMNS);
    table->setHorizontalHeaderLabels(history_headers());
    // Tab goes on to the next control (the arrows move between the rows).
    table->setTabKeyNavigation(false);
    table->setAccessibleName(QStringLiteral("Songs sung"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);

    rows = records;
    for (int i = 0; i < rows.size(); ++i) {
        const auto cells = history_cells(rows[i]);
        for (int c = 0; c < HISTORY_COLUMNS; ++c) {
            auto* item = new SortItem(cells[c].text, cells[c].key);
            // Column 0 remembers the song's position in `rows`. Sorting moves the items but not
            // this number, so data_index can still find the right song and search text.
            if (c == 0) item->setData(Qt::UserRole, i);
            table->setItem(i, c, item);
        }
    }
    // Sorting stays off while the cells are set. With it on, placing an item in the sorted column
    // could move its row at once, and the remaining cells of that song would land in another row.
    table->setSortingEnabled(true);
    // The two sorts work as a pair: the later one, by times sung, decides the visible order, and
    // this one settles ties because the table's sort is stable. Two songs sung 5 times each
    // therefore stay with the more recent one on top.
    table->sortByColumn(2, Qt::DescendingOrder);
    table->sortByColumn(3, Qt::DescendingOrder);

    // The search texts follow the order of `rows`, not of the sorted table, so both lists are read
    // with the same index from data_index.
    _haystack.reserve(rows.size());
    for (const db::HistorySong& r : rows) _haystack << history_haystack(r);

    window_guard().connect(table, &QAbstractItemView::doubleClicked, this, "add_selected",
                           [this](const QModelIndex&) { add_selected(); });
    QHeaderView* hh = table->horizontalHeader();
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setStretchLastSection(false);
    hh->setMinimumSectionSize(40);
    // With wrapping off, a long title is cut with an ellipsis and fits the single row height that
    // _set_font sets.
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    _wheel = new OneRowWheel(table);

    // Without settings the default size is used, and later changes last only as long as this
    // dialog.
    _font_px = _settings ? _settings->get(config::setting::HistoryFontPx) : DEFAULT_FONT_PX;

    lay->addWidget(table);
    auto* row = new QHBoxLayout;
    auto* smaller = new QPushButton(QStringLiteral("A\u2212"));
    smaller->setToolTip(QStringLiteral("Smaller text"));
    auto* bigger = new QPushButton(QStringLiteral("A+"));
    bigger->setToolTip(QStringLiteral("Bigger text"));
    for (QPushButton* b : {smaller, bigger}) {
        b->setFixedWidth(46);
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter pressed
        // elsewhere in the dialog could click one of them.
        b->setAutoDefault(false);
    }
    // _font_px is read at the moment of the click, so repeated clicks add up in steps of 2.
    // _set_font clamps the result: at 36, "A+" asks for 38 and stays at 36.
    window_guard().connect(smaller, &QPushButton::clicked, this, "_set_font",
                           [this](bool) { _set_font(_font_px - 2); });
    window_guard().connect(bigger, &QPushButton::clicked, this, "_set_font", [this](bool) { _set_font(_font_px + 2); });
    row->addWidget(smaller);
    row->addWidget(bigger);
    row->addWidget(new QLabel(QStringLiteral("Saved key/tempo is applied automatically.")));
    row->addWidget(match_label);
    row->addStretch();
    auto* add = new QPushButton(QStringLiteral("Add Selected to Queue"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    for (QPushButton* b : {add, close}) b->setAutoDefault(false);
    window_guard().connect(add, &QPushButton::clicked, this, "add_selected", [this](bool) { add_selected(); });
    window_guard().connect(close, &QPushButton::clicked, this, "accept", &QDialog::accept);
    row->addWidget(add);
    row->addWidget(close);
    lay->addLayout(row);

    // The parent's screen is preferred so the size suits the monitor in use; with no screen at
    // all, history_dialog_size gets no limit and returns its full size.
    QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    resize(history_dialog_size(screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt));

    // Passing false keeps the size just read from being written straight back to the settings. The
    // columns fitted here use the width before showing, so showEvent fits them again.
    _set_font(_font_px, false);
    search->setFocus();
}

}  // namespace velmora::ui::dialogs

#include "moc_history_dialog.cpp"
