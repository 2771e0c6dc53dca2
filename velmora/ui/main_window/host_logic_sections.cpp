// The section tabs' style sheet and the sizes of the Background Music tab's room.

#include "velmora/ui/main_window/host_logic_sections.h"
#include "velmora/config/theme.h"

#include <QColor>

#include <algorithm>

namespace velmora::ui::host_logic {

// An accent that is no colour still goes into the borders as written; its tint is then black.
QString section_tabs_css(const json::Json& theme, const QString& glow) {
    const QString accent = config::theme_colour(theme, "accent");
    const QString muted = config::theme_colour(theme, "muted_text");
    const QString text = config::theme_colour(theme, "text", "#e8e8ec");  // the tabs' own, not the theme's
    QColor rgb(accent);
    if (!rgb.isValid()) rgb = QColor(0, 0, 0);
    return QStringLiteral("QTabBar#sectionTabs::tab { padding: 4px 16px; margin: 2px 2px 0 2px; "
                          "border: 1px solid transparent; border-bottom: 3px solid transparent; color: ") +
           muted +
           QStringLiteral("; font-weight: 600; background: transparent; }QTabBar#sectionTabs::tab:selected { color: ") +
           text + QStringLiteral("; background: rgba(") + QString::number(rgb.red()) + QLatin1Char(',') +
           QString::number(rgb.green()) + QLatin1Char(',') + QString::number(rgb.blue()) +
           QStringLiteral(",80); border: 1px solid ") + accent + QStringLiteral("; border-bottom: 3px solid ") + accent +
           QStringLiteral("; border-radius: 6px; }QTabBar#sectionTabs::tab:hover:!selected { border-bottom: 3px solid ") +
           muted + QStringLiteral("; }") + glow;
}

int bgm_room_rotation_width(int width) { return std::max(300, std::min(width, 380)); }

std::pair<int, int> bgm_room_split(int height) {
    const int total = std::max(200, height);
    return {total / 2, total - total / 2};
}

}  // namespace velmora::ui::host_logic
