#pragma once
// The sound outputs of the karaoke side: the devices the master and the sound effects play to
// and the master's audio buffer, the windowless sound-effect player ("sfx") that plays the
// soundboard, and the device watches that say when a device goes away and comes back
// (mpvplayer/device_watch.h). The devices mpv can list are devices.h's.
//
// Lives on the GUI thread; the effect player is a Qt child of the owner given at construction
// (the engine, whose players all go with it).

#include "velmora/config/setting_rows.h"
#include "velmora/mpvplayer/device_watch.h"
#include "velmora/mpvplayer/mpv_process.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace velmora::playback {

class SoundOutputs : public QObject {
    Q_OBJECT
public:
    explicit SoundOutputs(QObject* owner) : _owner{owner} {}

    // The master's options of its output: the device, shared, the null output when the device
    // is away, and the buffer.
    QStringList master_options() const;
    // Watches the sound device of a master just made ("karaoke").
    void watch_master(mpvplayer::MpvProcess& master);
    // Creates and starts the effect player at a volume (0..100); one before is released first.
    void create_sfx(int volume, const QString& mpv_path, const mpvplayer::Timings& timings);

    // Plays one sound file on the effect player at a volume of its own (cut toward zero, limited
    // to 0..100), replacing an effect still playing; a path that is no regular file gives
    // "Sound file not found: <path>" on error.
    void play_sound(const QString& path, double volume);
    void stop_sound();
    // Moves the master and the effects to these devices live; empty means "auto".
    void set_devices(const QString& main, const QString& sfx, mpvplayer::MpvProcess* master);
    // The audio buffer in seconds of the next master made.
    void set_audio_buffer(double seconds) { _audio_buffer = seconds; }
    // Whether the master plays without its device now.
    bool master_away() const { return _master_watch && _master_watch->away(); }

    mpvplayer::MpvProcess* sfx() const { return _sfx; }
    // The watches of the master's and the effects' sound devices (null without the player).
    mpvplayer::DeviceWatch* master_watch() const { return _master_watch; }
    mpvplayer::DeviceWatch* sfx_watch() const { return _sfx_watch; }
    const QString& audio_device() const { return _audio_device; }
    const QString& sfx_device() const { return _sfx_device; }
    double audio_buffer() const { return _audio_buffer; }

    // The outputs' state by reference, for the engine's seam (tests and diagnostics).
    struct Seam {
        double& audio_buffer;
        QString& audio_device;
        QString& sfx_device;
    };
    Seam seam() { return Seam{_audio_buffer, _audio_device, _sfx_device}; }

Q_SIGNALS:
    // A device went away, a sound file is missing; a device is back.
    void error(const QString& text);
    void status(const QString& text);

private:
    // Passes a watch's sentences on.
    void tell(mpvplayer::DeviceWatch* watch);

    QObject* _owner;
    mpvplayer::MpvProcess* _sfx = nullptr;
    QPointer<mpvplayer::DeviceWatch> _master_watch;
    QPointer<mpvplayer::DeviceWatch> _sfx_watch;
    QString _audio_device = QStringLiteral("auto");
    double _audio_buffer = config::setting::AudioBufferSeconds.fallback;
    QString _sfx_device = QStringLiteral("auto");
};

}  // namespace velmora::playback
