#include "velmora/ui/widgets/waveform.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velmora::ui {

WaveformWidget::WaveformWidget(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Waveform - click to jump to a spot in the song"));
}

void WaveformWidget::set_peaks(const QList<double>& peaks) {
    _peaks = peaks;
    update();
}

void WaveformWidget::set_position(double t, double duration) {
    _pos = t;
    _dur = duration;
    update();
}

void WaveformWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (_peaks.isEmpty() || width() <= 0) return;
    const double mid = height() / 2.0;
    const double played = _dur > 0 ? std::clamp(_pos / _dur, 0.0, 1.0) : 0.0;
    const int n = static_cast<int>(_peaks.size());
    for (int x = 0; x < width(); ++x) {
        const double v = std::clamp(_peaks[std::min(n - 1, x * n / width())], 0.0, 1.0);
        const double h = v * mid;
        p.setPen(x < played * width() ? palette().highlight().color() : palette().mid().color());
        p.drawLine(QPointF(x, mid - h), QPointF(x, mid + h));
    }
}

void WaveformWidget::_seek_at(double x) {
    if (_dur <= 0 || width() <= 0) return;
    Q_EMIT seek_requested(std::clamp(x / width(), 0.0, 1.0) * _dur);
}

void WaveformWidget::mousePressEvent(QMouseEvent* event) { _seek_at(event->position().x()); }

void WaveformWidget::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) _seek_at(event->position().x());
}

}  // namespace velmora::ui
