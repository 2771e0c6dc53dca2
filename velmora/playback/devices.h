#pragma once
// The sound devices mpv can play to, as (mpv device name, description) pairs for the settings
// dialog. Asking means running a second mpv ("--audio-device=help"), which can make a show
// hitch, so answers are cached per mpv path.
//
// Thread-safe: the start-up warm-up and the settings dialog list on workers of their own. One
// mutex guards the cache; mpv runs outside it, and callers get copies. The GUI thread never runs
// mpv: it reads the cache and asks for a listing through list_audio_devices_async.

#include <QString>
#include <QStringList>

class QObject;

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::playback {

using AudioDevice = std::pair<QString, QString>;
using AudioDevices = std::vector<AudioDevice>;

// The entry every list starts with.
#ifdef Q_OS_WIN
inline const AudioDevice DEFAULT_AUDIO_DEVICE{QStringLiteral("auto"), QStringLiteral("Windows default sound device")};
#else
inline const AudioDevice DEFAULT_AUDIO_DEVICE{QStringLiteral("auto"), QStringLiteral("The system's default sound device")};
#endif
// How long one listing may run.
inline constexpr int LIST_DEVICES_TIMEOUT_MS = 10000;
// The default age limit of a cached list, seconds.
inline constexpr double DEVICE_CACHE_AGE_S = 600.0;

// The devices of mpv's listing text: every line "  'name' (description)", the description
// running to the last closing parenthesis of the line; mpv's own 'auto' is skipped. The result
// does not hold the default entry.
AudioDevices parse_audio_devices(const QString& listing);

// The devices of mpv's listing a host can pick, each once, in mpv's order: the sound server's
// sinks ("pulse/..."; a "pipewire/..." row only when no "pulse/..." row names the same sink),
// each sound card's own output ("alsa/sysdefault:CARD=..." and its HDMI outputs, described by
// the card's name), and every other system's devices ("wasapi/...") as listed. Left out are the
// outputs' bare defaults ("alsa", "pipewire", "jack": "auto" stands for them) and ALSA's
// plugins and conversions, unless named in `keep` (a device chosen before, shown as mpv
// describes it). The default entry stays where it is. Two rows of one description get their
// device's own name in parentheses, so a host can tell them apart.
AudioDevices pickable_audio_devices(const AudioDevices& devices, const QStringList& keep = {});

// The name mpv's other output gives the same device of the sound server ("pipewire/x" for
// "pulse/x" and the other way round); empty for any other name.
QString twin_device(const QString& name);

// The default entry, then the devices mpv lists now (no cache). Every failure (no mpv path,
// mpv missing, past the time limit, output that is no text) leaves the default entry alone;
// failures of a run are logged as "Couldn't list audio devices: <why>".
AudioDevices list_audio_devices_now(const QString& mpv_path, int timeout_ms = LIST_DEVICES_TIMEOUT_MS);

// The cached list of mpv_path when it is younger than max_age seconds; else a fresh listing,
// cached when it names at least one device besides the default entry.
AudioDevices list_audio_devices(const QString& mpv_path, double max_age = DEVICE_CACHE_AGE_S);

// The cached list of mpv_path when one younger than max_age seconds is there; never runs mpv.
std::optional<AudioDevices> cached_audio_devices(const QString& mpv_path, double max_age);

// list_audio_devices(mpv_path, max_age) on a worker thread named "audio-devices"; `done` gets
// the list on the GUI thread afterwards, unless `context` has gone by then.
void list_audio_devices_async(const QString& mpv_path, double max_age, QObject* context,
                              std::function<void(const AudioDevices&)> done);

// The monotonic clock of the cache (seconds); tests inject theirs. Thread-safe.
void set_device_cache_clock(std::function<double()> clock);

}  // namespace velmora::playback
