// Filling the Singer Cleaner's four lists from one read of the saved singers, the keep boxes and
// "Merge into it" cells of the look-alike page, the page-button counts, the status line and the
// page switching.

#include "velmora/ui/singers/singer_cleaner.h"

#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/db/connection.h"
#include "velmora/singer_clean/caps.h"
#include "velmora/ui/guard.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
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

void SingerCleanerDialog::load_in_background(const QString& message) {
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
    if (in_steps && !keep_boxes.isEmpty()) {
        // The old keep boxes go a few per turn first: hundreds of them deleted with their rows
        // in one turn stall the window. The lists are drawn once the last has gone.
        for (QComboBox* box : std::exchange(keep_boxes, {})) {
            box->disconnect(this);  // a pick in a box on its way out changes nothing
            _doomed << box;
        }
        _loading = true;  // the actions wait for the new lists
        _enable_actions();
        _drop_then_fill(_reading, std::make_shared<const CleanerLists>(lists), message);
        return;
    }
    const sc::Snapshot& snap = lists.snap;
    groups = lists.groups;
    unsung = lists.unsung;
    caps = lists.caps;
    old = lists.old;

    // Old rows, their keep boxes included, go before the new ones are made.
    t_dupes->setRowCount(0);
    t_dupes->setRowCount(int(groups.size()));
    keep_boxes.clear();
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
        _enable_actions();
        ++refreshes;
        return;
    }
    _enable_actions();
    _keep_boxes_in_steps(_reading);
}

void SingerCleanerDialog::_drop_then_fill(int reading, const std::shared_ptr<const CleanerLists>& lists,
                                          const QString& message) {
    if (reading != _reading) return;  // a later reading draws the lists (and drops the rest)
    for (int i = 0; i < DROP_STEP && !_doomed.isEmpty(); ++i) delete _doomed.takeLast().data();
    if (_doomed.isEmpty()) {
        _loading = false;
        _fill(*lists, true, message);
        return;
    }
    window_guard().later(0, this, "_drop_then_fill",
                         [this, reading, lists, message] { _drop_then_fill(reading, lists, message); });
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
        window_guard().later(0, this, "_keep_boxes_in_steps", [this, reading] { _keep_boxes_in_steps(reading); });
        return;
    }
    _enable_actions();
    ++refreshes;
}

void SingerCleanerDialog::_keep_box(int r) {
    const sc::LookalikeGroup& g = groups[r];
    auto* box = new QComboBox;
    for (const sc::SingerRow& m : g.members) box->addItem(keep_entry(m.name, m.sung), m.id);
    window_guard().connect(box, &QComboBox::currentIndexChanged, this, "_others", [this, r](int) { _others(r); });
    t_dupes->setCellWidget(r, 1, box);
    // The row as tall as the box and the grid line under it: a line of text's height cut the
    // box at a large text size.
    box->ensurePolished();
    t_dupes->setRowHeight(r, std::max(t_dupes->rowHeight(r), box->sizeHint().height() + 1));
    keep_boxes.append(box);
    _others(r);
}

void SingerCleanerDialog::_others(int r) {
    if (r >= keep_boxes.size() || r >= groups.size()) return;
    const qint64 keep = keep_boxes[r]->currentData().toLongLong();
    t_dupes->setItem(r, 2, _item(others_text(groups[r].members, keep)));
}

void SingerCleanerDialog::show_at(int i) {
    pages->setCurrentIndex(i);
    for (int k = 0; k < tab_btns.size(); ++k) tab_btns[k]->setChecked(k == i);
}

}  // namespace velmora::ui::singers
