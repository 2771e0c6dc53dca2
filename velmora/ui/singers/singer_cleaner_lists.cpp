// Filling the Singer Cleaner's four lists from one read of the saved singers, the keep boxes and
// "Merge into it" cells of the look-alike page, the page-button counts, the status line and the
// page switching.

#include "velmora/ui/singers/singer_cleaner.h"

#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/db/connection.h"
#include "velmora/singer_clean/caps.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace velmora::ui::singers {

namespace sc = velmora::singer_clean;

namespace {
VELMORA_LOGGER(lcCleanerLists, "velmora.ui.singer_cleaner")

// The cell that holds a keep box. The table owns the cell and deletes it with its row; the box
// inside can be taken out first and kept for a later row (a plain empty cell is cheap to delete,
// a box is not).
class KeepCell : public QWidget {
public:
    explicit KeepCell(QWidget* box) : _box(box) { box->setParent(this); }
    QSize sizeHint() const override { return _box ? _box->sizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (_box && _box->parentWidget() == this) _box->setGeometry(rect());
    }

private:
    QPointer<QWidget> _box;
};

// How long one turn of the event loop may spend making keep boxes.
constexpr int STEP_MS = 30;
}  // namespace

CleanerLists read_cleaner_lists(SQLite::Database& con, int months) {
    CleanerLists out;
    out.snap = sc::load(con);
    out.groups = sc::find_lookalikes(out.snap.rows, out.snap.busy);
    out.unsung = sc::find_unsung(out.snap.rows, out.snap.busy);
    out.caps = sc::find_caps(out.snap.rows, out.snap.busy);
    out.old = sc::find_inactive(out.snap.rows, out.snap.busy, months);
    return out;
}

void SingerCleanerDialog::refresh() {
    ++_reading;
    _loading = false;
    _fill(read_cleaner_lists(con, months->value()), false);
}

void SingerCleanerDialog::_load_in_background(const QString& message) {
    const QString file = QString::fromStdString(con.getFilename());
    if (file.isEmpty()) {
        // A database without a file has nothing another connection could open.
        ++_reading;
        _loading = false;
        _fill(read_cleaner_lists(con, months->value()), false, message);
        return;
    }
    const int reading = ++_reading;
    const int for_months = months->value();
    _loading = true;
    _enable_actions();
    status->setText(message.isEmpty() ? QStringLiteral("Reading your saved singers...") : message);
    threads::run_then<std::shared_ptr<const CleanerLists>>(
        QStringLiteral("singer-cleaner"), this,
        [file, for_months]() -> std::shared_ptr<const CleanerLists> {
            try {
                const std::unique_ptr<SQLite::Database> own = db::connect(file);
                return std::make_shared<const CleanerLists>(read_cleaner_lists(*own, for_months));
            } catch (...) {
                log::exception(lcCleanerLists(), QStringLiteral("reading the saved singers"));
                return nullptr;
            }
        },
        [this, reading, message](std::shared_ptr<const CleanerLists> lists) {
            if (reading != _reading) return;  // a later reading has drawn the lists already
            _loading = false;
            // Failed on the worker: read here, where a failure is told as any other.
            if (!lists) {
                refresh();
                if (!message.isEmpty()) status->setText(message);
            } else {
                _fill(*lists, true, message);
            }
        });
}

