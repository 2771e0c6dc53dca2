// The two background players: their option list, sound device and buffer, start, shutdown, Stop.

#include "velmora/base/log.h"
#include "velmora/bgm/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/config/setting_rows.h"
#include "velmora/mpvplayer/device_watch.h"

#include <cmath>
#include <memory>

namespace velmora::bgm {

double BackgroundMusic::audio_buffer() const {
    // The karaoke player's buffer, read as the setting it comes from is read.
    json::Json v;
    try {
        // With no engine, or one that throws, v is null and read_setting still gives the result,
        // so the players can always be built.
        if (_engine) v = _engine->karaoke_buffer();
    } catch (...) {
        v = nullptr;
    }
    return config::read_setting(config::setting::AudioBufferSeconds, &v);
}

// The background music's own device wins unless it is empty or "same"; then the karaoke player's
// device is used, and "auto" when that is empty or asking for it throws.
QString BackgroundMusic::sound_device() const {
    const QString dev = option(config::bgm_option::Device);
    if (!dev.isEmpty() && dev != QLatin1String("same")) return dev;
    QString k;
    try {
        if (_engine) k = _engine->karaoke_device();
    } catch (...) {
        k.clear();
    }
    return k.isEmpty() ? QStringLiteral("auto") : k;
}

// Volume 0 keeps a new deck silent until it is raised on purpose. Non-exclusive output lets both
// decks share one device, and the null fallback keeps a player running when that device can't be
// opened. Songs without ReplayGain tags get a 0 dB change.
QStringList BackgroundMusic::player_args() const {
    QStringList a{QStringLiteral("--vid=no"),
                  QStringLiteral("--force-window=no"),
                  QStringLiteral("--audio-exclusive=no"),
                  QStringLiteral("--audio-fallback-to-null=yes"),
                  QStringLiteral("--audio-device=") + sound_device(),
                  QStringLiteral("--volume=0"),
                  QStringLiteral("--audio-buffer=") + QString::number(audio_buffer(), 'f', 2),
                  QStringLiteral("--gapless-audio=no"),
                  QStringLiteral("--replaygain=track"),
                  QStringLiteral("--replaygain-fallback=0")};
    if (option(config::bgm_option::Level)) a << QStringLiteral("--af=") + QLatin1String(LEVEL_FILTER);
    return a;
}

// The players are made on the first call only; later calls just refresh the tick state, hold the
// music and restart the timer.
void BackgroundMusic::start() {
    if (!_started) {
        _started = true;
        // Both decks play to one device and lose it together: the host hears of it once.
        auto said = std::make_shared<QString>();
        // Each connection copies this lambda, but the copies share one `said` through the pointer.
        // A plain string would give every copy its own last text, and both decks would report.
        auto tell = [this, said](const QString& text) {
            if (text == *said) return;
            *said = text;
            Q_EMIT message(text);
        };
        for (Deck& d : _decks) {
            auto* p = new mpvplayer::MpvProcess(QStringLiteral("bgm%1").arg(d.n + 1), _mpv_path, player_args(),
                                                QStringList{QStringLiteral("time-pos"), QStringLiteral("duration")} +
                                                    mpvplayer::DEVICE_OBSERVE,
                                                this);
            // Silent on the null output while its device is away, back on it when it returns.
            auto* watch = mpvplayer::DeviceWatch::attach(*p, QStringLiteral("background music"));
            connect(watch, &mpvplayer::DeviceWatch::lost, this, tell);
            connect(watch, &mpvplayer::DeviceWatch::back, this, tell);
            // The handlers keep this pointer, so the decks must not move in memory while their
            // players can still signal.
            Deck* dp = &d;
            connect(p, &mpvplayer::MpvProcess::property_changed, this,
                    [this, dp](const QString& name, const json::Json& value) { on_prop(*dp, name, value); });
            connect(p, &mpvplayer::MpvProcess::end_file, this,
                    [this, dp](const QString& reason, const QString& err) { on_end(*dp, reason, err); });
            connect(p, &mpvplayer::MpvProcess::file_loaded, this, [this, dp] { on_loaded(*dp); });
            connect(p, &mpvplayer::MpvProcess::ready, this, [this, dp] { _on_ready(*dp); });
            connect(p, &mpvplayer::MpvProcess::crashed, this,
                    [](const QString& text) { log::warning(bgm_log(), QStringLiteral("bgm: %1").arg(text)); });
            d.player = p;
            // Started only after the handlers are connected, so no early signal is missed.
            p->start(std::nullopt);
        }
    }
    _was_active = karaoke_active();
    _last_tick = now();
    _held = true;
    _timer->start();
    // The saved list fills an empty playlist only, so songs added before the start are not
    // overwritten.
    if (_tracks.isEmpty()) {
        const QStringList saved = option(config::bgm_option::Playlist);
        if (!saved.isEmpty()) {
            _tracks = saved;
            Q_EMIT changed();
        }
    }
}

// Works out the device again and hands it to the running players without a restart; before start()
// there are none and nothing happens.
void BackgroundMusic::follow_device() {
    for (Deck& d : _decks)
        if (d.player) d.player->set(QStringLiteral("audio-device"), sound_device().toStdString());
}

// The mailbox and timer are shut before the players, so neither brings in new work while the decks
// go away. _started stays true, so a later start() makes no new players.
void BackgroundMusic::shutdown() {
    CLOSING.store(true);
    _mailbox->close();
    _timer->stop();
    for (Deck& d : _decks) {
        if (!d.player) continue;
        try {
            d.player->stop();
        } catch (...) {
            // the other player is still stopped
        }
        // Deletion waits for the event loop, as the player may still be in the middle of a signal;
        // the null makes follow_device() and a second shutdown() skip this deck.
        d.player->deleteLater();
        d.player = nullptr;
    }
}

void BackgroundMusic::stop() {
    _held = true;
    _handoff_until = 0.0;
    _stop_pending = true;
    // Run at once so that the stop request doesn't wait for the next timer beat.
    tick();
}

}  // namespace velmora::bgm
