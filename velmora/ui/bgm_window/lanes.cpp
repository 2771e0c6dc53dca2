/*
 * Starts the lanes widget with empty lists instead of null pointers, as the mouse handlers ask the
 * peaks for their size without a null test.
 */
#include "velmora/ui/bgm_window/lanes.h"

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
    // Without tracking, move events would come only while a button is held, and the guide line
    // could not follow a free pointer.
    setMouseTracking(true);
}

}  // namespace velmora::ui::bgm_window

#include "moc_lanes.cpp"
