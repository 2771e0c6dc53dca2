// The background-music indicator's state, look and tooltip, and the stepper's value.

#include "velmora/config/option_rows.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/engines/host_logic_bgm.h"
#include "velmora/ui/main_window/host_logic_sections.h"
#include "velmora/config/theme.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::ui::host_logic {


// Turns the music's level, hold and tracks into one of three states, and builds the pill and tab
// style sheets, the tooltip and the stepper's number. Nothing is kept between calls: the state
// from bgm_state goes into bgm_look and bgm_tooltip, and bgm_pulse gives the brightness bgm_look
// uses while playing. The level is tested first, so music that can be heard counts as Playing even
// when held.
BgmState bgm_state(double level, bool held, bool has_ok_tracks, const QString& current) {
    if (level > 0.5) return BgmState::Playing;
    if (!held && (has_ok_tracks || !current.isEmpty())) return BgmState::Waiting;
    return BgmState::Off;
}

// Shifts the sine from -1..1 to 0..1: t = 0 gives 0.5, t = 0.4 the peak 1, and t = 1.2 the low 0.
double bgm_pulse(double t) { return 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * t / 1.6); }

BgmLook bgm_look(BgmState state, const json::Json& theme, double pulse) {
    BgmLook look;
    look.state = state;
    const QColor accent(config::theme_colour(theme, "accent"));
    const QString name = accent.name();
    switch (state) {
    case BgmState::Playing: {
        // The alpha swings between 70 and 220; a pulse of 0.5 gives 145.
        const int a = static_cast<int>(70.0 + 150.0 * pulse);
        const QString rgba = QStringLiteral("rgba(%1,%2,%3,%4)").arg(accent.red()).arg(accent.green()).arg(accent.blue()).arg(a);
        const QString hi = accent.lighter(130).name();
        // The text colour follows the alpha: at 145 it is the theme's accent_text, at 70 it is
        // white.
        const QString ink = a > 140 ? config::theme_colour(theme, "accent_text") : QStringLiteral("#ffffff");
        // Integer division puts six neighbouring alphas in one step, 144 to 149 all giving 24, so
        // looks that differ only slightly compare equal and need no new style sheet.
        look.step = a / 6;
        look.pill_css = QStringLiteral("QFrame#bgmPill { background: %1; border: 2px solid %2; border-radius: 8px; }")
                            .arg(rgba, hi);
        look.tab_css = QStringLiteral("QTabBar#sectionTabs::tab:last { background: %1; color: %2; border: 1px solid %3; "
                                      "border-bottom: 3px solid %3; border-radius: 6px; }")
                           .arg(rgba, ink, hi);
        break;
    }
    case BgmState::Waiting:
        look.pill_css = QStringLiteral("QFrame#bgmPill { border: 2px solid %1; border-radius: 8px; }").arg(name);
        look.tab_css = QStringLiteral("QTabBar#sectionTabs::tab:last { border: 1px solid %1; border-bottom: 3px solid %1; "
                                      "border-radius: 6px; }")
                           .arg(name);
        break;
    case BgmState::Off:
        // tab_css stays empty here, so the tab gets no glow when the music is off.
        look.pill_css = QStringLiteral("QFrame#bgmPill { border: 2px solid %1; border-radius: 8px; }")
                            .arg(config::theme_colour(theme, "muted_text"));
        break;
    }
    return look;
}

QString bgm_tooltip(BgmState state, const QString& title, bool own_window) {
    QString text = QStringLiteral("Background music: ");
    switch (state) {
    case BgmState::Playing: text += QStringLiteral("playing  ") + title; break;
    case BgmState::Waiting: text += QStringLiteral("waiting for the singer to finish"); break;
    case BgmState::Off: text += QStringLiteral("off"); break;
    }
    return text + (own_window ? QStringLiteral("\nClick to show or hide its window.")
                              : QStringLiteral("\nClick to switch to it (Ctrl+B)."));
}

int bgm_stepper_value(const json::Json& opt) {
    return config::read_in(opt, config::bgm_option::Volume);
}

}  // namespace velmora::ui::host_logic
