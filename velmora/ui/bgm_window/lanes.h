#pragma once
// The two scrolling waveform lanes at the top of the Background Music window: the playing track
// ("NOW PLAYING") moving past a fixed centre line in the upper 60 % of the height, the next track
// ("UP NEXT") waiting below at the second where it will start. The host seeks on the upper lane,
// picks or clears the next track's start on the lower one, zooms with the wheel and drops songs
// to play now (upper) or next (lower).
//
// The widget never reads the engine: its window hands it whole lists and values through the
// public members below and connects its signals to the engine. Lists are shared, never changed
// in place, and compared by identity (the same pointer: nothing changed). GUI thread only.

#include "velmora/bgm/track_data.h"
#include "velmora/mpvplayer/mpv_process.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QWheelEvent;

namespace velmora::ui::bgm_window {

// One lane's cached picture, three views wide, and what it was drawn from.
struct LaneStrip {
    bgm::Peaks peaks;   // the peaks it was drawn from (compared by identity)
    bgm::Spans spans;   // the vocal spans it was drawn with, null for none (by identity)
    double pps = 0.0;   // pixels per second
    int h = 0;          // height in pixels
    QPixmap pm;         // the strip, with an alpha channel
    double t0 = 0.0;    // song time at pixel column 0
    double t1 = 0.0;    // song time up to which the strip was laid out
};

class ZoomWaves : public QWidget {
    Q_OBJECT
public:
    // The seconds shown across the lane width until the window applies the stored zoom.
    static constexpr double DEFAULT_SECONDS = 14.0;

    // `clock` (seconds, monotonic; the system's when not given) times the throttle of drags.
    explicit ZoomWaves(QWidget* parent = nullptr, mpvplayer::Clock clock = {});

    // ---- fed by the window ----------------------------------------------------------------
    // Waveforms: PEAKS_PER_SEC values a second, 0 to 1.
    bgm::Peaks now_peaks;
    bgm::Peaks next_peaks;
    // The playing track's second at the upper lane's centre line.
    double pos = 0.0;
    // The next track's second at the lower lane's centre line: the picked start point, else
    // where its sound starts, else 0.
    double next_lead = 0.0;
    // Seconds across the whole width of either lane (the zoom): width / SECONDS pixels a second.
    // The wheel keeps it within 3 to 180.
    double SECONDS = DEFAULT_SECONDS;
    // A singer's karaoke song counts as on.
    bool singer_on = false;
    // The next track's start point was picked by the host.
    bool next_cued = false;
    // Timed lyric lines (seconds, text), in time order.
    bgm::LyricLines now_lyrics;
    bgm::LyricLines next_lyrics;
    // Where someone sings (start, end), in time order.
    bgm::Spans now_spans;
    bgm::Spans next_spans;

    // ---- interaction state ----------------------------------------------------------------
    // x of the guide line that follows the pointer; none hides it.
    std::optional<double> _guide_x;
    // The guide belongs to the lower lane.
    bool _guide_next = false;
    // While a drag with playable files is over the widget: true over the upper lane, false over
    // the lower one; none otherwise.
    std::optional<bool> _hover;
    // A left-button press in progress: its x and the lane's centre value at the press.
    std::optional<std::pair<double, double>> _drag;
    // Lane of the press in progress (or of the last one): "now" or "next".
    QString _drag_lane = QStringLiteral("now");
    // The press in progress moved 4 px or more and became a drag.
    bool _moved = false;
    // When the last throttled signal of a drag went out (seconds of `_clock`).
    double _last_seek = 0.0;
    // The lanes' pictures by lane key ("now", "next"); absent until the first strip, dropped
    // whole when a colour theme is applied.
    std::optional<QHash<QString, LaneStrip>> _cache;
    // The monotonic clock of the drag throttle.
    mpvplayer::Clock _clock;

    // ---- handlers and drawing -------------------------------------------------------------
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
private:
    // Shows, moves (x) or hides (none) the guide line and sets the pointer shape.
    void _set_guide(std::optional<double> x, bool lane_next = false);
public:
    void leaveEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
private:
    // The playable files a drag carries, in the order of its URL list.
    QStringList _songs_in(const QDropEvent* e) const;
public:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // The cached strip of lane `key`, drawn again when it no longer fits.
    const LaneStrip& strip(const QString& key, const bgm::Peaks& peaks, int h, const QColor& color, double start,
                            const bgm::Spans& spans = nullptr);
    // Draws one lane (band `top`, `h`) centred on the song time `start`.
    void lane(QPainter& p, const QString& key, const bgm::Peaks& peaks, double top, double h, double start,
               const QColor& color, bool dim_played, const bgm::Spans& spans = nullptr);
    // Draws a lane's lyric lines around the song time `start`.
    void lyrics(QPainter& p, const bgm::LyricLines& lines, double top, double start, const QColor& color);
    void paintEvent(QPaintEvent* e) override;

Q_SIGNALS:
    // A second of the playing track (a click or drag on the upper lane).
    void seek_requested(double seconds);
    // The start point picked for the next track (clicks and drags on the lower lane).
    void cue_requested(double seconds);
    // A right-click on the lower lane while a start point is picked.
    void cue_cleared();
    // A dropped playable file, and whether to play it now (upper lane) or next (lower lane).
    void song_dropped(const QString& path, bool now);
    // The new SECONDS after a wheel step.
    void zoomed(double seconds);
};

}  // namespace velmora::ui::bgm_window
