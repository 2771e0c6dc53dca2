// The life of one song: starting it with the singer's key and tempo, pausing, seeking and
// stopping it, following the master's reports, ending it when the file ends or fails, and
// picking it up again after the master was started anew.

#include "velmora/playback/engine.h"
#include "velmora/playback/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/library/media.h"
#include "velmora/playback/refusals.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace velmora::playback {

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

// mpv reads a relative path against its own working folder, not ours.
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

PreparedSong prepare_song(const QString& path) {
    PreparedSong song;
    song.path = path;
    library::MediaPair pair;
    try {
        pair = library::prepare_media(path);
    } catch (...) {
        song.error = error_message(std::current_exception());
        return song;
    }
    song.main_file = absolute(pair.media);
    if (pair.audio && !pair.audio->isEmpty()) song.audio_file = absolute(*pair.audio);
    const QString ext = text::file_ext(song.main_file).toLower();
    if (ext == QLatin1String(".cdg")) {
        song.mode = QStringLiteral("cdg");
        song.cdg = cdg::CdgRenderer::read_file(song.main_file);
    } else {
        song.mode = AUDIO_ONLY_EXTS.contains(ext) ? QStringLiteral("audio") : QStringLiteral("video");
    }
    return song;
}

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
    if (!_master) {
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
    _reset_picture();
    if (!cdg_mode) _cdg->unload();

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

    _load_master(start, false);
    // A song started while its device is away: the player may keep the output it had open, so
    // no new output need be reported to say it.
    _tell_no_device();
    for (const auto& [mirror_name, player] : _mirrors) {
        _mirror_time.insert(mirror_name, start);
        if (_mode == QLatin1String("video")) {
            const MpvProcess::Batch batch(*player);
            player->set(QStringLiteral("speed"), _tempo / 100.0);
            player->load(main_file, std::nullopt, start, false);
        } else {
            player->stop_playback();
        }
    }
    if (cdg_mode) _cdg->load_bytes(*song.cdg);
    _cdg->clock(start, false, _tempo / 100.0);
    Q_EMIT state_changed();
    return true;
}

double PlaybackEngine::stop() {
    if (!_loaded) return 0.0;
    const double played = _time_pos;
    _ending = true;
    _loaded = false;
    if (_master) _master->stop_playback();
    for (const auto& [mirror_name, player] : _mirrors) player->stop_playback();
    _reset_picture();
    _media.reset();
    _cdg->unload();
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
    if (_master) _master->command(cmd);
    if (_mode == QLatin1String("video"))
        for (const auto& [mirror_name, player] : _mirrors) player->command(cmd);
    _time_pos = t;
    _cdg->clock(t, !_paused, _tempo / 100.0);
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
    if (_master) _master->set(QStringLiteral("pause"), _paused);
    _cdg->clock(_time_pos, !_paused, _tempo / 100.0);
    if (_mode == QLatin1String("video"))
        for (const auto& [mirror_name, player] : _mirrors) player->set(QStringLiteral("pause"), _paused);
    Q_EMIT state_changed();
}

void PlaybackEngine::_on_master_prop(const QString& name, const json::Json& value) {
    if (name == QLatin1String("time-pos")) {
        if (!value.is_number()) return;
        _last_tp_wall = _clock();
        _watch_stall(value.get<double>());  // still sees the previous position in time_pos
        _time_pos = value.get<double>();
        _cdg->clock(_time_pos, _loaded && !_paused, _tempo / 100.0);
        Q_EMIT position(_time_pos, _duration);
    } else if (name == QLatin1String("duration")) {
        if (!value.is_number()) return;
        _duration = value.get<double>();
        Q_EMIT position(_time_pos, _duration);
    } else if (name == QLatin1String("current-ao")) {
        // mpv fell back to its null output, or opened another device than the one chosen (the
        // sound server's pick while it is away): the lyrics run on while nobody hears a thing.
        if (value.is_string()) _tell_no_device(value.get<std::string>() == "null");
    } else if (name == QLatin1String("pause")) {
        if (value.is_null() || !_loaded) return;
        _tp_seen.reset();
        const bool on = value.is_boolean() ? value.get<bool>() : !(value.is_number() && value.get<double>() == 0.0);
        if (on == _paused) return;
        _paused = on;
        _cdg->clock(_time_pos, !_paused, _tempo / 100.0);
        Q_EMIT state_changed();
    }
}

void PlaybackEngine::_on_master_end(const QString& reason, const QString& err) {
    // Covers the end report that follows stop, and reports of a file that was replaced.
    if (!_loaded || _ending) return;
    if (reason == QLatin1String("eof")) {
        _finish(reason, std::max(_time_pos, _duration));
    } else if (reason == QLatin1String("error")) {
        Q_EMIT error(QStringLiteral("Playback error: ") +
                     (err.isEmpty() ? QStringLiteral("file could not be decoded") : err));
        _finish(reason, _time_pos);
    }
}

void PlaybackEngine::_tell_no_device(bool null_output) {
    if (!_loaded) return;
    // Each fall to the null output is told; a device away is told once a song.
    if (!null_output && (_no_device_told || !(_master_watch && _master_watch->away()))) return;
    _no_device_told = true;
    Q_EMIT error(NO_AUDIO_DEVICE);
}

void PlaybackEngine::_finish(const QString& reason, double played) {
    _ending = true;
    _loaded = false;
    _media.reset();
    _cdg->unload();
    _mode = QStringLiteral("none");
    // The master's file has already ended; it stays idle.
    for (const auto& [mirror_name, player] : _mirrors) player->stop_playback();
    Q_EMIT state_changed();
    Q_EMIT song_ended(reason, played);
}

void PlaybackEngine::_on_master_ready(bool first_connection) {
    // The first start: nothing to resume (a song started before the player had connected went
    // to it with the connection).
    if (first_connection || !_loaded || !_media || !_master) return;
    const double t = std::max(0.0, _time_pos - 1.0);
    log::warning(lcPlayback(), QString::asprintf("Resuming song at %.1fs after player restart", t));
    Q_EMIT status(QStringLiteral("Video engine recovered - resuming song"));
    _load_master(t, _paused);
}

void PlaybackEngine::_load_master(double at, bool paused) {
    const MpvProcess::Batch batch(*_master);
    _apply_master_settings();
    // A CD+G song's player opens its sound; the renderer draws its graphics.
    if (_mode == QLatin1String("cdg"))
        _master->load(_media->second.value_or(QString()), std::nullopt, at, paused);
    else
        _master->load(_media->first, _media->second, at, paused);
}

void PlaybackEngine::_on_master_down() {
    // The lyrics would run on for the seconds the master needs to come back, then jump back.
    if (_loaded) _cdg->clock(_time_pos, false, _tempo / 100.0);
}

}  // namespace velmora::playback
