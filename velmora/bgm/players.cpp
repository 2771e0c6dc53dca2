// The two background players: their option list, sound device and buffer, start, shutdown, Stop.

#include "velmora/base/log.h"
#include "velmora/bgm/log.h"
#include "velmora/bgm/engine.h"

#include <cmath>

namespace velmora::bgm {

double BackgroundMusic::_buffer() const {
    json::Json v = 0.5;
    try {
        if (_engine) v = _engine->karaoke_buffer();
    } catch (...) {
        v = 0.5;
    }
    double b = 0.5;
    if (v.is_number()) {
        b = v.get<double>();
    } else if (v.is_string()) {
        QString t = QString::fromStdString(v.get<std::string>()).trimmed();
        bool ok = false;
        double x = t.toDouble(&ok);
        b = t.isEmpty() ? 0.5 : (ok ? x : 0.5);
    } else if (v.is_boolean()) {
        b = v.get<bool>() ? 1.0 : 0.5;
    }
    if (!std::isfinite(b) || b == 0.0) b = 0.5;
    return std::clamp(b, 0.1, 2.0);
}

QString BackgroundMusic::_device() const {
    QString dev;
    auto it = _opt.find("bgm_device");
    if (it != _opt.end() && it->is_string()) dev = QString::fromStdString(it->get<std::string>());
    if (!dev.isEmpty() && dev != QLatin1String("same")) return dev;
    QString k;
    try {
        if (_engine) k = _engine->karaoke_device();
    } catch (...) {
        k.clear();
    }
    return k.isEmpty() ? QStringLiteral("auto") : k;
}

QStringList BackgroundMusic::_args() const {
    QStringList a{QStringLiteral("--vid=no"),
                  QStringLiteral("--force-window=no"),
                  QStringLiteral("--audio-exclusive=no"),
                  QStringLiteral("--audio-fallback-to-null=yes"),
                  QStringLiteral("--audio-device=") + _device(),
                  QStringLiteral("--volume=0"),
                  QStringLiteral("--audio-buffer=") + QString::number(_buffer(), 'f', 2),
                  QStringLiteral("--gapless-audio=no"),
                  QStringLiteral("--replaygain=track"),
                  QStringLiteral("--replaygain-fallback=0")};
    if (flag("bgm_level")) a << QStringLiteral("--af=") + QLatin1String(LEVEL_FILTER);
    return a;
}

void BackgroundMusic::start() {
    if (!_started) {
        _started = true;
        for (Deck& d : _decks) {
            auto* p = new mpvplayer::MpvProcess(QStringLiteral("bgm%1").arg(d.n + 1), _mpv_path, _args(),
                                                {QStringLiteral("time-pos"), QStringLiteral("duration")}, this);
            Deck* dp = &d;
            connect(p, &mpvplayer::MpvProcess::property_changed, this,
                    [this, dp](const QString& name, const json::Json& value) { _on_prop(*dp, name, value); });
            connect(p, &mpvplayer::MpvProcess::end_file, this,
                    [this, dp](const QString& reason, const QString& err) { _on_end(*dp, reason, err); });
            connect(p, &mpvplayer::MpvProcess::file_loaded, this, [this, dp] { _on_loaded(*dp); });
            connect(p, &mpvplayer::MpvProcess::ready, this, [this, dp] { _on_ready(*dp); });
            connect(p, &mpvplayer::MpvProcess::crashed, this,
                    [](const QString& text) { log::warning(bgm_log(), QStringLiteral("bgm: %1").arg(text)); });
            d.player = p;
            p->start(std::nullopt);
        }
    }
    _was_active = _karaoke_active();
    _last_tick = now();
    _held = true;
    _timer->start();
    auto it = _opt.find("bgm_playlist");
    if (_tracks.isEmpty() && it != _opt.end() && it->is_array() && !it->empty()) {
        for (const auto& v : *it)
            _tracks << (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
        Q_EMIT changed();
    }
}

void BackgroundMusic::follow_device() {
    for (Deck& d : _decks)
        if (d.player) d.player->set(QStringLiteral("audio-device"), _device().toStdString());
}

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
        d.player->deleteLater();
        d.player = nullptr;
    }
}

void BackgroundMusic::stop() {
    _held = true;
    _handoff_until = 0.0;
    _stop_pending = true;
    _tick();
}

}  // namespace velmora::bgm
