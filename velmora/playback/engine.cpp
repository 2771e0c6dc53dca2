#include "velmora/playback/engine.h"
#include "velmora/playback/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/platform/windows/window_system.h"
#include "velmora/playback/refusals.h"
#include "velmora/base/guard.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora::playback {

using mpvplayer::MpvProcess;

namespace {

const QString NO_AUDIO_DEVICE = QStringLiteral(
#ifdef Q_OS_WIN
    "NO AUDIO DEVICE! Karaoke sound can't play - check the sound card / USB audio interface and Windows sound "
    "settings. Lyrics keep running."
#else
    "NO AUDIO DEVICE! Karaoke sound can't play - check the sound card / USB audio interface and the system's "
    "sound settings. Lyrics keep running."
#endif
);

// The least gap between two position reports that can be a stall, the share of the expected
// progress below which it is one, the delay to the re-sync, and the position it needs.
constexpr double STALL_GAP_S = 1.5;
constexpr double STALL_SHARE = 0.5;
constexpr double RESYNC_DELAY_S = 1.0;
constexpr double RESYNC_FROM_S = 1.0;

// The mirror lock rests until the song is past this position.
constexpr double LOCK_FROM_S = 0.5;

// A repeated fade request sooner than this after the first is taken as a double press.
constexpr double REPEAT_IGNORED_S = 0.9;
constexpr double TICKS_PER_S = 20.0;  // the fade timer's 50 ms
constexpr double LEAST_STEP = 0.05;

// The volume sent to the master: one decimal, an exact half to the even neighbour.
double volume_tenths(double v) { return std::nearbyint(v * 10.0) / 10.0; }

}  // namespace

