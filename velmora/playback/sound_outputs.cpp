/*
 * Keeps the chosen device names and puts them to use in two ways: as start options when a player
 * is made, and as live property changes on players that already run. The effect player is made,
 * replaced and fed here, while the master is only passed in. What the device watches of both
 * report leaves through this object's own error and status signals.
 */
#include "velmora/playback/sound_outputs.h"
#include "velmora/playback/engine.h"
#include "velmora/playback/karaoke_player.h"
#include "velmora/playback/log.h"

#include "velmora/base/log.h"
#include "velmora/base/guard.h"

#include <QFileInfo>

#include <algorithm>

namespace velmora::playback {

using mpvplayer::MpvProcess;

// Read when a master is made, so a later buffer change doesn't reach one that runs. The buffer
// goes out with two decimals: 0.2 becomes "0.20".
QStringList SoundOutputs::master_options() const {
    return {
        QStringLiteral("--audio-device=") + _audio_device,
        QStringLiteral("--audio-exclusive=no"),
        QStringLiteral("--audio-fallback-to-null=yes"),
        QStringLiteral("--audio-buffer=") + QString::number(_audio_buffer, 'f', 2),
    };
}

void SoundOutputs::tell(mpvplayer::DeviceWatch* watch) {
    logged_guard().connect(watch, &mpvplayer::DeviceWatch::lost, this, "error",
                           [this](const QString& text) { Q_EMIT error(text); });
    logged_guard().connect(watch, &mpvplayer::DeviceWatch::back, this, "status",
                           [this](const QString& text) { Q_EMIT status(text); });
}

void SoundOutputs::watch_master(MpvProcess& master) {
    _master_watch = mpvplayer::DeviceWatch::attach(master, QStringLiteral("karaoke"));
    tell(_master_watch);
}

void SoundOutputs::create_sfx(int vol, const QString& mpv_path, const mpvplayer::Timings& timings) {
    // The member is null before the release begins, so nothing reached from there can use the old
    // player.
    KaraokePlayer::release(std::exchange(_sfx, nullptr));
    const QStringList args{
        QStringLiteral("--vid=no"),
        QStringLiteral("--force-window=no"),
        QStringLiteral("--volume=%1").arg(vol),
        QStringLiteral("--audio-device=") + _sfx_device,
        QStringLiteral("--audio-exclusive=no"),
    };
    _sfx = new MpvProcess(QStringLiteral("sfx"), mpv_path, args, mpvplayer::DEVICE_OBSERVE, _owner);
    _sfx_watch = mpvplayer::DeviceWatch::attach(*_sfx, QStringLiteral("sound effects"));
    tell(_sfx_watch);
    // A crash of the effect player is only logged; the error signal stays quiet.
    logged_guard().connect(_sfx, &MpvProcess::crashed, this, "create_sfx",
                           [](const QString& text) { log::warning(lcPlayback(), text); });
    // The waits and connections are in place before the process starts, so its first reports
    // aren't missed.
    _sfx->set_timings(timings);
    _sfx->start(std::nullopt);
}

void SoundOutputs::play_sound(const QString& path, double vol) {
    if (!_sfx) return;
    const QFileInfo info(path);
    if (!info.isFile()) {
        Q_EMIT error(QStringLiteral("Sound file not found: ") + path);
        return;
    }
    // Set before the load so the sound starts at its own level: 79.9 gives 79, 130 gives 100.
    _sfx->set(QStringLiteral("volume"), std::clamp(truncate_int(vol), 0, 100));
    // mpv resolves a relative path against its own working folder, not ours.
    _sfx->load(info.absoluteFilePath());
}

void SoundOutputs::stop_sound() {
    if (_sfx) _sfx->stop_playback();
}

// The names are stored even without a player; the next master_options or create_sfx picks them up.
void SoundOutputs::set_devices(const QString& main, const QString& sfx_name, MpvProcess* master) {
    _audio_device = main.isEmpty() ? QStringLiteral("auto") : main;
    _sfx_device = sfx_name.isEmpty() ? QStringLiteral("auto") : sfx_name;
    if (master) master->set(QStringLiteral("audio-device"), _audio_device.toStdString());
    if (_sfx) _sfx->set(QStringLiteral("audio-device"), _sfx_device.toStdString());
}

}  // namespace velmora::playback

#include "moc_sound_outputs.cpp"
