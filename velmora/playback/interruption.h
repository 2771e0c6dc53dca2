#pragma once
// The short fade that ends a playing song when the host starts another one. The sound (never the
// picture) fades out, and `ready` names the chosen queue row once the song is gone: the fade
// stopped it, it ended on its own, or, the fade's length and a grace later, it was cut off. A later
// choice made during the fade takes over; the earlier one never starts.
//
// `ready` comes from the event loop after the song's `song_ended`, so whoever closes the
// interrupted turn on `song_ended` has done so before the next turn starts.
//
// Lives on the GUI thread, beside the engine it watches.

#include <QObject>

#include <optional>

class QTimer;

namespace velmora::playback {

class PlaybackEngine;

class Interruption : public QObject {
    Q_OBJECT
public:
    // How long past the fade's length a song may take to go before it is stopped outright.
    inline static constexpr double GRACE_S = 2.5;

    explicit Interruption(PlaybackEngine& engine, QObject* parent = nullptr);

    // Fades the loaded song out over `seconds` for queue row `qid`; true when a fade runs and
    // `ready(qid)` follows. False, changing nothing, when there is nothing to fade: no song
    // loaded, a paused or muted one, or no seconds; the caller then stops the song itself.
    bool begin(qint64 qid, double seconds);
    // The row waiting for the song to go, or none.
    std::optional<qint64> pending() const { return _pending; }

Q_SIGNALS:
    void ready(qint64 qid);

private:
    void _song_gone();
    void _deadline_passed();

    PlaybackEngine& _engine;
    QTimer* _deadline;
    std::optional<qint64> _pending;
};

}  // namespace velmora::playback
