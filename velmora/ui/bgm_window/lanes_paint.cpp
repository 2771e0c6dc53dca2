// One frame of the lanes: background, time grid, both lanes and their lyrics, the singer
// overlay, the start-point label, the guide under the pointer, the drop hint, the centre line
// and the lane labels, in that order.

#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/lanes_logic.h"
#include "velmora/ui/bgm_window/palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace velmora::ui::bgm_window {

namespace {

QColor with_alpha(const QString& colour, int alpha) {
    QColor c(colour);
    c.setAlpha(alpha);
    return c;
}

// A copy of the painter's current font at `points`, bold.
QFont bold_font(const QPainter& p, double points) {
    QFont f = p.font();
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

}  // namespace

// Draws from back to front, so a later step may cover an earlier one. The lanes and the lyrics
// call paint_seconds on the same SECONDS again, which keeps grid, waveforms, lyrics and guide on
// one scale.
void ZoomWaves::paintEvent(QPaintEvent*) {
    const Palette& pal = bgm_window::palette();
    const QColor wave_bg(pal.WAVE_BG), gold(pal.GOLD), blue(pal.BLUE);
    const int W = width(), H = height();
    // S stays fractional for the lane sizes, while Y is the same split cut to a whole pixel: a
    // height of 101 gives 60.6 and 60.
    const double S = LANE_SPLIT * H;
    const auto Y = static_cast<int>(S);
    const double secs = paint_seconds(SECONDS);
    // A cued song counts only once its peaks are there; until then neither the start label nor the
    // singer overlay shows.
    const bool cued_next = next_cued && next_peaks && !next_peaks->empty();

    QPainter p(this);
    p.fillRect(rect(), wave_bg);

    p.setPen(QPen(QColor(QStringLiteral("#1d2026")), 1));
    // The lines go under the waveform strips, whose empty pixels are transparent and let the grid
    // show through.
    for (const int x : grid_xs(W, secs, pos)) p.drawLine(x, 0, x, Y);

    // Each lane keeps 4 px free above and below: at H 200 the upper one spans 4 to 116 and the
    // lower one 124 to 196.
    lane(p, QStringLiteral("now"), now_peaks, 4, S - 8, pos, gold, true, now_spans);
    p.setPen(QPen(QColor(pal.LINE), 1));
    p.drawLine(0, Y, W, Y);
    lane(p, QStringLiteral("next"), next_peaks, S + 4, H - S - 8, next_lead, with_alpha(pal.BLUE, 170), false,
          next_spans);
    // Written before the singer overlay, so that the overlay fades these lines along with the
    // upper waveform.
    lyrics(p, now_lyrics, 18, pos, gold);

    if (singer_on && cued_next) {
        p.fillRect(0, 0, W, Y, with_alpha(pal.WAVE_BG, 170));
        p.setFont(bold_font(p, 10));
        p.setPen(blue);
        p.drawText(QRect(0, 0, W, Y), Qt::AlignCenter,
                   QStringLiteral("After the singer: UP NEXT comes in at ") + _mmss(next_lead) +
                       QStringLiteral("  ↓"));
    }
    lyrics(p, next_lyrics, H - 19, next_lead, blue);

    const QFont small = bold_font(p, 8);
    if (cued_next) {
        p.setFont(small);
        const QString text =
            QStringLiteral("Starts at ") + _mmss(next_lead) + QStringLiteral("   (right-click to clear)");
        const int tw = p.fontMetrics().horizontalAdvance(text) + 8;
        const int bx = W / 2 + 6;
        p.fillRect(bx, Y + 3, tw, 15, wave_bg);
        p.setPen(blue);
        p.drawText(bx + 4, Y + 15, text);
    }

    if (_guide_x && !_drag && !_hover) {
        const auto gx = static_cast<int>(*_guide_x);
        const bool lower = _guide_next;
        const QColor c = lower ? blue : gold;
        const int y0 = lower ? Y : 0;
        const int y1 = lower ? H : Y;
        p.setPen(QPen(c, 1, Qt::SolidLine));
        p.drawLine(gx, y0, gx, y1);
        // With W 700, secs 14 and pos 30, a guide at column 525 of the upper lane reads 30 + 175 /
        // 700 * 14 = 33.5 s.
        const QString label = _mmss(guide_time(lower ? next_lead : pos, gx, W, secs));
        p.setFont(small);
        const int tw = p.fontMetrics().horizontalAdvance(label) + 8;
        const int lx = guide_box_x(gx, tw, W);
        // Both boxes sit next to the split, 3 px away from it, on their own lane's side.
        const int ly = lower ? y0 + 3 : y1 - 18;
        p.fillRect(lx, ly, tw, 15, wave_bg);
        p.setPen(c);
        p.drawText(lx + 4, ly + 12, label);
    }

    if (_hover) {
        // Being set at all means a hover is shown; the value inside picks the lane, true for the
        // upper.
        const bool upper = *_hover;
        const QRect r = upper ? QRect(0, 0, W, Y) : QRect(0, Y, W, H - Y);
        p.fillRect(r, with_alpha(upper ? pal.GOLD : pal.BLUE, 60));
        p.setPen(QColor(pal.TEXT));
        p.drawText(r, Qt::AlignCenter, drop_hint_text(upper, singer_on));
    }

    // Drawn after the tints so that it stays visible; it marks pos in the upper lane and next_lead
    // in the lower.
    p.setPen(QPen(QColor(pal.CURSOR), 2));
    p.drawLine(W / 2, 0, W / 2, H);

    p.setPen(QColor(pal.MUTED));
    p.setFont(bold_font(p, 7.5));
    p.drawText(6, 14, QStringLiteral("NOW PLAYING"));
    p.drawText(6, Y + 14, QStringLiteral("UP NEXT"));
    p.end();
}

}  // namespace velmora::ui::bgm_window
