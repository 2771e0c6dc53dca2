#include "velmora/playback/engine.h"
#include "velmora/playback/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"

#include <QFileInfo>
#include <QTimer>

#include <climits>
#include <cmath>

namespace velmora::playback {

using mpvplayer::MpvProcess;

int truncate_int(double v) {
    if (!std::isfinite(v)) throw ValueError(QStringLiteral("cannot take a whole number of %1").arg(v));
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

PlaybackEngine::PlaybackEngine(const QString& mpv_path_, const QString& hwdec_)
    : QObject(nullptr), _mpv_path(mpv_path_), _hwdec(hwdec_) {
    // The renderer reads the engine's clock, so one injected clock drives both.
    _cdg = std::make_unique<cdg::CdgRenderer>([this] { return _clock(); });

    _fade_timer = new QTimer(this);
    _fade_timer->setInterval(50);
    connect(_fade_timer, &QTimer::timeout, this, [this] { _fade_step(); });

    _sync_timer = new QTimer(this);
    _sync_timer->setInterval(350);
    connect(_sync_timer, &QTimer::timeout, this, [this] { _sync_mirrors(); });
    _sync_timer->start();

    _last_tp_wall = _clock();
    _hang_ping_at = 0.0;
    _hang_timer = new QTimer(this);
    _hang_timer->setInterval(2000);
    connect(_hang_timer, &QTimer::timeout, this, [this] { _check_hung(); });
    _hang_timer->start();
}

// The players are Qt children and go with the engine; a process still running is killed then.
// The renderer goes first: it reads the engine's clock.
PlaybackEngine::~PlaybackEngine() { _cdg.reset(); }

PlaybackEngine::Seam PlaybackEngine::seam() {
    return Seam{_loaded,       _paused,     _time_pos,    _duration,   _mode,       _key,
                _tempo,        _audio_delay_ms, _eq,      _audio_buffer, _hwdec,    _audio_device,
                _sfx_device,   _mirror_time, _fade_timer, _sync_timer, _hang_timer, _fade_dec,
                _pic_level,    _resync_at,  _tp_seen,    _last_tp_wall, _hang_ping_at,
                _player_timings};
}

// ---- the players ---------------------------------------------------------------------------

// A player replaced or removed mid-show goes without the window waiting for its process's end.
void PlaybackEngine::_release(MpvProcess* player) {
    if (!player) return;
    player->dismiss();
    player->deleteLater();
}

MpvProcess* PlaybackEngine::create_master(std::optional<qint64> wid, const QStringList& extra) {
    // A second master would leave the first one's process running with nobody to stop it.
    if (MpvProcess* old = std::exchange(_master, nullptr)) _release(old);
    QStringList args{
        QStringLiteral("--hwdec=") + _hwdec,
        QStringLiteral("--af=") + _af_chain(),
        QStringLiteral("--audio-pitch-correction=yes"),
        QStringLiteral("--video-sync=audio"),
        QStringLiteral("--audio-device=") + _audio_device,
        QStringLiteral("--audio-exclusive=no"),
        QStringLiteral("--audio-fallback-to-null=yes"),
        QStringLiteral("--audio-buffer=") + QString::number(_audio_buffer, 'f', 2),
    };
    args << extra;
    auto* player = new MpvProcess(QStringLiteral("vid1"), _mpv_path, args, MASTER_OBSERVE, this);
    player->watch_log = true;
    // The watch hears each report first: a song's "current-ao" then finds it up to date.
    _master_watch = mpvplayer::DeviceWatch::attach(*player, QStringLiteral("karaoke"));
    connect(_master_watch, &mpvplayer::DeviceWatch::lost, this, [this](const QString& text) { Q_EMIT error(text); });
    connect(_master_watch, &mpvplayer::DeviceWatch::back, this, [this](const QString& text) { Q_EMIT status(text); });
    connect(player, &MpvProcess::property_changed, this,
            [this](const QString& name, const json::Json& value) { _on_master_prop(name, value); });
    connect(player, &MpvProcess::end_file, this,
            [this](const QString& reason, const QString& err) { _on_master_end(reason, err); });
    // Its first connection sends what was asked of it while it started (a song loaded then).
    connect(player, &MpvProcess::ready, this,
            [this, first = std::make_shared<bool>(true)] { _on_master_ready(std::exchange(*first, false)); });
    connect(player, &MpvProcess::crashed, this, [this](const QString& text) {
        _on_master_down();
        Q_EMIT error(text);
    });
    _master = player;
    player->set_timings(_player_timings);
    player->start(wid);
    return player;
}

MpvProcess* PlaybackEngine::add_mirror(const QString& name, std::optional<qint64> wid, const QStringList& extra) {
    remove_mirror(name);  // one player per name
    QStringList args{QStringLiteral("--hwdec=") + _hwdec, QStringLiteral("--aid=no"), QStringLiteral("--mute=yes")};
    args << extra;
    auto* player = new MpvProcess(name, _mpv_path, args, MIRROR_OBSERVE, this);
    connect(player, &MpvProcess::property_changed, this,
            [this, name](const QString& prop, const json::Json& value) { _on_mirror_prop(name, prop, value); });
    connect(player, &MpvProcess::ready, this, [this, name] { _on_mirror_ready(name); });
    connect(player, &MpvProcess::crashed, this, [](const QString& text) { log::warning(lcPlayback(), text); });
    _mirrors.emplace_back(name, player);
    player->set_timings(_player_timings);
    player->start(wid);
    return player;
}

MpvProcess* PlaybackEngine::mirror(const QString& name) const {
    for (const auto& [n, player] : _mirrors)
        if (n == name) return player;
    return nullptr;
}

void PlaybackEngine::remove_mirror(const QString& name) {
    MpvProcess* player = nullptr;
    for (auto it = _mirrors.begin(); it != _mirrors.end(); ++it) {
        if (it->first == name) {
            player = it->second;
            _mirrors.erase(it);
            break;
        }
    }
    _mirror_time.remove(name);
    _release(player);
}

void PlaybackEngine::create_sfx(int vol) {
    if (MpvProcess* old = std::exchange(_sfx, nullptr)) _release(old);
    const QStringList args{
        QStringLiteral("--vid=no"),
        QStringLiteral("--force-window=no"),
        QStringLiteral("--volume=%1").arg(vol),
        QStringLiteral("--audio-device=") + _sfx_device,
        QStringLiteral("--audio-exclusive=no"),
    };
    _sfx = new MpvProcess(QStringLiteral("sfx"), _mpv_path, args, mpvplayer::DEVICE_OBSERVE, this);
    _sfx_watch = mpvplayer::DeviceWatch::attach(*_sfx, QStringLiteral("sound effects"));
    connect(_sfx_watch, &mpvplayer::DeviceWatch::lost, this, [this](const QString& text) { Q_EMIT error(text); });
    connect(_sfx_watch, &mpvplayer::DeviceWatch::back, this, [this](const QString& text) { Q_EMIT status(text); });
    connect(_sfx, &MpvProcess::crashed, this, [](const QString& text) { log::warning(lcPlayback(), text); });
    _sfx->set_timings(_player_timings);
    _sfx->start(std::nullopt);
}

void PlaybackEngine::shutdown() {
    _sync_timer->stop();
    std::vector<MpvProcess*> players{_master, _sfx};
    for (const auto& [name, player] : _mirrors) players.push_back(player);
    for (MpvProcess* player : players) {
        if (!player) continue;
        try {
            player->stop();
        } catch (...) {
            // one player that fails to stop keeps none of the others running
        }
    }
}

// ---- sound effects and devices ---------------------------------------------------------------

void PlaybackEngine::play_sound(const QString& path, double vol) {
    if (!_sfx) return;
    const QFileInfo info(path);
    if (!info.isFile()) {
        Q_EMIT error(QStringLiteral("Sound file not found: ") + path);
        return;
    }
    _sfx->set(QStringLiteral("volume"), std::clamp(truncate_int(vol), 0, 100));
    // mpv resolves a relative path against its own working folder, not ours.
    _sfx->load(info.absoluteFilePath());
}

void PlaybackEngine::stop_sound() {
    if (_sfx) _sfx->stop_playback();
}

QString PlaybackEngine::karaoke_device() const {
    return _audio_device.isEmpty() ? QStringLiteral("auto") : _audio_device;
}

QMetaObject::Connection PlaybackEngine::on_state_changed(QObject* context, std::function<void()> step) {
    return connect(this, &PlaybackEngine::state_changed, context, std::move(step));
}

void PlaybackEngine::set_audio_devices(const QString& main, const QString& sfx_name) {
    _audio_device = main.isEmpty() ? QStringLiteral("auto") : main;
    _sfx_device = sfx_name.isEmpty() ? QStringLiteral("auto") : sfx_name;
    if (_master) _master->set(QStringLiteral("audio-device"), _audio_device.toStdString());
    if (_sfx) _sfx->set(QStringLiteral("audio-device"), _sfx_device.toStdString());
}

}  // namespace velmora::playback

#include "moc_engine.cpp"
