// Closing the selected request other ways: library search, Songs We Didn't Have, Song Maker,
// dismissing one or all. Each writes the request's status first, then the Requests button and
// the list follow; a message or dialog comes last.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include "velmora/db/names.h"
#include "velmora/db/sql.h"
#include "velmora/requests/keys.h"
#include "velmora/show/manager.h"
#include "velmora/songbook/wanted.h"

#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

namespace velmora::ui::requests_inbox {

void RequestsDialog::_closed(qint64 rid, const QString& status) {
    requests::set_status(con, rid, status);
    win->update_requests_badge();
    refresh_in_steps();
}

int RequestsDialog::_logged_wanted(const requests::RequestRow& r, const QString& artist, const QString& title,
                                   const QString& who, const QString& status) {
    // One change: a song is never logged for a request that stays waiting, nor the other way round.
    db::Transaction tx(con);
    const int count = songbook::add_wanted(con, artist, title, who);
    requests::set_status(con, r.id, status);
    tx.commit();
    win->update_requests_badge();
    refresh_in_steps();
    return count;
}

void RequestsDialog::search_selected() {
    const std::optional<requests::RequestRow> r = selected_row();
    if (!r) return;
    const QString typed = db::clean_name(ed_name->text());
    QString who;
    if (!typed.isEmpty()) {
        const std::optional<QString> name = confirm_singer(typed);
        if (!name) return;
        who = *name;
        if (const std::optional<qint64> sid = host.show.add_singer(who)) {
            const int key = requests::key_change(r->note);
            win->select_singer(*sid, key != 0 ? std::optional(key) : std::nullopt);
        }
    }
    win->search_library(r->query);
    _closed(r->id, QStringLiteral("searched"));
    host.say(searched_status(who));
}

void RequestsDialog::wanted_selected() {
    const std::optional<requests::RequestRow> r = selected_row();
    if (!r) return;
    const auto [artist, title] = songbook::guess_artist_title(r->query);
    const int count = _logged_wanted(*r, artist, title, db::clean_name(ed_name->text()), QStringLiteral("wanted"));
    host.say(wanted_status(r->query, count));
}

void RequestsDialog::make_selected() {
    const std::optional<requests::RequestRow> r = selected_row();
    if (!r) return;
    const auto [artist, title] = songbook::guess_artist_title(r->query);
    QString who = db::clean_name(ed_name->text());
    if (!who.isEmpty()) {
        const std::optional<QString> name = confirm_singer(who);
        if (!name) return;
        who = *name;
    }
    _logged_wanted(*r, artist, title, who, QStringLiteral("making"));
    if (make_dialog) make_dialog(host.window, artist, title, who);
}

void RequestsDialog::close_selected(const QString& status) {
    const std::optional<requests::RequestRow> r = selected_row();
    if (!r) return;
    _closed(r->id, status);
}

void RequestsDialog::dismiss_all() {
    const QList<requests::RequestRow> waiting = requests::pending(con);
    if (waiting.isEmpty()) return;
    // Only what the host was told about: a request stored while the question is open stays.
    qint64 last = 0;
    for (const requests::RequestRow& r : waiting) last = std::max(last, r.id);
    const auto answer = QMessageBox::question(this, QStringLiteral("Dismiss all?"), dismiss_all_text(waiting.size()),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    db::exec(con, "UPDATE form_requests SET status='dismissed' WHERE status='new' AND id<=?", last);
    win->update_requests_badge();
    refresh();
}

}  // namespace velmora::ui::requests_inbox
