// Adding the selected request to the show, and unmatching a wrongly matched phone.

#include "velmora/ui/requests_inbox/requests_dialog.h"
#include "velmora/ui/requests_inbox/log.h"

#include "velmora/base/log.h"
#include "velmora/db/names.h"
#include "velmora/db/showdb.h"
#include "velmora/requests/keys.h"
#include "velmora/show/manager.h"
#include "velmora/library/song_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

namespace velmora::ui::requests_inbox {


// Works from the selected row to a queued song in steps that can each stop it: a missing name, a
// declined singer question or a singer that could not be added ends it with the request still
// waiting.
void RequestsDialog::add_selected() {
    // Everything is read before the first question: its nested loop may refresh the panel.
    const std::optional<requests::RequestRow> r = selected_row();
    // isHidden() tells whether the box itself was hidden, so a tick left on it from another
    // request does not count.
    const bool link_wish = r && !chk_link->isHidden() && chk_link->isChecked();
    const QVariant chosen = cb_song->currentData();
    const std::optional<requests::Match> song =
        chosen.isValid() ? std::optional<requests::Match>(chosen.value<requests::Match>()) : std::nullopt;
    const QString typed = db::clean_name(ed_name->text());
    if (!r || !song) return;
    if (typed.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Who's singing?"), QStringLiteral("Type the singer's name first."));
        ed_name->setFocus();
        return;
    }

    const std::optional<QString> name = confirm_singer(typed);
    if (!name) return;
    const std::optional<qint64> sid = host.show.add_singer(*name);
    if (!sid) return;

    const QString phone = r->phone.value_or(QString());
    if (!phone.isEmpty() && link_wish) {
        // Done before the song is queued, so the match stands even if queueing then adds nothing.
        requests::link_phone(con, phone, *sid);
        log::info(lcInbox(), QStringLiteral("Phone matched to ") + *name + QStringLiteral(" (their songs go to that phone)"));
    }

    // No value and 0 are treated alike: nothing was queued, so the request keeps its status and
    // can be tried again.
    const std::optional<int> added = win->queue_songs(*sid, {library::song_record(song->song)}, true);
    if (added.value_or(0) == 0) return;
    // Acts on the singer's last song, so it must directly follow the queueing; anything queued for
    // them in between would get the key instead.
    if (const int key = requests::key_change(r->note); key != 0) win->apply_key_to_last(*sid, key);
    requests::set_status(con, r->id, QStringLiteral("added"));
    win->update_requests_badge();
    refresh_in_steps();
}

void RequestsDialog::unlink_selected() {
    const std::optional<requests::RequestRow> r = selected_row();
    if (!r) return;
    const QString phone = r->phone.value_or(QString());
    // The link is looked up in the database now, not taken from what the panel shows, so a phone
    // no longer matched ends here.
    const std::optional<qint64> sid = requests::linked_singer(con, *r);
    if (!sid || phone.isEmpty()) return;
    const QString singer = host.sdb.singer_name(*sid);
    // Plain text: the singer's name came from a phone or a sign-up sheet.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Unmatch phone"), unmatch_text(singer),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    if (box.exec() != QMessageBox::Yes) return;
    requests::unlink_phone(con, phone);
    // The waiting requests are unchanged, so updating the panel for the selected row is enough.
    _on_select();
}

}  // namespace velmora::ui::requests_inbox
