/*
 * Formats a length in seconds as minutes and seconds, or as dashes when there is none to show.
 */
#include "velmora/ui/settings/format.h"

#include <cmath>

namespace velmora::ui::dialogs {

QString fmt_time(std::optional<double> sec) {
    if (!sec || std::isnan(*sec) || *sec < 0) return QStringLiteral("--:--");
    // Rounding comes before the split, so 59.6 gives "1:00" and not "0:60".
    const double whole = std::nearbyint(*sec);  // default rounding mode: half to even
    // Infinity passes the first check, and casting it to an integer would be undefined.
    if (!std::isfinite(whole)) return QStringLiteral("--:--");
    const auto s = static_cast<long long>(whole);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace velmora::ui::dialogs
