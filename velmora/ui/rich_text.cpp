/*
 * Makes plain text show literally in Qt rich text, working on a copy.
 */
#include "velmora/ui/rich_text.h"

namespace velmora::ui {

QString _esc(const QString& s) {
    if (s.isEmpty()) return QString(QLatin1String(""));
    QString out = s;
    // Done last, this would turn the "&lt;" made from "<" into "&amp;lt;".
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

}  // namespace velmora::ui
