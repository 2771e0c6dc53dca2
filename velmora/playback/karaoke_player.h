#pragma once
// The karaoke player: one master mpv process ("vid1") that plays the song's sound through the
// filter chain and draws its video on the first audience screen, and muted mirrors without an
// audio track that draw the same picture on the host's preview and the other audience screens.
// It makes, replaces and releases those processes, sends what every picture of the song gets
// alike (speed, pause, brightness, a seek, a stop) and holds the mirrors on the master's
// position (the mirror lock). What the song is, and when each of that is sent, is the engine's
// (engine.h); the sound devices are the sound outputs' (sound_outputs.h).
//
// Lives on the GUI thread. The processes are Qt children of the owner given at construction,
// and every report of theirs is delivered in its context.

#include "velmora/base/json.h"
#include "velmora/mpvplayer/mpv_process.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace velmora::playback {

// The properties the master and each mirror report.
// (the last three are the device watch's, mpvplayer/device_watch.h)
inline const QStringList MASTER_OBSERVE = {QStringLiteral("time-pos"),          QStringLiteral("duration"),
                                           QStringLiteral("pause"),             QStringLiteral("current-ao"),
                                           QStringLiteral("audio-device-list"), QStringLiteral("audio-device")};
inline const QStringList MIRROR_OBSERVE = {QStringLiteral("time-pos")};

class KaraokePlayer {
public:
    KaraokePlayer(QObject* owner, const QString& mpv_path, const QString& hwdec);

    // Creates the master with these options (the one before stopped and released first); `wire`
    // connects to it before it starts on window wid.
    mpvplayer::MpvProcess* create_master(std::optional<qint64> wid, const QStringList& args,
                                         const std::function<void(mpvplayer::MpvProcess&)>& wire);
    // Creates and starts a muted mirror without audio track, the extra options last; one of the
    // same name is stopped and released first. `ready` runs on each of its connections.
    mpvplayer::MpvProcess* add_mirror(const QString& name, std::optional<qint64> wid, const QStringList& extra,
                                      std::function<void()> ready);
    // Stops and releases the mirror of that name; an unknown name does nothing.
    void remove_mirror(const QString& name);
    // The mirror of that name, or null.
    mpvplayer::MpvProcess* mirror(const QString& name) const;

    // A mirror's report: its position is what the mirror lock compares.
    void on_mirror_prop(const QString& mirror, const QString& name, const json::Json& value);
    // Sends every mirror that is up and has drifted from the master's position t back to it.
    void lock_mirrors(double t);

    // A song starts at `start` seconds: each mirror counts as there; with a video it opens the
    // file at that speed, else it stops.
    void start_mirrors(const std::optional<QString>& video, double start, double speed);
    void stop_mirrors();
    // One command, or one property, to every mirror.
    void command_mirrors(const json::Json& cmd);
    void set_on_mirrors(const QString& name, const json::Json& value);
    // The brightness of the master and every mirror (-100 black .. 0 normal), sent when it
    // changes; reset_brightness sends 0 when a brightness was set.
    void set_brightness(int b);
    void reset_brightness();

    // The waits every player created from now on gets.
    const mpvplayer::Timings& timings() const { return _timings; }
    const QString& mpv_path() const { return _mpv_path; }
    const QString& hwdec() const { return _hwdec; }
    mpvplayer::MpvProcess* master() const { return _master; }
    // Mirrors in the order they were added.
    using Mirrors = std::vector<std::pair<QString, mpvplayer::MpvProcess*>>;
    const Mirrors& mirrors() const { return _mirrors; }
    // Each mirror's last known position in seconds.
    const QHash<QString, double>& mirror_time() const { return _mirror_time; }

    // The player's state by reference, for the engine's seam (tests and diagnostics).
    struct Seam {
        QString& hwdec;
        QHash<QString, double>& mirror_time;
        std::optional<int>& brightness;
        mpvplayer::Timings& timings;
    };
    Seam seam() { return Seam{_hwdec, _mirror_time, _brightness, _timings}; }

    // A player replaced or removed mid-show goes without the window waiting for its process's
    // end (the effect player too); null does nothing.
    static void release(mpvplayer::MpvProcess* player);

private:

    QObject* _owner;
    mpvplayer::Timings _timings;
    QString _mpv_path;
    QString _hwdec;
    mpvplayer::MpvProcess* _master = nullptr;
    Mirrors _mirrors;
    QHash<QString, double> _mirror_time;
    // The brightness last sent; none while the picture is as it is.
    std::optional<int> _brightness;
};

}  // namespace velmora::playback
