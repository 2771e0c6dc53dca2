#pragma once
// The one CD+G renderer of the program: it owns the decoder of the loaded song's graphics,
// keeps it in step with the audio position the master player reports, and tells every view
// built on it when to repaint. The views read img(), border() and fade() when they paint.
//
// Lives on the GUI thread: its 20 ms timer, the playback engine's calls and the views' painting
// all run there; no locking.

#include "velmora/cdg/decoder.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::cdg {

// What the renderer needs of a view showing its picture (the widget itself lives in the ui
// floor): whether it is on screen, and a way to ask for an asynchronous repaint.
class CdgSurface {
public:
    virtual ~CdgSurface() = default;
    // True when the view and all its ancestors are shown (a view on a stacked page that is not
    // the current one is hidden).
    virtual bool shown() const = 0;
    // Asks for a repaint later (merged with other requests), never an immediate one.
    virtual void repaint_later() = 0;
};

// Seconds of a steady clock that never jumps when the wall clock is set.
double monotonic_seconds();

class CdgRenderer : public QObject {
    Q_OBJECT
public:
    using MonoClock = std::function<double()>;
    inline static constexpr int TICK_MS = 20;

    // The clock is injectable so tests can drive time; by default it is monotonic_seconds.
    explicit CdgRenderer(MonoClock mono = monotonic_seconds);
    ~CdgRenderer() override;

    // The largest CD+G file loaded: an hour of graphics takes about 26 MB.
    inline static constexpr qint64 MAX_BYTES = qint64(64) * 1024 * 1024;
    // The smallest: ten packets.
    inline static constexpr qint64 MIN_BYTES = qint64(PACKET) * 10;

    // Loads the CD+G file at a plain path and shows its first frame at once. False (and logged
    // as "CDG load failed: ...") when the file cannot be read, holds fewer than ten packets, or
    // is larger than MAX_BYTES (never read then).
    bool load(const QString& path);
    // The first half of load, safe on any thread (the file may lie on a share that stops
    // answering, so a song start reads it on a worker): the file's bytes, or none (logged as
    // "CDG load failed: ...") for the same reasons as load.
    static std::optional<QByteArray> read_file(const QString& path);
    // The second half of load: shows bytes read by read_file. False for fewer than ten packets.
    bool load_bytes(QByteArray bytes);
    // Forgets the file and asks every view, shown or not, to repaint.
    void unload();
    // One position sample of the audio player: position in seconds, whether it advances, speed.
    void clock(double t, bool playing, double speed);
    // The graphics time in seconds: the last sample, advanced on the monotonic clock while
    // playing, plus the sync offset. Not clamped.
    double now() const;
    // Picture level, 1.0 normal to 0.0 black; changes under 0.004 are ignored.
    void set_fade(double level);
    // One step of the frame clock (the timer runs it every 20 ms; load once with force).
    void tick(bool force = false);

    // Registers a view; the renderer holds it guarded, so a view destroyed with its window
    // simply drops out of the list.
    template <class View>
    void add_view(View* view) {
        _add_view(view, view);
    }
    // The views still alive, in the order they were added.
    std::vector<CdgSurface*> views() const;

    const CdgDecoder* dec() const { return _dec.get(); }
    // The latest frame with its colours resolved (null when nothing is shown); one image serves
    // every view and a new one replaces it on each change.
    const QImage& img() const { return _img; }
    const QColor& border() const { return _border; }
    double fade() const { return _fade; }
    const QTimer& timer() const { return *_timer; }

    // Sync offset in seconds added to the audio clock: positive shows the graphics earlier.
    double offset = 0.0;

private:
    struct View {
        QPointer<QObject> guard;
        CdgSurface* surface;
    };
    void _add_view(QObject* guard, CdgSurface* surface);
    // Calls f on every live view (and drops the destroyed ones).
    void _each_view(const std::function<void(CdgSurface*)>& f);

    MonoClock _mono_clock;
    std::unique_ptr<CdgDecoder> _dec;
    std::vector<View> _views;
    QImage _img;
    QColor _border{Qt::black};
    double _fade = 1.0;
    double _t = 0.0;
    double _mono = 0.0;
    double _speed = 1.0;
    bool _playing = false;
    QTimer* _timer;
};

}  // namespace velmora::cdg
