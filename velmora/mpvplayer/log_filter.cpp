/*
 * Sifts one player's log events: blank text, messages past the limit and decoder noise are dropped
 * in that order, then underruns become numbered warnings and the rest information lines.
 */
#include "velmora/mpvplayer/log_filter.h"

#include "velmora/mpvplayer/protocol.h"
#include "velmora/base/text.h"

namespace velmora::mpvplayer {

std::optional<LogLine> LogFilter::take(const QString& name, const json::Json& msg, double now) {
    const QString text = text::strip(field_text(msg, "text"));
    if (text.isEmpty()) return std::nullopt;
    // The window starts at a message, not at fixed times; one exactly 60 seconds later still
    // belongs to it.
    if (now - _window > WINDOW_S) {
        _window = now;
        _count = 0;
    }
    // Noise uses up the limit too, as it is tested further down; message 30 passes, 31 does not.
    if (++_count > WINDOW_LIMIT) return std::nullopt;
    const QString prefix = field_text(msg, "prefix");
    if (text.contains(QLatin1String("AVHWDeviceContext")) || text.contains(QLatin1String("Could not dynamically load")) ||
        prefix.contains(QLatin1String("hwdec")))
        return std::nullopt;
    if (text.toLower().contains(QLatin1String("underrun"))) {
        ++_underruns;
        return LogLine{log::Level::Warning, QStringLiteral("AUDIO DROPOUT: mpv [%1] %2: %3 (dropout #%4 this session)")
                                                .arg(name, prefix, text, QString::number(_underruns))};
    }
    return LogLine{log::Level::Info,
                   QStringLiteral("mpv [%1] %2 %3: %4").arg(name, field_text(msg, "level"), prefix, text)};
}

}  // namespace velmora::mpvplayer
