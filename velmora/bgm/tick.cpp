// The one step of the engine: the level toward its target, the wait after a singer, the decks
// looked after, crossfade curves, pausing in place while silent and the players' volumes.

#include "velmora/base/log.h"
#include "velmora/bgm/log.h"
#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"

#include <cmath>
#include <numbers>

namespace velmora::bgm {

// Advances the whole engine by one step, and the order of the parts matters. The karaoke state
// settles the hold and the wait, these come before the target, and the level moves toward that
// target. The level then decides whether the decks are looked after or paused in silence, while a
// crossfade sets their gains. Volumes go out near the end, so they reflect all of this, and
// changed is emitted on each call.
void BackgroundMusic::tick() {
    // 1. clock
    const double t = now();
    // A step that comes 3 s late counts as 0.25, so the level can't jump; a clock that went back
    // counts as 0.
    const double dt = std::clamp(t - _last_tick, 0.0, 0.25);
    _last_tick = t;

    // 2-5. the karaoke side
    const bool k_active = karaoke_active();
    const bool auto_on = option(config::bgm_option::Auto);
    // With Auto on, a singer's start releases a hold, so the music can come in once the singer is
    // done.
    if (k_active && !_was_active && auto_on && _held && !_tracks.isEmpty()) {
        _held = false;
        _stop_pending = false;
        _fails = 0;
    }
    if (k_active && t >= _handoff_until) {
        // The wait is pushed ahead on each step while the singer is on, so it runs from the last
        // such step: at 100 with a delay of 5, the music may return at 105.
        _resume_at = t + std::max(0.0, option(config::bgm_option::Delay));
        if (!_was_active && !auto_on) _held = true;
    }
    _was_active = k_active;

    // 6-7. the level
    const double target = audible_target();
    const double vol = std::max(1.0, double(option(config::bgm_option::Volume)));
    // With volume 60, FadeIn 3 and a step of 0.1, the level rises by 2. The floor of 0.05 keeps a
    // zero fade time from dividing by zero.
    if (_level < target)
        _level = std::min(target, _level + vol * dt / std::max(0.05, option(config::bgm_option::FadeIn)));
    else if (_level > target)
        _level = std::max(target, _level - std::max(vol, _level) * dt / std::max(0.05, option(config::bgm_option::FadeOut)));

    // 8-9.
    const bool on = _level > 0.0 || target > 0.0;
    if (!on && _xf) _finish_xf();

    // 10. crossfade curves
    if (_xf) {
        Deck& in = _active_deck();
        auto [t0, length] = *_xf;
        // While the incoming file opens, the start time moves along with the clock, so the
        // outgoing song keeps full gain and the curve begins only when there is something to hear.
        double f = in.loading ? 0.0 : std::min(1.0, (t - t0) / length);
        if (in.loading) _xf = std::make_pair(t, length);
        _xf_f = f;
        // Sine and cosine keep the summed power steady: halfway both gains are about 0.707, and
        // their squares add up to 1.
        in.gain = std::sin(f * std::numbers::pi / 2.0);
        _decks[size_t(1 - _active)].gain = std::cos(f * std::numbers::pi / 2.0);
        if (f >= 1.0) _finish_xf();
    } else if (!deck().path.isEmpty()) {
        _active_deck().gain = 1.0;
    }

    if (on) {
        // 11. the active deck
        Deck& d = _active_deck();
        if (d.path.isEmpty() && !d.loading) {
            _swap_on_resume = false;
            // A deck without a player (before start, after shutdown) uses no song up, and music
            // that is going out starts no new song: it would sound through the fade-out.
            QString next = d.player && target > 0.0 ? take_next() : QString();
            if (!next.isEmpty()) {
                load(d, next, 0.0);
                // During a crossfade the curves own the gain: the song that replaces a missing
                // incoming file comes in along them.
                if (!_xf) d.gain = 1.0;
            }
        } else if (d.loading && t - d.load_started > _open_patience()) {
            log::warning(bgm_log(), QStringLiteral("bgm: track took too long to open, skipping"));
            d.loading = false;
            fail(d);
        } else if (!d.path.isEmpty() && d.paused && !d.loading) {
            // A paused deck goes on in one of three ways: a queued song replaces it if a swap was
            // asked for, a song with under 15 s left gives way to the next, or it resumes in
            // place. At 190 of 200 only 10 s are left, so the next song loads.
            if (_swap_on_resume && !_queued.isEmpty() && _tracks.contains(_queued) && !_bad.contains(_queued)) {
                _swap_on_resume = false;
                load(d, take_next(), 0.0);
            } else if (d.dur != 0.0 && d.dur - d.pos < 15.0) {
                QString next = take_next();
                if (!next.isEmpty()) load(d, next, 0.0);
            } else {
                if (d.player) d.player->set(QStringLiteral("pause"), false);
                d.paused = false;
            }
        }

        // 12. the automatic crossfade
        Deck& a = _active_deck();
        if (option(config::bgm_option::Autoplay) && !_xf && !a.path.isEmpty() && !a.paused && !a.loading && _level > 0.0 &&
            _playable(2)) {
            const double xf = std::max(0.0, option(config::bgm_option::Xfade));
            const Analysis rec = _info.get(a.path);
            // The analyzed end of the sound is preferred to the file's length, so trailing silence
            // doesn't delay the crossfade.
            const double end = rec ? rec->tail : a.dur;
            if (xf > 0.0 && end != 0.0 && a.pos >= end - xf && a.pos > 1.0) {
                QString next = take_next();
                // With an end of 200 and Xfade 6, the fade starts from 194; noticed at 194.2, it
                // lasts 5.8. Past the end it lasts 0.5, or Xfade if that is shorter.
                if (!next.isEmpty()) crossfade_to(next, std::min(xf, std::max(0.5, end - a.pos)));
            }
        }
    } else {
        // 13. silent
        for (Deck& d : _decks) {
            if (!d.path.isEmpty() && !d.paused) {
                if (d.player) d.player->set(QStringLiteral("pause"), true);
                d.paused = true;
            }
        }
        for (Deck& d : _decks) {
            // Players are refreshed only in silence, where it can't be heard. Clearing sent makes
            // the volume part below send the value again.
            if (d.loads >= REFRESH_AFTER && d.player && !d.loading) {
                d.loads = 0;
                d.sent.reset();
                log::info(bgm_log(), QStringLiteral("bgm: refreshing player %1 after a lot of songs").arg(d.n + 1));
                d.player->recycle();
            }
        }
        // The rewind of a stop waits until the fade-out is over, otherwise the song would audibly
        // jump back. Setting pos at once lets state_text report "Stopped".
        if (_stop_pending) {
            _stop_pending = false;
            Deck& d = _active_deck();
            if (!d.path.isEmpty() && d.player) {
                const Analysis rec = _info.get(d.path);
                const double lead = rec ? rec->lead : 0.0;
                d.player->command(json::Json::array({"seek", lead, "absolute"}));
                d.pos = lead;
            }
        }
    }

    // 14. volumes
    for (Deck& d : _decks) {
        if (!d.player) continue;
        // One decimal limits the traffic to the players: level 60 at gain 0.7071 is sent as 42.4,
        // and again only when that figure changes.
        const double v = text::round_to(d.path.isEmpty() ? 0.0 : _level * d.gain, 1);
        if (!d.sent || *d.sent != v) {
            d.player->set(QStringLiteral("volume"), v);
            d.sent = v;
        }
    }
    Q_EMIT changed();
}

}  // namespace velmora::bgm