void SingerCleanerDialog::_fill(const CleanerLists& lists, bool in_steps, const QString& message) {
    const sc::Snapshot& snap = lists.snap;
    groups = lists.groups;
    unsung = lists.unsung;
    caps = lists.caps;
    old = lists.old;

    // The rows that hold a keep box stay and their boxes are filled anew; rows past the new
    // list go with their boxes a few per turn (hundreds of boxes deleted, or
    // moved, in one turn stall the window).
    _reused = keep_boxes.mid(0, std::min(keep_boxes.size(), groups.size()));
    for (QComboBox* box : keep_boxes.mid(_reused.size())) _doomed << box;
    keep_boxes.clear();
    t_dupes->setRowCount(std::max(int(groups.size()), t_dupes->rowCount()));
    // Rows past the new list are emptied now (hiding rows one by one relays the table out each
    // time); their boxes are hidden here and deleted a few per turn.
    for (int r = int(groups.size()); r < t_dupes->rowCount(); ++r) {
        for (int c : {0, 2, 3}) delete t_dupes->takeItem(r, c);
    }
    for (const QPointer<QComboBox>& box : std::as_const(_doomed))
        if (box) box->hide();
    for (int r = 0; r < groups.size(); ++r) {
        const sc::LookalikeGroup& g = groups[r];
        t_dupes->setItem(r, 0, _item(QString(), g.sure));
        t_dupes->setItem(r, 3, _item(why_text(g.sure)));
    }

    t_unsung->setRowCount(0);
    t_unsung->setRowCount(int(unsung.size()));
    for (int r = 0; r < unsung.size(); ++r) {
        t_unsung->setItem(r, 0, _item(QString(), true));
        t_unsung->setItem(r, 1, _item(unsung[r].name));
        t_unsung->setItem(r, 2, _item(date_part(unsung[r].created)));
    }

    t_caps->setRowCount(0);
    t_caps->setRowCount(int(caps.size()));
    for (int r = 0; r < caps.size(); ++r) {
        t_caps->setItem(r, 0, _item(QString(), true));
        t_caps->setItem(r, 1, _item(caps[r].first.name));
        t_caps->setItem(r, 2, _item(caps[r].second));
    }

    t_old->setRowCount(0);
    t_old->setRowCount(int(old.size()));
    for (int r = 0; r < old.size(); ++r) {
        t_old->setItem(r, 0, _item(QString(), false));
        t_old->setItem(r, 1, _item(old[r].name));
        t_old->setItem(r, 2, _item(QString::number(old[r].sung)));
        t_old->setItem(r, 3, _item(_last(old[r])));
    }

    const qint64 counts[] = {groups.size(), unsung.size(), caps.size(), old.size()};
    for (int i = 0; i < tab_btns.size(); ++i) tab_btns[i]->setText(tab_text(TAB_LABELS()[i], counts[i]));
    status->setText(message.isEmpty() ? status_text(snap.rows.size(), snap.busy.size()) : message);

    // The keep boxes are widgets, each far slower to make than a row: made here all at once, or
    // a few per turn of the event loop (Merge waits for the last).
    if (!in_steps) {
        while (keep_boxes.size() < groups.size()) _keep_box(int(keep_boxes.size()));
        _reused.clear();
        for (const QPointer<QComboBox>& box : std::exchange(_doomed, {})) delete box.data();
        t_dupes->setRowCount(int(groups.size()));
        _enable_actions();
        ++refreshes;
        return;
    }
    _enable_actions();
    _keep_boxes_in_steps(_reading);
}

void SingerCleanerDialog::_enable_actions() {
    const bool free = !_saving && !_loading;
    for (QPushButton* b : {b_unsung, b_caps, b_old}) b->setEnabled(free);
    b_merge->setEnabled(free && keep_boxes.size() == groups.size());
}

void SingerCleanerDialog::_keep_boxes_in_steps(int reading) {
    if (reading != _reading) return;  // a later reading has drawn the lists again
    QElapsedTimer turn;
    turn.start();
    while (keep_boxes.size() < groups.size() && turn.elapsed() < STEP_MS) _keep_box(int(keep_boxes.size()));
    if (keep_boxes.size() < groups.size()) {
        QTimer::singleShot(0, this, threads::guard([this, reading] { _keep_boxes_in_steps(reading); }));
        return;
    }
    _reused.clear();
    _trim_in_steps(reading);
}

void SingerCleanerDialog::_trim_in_steps(int reading) {
    if (reading != _reading) return;  // a later reading took over the trimming
    for (int i = 0; i < DROP_STEP && !_doomed.isEmpty(); ++i) delete _doomed.takeLast().data();
    if (!_doomed.isEmpty()) {
        QTimer::singleShot(0, this, threads::guard([this, reading] { _trim_in_steps(reading); }));
        return;
    }
    // Only empty cells are left past the list: cheap to delete.
    t_dupes->setRowCount(int(groups.size()));
    _enable_actions();
    ++refreshes;
}

void SingerCleanerDialog::_keep_box(int r) {
    const sc::LookalikeGroup& g = groups[r];
    const bool reused = r < _reused.size();
    QComboBox* box = reused ? _reused[r] : new QComboBox;
    if (reused) box->disconnect(this);
    {
        const QSignalBlocker quiet(box);
        box->clear();
        for (const sc::SingerRow& m : g.members) box->addItem(keep_entry(m.name, m.sung), m.id);
        box->setCurrentIndex(0);
    }
    connect(box, &QComboBox::currentIndexChanged, this, [this, r](int) { _others(r); });
    if (!reused) t_dupes->setCellWidget(r, 1, new KeepCell(box));
    QWidget* cell = t_dupes->cellWidget(r, 1);
    // The row as tall as the box and the grid line under it: a line of text's height cut the
    // box at a large text size.
    box->ensurePolished();
    t_dupes->setRowHeight(r, std::max(t_dupes->rowHeight(r), box->sizeHint().height() + 1));
    if (cell) box->setGeometry(cell->rect());
    keep_boxes.append(box);
    _others(r);
}

void SingerCleanerDialog::_others(int r) {
    const qint64 keep = keep_boxes[r]->currentData().toLongLong();
    t_dupes->setItem(r, 2, _item(others_text(groups[r].members, keep)));
}

void SingerCleanerDialog::_show(int i) {
    pages->setCurrentIndex(i);
    for (int k = 0; k < tab_btns.size(); ++k) tab_btns[k]->setChecked(k == i);
}

}  // namespace velmora::ui::singers
