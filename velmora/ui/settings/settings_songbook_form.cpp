// The Songbook page's sign-up form link: the live verdict on what the host pasted, "Fix it for
// me" (opens the form as a singer would and makes the pre-filled link) and "Test".

#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/songbook_form.h"
#include "velmora/ui/settings/songbook_page.h"
#include "velmora/ui/settings/worker_reply.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace velmora::ui::dialogs {

// Judges the tidied link, not the typed text; `raw` is compared only to tell whether an edit link
// was converted. The branches run from worst to best and the first match wins, so the two tick
// lines are reached only by a non-empty link that has no problem and fills in the song.
FormVerdict form_verdict(const QString& raw) {
    const QString url = songbook::clean_form_url(raw);
    const QString problem = songbook::form_problem(url);
    FormVerdict v;
    if (url.isEmpty()) {
        v.line.clear();
    } else if (!problem.isEmpty()) {
        v.line = QStringLiteral("\u2716 ") + problem;
    } else if (!songbook::form_prefills_song(url)) {
        // The only place `warn` is set. The warning style, the "Fix it for me" text and the button
        // highlight below all follow from it.
        v.warn = true;
        v.line = QStringLiteral(
            "\u26a0 This link doesn't fill in the song, so singers who tap a song get a blank form. Click Fix it for "
            "me and Host makes the right link. (By hand: in Google Forms click \u22ee (top right) > Pre-fill form, "
            "type SONG in your song question, click Get link > Copy link, and paste that here.)");
    } else if (url != raw.trimmed() && url.contains(QStringLiteral("/viewform")) && raw.contains(QStringLiteral("/edit"))) {
        // Needs both signs: the typed text held "/edit" and the tidied link holds "/viewform".
        // Spaces around a good link don't count as a repair, because the comparison trims them
        // first. An edit link whose tidied form doesn't fill in the song has already taken the
        // warning branch.
        v.line = QStringLiteral("\u2714 That was your form's edit link - fixed it so singers can open it.");
    } else {
        v.line = QStringLiteral("\u2714 Looks good. Tapping a song fills it into your form.");
    }
    // A link that only earns the warning still counts as usable, so Fix stays clickable for
    // exactly the case it repairs. An empty link or one with a problem disables both buttons.
    const bool usable = !url.isEmpty() && problem.isEmpty();
    v.line_style = v.warn ? QString::fromLatin1(FORM_WARN_STYLE) : QString();
    v.test_enabled = usable;
    v.fix_text = (v.warn || url.isEmpty()) ? QStringLiteral("Fix it for me") : QStringLiteral("Check my form");
    v.fix_enabled = usable;
    v.fix_style = v.warn ? QString::fromLatin1(FORM_FIX_HIGHLIGHT) : QString();
    return v;
}

// Stops at the first problem, so the host sees one at a time. A disabled songbook passes with
// nothing checked, and `ask_form` can be true only when `problem` is empty.
SongbookSaveCheck songbook_save_check(bool enabled, const QString& title, const QString& slug, const QString& form_url,
                                      const QString& saved_form_url) {
    SongbookSaveCheck r;
    if (!enabled) return r;
    r.problem = songbook::slug_problem(slug);
    if (r.problem.isEmpty()) r.problem = songbook::form_problem(form_url);
    if (r.problem.isEmpty() && title.isEmpty()) r.problem = QStringLiteral("Give your songbook a name.");
    if (!r.problem.isEmpty()) return r;
    // A link already saved was asked about (or published) before: never ask again.
    r.ask_form = !form_url.isEmpty() && !songbook::form_prefills_song(form_url) && form_url != saved_form_url;
    return r;
}

// An empty `link` means no link was made, and `sentence` then stands alone as the explanation.
QString form_fix_message(const QString& link, const QString& sentence, const std::optional<bool>& linked,
                         const QString& slug) {
    if (link.isEmpty()) return sentence;
    QString msg = QStringLiteral("Done! Host made your sign-up link, so tapping a song fills it into your form. ") + sentence;
    // The extra step appears only on a definite "not linked". With `linked` unset (not known) or
    // `slug` empty (no songbook address to paste), the message goes straight to the publish
    // reminder.
    if (linked.has_value() && !*linked && !slug.isEmpty())
        msg += QStringLiteral(
            "\n\nOne more step: your form doesn't link to your songbook yet. Click Copy Link here, then in Google "
            "Forms click in the description under your form's title, type the words singers will tap (like TAP HERE "
            "TO FIND YOUR SONG), highlight them, click the chain-link button, paste, and click OK.");
    msg += QStringLiteral("\n\nClick Save & Publish Now to use the new link.");
    return msg;
}

