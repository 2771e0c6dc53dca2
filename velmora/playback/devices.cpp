/*
 * Runs mpv to learn which sound outputs it offers, filters that list for a picker and remembers it
 * per mpv path. A lookup reads the clock, then checks the cache; on a miss it runs mpv, decodes
 * and parses the text, and stores the result only if a real device was found. One mutex guards
 * both the cache and its clock, and it is released while mpv runs. Filtering for the picker is a
 * separate step that callers apply to a list, so the cache holds unfiltered lists.
 */
#include "velmora/playback/devices.h"
#include "velmora/playback/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/platform/processes/child_run.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <mutex>

namespace velmora::playback {
namespace {

struct CacheEntry {
    double made = 0.0;
    AudioDevices devices;
};

// The listings made so far, by mpv path ("" for none); never pruned.
std::mutex cache_mutex;
QHash<QString, CacheEntry> DEV_CACHE;
std::function<double()> cache_clock = mpvplayer::monotonic_seconds;

// The clock is copied under the lock and called outside it. This function takes the mutex itself,
// so callers must call it before they lock, or they would deadlock.
double cache_now() {
    std::function<double()> clock;
    {
        std::lock_guard lock(cache_mutex);
        clock = cache_clock;
    }
    return clock();
}

// Text in the system's own encoding with line ends made line feeds; throws when it is no text.
QString decode(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::System);
    QString text = decoder(bytes);
    if (decoder.hasError()) throw ValueError(QStringLiteral("the listing is not readable text"));
    // CRLF goes first; replacing lone carriage returns first would turn each CRLF into two line
    // feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

AudioDevices parse_audio_devices(const QString& listing) {
    // The greedy second group keeps inner parentheses: 'x/y' (Card (HDMI)) gives "Card (HDMI)".
    static const QRegularExpression line(QStringLiteral(R"(^\s*'([^']+)'\s*\((.*)\)\s*$)"),
                                         QRegularExpression::MultilineOption);
    AudioDevices devices;
    for (auto it = line.globalMatch(listing); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        if (name == QLatin1String("auto")) continue;
        devices.emplace_back(name, m.captured(2));
    }
    return devices;
}

namespace {

const QString PULSE = QStringLiteral("pulse/");
const QString PIPEWIRE = QStringLiteral("pipewire/");
const QString ALSA = QStringLiteral("alsa/");

// A sound card's own outputs among ALSA's rows, and the card's part of their description
// ("HDA Intel PCH, ALC892 Analog/Default Audio Device" names the card before its last slash).
bool is_card_output(const QString& name) {
    return name.startsWith(ALSA + QStringLiteral("sysdefault:CARD=")) || name.startsWith(ALSA + QStringLiteral("hdmi:CARD="));
}

QString card_description(const QString& description) {
    const qsizetype slash = description.lastIndexOf(QLatin1Char('/'));
    // Without a slash, or with one only at the very start, the whole description stays, so the
    // result is not cut to nothing.
    return slash > 0 ? description.left(slash) : description;
}

}  // namespace

QString twin_device(const QString& name) {
    if (name.startsWith(PULSE)) return PIPEWIRE + name.mid(PULSE.size());
    if (name.startsWith(PIPEWIRE)) return PULSE + name.mid(PIPEWIRE.size());
    return QString();
}

AudioDevices pickable_audio_devices(const AudioDevices& devices, const QStringList& keep) {
    // Collected up front so that a "pipewire/" row is dropped even when its "pulse/" twin comes
    // later in the list.
    QSet<QString> names;
    for (const AudioDevice& d : devices) names.insert(d.first);
    AudioDevices kept;
    for (const auto& [name, description] : devices) {
        // Tested before `keep`, so a kept "pipewire/" name also goes when its twin is listed.
        if (name.startsWith(PIPEWIRE) && names.contains(twin_device(name))) continue;
        if (name == DEFAULT_AUDIO_DEVICE.first || keep.contains(name)) {
            kept.emplace_back(name, description);
        } else if (!name.contains(QLatin1Char('/'))) {
            continue;
        } else if (name.startsWith(ALSA)) {
            if (!is_card_output(name)) continue;
            kept.emplace_back(name, card_description(description));
        } else {
            kept.emplace_back(name, description);
        }
    }
    // Counted after the ALSA descriptions were shortened, since two outputs of one card often
    // become equal only then. "alsa/sysdefault:CARD=PCH" would get " (sysdefault:CARD=PCH)"
    // appended.
    QHash<QString, int> uses;
    for (const AudioDevice& d : kept) ++uses[d.second];
    for (AudioDevice& d : kept)
        if (uses.value(d.second) > 1)
            d.second += QStringLiteral(" (%1)").arg(d.first.mid(d.first.indexOf(QLatin1Char('/')) + 1));
    return kept;
}

AudioDevices _list_audio_devices(const QString& mpv_path, int timeout_ms) {
    AudioDevices result{DEFAULT_AUDIO_DEVICE};
    if (mpv_path.isEmpty()) return result;
    try {
        const platform::ChildRun run = platform::run_child(
            mpv_path, {QStringLiteral("--config=no"), QStringLiteral("--audio-device=help")}, timeout_ms);
        // Output of a run that timed out is discarded whole, not parsed in part.
        if (!run.started || run.timed_out) throw OSError(run.error);
        // Both streams are searched; the line feed between them keeps the last line of one from
        // merging with the first of the other.
        const QString text = decode(run.out) + QLatin1Char('\n') + decode(run.err);
        for (AudioDevice& d : parse_audio_devices(text)) result.push_back(std::move(d));
    } catch (const std::exception& e) {
        log::warning(lcPlayback(), QStringLiteral("Couldn't list audio devices: %1").arg(QString::fromUtf8(e.what())));
    }
    return result;
}

AudioDevices list_audio_devices(const QString& mpv_path, double max_age) {
    const QString key = mpv_path;  // an empty path is its own key, ""
    const double now = cache_now();  // the entry's time is that of the call
    {
        // The lock ends with this block, so two callers that miss together each run mpv and the
        // later insert wins.
        std::lock_guard lock(cache_mutex);
        auto it = DEV_CACHE.constFind(key);
        if (it != DEV_CACHE.constEnd() && now - it->made < max_age) return it->devices;
    }
    AudioDevices devices = _list_audio_devices(mpv_path);
    // A list of one is just the default entry, as after a failure; leaving it out of the cache
    // makes the next call ask mpv again.
    if (devices.size() > 1) {
        std::lock_guard lock(cache_mutex);
        DEV_CACHE.insert(key, CacheEntry{now, devices});
    }
    return devices;
}

std::optional<AudioDevices> cached_audio_devices(const QString& mpv_path, double max_age) {
    const double now = cache_now();
    std::lock_guard lock(cache_mutex);
    auto it = DEV_CACHE.constFind(mpv_path);
    // An entry exactly max_age old already counts as stale, as in list_audio_devices.
    if (it == DEV_CACHE.constEnd() || now - it->made >= max_age) return std::nullopt;
    return it->devices;
}

void list_audio_devices_async(const QString& mpv_path, double max_age, QObject* context,
                              std::function<void(const AudioDevices&)> done) {
    // Path and age are captured by value because the worker may run after the caller's references
    // are gone.
    threads::run_then<AudioDevices>(
        QStringLiteral("audio-devices"), context, [mpv_path, max_age] { return list_audio_devices(mpv_path, max_age); },
        [done = std::move(done)](AudioDevices devices) { done(devices); });
}

void set_device_cache_clock(std::function<double()> clock) {
    std::lock_guard lock(cache_mutex);
    // An empty function brings back the monotonic clock. Entries already cached keep the times of
    // the former clock.
    cache_clock = clock ? std::move(clock) : mpvplayer::monotonic_seconds;
}

}  // namespace velmora::playback
