// Texts of the song controls (key, tempo, sync, volume, house EQ).

#include "velmora/ui/main_window/show/host_logic_live.h"

#include "velmora/playback/chain.h"

#include <algorithm>

namespace velmora::ui::host_logic {

EqButtonLook eq_button_look(const json::Json& eq, const json::Json& theme) {
    if (playback::eq_is_flat(eq)) return {QStringLiteral("🎚 EQ"), QString()};
    QString accent = QStringLiteral("#f2a33a");
    if (theme.is_object()) {
        auto it = theme.find("accent");
        if (it != theme.end() && it->is_string()) accent = QString::fromStdString(it->get<std::string>());
    }
    return {QStringLiteral("🎚 EQ ON"), QStringLiteral("color:") + accent + QStringLiteral("; font-weight:bold;")};
}

}  // namespace velmora::ui::host_logic

namespace velmora::ui::host_logic {

namespace {

// Holds the sum within lo..hi the way the controls always have: the upper bound first, then
// the lower, so a bound pair given the wrong way round still gives a defined result.
int held(qint64 value, qint64 lo, qint64 hi) { return int(std::max(lo, std::min(hi, value))); }

}  // namespace

int live_key(int current, int delta, int limit) { return held(qint64(current) + delta, -qint64(limit), limit); }

int live_tempo(int current, int delta) { return held(qint64(current) + delta, 50, 150); }

int live_sync(int current, int delta) { return held(qint64(current) + delta, -2000, 2000); }

QString mute_text(bool on) { return on ? QStringLiteral("🔇 Muted") : QStringLiteral("🔊 Mute"); }

QString dpi_title() { return QStringLiteral("Display scaling"); }

QString dpi_message(bool on) {
    return QStringLiteral("Close and reopen Velmora Host for this to take effect.\n\n") +
           (on ? QStringLiteral("Everything may look a little smaller, but clicks line up with the buttons.")
#ifdef Q_OS_WIN
               : QStringLiteral("Back to Windows' exact scaling."));
#else
               : QStringLiteral("Back to the desktop's exact scaling."));
#endif
}

}  // namespace velmora::ui::host_logic
