// The request list, the status line above it, and the failure of a change in that line.

#include "velmora/ui/requests_inbox/requests_dialog.h"
#include "velmora/ui/requests_inbox/log.h"

#include "velmora/base/json.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/db/showdb.h"
#include "velmora/requests/sheet_fetch.h"
#include "velmora/ui/failed_change.h"
#include "velmora/ui/guard.h"

#include <QColor>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace velmora::ui::requests_inbox {

namespace {

// `background`: the list's colour, which a marked cell's colour is darkened to read on (the
// amber of notes and warnings is made for the dark themes and all but vanished on Light's white).
QTableWidgetItem* item_for(const Cell& cell, const QString& background) {
    auto* item = new QTableWidgetItem(cell.text);  // plain text: typed names never act as markup
    if (!cell.colour.isEmpty()) item->setForeground(QColor(config::readable_on(cell.colour, background)));
    return item;
}

}  // namespace

RequestsDialog::RowWho RequestsDialog::_who(const requests::RequestRow& r, const QStringList& tonight) {
    RowWho out;
    const std::optional<qint64> linked = requests::linked_singer(con, r);
    out.duet = duet_pick(r.name);
    if (out.duet) {
        out.who = out.duet->turn;
    } else if (linked) {
        out.who = host.sdb.singer_name(*linked);
    } else {
        out.who = signup_name(r.name, tonight);
    }
    return out;
}

void RequestsDialog::refresh() {
    ++_refresh_gen;  // a refresh in steps under way is overtaken
    _stale = false;
    // Kept for this call only: whatever it ends with, the next call reads afresh.
    _lookups = std::make_unique<Lookups>();
    const auto drop = qScopeGuard([this] { _lookups.reset(); });
    const QList<requests::RequestRow> rows = requests::pending(con);
    QList<RowWho> whos;
    whos.reserve(rows.size());
    const QStringList tonight = _tonight_names();
    for (const requests::RequestRow& r : rows) whos << _who(r, tonight);
    _show_rows(rows, whos);
}

void RequestsDialog::refresh_in_steps() {
    const int gen = ++_refresh_gen;
    _stale = false;
    auto job = std::make_shared<StepJob>();
    job->lookups = std::make_unique<Lookups>();
    {
        std::swap(_lookups, job->lookups);
        const auto back = qScopeGuard([&] { std::swap(_lookups, job->lookups); });
        job->rows = requests::pending(con);
        job->tonight = _tonight_names();
    }
    if (job->rows.size() <= STEP_ROWS) {
        refresh();
        return;
    }
    // A list on show stays as it is until its new rows are drawn over it.
    if (table->rowCount() == 0) lbl->setText(QStringLiteral("Reading %1 requests...").arg(job->rows.size()));
    _refresh_step(gen, job);
}

void RequestsDialog::_refresh_step(int gen, const std::shared_ptr<StepJob>& job) {
    if (gen != _refresh_gen) return;  // a later refresh has drawn the list
    {
        // The look-ups of the whole refresh carry over from step to step.
        std::swap(_lookups, job->lookups);
        const auto back = qScopeGuard([&] { std::swap(_lookups, job->lookups); });
        if (job->drawn < 0) {
            const qsizetype end = std::min(job->rows.size(), qsizetype(job->whos.size()) + STEP_ROWS);
            for (qsizetype i = job->whos.size(); i < end; ++i) job->whos << _who(job->rows[i], job->tonight);
            if (job->whos.size() == job->rows.size()) {
                job->keep = _begin_rows(job->rows.size());
                job->drawn = 0;
            }
        } else {
            // The rows too are drawn a step at a time: thousands of cells made in one turn stall
            // the window as long as the look-ups did.
            const qsizetype end = std::min(job->rows.size(), job->drawn + STEP_ROWS);
            _fill_rows(job->rows, job->whos, job->drawn, end);
            job->drawn = end;
            if (job->drawn == job->rows.size()) {
                _end_rows(job->rows, job->keep);
                // The columns were fitted to the empty list when the window showed.
                if (isVisible()) {
                    _fitted_pt = 0.0;
                    _fit_columns();
                }
                return;
            }
        }
    }
    window_guard().later(0, this, "_refresh_step", [this, gen, job] { _refresh_step(gen, job); });
}

