#include "velmora/playback/interruption.h"

#include "velmora/playback/engine.h"
#include "velmora/base/guard.h"

#include <QTimer>

#include <cmath>

namespace velmora::playback {

Interruption::Interruption(PlaybackEngine& engine, QObject* parent)
    : QObject(parent), _engine(engine), _deadline(new QTimer(this)) {
    _deadline->setSingleShot(true);
    logged_guard().connect(_deadline, &QTimer::timeout, this, "_deadline_passed", [this] { _deadline_passed(); });
    // Queued: the song's other listeners see its end first.
    logged_guard().connect(&_engine, &PlaybackEngine::song_ended, this, "_song_gone",
                           [this] { _song_gone(); }, Qt::QueuedConnection);
}

bool Interruption::begin(qint64 qid, double seconds) {
    if (!_engine.loaded() || _engine.paused() || _engine.muted() || !(seconds > 0.0)) return false;
    _pending = qid;
    _engine.set_fade_picture(false);
    _deadline->start(int(std::ceil((seconds + GRACE_S) * 1000.0)));
    // A repeated fade request may stop the song at once; its end still comes through the loop.
    _engine.fade_stop(seconds);
    return true;
}

void Interruption::_song_gone() {
    // A song loaded since (or none pending) leaves the deadline to decide.
    if (!_pending || _engine.loaded()) return;
    _deadline->stop();
    const qint64 qid = *_pending;
    _pending.reset();
    Q_EMIT ready(qid);
}

void Interruption::_deadline_passed() {
    if (!_pending) return;
    const qint64 qid = *_pending;
    _pending.reset();
    if (_engine.loaded()) _engine.stop();
    Q_EMIT ready(qid);
}

}  // namespace velmora::playback
