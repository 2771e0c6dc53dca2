#pragma once
// The Songbook page's texts: the status line as loaded, the answers of "Check", the publish
// and take-down results and the message after "Fix it for me". No widgets.
//
// The status line is rich text (the publish result carries a link), so every piece that comes
// from outside (service sentences, the typed address) goes in escaped.

#include "velmora/base/json.h"

#include <QString>

#include <optional>

namespace velmora::ui::dialogs {

// Escaped for rich text.
QString html_text(const QString& s);

// "Last updated Mar 05, 09:41 PM (12,345 songs)." in local time, English month names and AM/PM
// whatever the locale, for a publish `at` seconds since the epoch; "" when never published (0).
QString last_updated_line(double at, qint64 count);

// The line under the address after "Check": "✔ " for yes, "✖ " for no, no mark when the
// service could not tell. Plain text.
QString slug_check_line(const std::optional<bool>& answer, const QString& sentence);

// The status line after a publish (rich text). On success: the summary, the page address as a
// link and, for a form link that does not fill in the song, the tip.
QString publish_result_line(bool success, const QString& sentence, const QString& page_url, const QString& form_url);

// The status line after a take-down (rich text).
QString take_down_line(bool success, const QString& sentence);

// The message box text after "Fix it for me" (plain text).
QString form_fix_message(const QString& link, const QString& sentence, const std::optional<bool>& linked,
                         const QString& slug);

}  // namespace velmora::ui::dialogs
