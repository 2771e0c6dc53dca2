// The Singer Cleaner's actions: merge the ticked look-alike groups, remove the ticked singers,
// fix the ticked capitals; one backup before the first change, written on the host's backup
// worker while the window waits, and the common ending.

#include "velmora/ui/singers/singer_cleaner.h"

#include "velmora/backup/archive.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/db/showdb.h"
#include "velmora/singer_clean/caps.h"
#include "velmora/singer_clean/changes.h"
#include "velmora/ui/failed_change.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSpinBox>
#include <QTableWidget>

namespace velmora::ui::singers {

namespace sc = velmora::singer_clean;

VELMORA_LOGGER(lcCleaner, "velmora.ui.singer_cleaner")

namespace {

bool ask(QWidget* parent, const QString& title, const QString& text) {
    return plain_question(parent, title, text);
}

}  // namespace

// QDialog's accept and reject both end here, so this one check holds back the Close button and the
// Escape key alike.
void SingerCleanerDialog::done(int r) {
    if (_saving) return;  // the change the host agreed to follows the backup
    QDialog::done(r);
}

// Takes one of three ways: the change runs at once when a backup was already made, waits for the
// answer when one starts, or is dropped when the host refuses.
void SingerCleanerDialog::_after_backup(std::function<void()> change) {
    if (backed_up) {
        change();
        return;
    }
    const QString before = status->text();
    // The answer may come after the window has gone; the guarded pointer then turns it into
    // nothing.
    const QPointer<SingerCleanerDialog> self(this);
    const bool started = backup(QStringLiteral("Singer Cleaner"), [self, before, change](std::exception_ptr e) {
        if (self) self->_backup_answered(e, before, change);
    });
    if (!started) {
        status->setText(backup::busy_line());
        return;
    }
    // Set only once the backup has been accepted, and cleared by _backup_answered, so the answer
    // has to arrive after the call above has returned.
    _saving = true;
    _enable_actions();
    status->setText(QStringLiteral("Saving a backup of your show first..."));
}

void SingerCleanerDialog::_backup_answered(const std::exception_ptr& e, const QString& status_before,
                                           const std::function<void()>& change) {
    // Cleared before anything else, so that the buttons return and the window can be closed again
    // whatever the answer was.
    _saving = false;
    _enable_actions();
    if (!e) {
        // Stays set for the life of the window, so later changes skip the backup. After a failure
        // it stays false: the next change tries again, even if this one went ahead without a
        // backup.
        backed_up = true;
        change();
        return;
    }
    log::exception(lcCleaner(), QStringLiteral("backup before singer clean-up failed"), e);
    status->setText(status_before);
    if (ask(this, QStringLiteral("Singer Cleaner"), backup_failed_question(error_message(e), backup::full_disk_of(e)))) change();
}

void SingerCleanerDialog::finish(const QString& msg) {
    load_in_background(done_text(msg, backed_up));
    if (redraw) redraw();
}

// The two steps are caught separately, so that a reading that cannot start still leaves the host
// window its redraw. In that case the failure text goes straight into the status line.
void SingerCleanerDialog::_after_failure(const std::exception_ptr& e) {
    log::exception(lcCleaner(), QStringLiteral("singer clean-up change failed"), e);
    try {
        load_in_background(failed_change_text(e));
    } catch (...) {
        log::exception(lcCleaner(), QStringLiteral("refresh after a failed change"));
        status->setText(failed_change_text(e));
    }
    try {
        if (redraw) redraw();
    } catch (...) {
        log::exception(lcCleaner(), QStringLiteral("host redraw after a failed change"));
    }
}

// What each change works on is read when the host asks for it: the lists may be drawn again
// while the backup is written.

void SingerCleanerDialog::do_merge() {
    // While a reading is under way the rows on screen may be about to be replaced, so nothing is
    // taken from them.
    if (_saving || _loading) return;
    const QList<int> rows = checked_rows(t_dupes);
    if (rows.isEmpty()) return;
    if (!ask(this, QStringLiteral("Merge singers"), merge_question(rows.size()))) return;
    QList<std::pair<qint64, QList<qint64>>> plan;
    for (int r : rows) {
        // Row r picks both the keep box and the group. With members 5, 8 and 9 and 8 chosen, the
        // plan gets 8 with the others 5 and 9.
        const qint64 keep = keep_boxes[r]->currentData().toLongLong();
        QList<qint64> others;
        for (const sc::SingerRow& m : groups[r].members)
            if (m.id != keep) others.append(m.id);
        plan.append({keep, others});
    }
    _after_backup([this, plan] {
        qint64 merged = 0;
        qint64 moved = 0;
        try {
            for (const auto& [keep, others] : plan) {
                // A group with someone who became busy meanwhile is left alone and not counted.
                if (const std::optional<int> n = sc::merge(con, keep, others)) {
                    ++merged;
                    moved += *n;
                }
            }
        } catch (...) {
            // Groups merged before the error are not undone here; the new reading shows how far it
            // got.
            _after_failure(std::current_exception());
            return;
        }
        finish(merged_message(merged, moved));
    });
}

void SingerCleanerDialog::_do_remove(QTableWidget* table, const QString& who) {
    if (_saving || _loading) return;
    const QList<int> rows = checked_rows(table);
    if (rows.isEmpty()) return;
    // The table decides which list the row numbers index, and also the wording of the question.
    const bool never_sang = table == t_unsung;
    const QList<sc::SingerRow>& source = never_sang ? unsung : old;
    QList<qint64> ids;
    for (int r : rows) ids.append(source[r].id);
    if (!ask(this, QStringLiteral("Remove singers"), remove_question(ids.size(), never_sang, who))) return;
    // Taken before the wait, so a number changed during the backup does not alter what is stored.
    const QString for_months = QString::number(months->value());
    _after_backup([this, ids, never_sang, for_months] {
        int removed = 0;
        try {
            removed = sc::remove(con, ids);
            // The months are remembered only after a removal from the old-singers page has gone
            // through, not when the box is merely changed.
            if (!never_sang) sdb.set_state(QStringLiteral("cleaner_months"), for_months);
        } catch (...) {
            _after_failure(std::current_exception());
            return;
        }
        finish(removed_message(removed));
    });
}

// Asks no question of its own: ticked names go straight to the backup step, as pairs of singer id
// and new spelling.
void SingerCleanerDialog::_do_caps() {
    if (_saving || _loading) return;
    const QList<int> rows = checked_rows(t_caps);
    if (rows.isEmpty()) return;
    QList<std::pair<qint64, QString>> changes;
    for (int r : rows) changes.append({caps[r].first.id, caps[r].second});
    _after_backup([this, changes] {
        int fixed = 0;
        try {
            fixed = sc::rename_all(con, changes);
        } catch (...) {
            _after_failure(std::current_exception());
            return;
        }
        finish(fixed_message(fixed));
    });
}

}  // namespace velmora::ui::singers
