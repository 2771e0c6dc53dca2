// Decisions and texts of the orderly close and of picking an interrupted song back up.

#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/host_logic_close.h"

#include "velmora/base/text.h"
#include "velmora/ui/settings/format.h"

#include <algorithm>
#include <cmath>

namespace velmora::ui::host_logic {

// With 0 for never, the difference is the whole time since the epoch, so a first backup is due.
bool backup_due(double last_backup_at, double now) { return now - last_backup_at > 3600.0; }

double resume_age(const QString& saved_at, double now) {
    const QString t = saved_at.trimmed();
    // Empty counts as saved at 0, so the age is `now` itself, far beyond RESUME_MAX_AGE.
    if (t.isEmpty()) return now;
    bool ok = false;
    const double at = t.toDouble(&ok);
    if (!ok || !std::isfinite(at)) return RESUME_UNREADABLE_AGE;
    return now - at;
}

bool resume_offered(double age, const QString& path) { return age <= RESUME_MAX_AGE && !text::is_web_path(path); }

// For pos 83 the box says " at 1:23" and seek_to is 80, so the singer hears a short lead-in. For
// pos 4 both stay empty.
ResumeOffer resume_offer(const QString& title, const QString& who, double pos) {
    ResumeOffer o;
    const bool at_point = pos >= 5.0;
    if (at_point) {
        o.at = QStringLiteral(" at ") + dialogs::fmt_time(pos);
        o.seek_to = std::max(0.0, pos - 3.0);
    }
    // The box shows rich text, so only here are the names escaped; the two status lines below are
    // plain.
    o.box_text = QStringLiteral("Velmora Host closed while <b>") + _esc(who) + QStringLiteral("</b> was singing <b>") +
                 _esc(title) + QStringLiteral("</b>") + o.at + QStringLiteral(".<br><br>Pick it back up where it was?");
    o.resumed_line = QStringLiteral("Picked '") + title + QStringLiteral("' back up");
    if (o.seek_to) o.resumed_line += QStringLiteral(" at ") + dialogs::fmt_time(*o.seek_to);
    o.declined_line = QStringLiteral("'") + title + QStringLiteral("' is still in ") + who + QStringLiteral("'s queue");
    return o;
}

}  // namespace velmora::ui::host_logic
