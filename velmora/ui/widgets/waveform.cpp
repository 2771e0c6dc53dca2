/*
 * Draws the peaks as one vertical line per pixel column and turns mouse positions into seconds.
 * The setters store what they are given and call update(); paintEvent later draws from those
 * fields through paint_strip. A press or drag only emits seek_requested: the cursor stays put
 * until the owner answers with set_position.
 */
#include "velmora/ui/widgets/waveform.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora::ui {

namespace {

// A coordinate cut toward zero; nothing for a value that is no finite number, and far-off
// values held where the painter can still take them.
std::optional<int> trunc_px(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined.
    return static_cast<int>(std::clamp(std::trunc(v), -1e7, 1e7));
}

}  // namespace

WaveformWidget::WaveformWidget(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Waveform - click to jump to a spot in the song"));
}

void WaveformWidget::set_colors(const QString& bg, const QString& played, const QString& unplayed,
                                const QString& cursor) {
    _colors = WaveColors{bg, played, unplayed, cursor};
    update();
}

void WaveformWidget::set_peaks(const QList<double>& peaks) {
    _peaks = peaks;
    update();
}

void WaveformWidget::clear() {
    _peaks = QList<double>();
    _pos = 0.0;
    _dur = 0.0;
    update();
}

void WaveformWidget::set_position(double pos, double dur) {
    _pos = pos;
    _dur = dur;
    update();
}

void WaveformWidget::paint_strip(QPainter& p) const {
    const int w = width();
    const int h = height();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), QColor(_colors.bg));
    if (w <= 0) return;  // no columns to map peaks to
    // Not held to 0..1: a position past the length colours every column as played and puts the
    // cursor beyond the right edge.
    const double frac = _dur > 0 ? _pos / _dur : 0.0;
    const double mid = h / 2.0;
    if (!_peaks.isEmpty()) {
        const qsizetype n = _peaks.size();
        const double cut = frac * w;
        // A peak of 1 leaves 4% of the height free above and below: at height 100 the line runs
        // from 4 to 96.
        const double half = h * 0.46;
        const QPen played(QColor(_colors.played), 1);
        const QPen unplayed(QColor(_colors.unplayed), 1);
        int pen = -1;  // 1 played, 0 unplayed: the pen changes only where the two meet
        for (int x = 0; x < w; ++x) {
            // Picks one peak per column without averaging: with 10 peaks on 4 columns, x = 1 gives
            // 2.5 and so peak 2. With more peaks than columns some are skipped; with fewer,
            // neighbouring columns repeat one.
            const auto at = static_cast<qsizetype>((double(x) / w) * n);
            const double amp = _peaks[std::min(n - 1, at)] * half;
            const int want = x <= cut ? 1 : 0;
            if (want != pen) {
                p.setPen(want ? played : unplayed);
                pen = want;
            }
            const auto y1 = trunc_px(mid - amp);
            const auto y2 = trunc_px(mid + amp);
            // A peak that is not finite leaves its column blank.
            if (y1 && y2) p.drawLine(x, *y1, x, *y2);
        }
    } else {
        p.setPen(QPen(QColor(_colors.unplayed), 1));
        p.drawLine(0, int(mid), w, int(mid));
    }
    if (_dur > 0) {
        if (const auto cx = trunc_px(frac * w)) {
            p.setPen(QPen(QColor(_colors.cursor), 2));
            p.drawLine(*cx, 0, *cx, h);
        }
    }
}

void WaveformWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_strip(p);
}

void WaveformWidget::_seek_from(double x) {
    if (_dur <= 0 || width() <= 0) return;
    // A drag can leave the widget, so the fraction is held to 0..1. At width 200 and length 180, x
    // = 50 asks for second 45.
    Q_EMIT seek_requested(std::max(0.0, std::min(1.0, x / width())) * _dur);
}

void WaveformWidget::mousePressEvent(QMouseEvent* event) { _seek_from(event->position().x()); }

void WaveformWidget::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) _seek_from(event->position().x());
}

}  // namespace velmora::ui

#include "moc_waveform.cpp"
