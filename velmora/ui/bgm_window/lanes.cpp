#include "velmora/ui/bgm_window/lanes.h"

#include "velmora/ui/bgm_window/palette.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace velmora::ui::bgm_window {

ZoomWaves::ZoomWaves(QWidget* parent, mpvplayer::Clock clock)
    : QWidget(parent),
      now_peaks(bgm::empty_peaks()),
      next_peaks(bgm::empty_peaks()),
      now_lyrics(bgm::empty_lyrics()),
      next_lyrics(bgm::empty_lyrics()),
      now_spans(bgm::empty_spans()),
      next_spans(bgm::empty_spans()),
      _clock(clock ? std::move(clock) : mpvplayer::Clock(mpvplayer::monotonic_seconds)) {
    setMinimumHeight(150);
    setCursor(Qt::ArrowCursor);
    setToolTip(QStringLiteral("Click the top waveform to jump there, or drag it. Mouse wheel zooms in and out.\n"
                              "Click or drag the Up Next waveform to pick where the next song starts.\n"
                              "Drop a song on the top lane to play it now, on the bottom lane to play it next."));
    setAcceptDrops(true);
    setMouseTracking(true);
}

// ---- least bodies: the lanes' strips, lyrics and painting replace these ------------------

const LaneStrip& ZoomWaves::_strip(const QString& key, const bgm::Peaks& peaks, int h, const QColor&, double,
                                   const bgm::Spans& spans) {
    if (!_cache) _cache.emplace();
    LaneStrip& s = (*_cache)[key];
    s.peaks = peaks;
    s.spans = spans;
    s.h = h;
    return s;
}

void ZoomWaves::_lane(QPainter&, const QString&, const bgm::Peaks&, double, double, double, const QColor&, bool,
                      const bgm::Spans&) {}

void ZoomWaves::_lyrics(QPainter&, const bgm::LyricLines&, double, double, const QColor&) {}

void ZoomWaves::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(bgm_window::palette().WAVE_BG));
}

}  // namespace velmora::ui::bgm_window

#include "moc_lanes.cpp"
