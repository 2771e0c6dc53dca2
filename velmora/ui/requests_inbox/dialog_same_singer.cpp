// The question asked before a second singer is made for one person: a sign-up as "Jerry" may
// mean the saved "Jerry S", with all of his history.

#include "velmora/ui/requests_inbox/requests_dialog.h"
#include "velmora/ui/requests_inbox/log.h"

#include "velmora/base/log.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace velmora::ui::requests_inbox {


// Returns the name to go on with, or nothing if the host backs out; search_selected and
// make_selected then stop before the request's status is written. A name that already has a saved
// singer passes without a question.
std::optional<QString> RequestsDialog::confirm_singer(const QString& name) {
    if (host.sdb.singer_id_for(name)) return name;
    QList<db::SimilarSinger> candidates;
    try {
        candidates = host.sdb.similar_singers(name, host.show.rotation());
    } catch (...) {
        log::exception(lcInbox(), QStringLiteral("similar singers lookup failed"));
        // A failed look-up doesn't hold up the request: the typed name is used as it stands.
        return name;
    }
    if (candidates.isEmpty()) return name;

    const int this_year = QDate::currentDate().year();
    QStringList lines;
    for (const db::SimilarSinger& c : candidates) lines << candidate_line(c, this_year);

    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Same singer?"));
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::RichText);
    box.setText(same_singer_text(name, lines));
    QList<QPushButton*> yes;
    // Buttons are added in the order of candidates, because the clicked one's index is used below
    // to find its singer.
    for (const db::SimilarSinger& c : candidates) yes << box.addButton(yes_caption(c.name), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(no_caption(name), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    auto* remember = new QCheckBox(remember_caption(name), &box);
    // Ticked beforehand only when there is a single candidate; with two or more the host has to
    // choose to have the name remembered.
    remember->setChecked(candidates.size() == 1);
    box.setCheckBox(remember);
    box.setDefaultButton(yes.front());
    box.exec();

    const QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == no) return name;
    for (qsizetype i = 0; i < yes.size(); ++i) {
        if (clicked != yes[i]) continue;
        const db::SimilarSinger& c = candidates[i];
        // The tick counts only together with a chosen candidate; keeping the typed name or
        // cancelling saves no alias.
        if (remember->isChecked()) {
            try {
                host.sdb.remember_alias(name, c.id);
            } catch (...) {
                // Only the remembering is lost here; the singer the host picked is still used for
                // this request.
                log::exception(lcInbox(), QStringLiteral("couldn't save the sign-up name"));
            }
        }
        ed_name->setText(c.name);
        return c.name;
    }
    return std::nullopt;  // Cancel, Escape or the close button
}

}  // namespace velmora::ui::requests_inbox
