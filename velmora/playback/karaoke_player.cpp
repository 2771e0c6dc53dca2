/*
 * Runs one master player and a list of named, muted mirrors that repeat its picture, each as its
 * own mpv process. Mirror position reports are kept by name, and the lock compares them with the
 * master's position to decide which mirror has to seek. Song starts, stops, plain commands and
 * brightness fan out to the mirrors in the order they were added. Players are parented to the
 * owner, but one that is replaced or removed is dismissed and released here.
 */
#include "velmora/playback/karaoke_player.h"
#include "velmora/playback/log.h"

#include "velmora/base/log.h"
#include "velmora/base/guard.h"

#include <QObject>

#include <cmath>

namespace velmora::playback {

using mpvplayer::MpvProcess;

namespace {

// A mirror may drift this far unseen, and one sent back lands this far ahead of the master
// (the time the seek takes).
constexpr double DRIFT_S = 0.15;
constexpr double SEEK_LEAD_S = 0.04;

}  // namespace

KaraokePlayer::KaraokePlayer(QObject* owner, const QString& mpv_path, const QString& hwdec)
    : _owner(owner), _mpv_path(mpv_path), _hwdec(hwdec) {}

// Null is accepted, which remove_mirror relies on for an unknown name. Deletion waits for the
// event loop, so a player may be released while one of its own signals is still being handled.
void KaraokePlayer::release(MpvProcess* player) {
    if (!player) return;
    player->dismiss();
    player->deleteLater();
}

MpvProcess* KaraokePlayer::create_master(std::optional<qint64> wid, const QStringList& args,
                                         const std::function<void(MpvProcess&)>& wire) {
    // A second master would leave the first one's process running with nobody to stop it.
    if (MpvProcess* old = std::exchange(_master, nullptr)) release(old);
    auto* player = new MpvProcess(QStringLiteral("vid1"), _mpv_path, args, MASTER_OBSERVE, _owner);
    player->watch_log = true;
    // The caller's connections are made before start, so no early signal of the process is missed.
    wire(*player);
    _master = player;
    player->set_timings(_timings);
    player->start(wid);
    return player;
}

MpvProcess* KaraokePlayer::add_mirror(const QString& name, std::optional<qint64> wid, const QStringList& extra,
                                      std::function<void()> ready) {
    remove_mirror(name);  // one player per name
    QStringList args{QStringLiteral("--hwdec=") + _hwdec, QStringLiteral("--aid=no"), QStringLiteral("--mute=yes")};
    args << extra;
    auto* player = new MpvProcess(name, _mpv_path, args, MIRROR_OBSERVE, _owner);
    // The name is captured by value because the connection outlives this call.
    logged_guard().connect(player, &MpvProcess::property_changed, _owner, "on_mirror_prop",
                     [this, name](const QString& prop, const json::Json& value) { on_mirror_prop(name, prop, value); });
    logged_guard().connect(player, &MpvProcess::ready, _owner, "add_mirror", std::move(ready));
    logged_guard().connect(player, &MpvProcess::crashed, _owner, "add_mirror",
                     [](const QString& text) { log::warning(lcPlayback(), text); });
    _mirrors.emplace_back(name, player);
    player->set_timings(_timings);
    player->start(wid);
    return player;
}

MpvProcess* KaraokePlayer::mirror(const QString& name) const {
    for (const auto& [n, player] : _mirrors)
        if (n == name) return player;
    return nullptr;
}

void KaraokePlayer::remove_mirror(const QString& name) {
    MpvProcess* player = nullptr;
    for (auto it = _mirrors.begin(); it != _mirrors.end(); ++it) {
        if (it->first == name) {
            player = it->second;
            _mirrors.erase(it);
            break;
        }
    }
    // Without this, a new mirror of the same name would be judged by the old one's position.
    _mirror_time.remove(name);
    release(player);
}

void KaraokePlayer::on_mirror_prop(const QString& mirror_name, const QString& name, const json::Json& value) {
    // A report without a number is dropped and the last known position stays.
    if (name == QLatin1String("time-pos") && value.is_number()) _mirror_time.insert(mirror_name, value.get<double>());
}

void KaraokePlayer::lock_mirrors(double t) {
    for (const auto& [name, player] : _mirrors) {
        const auto it = _mirror_time.constFind(name);
        if (it == _mirror_time.constEnd()) continue;
        // A mirror that is restarting is aligned when it is ready.
        if (!player->alive()) continue;
        // With the master at 10.0, a mirror at 9.9 is left alone, while one at 9.8 is sent to
        // 10.04.
        if (std::abs(*it - t) > DRIFT_S) {
            player->command(json::Json::array({"seek", t + SEEK_LEAD_S, "absolute+exact"}));
            // Recorded as aligned at once, so the next pass does not repeat the seek before the
            // mirror has reported again.
            _mirror_time.insert(name, t);
        }
    }
}

void KaraokePlayer::start_mirrors(const std::optional<QString>& video, double start, double speed) {
    for (const auto& [name, player] : _mirrors) {
        // Replaces the previous song's position, which the lock would otherwise take for drift.
        _mirror_time.insert(name, start);
        if (video) {
            const MpvProcess::Batch batch(*player);
            player->set(QStringLiteral("speed"), speed);
            player->load(*video, std::nullopt, start, false);
        } else {
            player->stop_playback();
        }
    }
}

void KaraokePlayer::stop_mirrors() {
    for (const auto& [name, player] : _mirrors) player->stop_playback();
}

void KaraokePlayer::command_mirrors(const json::Json& cmd) {
    for (const auto& [name, player] : _mirrors) player->command(cmd);
}

void KaraokePlayer::set_on_mirrors(const QString& name, const json::Json& value) {
    for (const auto& [mirror_name, player] : _mirrors) player->set(name, value);
}

void KaraokePlayer::set_brightness(int b) {
    // Unset differs from 0, so a first level of 0 is still sent; after that only changes go out.
    if (_brightness == b) return;
    _brightness = b;
    if (_master) _master->set(QStringLiteral("brightness"), b);
    set_on_mirrors(QStringLiteral("brightness"), b);
}

void KaraokePlayer::reset_brightness() {
    if (!_brightness) return;
    _brightness.reset();
    if (_master) _master->set(QStringLiteral("brightness"), 0);
    set_on_mirrors(QStringLiteral("brightness"), 0);
}

}  // namespace velmora::playback