// Sets every property that form_fix() changes on the line and the button, so calling it also ends
// the "Opening your form..." state.
void SettingsDialog::form_check() {
    const FormVerdict v = form_verdict(sb_form->text());
    sb_form_msg->setText(v.line);
    sb_form_msg->setStyleSheet(v.line_style);
    sb_form_test->setEnabled(v.test_enabled);
    sb_form_fix->setText(v.fix_text);
    sb_form_fix->setEnabled(v.fix_enabled);
    sb_form_fix->setStyleSheet(v.fix_style);
}

// Reads the widgets into plain strings first, because the lambda that calls auto_prefill() works
// from captured copies and must not touch the dialog. The Fix button stays disabled until
// form_check() runs again, which prevents a second request in the meantime.
void SettingsDialog::form_fix() {
    const QString slug = sb_slug->text().trimmed().toLower();
    const QString typed = sb_form->text();
    sb_form_fix->setEnabled(false);
    sb_form_msg->setText(QStringLiteral("Opening your form..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The answer comes back also when the dialog has gone meanwhile: the wait cursor goes then.
    QPointer<SettingsDialog> self(this);
    ask_worker<songbook::PrefillResult>(
        QStringLiteral("SongbookFormFix"), QCoreApplication::instance(),
        [typed, slug] { return songbook::auto_prefill(typed, slug); },
        [self, slug](WorkerReply<songbook::PrefillResult> reply) {
            // Comes before the `self` test on purpose: override cursors stack for the whole
            // application, so each set needs its own restore even when the dialog is gone.
            QApplication::restoreOverrideCursor();
            if (!self) return;
            self->form_fixed(reply.take(), slug);
        });
}

void SettingsDialog::form_fixed(const songbook::PrefillResult& result, const QString& slug) {
    // QLineEdit emits textChanged only when the text really changes, so a failed or identical
    // result calls form_check() directly to replace the "Opening your form..." line before the box
    // appears.
    if (!result.link.isEmpty() && result.link != sb_form->text())
        sb_form->setText(result.link);
    else
        form_check();
    QMessageBox box(result.link.isEmpty() ? QMessageBox::Warning : QMessageBox::Information,
                    QString::fromLatin1(SB_TITLE), form_fix_message(result.link, result.sentence, result.linked, slug),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);  // question titles come from the form's page
    box.exec();
    // exec() runs its own event loop until the box is closed, so the verdict is taken again from
    // whatever the link box holds by then.
    form_check();
    Q_EMIT songbook_answered();
}

// Checks the link again rather than relying on the button being disabled. The sample song is
// already query-encoded (+ for a space, %27 for an apostrophe), so "=SONG" becomes
// "=Journey+-+Don%27t+Stop+Believin%27". A link without SONG opens unchanged.
void SettingsDialog::form_test() {
    const QString link = songbook::clean_form_url(sb_form->text());
    if (link.isEmpty() || !songbook::form_problem(link).isEmpty()) return;
    QDesktopServices::openUrl(
        QUrl(QString(link).replace(QStringLiteral("SONG"), QStringLiteral("Journey+-+Don%27t+Stop+Believin%27"))));
}

QString form_question_text() { return QStringLiteral("Your sign-up form link doesn't fill in the song."); }

// Repeats the by-hand steps from form_verdict()'s warning, so a change to those steps has to be
// made in both texts.
QString form_question_info() {
    return QStringLiteral(
        "Singers who tap a song in your songbook will get a blank form and have to type the song themselves.\n\n"
        "To fix it: in Google Forms click \u22ee (top right) > Pre-fill form, type SONG in your song question, click "
        "Get link > Copy link, and paste that link in Settings > Songbook.");
}

}  // namespace velmora::ui::dialogs
