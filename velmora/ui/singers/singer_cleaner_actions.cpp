// The Singer Cleaner's actions: merge the ticked look-alike groups, remove the ticked singers,
// fix the ticked capitals; one backup before the first change, and the common ending.

#include "velmora/ui/singers/singer_cleaner.h"

#include "velmora/backup/archive.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/db/showdb.h"
#include "velmora/singer_clean/caps.h"
#include "velmora/singer_clean/changes.h"
#include "velmora/ui/failed_change.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>

namespace velmora::ui::singers {

namespace sc = velmora::singer_clean;

VELMORA_LOGGER(lcCleaner, "velmora.ui.singer_cleaner")

namespace {

// The wait cursor while the backup is written; restored once, on whichever way out comes first.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void restore() {
        if (_on) QApplication::restoreOverrideCursor();
        _on = false;
    }

private:
    bool _on = true;
};

bool ask(QWidget* parent, const QString& title, const QString& text) {
    return plain_question(parent, title, text);
}

}  // namespace

bool SingerCleanerDialog::_backup_first() {
    if (backed_up) return true;
    WaitCursor wait;
    QString message;
    try {
        backup::make_backup(settings, false, QStringLiteral("Singer Cleaner"));
        backed_up = true;
        return true;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcCleaner(), QStringLiteral("backup before singer clean-up failed"), e);
        message = error_message(e);
    }
    wait.restore();
    return ask(this, QStringLiteral("Singer Cleaner"), backup_failed_question(message));
}

void SingerCleanerDialog::_done(const QString& msg) {
    refresh();
    if (redraw) redraw();
    status->setText(done_text(msg, backed_up));
}

void SingerCleanerDialog::_after_failure(const std::exception_ptr& e) {
    log::exception(lcCleaner(), QStringLiteral("singer clean-up change failed"), e);
    try {
        refresh();
    } catch (...) {
        log::exception(lcCleaner(), QStringLiteral("refresh after a failed change"));
    }
    try {
        if (redraw) redraw();
    } catch (...) {
        log::exception(lcCleaner(), QStringLiteral("host redraw after a failed change"));
    }
    status->setText(failed_change_text(e));
}

void SingerCleanerDialog::_do_merge() {
    const QList<int> rows = _checked_rows(t_dupes);
    if (rows.isEmpty()) return;
    if (!ask(this, QStringLiteral("Merge singers"), merge_question(rows.size()))) return;
    if (!_backup_first()) return;
    qint64 merged = 0;
    qint64 moved = 0;
    try {
        for (int r : rows) {
            const qint64 keep = keep_boxes[r]->currentData().toLongLong();
            QList<qint64> others;
            for (const sc::SingerRow& m : groups[r].members)
                if (m.id != keep) others.append(m.id);
            // A group with someone who became busy meanwhile is left alone and not counted.
            if (const std::optional<int> n = sc::merge(con, keep, others)) {
                ++merged;
                moved += *n;
            }
        }
    } catch (...) {
        _after_failure(std::current_exception());
        return;
    }
    _done(merged_message(merged, moved));
}

void SingerCleanerDialog::_do_remove(QTableWidget* table, const QString& who) {
    const QList<int> rows = _checked_rows(table);
    if (rows.isEmpty()) return;
    const bool never_sang = table == t_unsung;
    const QList<sc::SingerRow>& source = never_sang ? unsung : old;
    QList<qint64> ids;
    for (int r : rows) ids.append(source[r].id);
    if (!ask(this, QStringLiteral("Remove singers"), remove_question(ids.size(), never_sang, who))) return;
    if (!_backup_first()) return;
    int removed = 0;
    try {
        removed = sc::remove(con, ids);
        if (!never_sang) sdb.set_state(QStringLiteral("cleaner_months"), QString::number(months->value()));
    } catch (...) {
        _after_failure(std::current_exception());
        return;
    }
    _done(removed_message(removed));
}

void SingerCleanerDialog::_do_caps() {
    const QList<int> rows = _checked_rows(t_caps);
    if (rows.isEmpty()) return;
    if (!_backup_first()) return;
    QList<std::pair<qint64, QString>> changes;
    for (int r : rows) changes.append({caps[r].first.id, caps[r].second});
    int fixed = 0;
    try {
        fixed = sc::rename_all(con, changes);
    } catch (...) {
        _after_failure(std::current_exception());
        return;
    }
    _done(fixed_message(fixed));
}

}  // namespace velmora::ui::singers
