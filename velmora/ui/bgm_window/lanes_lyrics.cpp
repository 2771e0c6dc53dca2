// The lanes' lyric lines: each timed line written as a small label at the second it is sung,
// never overlapping the label before it; the line being sung stays pinned at the left edge.

#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/lanes_logic.h"
#include "velmora/ui/bgm_window/palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace velmora::ui::bgm_window {

void ZoomWaves::lyrics(QPainter& p, const bgm::LyricLines& lines, double top, double start, const QColor& color) {
    if (!lines || lines->empty()) return;
    const auto& ls = *lines;
    const double secs = paint_seconds(SECONDS);
    const int w = width();
    const double pps = w / secs;
    const double t_lo = start - secs / 2.0;
    const double t_hi = start + secs / 2.0;
    // From the last line that starts before the left edge (it may be pinned there).
    const auto first = std::lower_bound(ls.begin(), ls.end(), t_lo,
                                        [](const std::pair<double, QString>& l, double t) { return l.first < t; });
    size_t i = static_cast<size_t>(std::max<std::ptrdiff_t>(0, (first - ls.begin()) - 1));

    QFont f = p.font();
    f.setPointSizeF(8);
    f.setBold(true);
    p.setFont(f);
    const QFontMetrics fm = p.fontMetrics();
    const QColor text_colour(bgm_window::palette().TEXT);
    QColor bg(bgm_window::palette().WAVE_BG);
    bg.setAlpha(190);
    const auto Y = static_cast<int>(top);
    double last_end = -1e9;
    for (; i < ls.size() && ls[i].first <= t_hi; ++i) {
        const auto& [t, text] = ls[i];
        double x = w / 2.0 + (t - start) * pps;
        const double nxt_x = i + 1 < ls.size() ? w / 2.0 + (ls[i + 1].first - start) * pps : 1e9;
        if (x < 0 && 0 < nxt_x) x = 0;
        // The room before the next line's start. Capped at a million pixels: the text layout
        // counts in 26.6 fixed point and elides everything at a width past about 33 million.
        const double gap = nxt_x - x - 6;
        const double room = std::isfinite(gap) ? std::clamp(gap, 30.0, 1e6) : 30.0;
        const QString label = fm.elidedText(text, Qt::ElideRight, static_cast<int>(room));
        const int tw = fm.horizontalAdvance(label) + 6;
        if (!(x + tw > 0 && x >= last_end)) continue;
        const auto X = static_cast<int>(x);
        p.fillRect(X, Y, tw, fm.height(), bg);
        p.setPen(QPen(color, 1));
        p.drawLine(X, Y, X, Y + fm.height());
        p.setPen(text_colour);
        p.drawText(X + 4, Y + fm.ascent(), label);
        last_end = x + tw + 4;
    }
}

}  // namespace velmora::ui::bgm_window