int truncate_int(double v) {
    if (!std::isfinite(v)) throw ValueError(QStringLiteral("cannot take a whole number of %1").arg(v));
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

PlaybackEngine::PlaybackEngine(const QString& mpv_path_, const QString& hwdec_)
    : QObject(nullptr), _player(this, mpv_path_, hwdec_) {
    logged_guard().connect(&_outputs, &SoundOutputs::error, this, "error", &PlaybackEngine::error);
    logged_guard().connect(&_outputs, &SoundOutputs::status, this, "status", &PlaybackEngine::status);

    _fade_timer = new QTimer(this);
    _fade_timer->setInterval(50);
    logged_guard().connect(_fade_timer, &QTimer::timeout, this, "fade_step", [this] { fade_step(); });

    _sync_timer = new QTimer(this);
    _sync_timer->setInterval(350);
    logged_guard().connect(_sync_timer, &QTimer::timeout, this, "sync_mirrors", [this] { sync_mirrors(); });
    _sync_timer->start();

    _last_tp_wall = _clock();
    _hang_ping_at = 0.0;
    _hang_timer = new QTimer(this);
    _hang_timer->setInterval(2000);
    logged_guard().connect(_hang_timer, &QTimer::timeout, this, "check_hung", [this] { check_hung(); });
    _hang_timer->start();
}

// The players are Qt children of the engine and go with it; a process still running is killed
// then.
PlaybackEngine::~PlaybackEngine() = default;

PlaybackEngine::Seam PlaybackEngine::seam() {
    const KaraokePlayer::Seam player = _player.seam();
    const SoundOutputs::Seam outputs = _outputs.seam();
    return Seam{_loaded,          _paused,        _time_pos,         _duration,          _mode,
                _key,             _tempo,         _audio_delay_ms,   _eq,                outputs.audio_buffer,
                player.hwdec,     outputs.audio_device, outputs.sfx_device, player.mirror_time, _fade_timer,
                _sync_timer,      _hang_timer,    _fade_dec,         player.brightness,  _resync_at,
                _tp_seen,         _last_tp_wall,  _hang_ping_at,     player.timings};
}

// ---- the players ---------------------------------------------------------------------------

MpvProcess* PlaybackEngine::create_master(std::optional<qint64> wid, const QStringList& extra) {
    QStringList args{
        QStringLiteral("--hwdec=") + hwdec(),
        QStringLiteral("--af=") + master_chain(),
        QStringLiteral("--audio-pitch-correction=yes"),
        QStringLiteral("--video-sync=audio"),
    };
    args << _outputs.master_options() << extra;
    return _player.create_master(wid, args, [this](MpvProcess& player) {
        // The watch hears each report first: a song's "current-ao" then finds it up to date.
        _outputs.watch_master(player);
        logged_guard().connect(&player, &MpvProcess::property_changed, this, "on_master_prop",
                [this](const QString& name, const json::Json& value) { on_master_prop(name, value); });
        logged_guard().connect(&player, &MpvProcess::end_file, this, "on_master_end",
                [this](const QString& reason, const QString& err) { on_master_end(reason, err); });
        // Its first connection sends what was asked of it while it started (a song loaded then).
        logged_guard().connect(&player, &MpvProcess::ready, this, "on_master_ready",
                [this, first = std::make_shared<bool>(true)] { on_master_ready(std::exchange(*first, false)); });
        logged_guard().connect(&player, &MpvProcess::crashed, this, "create_master", [this](const QString& text) {
            _on_master_down();
            Q_EMIT error(text);
        });
    });
}

MpvProcess* PlaybackEngine::add_mirror(const QString& name, std::optional<qint64> wid, const QStringList& extra) {
    return _player.add_mirror(name, wid, extra, [this, name] { on_mirror_ready(name); });
}

void PlaybackEngine::shutdown() {
    _sync_timer->stop();
    std::vector<MpvProcess*> players{master(), sfx()};
    for (const auto& [name, player] : mirrors()) players.push_back(player);
    for (MpvProcess* player : players) {
        if (!player) continue;
        try {
            player->stop();
        } catch (...) {
            // one player that fails to stop keeps none of the others running
        }
    }
}

QString PlaybackEngine::karaoke_device() const {
    const QString& device = audio_device();
    return device.isEmpty() ? QStringLiteral("auto") : device;
}

QMetaObject::Connection PlaybackEngine::on_state_changed(QObject* context, std::function<void()> step) {
    return logged_guard().connect(this, &PlaybackEngine::state_changed, context, "on_state_changed", std::move(step));
}

// ---- the filter chain ----------------------------------------------------------------------

QString PlaybackEngine::master_chain() {
    _pitch_sent = pitch_stage(_key);
    return af_chain(_key, _eq, _loudness).text;
}

QString PlaybackEngine::_chain_keeping_pitch() {
    if (_pitch_sent.isEmpty()) return master_chain();
    return _pitch_sent + af_chain(_key, _eq, _loudness).text.mid(pitch_stage(_key).size());
}

void PlaybackEngine::_rebuild_on_refusal(const json::Json& status) {
    if (!status.is_string()) return;  // no status text: nothing to go by
    const std::string& s = status.get_ref<const std::string&>();
    if (s.empty() || s == "success") return;
    if (MpvProcess* m = master()) m->set(QStringLiteral("af"), master_chain().toStdString());
}

void PlaybackEngine::set_eq(const json::Json& new_eq) {
    const json::Json old = _eq;
    _eq = clean_eq(new_eq);  // throws before anything changed
    MpvProcess* m = master();
    if (!m || !_loaded) return;
    // Nothing the singer hears changed (the same values, or a frequency under flat gains).
    if (af_chain(_key, old, _loudness).text == af_chain(_key, _eq, _loudness).text) return;
    // One setting of the chain per change, however many values it moves. mpv makes anew only
    // the stages whose text changed (here the EQ's three biquads) and keeps the pitch shifter
    // running. A live filter command cannot do it on every mpv: mpv 0.35 knows no filter target
    // for "af-command", and a command sent to a whole FFmpeg graph is answered as failed (its
    // sink takes none) even when a filter in it carried it out.
    m->set(QStringLiteral("af"), _chain_keeping_pitch().toStdString());
}

void PlaybackEngine::set_loudness(const QString& new_mode) {
    _loudness = loudness_filter(new_mode) ? new_mode : QStringLiteral("off");
    if (MpvProcess* m = master(); m && _loaded) m->set(QStringLiteral("af"), _chain_keeping_pitch().toStdString());
}

void PlaybackEngine::set_key(double semitones) {
    _key = truncate_int(semitones);
    MpvProcess* m = master();
    if (!_loaded || !m) return;
    m->command(json::Json::array({"af-command", "rb", "set-pitch", pitch_text(_key).toStdString()}),
               [this](const json::Json& status, const json::Json&) { _rebuild_on_refusal(status); });
}

// ---- live settings and the stall watch -------------------------------------------------------
// Settings of the song that is on besides the filter chain (tempo, volume, mute, the sync offset
// between sound and lyrics) and the stall watch, which brings sound and lyrics back into step
// after the song stopped by itself for a moment.

void PlaybackEngine::set_tempo(double percent) {
    _tempo = truncate_int(percent);
    const double speed = _tempo / 100.0;
    if (MpvProcess* m = master()) m->set(QStringLiteral("speed"), speed);
    // The CD+G picture runs at the new speed at once, song or not.
    _follow(_loaded && !_paused);
    _player.set_on_mirrors(QStringLiteral("speed"), speed);
}

void PlaybackEngine::set_volume(double vol) {
    _volume = std::clamp(truncate_int(vol), 0, 100);
    // A running fade drives the master's volume itself and restores this value when it ends.
    if (MpvProcess* m = master(); m && !_fade_timer->isActive()) m->set(QStringLiteral("volume"), _volume);
}

void PlaybackEngine::set_muted(bool on) {
    _muted = on;
    if (MpvProcess* m = master()) m->set(QStringLiteral("mute"), _muted);
    Q_EMIT state_changed();
}

void PlaybackEngine::set_audio_delay(double ms) {
    _audio_delay_ms = truncate_int(ms);
    _apply_sync();
}

void PlaybackEngine::_apply_sync() {
    const double offset = _audio_delay_ms / 1000.0;
    MpvProcess* m = master();
    // Exactly one place carries the offset: the CD+G picture for CD+G songs, mpv's audio delay
    // for everything else.
    if (_mode == QLatin1String("cdg")) {
        _picture.set_offset(offset);
        if (m) m->set(QStringLiteral("audio-delay"), 0.0);
    } else {
        _picture.set_offset(0.0);
        if (m) m->set(QStringLiteral("audio-delay"), offset);
    }
}

void PlaybackEngine::apply_master_settings() {
    MpvProcess* m = master();
    if (!m) return;  // nothing to send to; the next master gets them with the next song
    m->set(QStringLiteral("af"), master_chain().toStdString());
    m->set(QStringLiteral("speed"), _tempo / 100.0);
    m->set(QStringLiteral("volume"), _volume);
    m->set(QStringLiteral("mute"), _muted);
    _apply_sync();
}

void PlaybackEngine::watch_stall(double t) {
    const double now = _clock();
    const std::optional<std::pair<double, double>> prev = _tp_seen;
    _tp_seen = std::make_pair(t, now);
    if (!_loaded || _paused || !prev) return;
    const auto [last_t, last_wall] = *prev;
    const double gap = now - last_wall;
    if (gap > STALL_GAP_S && (t - last_t) < gap * (_tempo / 100.0) * STALL_SHARE) {
        log::warning(lcPlayback(), QString::asprintf("Song stalled for %.1f s at %.1f s - will re-sync the lyrics", gap, t));
        _resync_at = now + RESYNC_DELAY_S;
    }
    if (_resync_at != 0.0 && now >= _resync_at) {
        _resync_at = 0.0;
        MpvProcess* m = master();
        if (m && _loaded && !_paused && t > RESYNC_FROM_S) {
            m->command(json::Json::array({"seek", t, "absolute+exact"}));
            _apply_sync();
            log::info(lcPlayback(), QStringLiteral("Re-synced lyrics after the stall"));
        }
    }
}

// ---- the song --------------------------------------------------------------------------------
// The life of one song: starting it with the singer's key and tempo, pausing, seeking and
// stopping it, following the master's reports, ending it when the file ends or fails, and
// picking it up again after the master was started anew.

bool PlaybackEngine::play_file(const QString& path, int key_, int tempo_, double start) {
    return play_prepared(prepare_song(path), key_, tempo_, start);
}

bool PlaybackEngine::play_prepared(const PreparedSong& song, int key_, int tempo_, double start) {
    start = std::max(0.0, start);
    const QString name = QFileInfo(song.path).fileName();

    // Everything that can refuse the song runs before anything of the loaded song changes, so
    // a refused song leaves a song that is on (and a fade that is ending it) as they were.
    if (!song.error.isEmpty()) {
        Q_EMIT error(QStringLiteral("Can't play '") + name + QStringLiteral("': ") + song.error);
        return false;
    }
    if (!master()) {
        Q_EMIT error(QStringLiteral("Video engine isn't running"));
        return false;
    }
    const QString& main_file = song.main_file;
    const std::optional<QString>& audio_file = song.audio_file;
    const QString& new_mode = song.mode;
    if (new_mode == QLatin1String("video")) {
        const QString missing = video_missing();
        if (!missing.isEmpty()) {
            Q_EMIT error(QStringLiteral("Can't play '") + name + QStringLiteral("': ") + missing);
            return false;
        }
    }
    // The graphics are decoded once the player has its file, so it opens it meanwhile.
    const bool cdg_mode = new_mode == QLatin1String("cdg");
    if (cdg_mode && (!song.cdg || song.cdg->size() < cdg::CdgRenderer::MIN_BYTES)) {
        Q_EMIT error(QStringLiteral("Can't play '") + name +
                     QStringLiteral("': the CDG graphics file is damaged or empty"));
        return false;
    }

    // A fade in progress would stop the new song when it reached silence.
    _fade_timer->stop();
    reset_picture();
    if (!cdg_mode) _picture.clear();

    _mode = new_mode;
    _media = std::make_pair(main_file, audio_file);
    _key = key_;
    _tempo = tempo_;
    _time_pos = start;
    _duration = 0.0;
    _tp_seen.reset();
    _resync_at = 0.0;
    _loaded = true;
    _paused = false;
    _ending = false;
    _no_device_told = false;

    load_master(start, false);
    // A song started while its device is away: the player may keep the output it had open, so
    // no new output need be reported to say it.
    tell_no_device();
    const bool video = _mode == QLatin1String("video");
    _player.start_mirrors(video ? std::optional<QString>(main_file) : std::nullopt, start, _tempo / 100.0);
    if (cdg_mode) _picture.show(*song.cdg);
    _follow(false);
    Q_EMIT state_changed();
    return true;
}

double PlaybackEngine::stop() {
    if (!_loaded) return 0.0;
    const double played = _time_pos;
    _ending = true;
    _loaded = false;
    if (MpvProcess* m = master()) m->stop_playback();
    _player.stop_mirrors();
    reset_picture();
    _media.reset();
    _picture.clear();
    _mode = QStringLiteral("none");
    Q_EMIT state_changed();
    Q_EMIT song_ended(QStringLiteral("stopped"), played);
    return played;
}

void PlaybackEngine::seek(double t) {
    if (!_loaded) return;
    // Never closer than half a second to the end of a song of known length.
    if (_duration != 0.0)
        t = std::max(0.0, std::min(t, std::max(0.0, _duration - 0.5)));
    else
        t = std::max(0.0, t);
    const json::Json cmd = json::Json::array({"seek", t, "absolute+exact"});
    if (MpvProcess* m = master()) m->command(cmd);
    if (_mode == QLatin1String("video")) _player.command_mirrors(cmd);
    _time_pos = t;
    _follow(!_paused);
    Q_EMIT position(_time_pos, _duration);
}

void PlaybackEngine::restart() {
    seek(0.0);
    if (_paused) set_paused(false);
}

void PlaybackEngine::toggle_pause() {
    if (_loaded) set_paused(!_paused);
}

void PlaybackEngine::set_paused(bool on) {
    if (!_loaded) return;
    _tp_seen.reset();
    _paused = on;
    if (MpvProcess* m = master()) m->set(QStringLiteral("pause"), _paused);
    _follow(!_paused);
    if (_mode == QLatin1String("video")) _player.set_on_mirrors(QStringLiteral("pause"), _paused);
    Q_EMIT state_changed();
}

void PlaybackEngine::on_master_prop(const QString& name, const json::Json& value) {
    if (name == QLatin1String("time-pos")) {
        if (!value.is_number()) return;
        _last_tp_wall = _clock();
        watch_stall(value.get<double>());  // still sees the previous position in time_pos
        _time_pos = value.get<double>();
        _follow(_loaded && !_paused);
        Q_EMIT position(_time_pos, _duration);
    } else if (name == QLatin1String("duration")) {
        if (!value.is_number()) return;
        _duration = value.get<double>();
        Q_EMIT position(_time_pos, _duration);
    } else if (name == QLatin1String("current-ao")) {
        // mpv fell back to its null output, or opened another device than the one chosen (the
        // sound server's pick while it is away): the lyrics run on while nobody hears a thing.
        if (value.is_string()) tell_no_device(value.get<std::string>() == "null");
    } else if (name == QLatin1String("pause")) {
        if (value.is_null() || !_loaded) return;
        _tp_seen.reset();
        const bool on = value.is_boolean() ? value.get<bool>() : !(value.is_number() && value.get<double>() == 0.0);
        if (on == _paused) return;
        _paused = on;
        _follow(!_paused);
        Q_EMIT state_changed();
    }
}

void PlaybackEngine::on_master_end(const QString& reason, const QString& err) {
    // Covers the end report that follows stop, and reports of a file that was replaced.
    if (!_loaded || _ending) return;
    if (reason == QLatin1String("eof")) {
        finish(reason, std::max(_time_pos, _duration));
    } else if (reason == QLatin1String("error")) {
        Q_EMIT error(QStringLiteral("Playback error: ") +
                     (err.isEmpty() ? QStringLiteral("file could not be decoded") : err));
        finish(reason, _time_pos);
    }
}

void PlaybackEngine::tell_no_device(bool null_output) {
    if (!_loaded) return;
    // Each fall to the null output is told; a device away is told once a song.
    if (!null_output && (_no_device_told || !_outputs.master_away())) return;
    _no_device_told = true;
    Q_EMIT error(NO_AUDIO_DEVICE);
}

void PlaybackEngine::finish(const QString& reason, double played) {
    _ending = true;
    _loaded = false;
    _media.reset();
    _picture.clear();
    _mode = QStringLiteral("none");
    // The master's file has already ended; it stays idle.
    _player.stop_mirrors();
    Q_EMIT state_changed();
    Q_EMIT song_ended(reason, played);
}

void PlaybackEngine::on_master_ready(bool first_connection) {
    // The first start: nothing to resume (a song started before the player had connected went
    // to it with the connection).
    if (first_connection || !_loaded || !_media || !master()) return;
    const double t = std::max(0.0, _time_pos - 1.0);
    log::warning(lcPlayback(), QString::asprintf("Resuming song at %.1fs after player restart", t));
    Q_EMIT status(QStringLiteral("Video engine recovered - resuming song"));
    load_master(t, _paused);
}

void PlaybackEngine::load_master(double at, bool paused) {
    MpvProcess* m = master();
    const MpvProcess::Batch batch(*m);
    apply_master_settings();
    // A CD+G song's player opens its sound; the picture draws its graphics.
    if (_mode == QLatin1String("cdg"))
        m->load(_media->second.value_or(QString()), std::nullopt, at, paused);
    else
        m->load(_media->first, _media->second, at, paused);
}

void PlaybackEngine::_on_master_down() {
    // The lyrics would run on for the seconds the master needs to come back, then jump back.
    if (_loaded) _follow(false);
}

// ---- fade-out and picture --------------------------------------------------------------------
// The fade-out of a song's sound and picture, and the dimming of the picture it drives: a
// video through the players' brightness, CD+G graphics through the CD+G picture; an audio-only
// song keeps its picture.

void PlaybackEngine::fade_stop(double seconds) {
    if (_fade_timer->isActive()) {
        // A second request later in the fade cuts the song off; the next tick restores the
        // volume and the picture.
        if (_clock() - _fade_started >= REPEAT_IGNORED_S) stop();
        return;
    }
    if (!_loaded || _paused || _muted || !(seconds > 0.0)) {
        stop();
        return;
    }
    _fade_started = _clock();
    _fade_vol = double(_volume);
    _fade_from = std::max(1.0, _fade_vol);
    _fade_dec = std::max(LEAST_STEP, _fade_vol / std::max(1.0, seconds * TICKS_PER_S));
    _fade_timer->start();
    Q_EMIT state_changed();
}

void PlaybackEngine::fade_step() {
    if (!_loaded) {
        // The song ended another way while the fade ran.
        _fade_timer->stop();
        if (MpvProcess* m = master()) m->set(QStringLiteral("volume"), _volume);
        reset_picture();
        Q_EMIT state_changed();
        return;
    }
    _fade_vol -= _fade_dec;
    if (_fade_vol <= 0.0) {
        _fade_timer->stop();
        stop();
        // The next song starts at the host's level.
        if (MpvProcess* m = master()) m->set(QStringLiteral("volume"), _volume);
        return;
    }
    if (MpvProcess* m = master()) m->set(QStringLiteral("volume"), volume_tenths(_fade_vol));
    if (_fade_picture) set_picture(_fade_vol / _fade_from);
}

bool PlaybackEngine::fade_running() const { return _fade_timer->isActive(); }

void PlaybackEngine::set_picture(double level) {
    level = std::clamp(level, 0.0, 1.0);
    if (_mode == QLatin1String("video")) {
        // Computed in exactly this order, an exact half going to the even neighbour: 1.0 - 0.975
        // is a hair above 0.025 in doubles, so 97.5 % gives -3 (and 87.5 % gives -12).
        _player.set_brightness(int(std::nearbyint(-100.0 * (1.0 - level))));
    } else if (_mode == QLatin1String("cdg")) {
        _picture.dim(level);
    }
}

void PlaybackEngine::reset_picture() {
    _player.reset_brightness();
    _picture.dim(1.0);
}

// ---- the watchdogs ---------------------------------------------------------------------------
// The two watchdogs that keep a song going on every screen without the host: the mirror lock,
// which holds the muted mirrors on the master's position, and the hang check, which questions a
// master that shows no progress and kills it when it does not answer, so that it restarts and
// the song picks up where it was.

void PlaybackEngine::on_mirror_ready(const QString& name) {
    MpvProcess* player = mirror(name);
    if (!player || !_loaded || !_media || _mode != QLatin1String("video")) return;
    player->set(QStringLiteral("speed"), _tempo / 100.0);
    player->load(_media->first, std::nullopt, _time_pos, _paused);
}

void PlaybackEngine::sync_mirrors() {
    // CD+G and audio songs keep their mirrors stopped.
    if (!_loaded || _paused || _time_pos <= LOCK_FROM_S || _mode != QLatin1String("video")) return;
    _player.lock_mirrors(_time_pos);
}

void PlaybackEngine::check_hung() {
    try {
        MpvProcess* m = master();
        const double now = _clock();
        // A player that is down is left to its own crash recovery.
        if (!m || !_loaded || _paused || _ending || !m->alive()) {
            _hang_ping_at = 0.0;
            return;
        }
        if (now - _last_tp_wall < HANG_AFTER_S) {
            _hang_ping_at = 0.0;
            return;
        }
        if (_hang_ping_at == 0.0) {
            _hang_ping_at = now;
            log::warning(lcPlayback(), QString::asprintf("No progress from the player for %.0f s - checking it's still alive",
                                                         now - _last_tp_wall));
            m->command(json::Json::array({"get_property", "pid"}),
                       [this](const json::Json& err, const json::Json& data) { _hang_pong(err, data); });
            return;
        }
        if (now - _hang_ping_at > HANG_REPLY_S) {
            log::error(lcPlayback(), QStringLiteral("Player stopped responding - restarting it (the song picks up where it was)"));
            _hang_ping_at = 0.0;
            // The restarting player gets the whole wait again before it is questioned.
            _last_tp_wall = now;
            _on_master_down();
            m->kill_hung();
        }
    } catch (...) {
        log::exception(lcPlayback(), QStringLiteral("hang check"));
    }
}

void PlaybackEngine::_hang_pong(const json::Json&, const json::Json&) {
    // Any answer, an error too, is a sign of life: a frozen player that answers is never killed.
    _hang_ping_at = 0.0;
    _last_tp_wall = _clock();
}

}  // namespace velmora::playback

#include "moc_engine.cpp"
