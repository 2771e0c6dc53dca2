// Two read-only views of the engine, worked out afresh on every call: the one-line status for
// the host and what the audience screens should show of a music video.

#include "velmora/bgm/engine.h"

#include <algorithm>

namespace velmora::bgm {

// Reads the engine's fields without changing them and turns them into a status line and a picture
// state. In state_text the first matching condition wins, so scanning and an empty playlist hide
// the rest, and a hold hides singer, wait and fade. screen_state picks the deck to show and works
// out its brightness from the level and the crossfade.
QString BackgroundMusic::state_text() const {
    if (_scanning) return QStringLiteral("Reading your music folder...");
    if (_tracks.isEmpty()) return QStringLiteral("Add some songs to the playlist to start");
    const QString cur = current();
    if (_held) {
        if (cur.isEmpty()) return QStringLiteral("Press Play to start the background music");
        if (_stop_pending) return QStringLiteral("Stopped");
        const Analysis a = _info.get(cur);
        const double lead = a ? a->lead : 0.0;
        // A deck resting at the song's lead counts as stopped: with a lead of 1.2, position 1.22
        // reads "Stopped" and 5.0 reads "Paused".
        if (pos() <= lead + 0.05) return QStringLiteral("Stopped");
        return QStringLiteral("Paused");
    }
    if (karaoke_active())
        return _level <= 0.0 ? QStringLiteral("Singer on: background music waits")
                            : QStringLiteral("Fading out for the singer");
    if (now() < _resume_at) return QStringLiteral("Song ended: music comes back in a moment");
    if (_xf) return QStringLiteral("Crossfading to the next song");
    if (_level < option(config::bgm_option::Volume) - 0.5) return QStringLiteral("Fading in");
    return QStringLiteral("Playing between singers");
}

std::optional<ScreenState> BackgroundMusic::screen_state() const {
    if (karaoke_active() || _level <= 0.0) return std::nullopt;
    // The floor of 1.0 avoids dividing by a zero volume; the cap covers a level still above the
    // volume.
    double bright = std::min(1.0, _level / std::max(1.0, double(option(config::bgm_option::Volume))));
    const Deck* d = &deck();
    if (_xf) {
        // The outgoing deck shows until the midpoint, then the incoming one: progress 0.25 and
        // 0.75 both give half brightness, 0.5 gives black.
        if (_xf_f < 0.5) {
            d = &_decks[size_t(1 - _active)];
            bright *= 1.0 - 2.0 * _xf_f;
        } else {
            bright *= 2.0 * _xf_f - 1.0;
        }
    }
    if (d->path.isEmpty() || !is_video(d->path)) return std::nullopt;
    return ScreenState{d->path, d->pos, d->paused || d->loading, std::max(0.0, bright), d->n};
}

}  // namespace velmora::bgm
