/*
 * Reads one audience window's record out of the outputs setting and makes the names and quoted
 * texts used for those windows. Malformed settings give defaults instead of an error.
 */
#include "velmora/ui/main_window/host_logic_audience_windows.h"

#include "velmora/config/option_rows.h"

namespace velmora::ui::host_logic {

OutputSlot output_slot(const json::Json& outputs, int i) {
    OutputSlot slot;
    // The bounds are checked before the conversion to size_t below, where a negative index would
    // become a huge one.
    if (!outputs.is_array() || i < 0 || i >= int(outputs.size())) return slot;
    const json::Json& rec = outputs[std::size_t(i)];
    if (!rec.is_object()) return slot;
    slot.enabled = config::read_in(rec, config::output_option::Enabled);
    slot.screen = config::read_in(rec, config::output_option::Screen);
    return slot;
}

QString mirror_name(int i) { return QStringLiteral("vid") + QString::number(i + 1); }

QString quoted(const QString& s) {
    // With both kinds of quote in the text, single quotes enclose it and the inner single ones are
    // escaped: a'b"c becomes 'a\'b"c'.
    const QChar q = (s.contains(QLatin1Char('\'')) && !s.contains(QLatin1Char('"'))) ? QLatin1Char('"')
                                                                                      : QLatin1Char('\'');
    QString out(q);
    for (const QChar c : s) {
        if (c == QLatin1Char('\\') || c == q) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            // Two hex digits padded with zero, so character 7 becomes \x07.
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += q;
    return out;
}

}  // namespace velmora::ui::host_logic
