// The lanes' pictures: each lane's waveform drawn once into a strip three views wide, which
// every paint only slides into place, and one lane painted from its strip.

#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/lanes_logic.h"
#include "velmora/ui/bgm_window/palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace velmora::ui::bgm_window {

// Returns the cached picture under the key, or draws a new one in its place when strip_fits
// refuses it. The reference points into _cache, so it has to be used before the next insert.
const LaneStrip& ZoomWaves::strip(const QString& key, const bgm::Peaks& peaks, int h, const QColor& color,
                                   double start, const bgm::Spans& spans) {
    const double secs = paint_seconds(SECONDS);
    const double pps = std::max(1, width()) / secs;
    if (!_cache) _cache.emplace();
    auto it = _cache->find(key);
    if (it != _cache->end() && strip_fits(*it, peaks, spans, pps, h, start, secs)) return *it;

    const auto [t0, t1] = strip_range(start, secs);
    const int w = strip_width(t0, t1, pps);
    QPixmap pm(w, std::max(1, h));
    pm.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the pixmap is moved into the cache.
        QPainter sp(&pm);
        QColor sing(bgm_window::palette().VOCAL);
        // Sung columns take the lane colour's alpha, so the lower lane stays as faint there as
        // elsewhere.
        sing.setAlpha(color.alpha());
        const double mid = h / 2.0;
        const std::vector<float>& v = *peaks;
        const auto n = static_cast<long long>(v.size());
        // Peaks one column covers when zoomed out; at least 1, at most the whole song.
        const long long step =
            static_cast<long long>(std::clamp(std::trunc(bgm::PEAKS_PER_SEC / pps), 1.0, double(std::max(1LL, n))));
        const auto& sv = spans ? *spans : *bgm::empty_spans();
        const size_t ns = sv.size();
        // This index only moves forward, since t grows with x; that needs spans sorted by time and
        // not overlapping.
        size_t si = 0;
        const QColor* last = nullptr;
        for (int x = 0; x < w; ++x) {
            const double t = t0 + x / pps;
            // Not negative, because strip_range begins at 0 or later.
            const auto i = static_cast<long long>(t * bgm::PEAKS_PER_SEC);
            if (i >= n) break;  // past the end of the song: stays transparent
            while (si < ns && sv[si].second <= t) ++si;
            // A span holds its start but not its end: with 2.0 to 3.5, a column at 2.0 is sung and
            // one at 3.5 is not.
            const QColor* c = si < ns && sv[si].first <= t ? &sing : &color;
            if (c != last) {
                sp.setPen(QPen(*c, 1));
                last = c;
            }
            float peak = v[size_t(i)];
            // Takes the highest of the covered peaks, so a short loud spot is not lost between
            // columns; the range stops at the song's end.
            if (step > 1) peak = *std::max_element(v.begin() + i, v.begin() + std::min(i + step, n));
            // A peak of 1.0 at h 100 reaches 46 px either side of the middle at 50, leaving 4 px
            // free at both edges.
            const double a = peak * h * 0.46;
            sp.drawLine(x, static_cast<int>(mid - a), x, static_cast<int>(mid + a));
        }
    }
    LaneStrip made{peaks, spans, pps, h, std::move(pm), t0, t1};
    return *_cache->insert(key, std::move(made));
}

void ZoomWaves::lane(QPainter& p, const QString& key, const bgm::Peaks& peaks, double top, double h, double start,
                      const QColor& color, bool dim_played, const bgm::Spans& spans) {
    const Palette& pal = bgm_window::palette();
    const int w = width();
    const double mid = top + h / 2.0;
    // A lane without peaks (or without height, or without a usable time) is its middle line.
    if (!peaks || peaks->empty() || static_cast<int>(h) < 1 || !std::isfinite(start)) {
        p.setPen(QPen(QColor(pal.LINE), 1));
        p.drawLine(0, static_cast<int>(mid), w, static_cast<int>(mid));
        return;
    }
    const LaneStrip& s = strip(key, peaks, static_cast<int>(h), color, start, spans);
    // Uses the strip's own t0 and pps: with w 700, 50 px a second, start 10 and t0 0 the picture
    // goes to 350 - 500 = -150, which puts second 10 at the centre.
    const auto x = static_cast<int>(std::nearbyint(w / 2.0 - (start - s.t0) * s.pps));
    p.drawPixmap(x, static_cast<int>(top), s.pm);
    // The left half lies before start, so it is shaded as played.
    if (dim_played) {
        QColor shade(pal.WAVE_BG);
        shade.setAlpha(120);
        p.fillRect(0, static_cast<int>(top), w / 2, static_cast<int>(h), shade);
    }
    if (!spans || spans->empty()) return;

    // The first singing start, marked while it lies inside the lane.
    const double s0 = spans->front().first;
    const double sx = w / 2.0 + (s0 - start) * s.pps;
    // Written as a negated test so that a NaN position is refused too.
    if (!(sx >= 0 && sx <= w)) return;
    const QColor vocal(pal.VOCAL);
    p.setPen(QPen(vocal, 2));
    p.drawLine(static_cast<int>(sx), static_cast<int>(top), static_cast<int>(sx), static_cast<int>(top + h));
    QFont f = p.font();
    f.setPointSizeF(8);
    f.setBold(true);
    p.setFont(f);
    const QFontMetrics fm = p.fontMetrics();
    const QString text = QStringLiteral("♪ singing ") + _mmss(s0);
    const int tw = fm.horizontalAdvance(text) + 8;
    // The label stands right of the mark, but the widget's right edge wins: with w 400, tw 90 and
    // sx 380 it moves from 383 to 310.
    const auto lx = static_cast<int>(std::min(std::max(0.0, sx + 3), double(w - tw)));
    const auto ly = static_cast<int>(top + h - fm.height() - 2);
    QColor box(pal.WAVE_BG);
    box.setAlpha(200);
    p.fillRect(lx, ly, tw, fm.height(), box);
    p.setPen(vocal);
    p.drawText(lx + 4, ly + fm.ascent(), text);
}

}  // namespace velmora::ui::bgm_window
