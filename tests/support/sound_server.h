#pragma once
// A sound server of the test's own, for tests of sound devices that come and go: PulseAudio, or
// PipeWire with its PulseAudio service and its session manager on a session bus of their own,
// all in a private runtime folder. Null sinks stand for the devices: made and pulled through
// pactl, each one recorded from its monitor. While the server runs, the test's players (and
// pactl) reach it and only it: PULSE_SERVER and PIPEWIRE_RUNTIME_DIR point at it, and are put
// back when it goes. ok() is false, and why() says why, where it could not start.

#include <QHash>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace velmora::test {

class SoundServer {
public:
    enum class Kind { pulseaudio, pipewire };

    explicit SoundServer(Kind kind);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool ok() const { return _why.isEmpty(); }
    const QString& why() const { return _why; }
    static const char* name(Kind kind) { return kind == Kind::pulseaudio ? "PulseAudio" : "PipeWire"; }

    // Plugs in a device: a sink `sink` described as `description`. False when it failed.
    // PulseAudio's null sink plays a new stream only at the end of its current block, up to 2 s
    // from its creation: there the device is a remapping of a null sink of its own, made at the
    // first plug and kept running on short blocks, so a returning device plays at once, as a
    // card does.
    bool plug(const QString& sink, const QString& description);
    // The source that records what plays on the sink (and stays through its pulls).
    QString monitor(const QString& sink) const;
    // Pulls it out again. False when it failed.
    bool pull(const QString& sink);
    // The sink the server plays to when nobody names one ("" before it has one).
    QString default_sink();

    // Runs pactl against the server; its output, or none when it failed.
    std::optional<QString> pactl(const QStringList& args);

private:
    bool _start(const QString& program, const QStringList& args, const QHash<QString, QString>& env);
    bool _wait_for(const QString& path);

    QTemporaryDir _dir{QStringLiteral("/tmp/vsnd-XXXXXX")};
    QString _why;
    std::vector<std::unique_ptr<QProcess>> _procs;
    Kind _kind;
    QHash<QString, QString> _modules;  // module index by sink
    QHash<QString, QProcess*> _keepers;  // by sink: a recording that keeps its null sink on short blocks
    QByteArray _old_pulse_server, _old_pipewire_dir;
};

// The sound a monitor source carries, recorded (8 kHz mono): heard() once a sample louder than
// silence came.
class SinkRecorder : public QObject {
public:
    explicit SinkRecorder(const QString& source);
    ~SinkRecorder() override;
    bool heard() const { return _heard_at.has_value(); }
    // When the first sound came.
    std::optional<std::chrono::steady_clock::time_point> heard_at() const { return _heard_at; }

private:
    void _read();

    QProcess* _proc = nullptr;
    std::optional<std::chrono::steady_clock::time_point> _heard_at;
    QByteArray _rest;
};

}  // namespace velmora::test
