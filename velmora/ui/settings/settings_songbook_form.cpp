// The Songbook page's sign-up form link: the live verdict on what the host pasted.

#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/songbook_form.h"

namespace velmora::ui::dialogs {

FormVerdict form_verdict(const QString& raw) {
    const QString url = songbook::clean_form_url(raw);
    const QString problem = songbook::form_problem(url);
    FormVerdict v;
    if (url.isEmpty()) {
        v.line.clear();
    } else if (!problem.isEmpty()) {
        v.line = QStringLiteral("\u2716 ") + problem;
    } else if (!songbook::form_prefills_song(url)) {
        v.warn = true;
        v.line = QStringLiteral(
            "\u26a0 This link doesn't fill in the song, so singers who tap a song get a blank form. Click Fix it for "
            "me and Host makes the right link. (By hand: in Google Forms click \u22ee (top right) > Pre-fill form, "
            "type SONG in your song question, click Get link > Copy link, and paste that here.)");
    } else if (url != raw.trimmed() && url.contains(QStringLiteral("/viewform")) && raw.contains(QStringLiteral("/edit"))) {
        v.line = QStringLiteral("\u2714 That was your form's edit link - fixed it so singers can open it.");
    } else {
        v.line = QStringLiteral("\u2714 Looks good. Tapping a song fills it into your form.");
    }
    const bool usable = !url.isEmpty() && problem.isEmpty();
    v.line_style = v.warn ? QString::fromLatin1(FORM_WARN_STYLE) : QString();
    v.test_enabled = usable;
    v.fix_text = (v.warn || url.isEmpty()) ? QStringLiteral("Fix it for me") : QStringLiteral("Check my form");
    v.fix_enabled = usable;
    v.fix_style = v.warn ? QString::fromLatin1(FORM_FIX_HIGHLIGHT) : QString();
    return v;
}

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

QString form_question_text() { return QStringLiteral("Your sign-up form link doesn't fill in the song."); }

QString form_question_info() {
    return QStringLiteral(
        "Singers who tap a song in your songbook will get a blank form and have to type the song themselves.\n\n"
        "To fix it: in Google Forms click \u22ee (top right) > Pre-fill form, type SONG in your song question, click "
        "Get link > Copy link, and paste that link in Settings > Songbook.");
}

}  // namespace velmora::ui::dialogs