void RequestsDialog::_show_rows(const QList<requests::RequestRow>& rows, const QList<RowWho>& whos) {
    const std::optional<qint64> keep = _begin_rows(rows.size());
    _fill_rows(rows, whos, 0, rows.size());
    _end_rows(rows, keep);
}

std::optional<qint64> RequestsDialog::_begin_rows(qsizetype count) {
    const std::optional<qint64> keep = current_id();
    const QSignalBlocker quiet(table);
    table->setRowCount(int(count));
    _row_of.clear();
    return keep;
}

void RequestsDialog::_fill_rows(const QList<requests::RequestRow>& rows, const QList<RowWho>& whos, qsizetype from,
                                qsizetype to) {
    {
        // One panel update follows the rebuild; the rows changing under the selection give none.
        const QSignalBlocker quiet(table);
        table->setUpdatesEnabled(false);
        const auto redraw = qScopeGuard([this] { table->setUpdatesEnabled(true); });
        const QString panel = json::to_qstring(host.colours().value("panel_bg", json::Json("#1d2028")));
        for (int i = int(from); i < to; ++i) {
            const requests::RequestRow& r = rows[i];
            const QString& who = whos[i].who;
            const std::optional<DuetAnswer>& duet = whos[i].duet;
            if (!_matches.count(r.id) && !_looking.contains(r.id)) {
                _looking.insert(r.id);
                _matcher->add(int(r.id), who, r.query);
            }
            std::optional<QList<requests::Match>> found;
            if (const auto it = _matches.find(r.id); it != _matches.end()) found = it->second;

            QTableWidgetItem* time = item_for(time_cell(r.ts), panel);
            time->setData(Qt::UserRole, r.id);
            table->setItem(i, 0, time);
            _row_of.insert(r.id, i);
            table->setItem(i, 1, item_for(singer_cell(who, duet), panel));
            table->setItem(i, 2, item_for({r.raw, {}}, panel));
            table->setItem(i, 3, item_for(match_cell(found), panel));
            table->setItem(i, 4, item_for(note_cell(r.note), panel));
        }
    }
}

void RequestsDialog::_end_rows(const QList<requests::RequestRow>& rows, const std::optional<qint64>& keep) {
    StatusInputs in;
    in.requests_url = host.settings.get(config::setting::RequestsUrl);
    in.form_url = host.settings.get(config::setting::SongbookFormUrl);
    const RequestLinks links = win->request_links();
    in.last_ok = links.sheet_last_ok;
    in.sheet_error = links.sheet_error;
    in.phone_on = links.phone_on;
    in.phone_error = links.phone_error;
    in.waiting = rows.size();
    in.poll_seconds = requests::POLL_SECONDS;
    in.failure = _failure;
    lbl->setText(status_label(in));

    std::optional<qint64> pick = keep;
    if (!pick && !rows.isEmpty()) pick = rows.front().id;
    {
        const QSignalBlocker quiet(table);
        select_id(pick);
    }
    _on_select();
}

void RequestsDialog::_show_match(qint64 rid) {
    const auto row = _row_of.constFind(rid);
    if (row == _row_of.constEnd() || *row >= table->rowCount()) return;
    const QTableWidgetItem* first = table->item(*row, 0);
    if (!first || first->data(Qt::UserRole).toLongLong() != rid) return;
    std::optional<QList<requests::Match>> found;
    if (const auto it = _matches.find(rid); it != _matches.end()) found = it->second;
    const QString panel = json::to_qstring(host.colours().value("panel_bg", json::Json("#1d2028")));
    {
        const QSignalBlocker quiet(table);
        table->setItem(*row, 3, item_for(match_cell(found), panel));
    }
    if (current_id() == rid) _on_select();
}

void RequestsDialog::_change(const std::function<void()>& fn) {
    const bool had_failure = !_failure.isEmpty();
    _failure.clear();
    try {
        fn();
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(lcInbox(), QStringLiteral("requests inbox change failed"), e);
        _failure = failed_change_text(e);
        try {
            refresh();
        } catch (...) {
            log::exception(lcInbox(), QStringLiteral("refresh after a failed change"));
        }
        return;
    }
    if (had_failure) refresh();
}

}  // namespace velmora::ui::requests_inbox
