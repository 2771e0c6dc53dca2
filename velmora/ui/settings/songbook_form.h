#pragma once
// The Songbook page's verdict on a pasted sign-up form link: the line under the box, its style,
// and the state of the Test and Fix buttons. No widgets: the page applies the result.

#include <QString>

namespace velmora::ui::dialogs {

// The style of the verdict line while the link does not fill in the song.
inline constexpr const char* FORM_WARN_STYLE = "color:#e08a3c; font-weight:bold;";
// The style of the Fix button while the link does not fill in the song.
inline constexpr const char* FORM_FIX_HIGHLIGHT = "QPushButton { background:#e07b00; color:white; font-weight:bold; }";

struct FormVerdict {
    QString line;        // the verdict line (empty: cleared)
    QString line_style;  // FORM_WARN_STYLE or empty
    bool test_enabled = false;
    QString fix_text;    // "Fix it for me" or "Check my form"
    bool fix_enabled = false;
    QString fix_style;   // FORM_FIX_HIGHLIGHT or empty
    bool warn = false;   // the link is usable but does not fill in the song
};

// Judges `raw`, the form-link box's text exactly as typed.
FormVerdict form_verdict(const QString& raw);

// Save's songbook checks, on the values the Songbook page stored (name trimmed, address trimmed
// and in lower case, link tidied) and the link saved in the live settings.
struct SongbookSaveCheck {
    // The first problem (address, then link, then name) for a warning box; empty when none.
    QString problem;
    // No problem, but a new link that does not fill in the song: ask before saving.
    bool ask_form = false;
};
SongbookSaveCheck songbook_save_check(bool enabled, const QString& title, const QString& slug, const QString& form_url,
                                      const QString& saved_form_url);

// The question Save asks about a new link that does not fill in the song.
inline constexpr const char* SB_TITLE = "Online Songbook";
QString form_question_text();
QString form_question_info();

}  // namespace velmora::ui::dialogs
