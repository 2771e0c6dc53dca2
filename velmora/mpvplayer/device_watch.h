#pragma once
// The sound output of one player, watched: whether the device it was told to use is there and
// whether mpv plays into it. A device pulled out while the player uses it either ends the
// stream, leaving mpv playing into nothing or its null output (PulseAudio), or has the sound
// server move the stream to another device (PipeWire); either way the watch says so in one sentence, and as soon as the device is
// listed again it has mpv reopen its output ("ao-reload") and says that too, mid-song, without
// a new file. A player whose command line sends it to the null output has no device to lose.
//
// The player observes DEVICE_OBSERVE; the watch reads those reports (the device chosen comes as
// "audio-device", from the command line or the last setting) and nothing else.
//
// Lives on the GUI thread, a child of its player.

#include "velmora/base/json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::mpvplayer {

class MpvProcess;

// The properties a watched player observes, besides its own.
inline const QStringList DEVICE_OBSERVE = {QStringLiteral("current-ao"), QStringLiteral("audio-device-list"),
                                           QStringLiteral("audio-device")};

// The host's sentences: `use` says what plays ("karaoke", "background music", "sound effects"),
// `device` the device as the host knows it (its description, else its name).
QString device_lost_text(const QString& use, const QString& device);
QString device_back_text(const QString& use, const QString& device);

// What the watch knows of one player from its reports, and the two questions it asks of it.
struct OutputReport {
    QString device;                         // the device the player was told: "auto" for the default
    std::optional<QStringList> listed;      // the devices mpv sees; none before the first report
    QString ao;                             // the output mpv opened: "" while none is open, "null"
};
// Whether the player plays without its device: a chosen device mpv does not list, or the
// null output.
bool output_lost(const OutputReport& r);
// Whether the device it lost is there again: listed (the default: any device listed).
bool device_listed(const OutputReport& r);

class DeviceWatch : public QObject {
    Q_OBJECT
public:
    // Watches `player` (which must observe DEVICE_OBSERVE) and becomes its child.
    static DeviceWatch* attach(MpvProcess& player, const QString& use);

    // The player plays without its device now.
    bool away() const { return _away; }
    // The device as the host knows it: its description from mpv's list, else its name.
    QString device_label() const;

Q_SIGNALS:
    void lost(const QString& text);
    void back(const QString& text);

private:
    DeviceWatch(MpvProcess& player, const QString& use);
    void _on_prop(const QString& name, const json::Json& value);
    void _check();
    bool _null_chosen() const;

    MpvProcess& _player;
    QString _use;
    OutputReport _r;
    QHash<QString, QString> _descriptions;  // every device's description seen, by name
    bool _away = false;
    bool _reloading = false;  // "ao-reload" sent; the next output opened tells how it went
};

}  // namespace velmora::mpvplayer
