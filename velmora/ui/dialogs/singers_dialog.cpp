/*
 * Lists the saved singers in a table, narrows them as the host types, and turns button presses
 * into signals or database changes. A reading, made here or on a worker, ends in _show_rows, which
 * stores the singers, applies the search and then makes the cells, at once or in slices over
 * several turns of the event loop. Table row r, _all[r] and _folded[r] belong to the same singer,
 * so rows are hidden and never sorted or taken out one by one. The counter _reading ties a
 * worker's answer and each slice to the reading that started them, so a newer reading makes them
 * stop.
 */
#include "velmora/ui/dialogs/singers_dialog.h"

#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/ui/dialogs/history_logic.h"
#include "velmora/ui/failed_change.h"
#include "velmora/ui/guard.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <memory>
#include <set>

namespace velmora::ui::dialogs {

namespace {
VELMORA_LOGGER(lcSavedSingers, "velmora.ui.dialogs")
// Shown while the singers are read on the worker.
const QString READING = QStringLiteral("Reading your saved singers...");
// How long one turn of the event loop may spend making rows.
constexpr int STEP_MS = 30;
}  // namespace

SingersDialog::SingersDialog(db::ShowDB& sdb_, QWidget* parent, bool in_background) : QDialog(parent), sdb(sdb_) {
    setWindowTitle(QStringLiteral("Saved Singers"));
    resize(640, 520);
    auto* lay = new QVBoxLayout(this);
    search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search singers..."));
    search->setAccessibleName(QStringLiteral("Search singers"));
    window_guard().connect(search, &QLineEdit::textChanged, this, "refresh", [this](const QString&) { refresh(); });
    lay->addWidget(search);

    table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Songs sung"), QStringLiteral("Last sang")});
    // Without this a double click would open a cell editor as well as add the singer.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control (the arrows move between the rows).
    table->setTabKeyNavigation(false);
    table->setAccessibleName(QStringLiteral("Saved singers"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The count and the date as wide as they read at the text size (sized when the rows are
    // made, not at each keystroke); the name takes the rest.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    window_guard().connect(table, &QAbstractItemView::doubleClicked, this, "add_singer",
                           [this](const QModelIndex&) { add_singer(); });
    lay->addWidget(table);
    status = new QLabel(this);
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    lay->addWidget(status);

    auto* row = new QHBoxLayout;
    // The inner lambda copies the member pointer, because it runs long after this helper has gone
    // out of scope.
    auto button = [&](const char* text, void (SingersDialog::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        window_guard().connect(b, &QPushButton::clicked, this, "SingersDialog",
                               [this, slot](bool) { (this->*slot)(); });
        row->addWidget(b);
    };
    button("Add to Rotation", &SingersDialog::add_singer);
    button("History...", &SingersDialog::_hist);
    button("Rename...", &SingersDialog::rename_singer);
    button("Delete", &SingersDialog::delete_singer);
    row->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"));
    window_guard().connect(close, &QPushButton::clicked, this, "accept", &QDialog::accept);
    row->addWidget(close);
    lay->addLayout(row);

    // Larger with larger text (640 pixels cut the names at 18 points), never past the screen.
    ensurePolished();
    // At 10 points or less the factor is 1; at 18 points it is 1.8, which asks for 1152 by 936
    // before the screen limits it. A font sized in pixels reports -1 points, which the lower bound
    // also turns into 1.
    const double grow = std::max(1.0, font().pointSizeF() / 10.0);
    const QScreen* scr = parent ? parent->screen() : screen();
    const QSize room = scr ? scr->availableGeometry().size() - QSize(60, 60) : QSize(640, 520);
    resize((QSize(640, 520) * grow).boundedTo(room).expandedTo(QSize(640, 520).boundedTo(room)));

    if (in_background) _load_in_background();
    else reload();
}

namespace {

// Letters A-Z in small letters, everything else as it is: how the database's search folds case.
QString fold_ascii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

}  // namespace

void SingersDialog::reload() {
    // Counted even though this reading is made here: a worker's answer still on its way, or rows
    // still being made in slices, then carry an older number and stop.
    ++_reading;
    _show_rows(sdb.all_singers(), false);
}

void SingersDialog::_load_in_background() {
    // Taken on the GUI thread and passed by value, so the worker needs neither this window nor its
    // connection.
    const QString file = QString::fromStdString(sdb.con().getFilename());
    if (file.isEmpty()) {
        reload();  // a database without a file has nothing another connection could open
        return;
    }
    // The new number is captured with the answer below, which compares it with _reading as it
    // stands by then.
    const int reading = ++_reading;
    status->setText(READING);
    using Rows = std::shared_ptr<const QList<db::SingerListRow>>;
    threads::run_then<Rows>(
        QStringLiteral("saved-singers"), this,
        [file]() -> Rows {
            try {
                // Opened, used and closed within this task, so no connection is shared between
                // threads. The rows outlive it in their shared pointer.
                const std::unique_ptr<SQLite::Database> own = db::connect(file);
                return std::make_shared<const QList<db::SingerListRow>>(db::ShowDB(*own).all_singers());
            } catch (...) {
                // No exception leaves the worker: a failure becomes a null pointer, which the
                // answer tells apart from an empty list of singers.
                log::exception(lcSavedSingers(), QStringLiteral("reading the saved singers"));
                return nullptr;
            }
        },
        [this, reading](Rows rows) {
            if (reading != _reading) return;  // a later reading has made the rows already
            // Text that something else has put here since the reading began is left alone.
            if (status->text() == READING) status->clear();
            // Failed on the worker: read here, where a failure is told as any other.
            if (!rows) reload();
            else _show_rows(*rows, true);
        });
}

void SingersDialog::_show_rows(QList<db::SingerListRow> rows, bool in_steps) {
    _all = std::move(rows);
    _folded.clear();
    _folded.reserve(_all.size());
    for (const db::SingerListRow& s : _all) _folded << fold_ascii(s.name);
    // Going through zero drops the old items, the selection and the hidden state of the old rows,
    // so the new rows all start empty and visible.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(_all.size()));
    _made = 0;
    // This can run before a single cell exists, as the search looks at _folded and not at the
    // table. Rows are therefore hidden correctly from the start, and typing works while cells are
    // still being made.
    refresh();
    if (!in_steps) {
        while (_made < _all.size()) _make_row(_made++);
        _rows_made();
        return;
    }
    _rows_in_steps(_reading);
}

// Makes rows until STEP_MS has passed, then queues itself for a later turn so that keys and
// repaints get through. If 400 of 1000 rows are done by then, _made is 400 and the next turn
// starts at row 400. The time is checked before each row, so a turn can run over by one row.
void SingersDialog::_rows_in_steps(int reading) {
    if (reading != _reading) return;  // a later reading has made the rows again
    QElapsedTimer turn;
    turn.start();
    // With updates off the table repaints once for the whole slice instead of for each cell.
    table->setUpdatesEnabled(false);
    while (_made < _all.size() && turn.elapsed() < STEP_MS) _make_row(_made++);
    table->setUpdatesEnabled(true);
    if (_made < _all.size()) {
        window_guard().later(0, this, "_rows_in_steps", [this, reading] { _rows_in_steps(reading); });
        return;
    }
    _rows_made();
}

void SingersDialog::_make_row(int r) {
    const db::SingerListRow& s = _all[r];
    table->setItem(r, 0, new QTableWidgetItem(s.name));
    table->setItem(r, 1, new QTableWidgetItem(QString::number(s.sung)));
    // A singer with no last date gets an empty cell. Filling cells does not touch whether the row
    // is hidden; refresh() has settled that.
    table->setItem(r, 2, new QTableWidgetItem(s.last_sung.value_or(QString())));
}

void SingersDialog::_rows_made() {
    // Both columns are Fixed and keep this width, so they are measured only once every cell
    // exists. A reading that was overtaken never gets here and is not counted in loads.
    table->resizeColumnToContents(1);
    table->resizeColumnToContents(2);
    ++loads;
}

void SingersDialog::refresh() {
    const QString wanted = fold_ascii(text::strip(search->text()));
    ids.clear();
    table->setUpdatesEnabled(false);
    for (int r = 0; r < _all.size(); ++r) {
        const bool shown = wanted.isEmpty() || _folded[r].contains(wanted);
        if (shown) ids << _all[r].id;
        // The two are equal only when the row is in the wrong state, so a keystroke touches just
        // the rows that change. A visible row that should stay visible compares false with true
        // and is skipped.
        if (table->isRowHidden(r) == shown) table->setRowHidden(r, !shown);
    }
    table->setUpdatesEnabled(true);
    // A hidden row is never among the chosen.
    for (const QModelIndex& i : table->selectionModel()->selectedRows())
        if (table->isRowHidden(i.row()))
            table->selectionModel()->select(i, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

QList<qint64> SingersDialog::selected() const {
    std::set<int> chosen;
    // There is one index per cell, so rows 4 and 2 chosen in that order give six indexes; the set
    // reduces them to 2 and 4, in table order.
    for (const QModelIndex& i : table->selectionModel()->selectedIndexes()) chosen.insert(i.row());
    QList<qint64> out;
    for (int r : chosen) {
        if (r >= 0 && r < _all.size() && !table->isRowHidden(r)) out << _all[r].id;
    }
    return out;
}

void SingersDialog::add_singer() {
    // The list is complete before the first signal goes out, so a listener that changes the
    // selection does not alter which ids are sent.
    for (qint64 id : selected()) Q_EMIT add_to_rotation(id);
}

void SingersDialog::_hist() {
    const QList<qint64> sel = selected();
    // With several rows selected, only the topmost singer's history is asked for.
    if (!sel.isEmpty()) Q_EMIT show_history(sel.front());
}

void SingersDialog::rename_singer() {
    const QList<qint64> sel = selected();
    if (!sel.isEmpty()) {
        const qint64 id = sel.front();
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Rename singer"), QStringLiteral("New name:"),
                                                   QLineEdit::Normal, sdb.singer_name(id), &ok);
        // Stays true unless the database call itself returns false. The warning thus needs a
        // change that went through run_change and a name that was refused; a cancelled box or a
        // blank name changes nothing.
        bool renamed = true;
        if (ok && !text::strip(name).isEmpty() &&
            run_change(status, lcSavedSingers(), [&] { renamed = sdb.rename_singer(id, name); }) && !renamed) {
            QMessageBox::warning(this, QStringLiteral("Rename"), QStringLiteral("Another singer already has that name."));
        }
    }
    reload();
}

void SingersDialog::delete_singer() {
    // Ids are kept, not row numbers: the rows may be made again while the question is open, and
    // the ids still name the singers the host chose.
    const QList<qint64> sel = selected();
    if (sel.isEmpty()) return;
    const auto answer = QMessageBox::question(this, QStringLiteral("Delete singers"), delete_singers_question(sel.size()),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    run_change(status, lcSavedSingers(), [&] {
        // All of them or none: a wait that ends in failure leaves every chosen singer as they were.
        db::Transaction tx(sdb.con());
        for (qint64 id : sel) sdb.delete_singer(id);
        tx.commit();
    });
    // Runs after a failure too, so the table shows what the database holds either way.
    reload();
}

}  // namespace velmora::ui::dialogs

#include "moc_singers_dialog.cpp"
