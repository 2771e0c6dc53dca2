// The host's commands: Play/Pause (taking over from a singer's song once the host agrees), a
// song played at once or lined up, the volume, the automatic fading, the other options live,
// and seeking. Each changes the engine's state and runs one step; the step moves the level.

#include "velmora/base/log.h"
#include "velmora/bgm/log.h"
#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"

#include <QFileInfo>

#include <cmath>

namespace velmora::bgm {

namespace {

// A song's title in the host's messages: its file name without folder and extension.
QString song_title(const QString& path) { return text::file_stem(path); }

}  // namespace

void BackgroundMusic::toggle_hold() {
    if (audible_target() > 0.0 || _level > 0.0) {
        _held = true;
        _handoff_until = 0.0;
    } else {
        _held = false;
        _stop_pending = false;
        _resume_at = 0.0;
        bool karaoke_on = false;
        try {
            karaoke_on = _engine != nullptr && _engine->karaoke_loaded();
        } catch (...) {
            karaoke_on = false;
        }
        if (karaoke_on) {
            const double fade = std::max(0.2, option(config::bgm_option::FadeOut));
            bool done = false;
            try {
                done = !_stop_karaoke || _stop_karaoke(fade);
            } catch (...) {
                log::exception(bgm_log(), QStringLiteral("bgm: couldn't stop the karaoke song"));
                done = false;
            }
            if (done) {
                // Counted from the answer: the host may take a while over the question, and a
                // window that ran out meanwhile would drop the music again for the delay.
                _handoff_until = now() + fade + 1.5;
                _resume_at = 0.0;
            } else {
                _held = true;
                _handoff_until = 0.0;
            }
        }
    }
    _tick();
}

void BackgroundMusic::_drop_other_cue(const QString& path) {
    if (!_cue.isEmpty() && !_cue.contains(path)) _cue.clear();
    _cue_prev.reset();
}

void BackgroundMusic::play_now(const QString& path) {
    if (path.isEmpty() || !_tracks.contains(path)) return;
    _bad.remove(path);
    _drop_other_cue(path);
    if (_karaoke_active()) {
        _queued = path;
        _swap_on_resume = true;
        _held = false;
        Q_EMIT message(QStringLiteral("Plays when the singer finishes: ") + song_title(path));
    } else if (_level > 0.0 && !current().isEmpty()) {
        _crossfade_to(path, 2.0);
    } else {
        _held = false;
        _resume_at = 0.0;
        // A crossfade that was running is dropped with its outgoing song.
        if (_xf) _finish_xf();
        _xf.reset();
        _load(_active_deck(), path, 0.0);
    }
    _tick();
}

void BackgroundMusic::take_song(const QString& path, bool at_once) {
    if (!AUDIO_EXT().contains(last_ext(path)) || !QFileInfo(path).isFile()) return;
    if (!_tracks.contains(path)) {
        const QString cur = current();
        const qsizetype at = cur.isEmpty() ? -1 : _tracks.indexOf(cur);
        _insert({path}, at < 0 ? std::nullopt : std::optional<qsizetype>(at + 1));
    }
    if (at_once) {
        play_now(path);
        return;
    }
    _bad.remove(path);
    const bool swap = _karaoke_active() && (_swap_on_resume || !_cue.isEmpty());
    _queued = path;
    _swap_on_resume = swap;
    // A start point of another song goes (this one's stays, as with play_now).
    _drop_other_cue(path);
    if (swap) Q_EMIT message(QStringLiteral("Plays when the singer finishes: ") + song_title(path));
    Q_EMIT changed();
}

void BackgroundMusic::set_volume(double vol) {
    const double old = option(config::bgm_option::Volume);
    const double cut = std::isfinite(vol) ? std::trunc(vol) : 0.0;
    const int v = int(std::clamp(cut, double(config::bgm_option::Volume.lo), double(config::bgm_option::Volume.hi)));
    _opt[config::bgm_option::Volume.key] = v;
    if (audible_target() > 0.0 && std::abs(_level - old) < 0.6) _level = double(v);
    _tick();
}

void BackgroundMusic::set_auto(bool on) {
    _opt[config::bgm_option::Auto.key] = on;
    if (on) _held = false;
    _tick();
}

void BackgroundMusic::set_option(const QString& key, const json::Json& value) {
    const std::string k = key.toStdString();
    _opt[k] = value;
    if (key == QLatin1String(config::bgm_option::Level.key)) {
        const bool on = value.is_boolean() ? value.get<bool>() : (value.is_number() && value.get<double>() != 0.0);
        for (Deck& d : _decks)
            if (d.player) d.player->set(QStringLiteral("af"), on ? std::string(LEVEL_FILTER) : std::string());
    } else if (key == QLatin1String(config::bgm_option::Device.key)) {
        follow_device();
    } else if (key == QLatin1String(config::bgm_option::Shuffle.key)) {
        _bag.clear();
    }
    _tick();
}

void BackgroundMusic::seek(double t) {
    Deck& d = _active_deck();
    if (d.player == nullptr || d.path.isEmpty()) return;
    const double at = std::isfinite(t) ? std::max(0.0, t) : 0.0;
    d.player->command(json::Json::array({"seek", at, "absolute"}));
    d.pos = at;
    Q_EMIT changed();
}

}  // namespace velmora::bgm
