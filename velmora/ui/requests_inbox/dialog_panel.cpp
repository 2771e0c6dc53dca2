// The panel under the list for the selected request: singer, phone, duet line and song choices.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include "velmora/db/showdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora::ui::requests_inbox {

void RequestsDialog::_on_select() {
    const std::optional<requests::RequestRow> r = selected_row();
    cb_song->clear();
    btn_add->setEnabled(r.has_value());
    if (!r) {
        // The phone line stays as it was: nothing is there to say about a phone.
        ed_name->clear();
        _name_for.reset();
        lbl_duet->hide();
        return;
    }

    const std::optional<qint64> linked = requests::linked_singer(con, *r);
    const bool has_phone = !r->phone.value_or(QString()).isEmpty();
    lbl_phone->setText(phone_text(linked.has_value(), has_phone));
    lbl_phone->setToolTip(phone_tip());
    // The tick belongs to one request: kept over refreshes of it, cleared for another.
    if (_chk_for != r->id) {
        chk_link->setChecked(false);
        _chk_for = r->id;
    }
    chk_link->setVisible(has_phone && !linked);
    btn_unlink->setVisible(has_phone && linked);

    const std::optional<DuetAnswer> duet = duet_pick(r->name);
    QString suggested;
    if (duet) {
        suggested = duet->turn;
        _duet_names = duet->everyone;
        lbl_duet->setText(duet_line(*duet));
    } else if (linked) {
        suggested = host.sdb.singer_name(*linked);
    } else {
        suggested = signup_name(r->name, _tonight_names());
    }
    // Refreshes come every few seconds while the host works: what they typed (or picked from
    // the duet line) for this request is kept; another request gets its own suggestion.
    const bool typed_over = _name_for == r->id && ed_name->text() != _name_given;
    if (!typed_over) ed_name->setText(suggested);
    _name_for = r->id;
    _name_given = suggested;
    lbl_duet->setVisible(duet.has_value());

    if (const auto it = _matches.find(r->id); it != _matches.end())
        for (const requests::Match& m : it->second) cb_song->addItem(song_entry(m), QVariant::fromValue(m));
    if (cb_song->count() == 0) {
        cb_song->addItem(QLatin1String(_looking.contains(r->id) ? SEARCHING_ENTRY : NO_MATCH_ENTRY));
        btn_add->setEnabled(false);
    }
}

void RequestsDialog::_duet_link(const QString& target) {
    bool ok = false;
    const int i = target.toInt(&ok);
    if (ok && i >= 0 && i < _duet_names.size()) ed_name->setText(_duet_names[i]);
}

}  // namespace velmora::ui::requests_inbox
