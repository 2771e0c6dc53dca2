/*
 * Holds one process-wide set of colours and rewrites it in place from a theme map, so code that
 * keeps the reference from palette() sees new values after the next set_palette. Theme-fed slots
 * are filled first, because the stripe, next-track and vocal colours are then worked out from the
 * background and text just stored. The live preview does not touch that set directly; it hands the
 * theme to each open top-level window.
 */
#include "velmora/ui/bgm_window/palette.h"

#include "velmora/ui/bgm_window/bgm_window.h"

#include <QApplication>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace velmora::ui::bgm_window {

namespace {

// Built on the first call rather than at program load, since GOLD's initialiser calls into the
// config code.
Palette& current() {
    static Palette p;
    return p;
}

// The theme's value under key when it is a colour text Qt can parse.
std::optional<QString> colour_of(const json::Json& theme, const char* key) {
    auto it = theme.find(key);
    if (it == theme.end() || !it->is_string()) return std::nullopt;
    const QString v = QString::fromStdString(it->get<std::string>());
    if (!QColor::isValidColorName(v)) return std::nullopt;
    return v;
}

}  // namespace

const Palette& palette() { return current(); }

void reset_palette() { current() = Palette{}; }

void set_palette(const json::Json& theme) {
    static const json::Json empty = json::Json::object();
    const json::Json& t = theme.is_object() ? theme : empty;
    Palette& p = current();
    // The key "selection" feeds both LINE and SEL, so borders and selected rows change together.
    const std::pair<QString*, const char*> fed[] = {
        {&p.BG, "window_bg"},      {&p.PANEL, "panel_bg"},          {&p.PANEL2, "input_bg"},
        {&p.LINE, "selection"},    {&p.TEXT, "text"},               {&p.MUTED, "muted_text"},
        {&p.GOLD, "accent"},       {&p.WAVE_BG, "wave_bg"},         {&p.WAVE_UNPLAYED, "wave_unplayed"},
        {&p.SEL, "selection"},     {&p.ACC_TEXT, "accent_text"},    {&p.CURSOR, "wave_cursor"},
    };
    for (const auto& [slot, key] : fed)
        if (std::optional<QString> v = colour_of(t, key)) *slot = *v;
    // Must follow the loop, as it reads the new BG and TEXT. With BG "#16181c" and TEXT "#d8dbe0",
    // red is 22 + 194 * 0.06 = 33.64, cut to 33, and the result is "#212327".
    p.ALT = _mix(p.BG, p.TEXT, 0.06);
    const bool light = QColor(p.BG).lightness() > 128;
    if (light) {
        p.BLUE = colour_of(t, "next_singer").value_or(QStringLiteral("#1f5fa8"));
        p.VOCAL = QStringLiteral("#b0127f");
    } else {
        p.BLUE = QStringLiteral("#39a0ff");
        p.VOCAL = QStringLiteral("#ff4fc8");
    }
}

QString _mix(const QString& a, const QString& b, double f) {
    QColor ca(a), cb(b);
    if (!ca.isValid()) ca = QColor(0, 0, 0);
    if (!cb.isValid()) cb = QColor(0, 0, 0);
    // The sum is truncated, not the difference: 255 moved 0.06 toward 0 gives 239.7, so 239. Keep
    // f within 0 to 1, or a channel may no longer fit two hex digits.
    auto ch = [f](int x, int y) { return static_cast<int>(std::trunc(x + (y - x) * f)); };
    return QString::asprintf("#%02x%02x%02x", ch(ca.red(), cb.red()), ch(ca.green(), cb.green()),
                             ch(ca.blue(), cb.blue()));
}

bgm::Peaks _drawn(const bgm::AnalysisRecord& info) {
    if (info.shape && !info.shape->empty()) return info.shape;
    return info.peaks;
}

QString _mmss(std::optional<double> t) {
    double v = t.value_or(0.0);
    if (!std::isfinite(v) || v < 0) v = 0;
    // The cap keeps the cast within the range of long long, where a larger double would be
    // undefined behaviour. 125.9 becomes 125 and prints as "2:05".
    const auto s = static_cast<long long>(std::trunc(std::min(v, 1e15)));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void preview_theme(const json::Json& colors) {
    // Guarded pointers: a window's recolouring may close another window.
    QList<QPointer<BgmWindow>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* bw = qobject_cast<BgmWindow*>(w)) windows << bw;
    for (const QPointer<BgmWindow>& w : windows) {
        // Null once an earlier window's apply_theme has destroyed this one.
        if (!w) continue;
        try {
            w->apply_theme(json::Json(colors));
        } catch (...) {
            // Passed over on purpose: one window that cannot follow the preview stops no other.
        }
    }
}

}  // namespace velmora::ui::bgm_window
