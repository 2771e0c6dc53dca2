/*
 * Keeps a small state machine over what one player reports about its sound output. Reports arrive
 * through _on_prop, which stores them in _r and then runs _check; output_lost and device_listed
 * judge _r alone. _away remembers that a loss was announced, so one absence is announced once, and
 * _reloading marks the time between asking for a reopened output and learning the result. Choosing
 * another device resets both flags without a back signal.
 */
#include "velmora/mpvplayer/device_watch.h"
#include "velmora/mpvplayer/log.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/base/guard.h"

namespace velmora::mpvplayer {

namespace {

const QString AUTO = QStringLiteral("auto");
const QString NULL_AO = QStringLiteral("null");

bool is_default(const QString& device) { return device.isEmpty() || device == AUTO; }

}  // namespace

QString device_lost_text(const QString& use, const QString& device) {
    // The two-argument arg fills both places in one pass, so a "%2" inside a device name stays as
    // it is.
    return QStringLiteral("Sound device \"%1\" for %2 is not connected - playing on without it until it is back.")
        .arg(device, use);
}

QString device_back_text(const QString& use, const QString& device) {
    return QStringLiteral("Sound device \"%1\" for %2 is back - playing on it again.").arg(device, use);
}

bool output_lost(const OutputReport& r) {
    if (r.ao == NULL_AO) return true;
    // Without a list yet, a named device is not counted as lost; an empty list does make it lost.
    return !is_default(r.device) && r.listed && !r.listed->contains(r.device);
}

bool device_listed(const OutputReport& r) {
    if (!r.listed) return false;
    if (is_default(r.device)) return r.listed->size() > 1;  // something besides mpv's own "auto"
    return r.listed->contains(r.device);
}

DeviceWatch* DeviceWatch::attach(MpvProcess& player, const QString& use) { return new DeviceWatch(player, use); }

DeviceWatch::DeviceWatch(MpvProcess& player, const QString& use) : QObject(&player), _player(player), _use(use) {
    // Until the player reports its device, only the null output can count as a loss.
    _r.device = AUTO;
    logged_guard().connect(&player, &MpvProcess::property_changed, this, "_on_prop",
            [this](const QString& name, const json::Json& value) { _on_prop(name, value); });
    // A new process reports its output and its list afresh; what was lost stays lost until then.
    logged_guard().connect(&player, &MpvProcess::ready, this, "DeviceWatch", [this] {
        // With no list, device_listed is false, so a player that is away stays away until the new
        // process sends its list.
        _r.listed.reset();
        _r.ao.clear();
        _reloading = false;
    });
}

QString DeviceWatch::device_label() const {
    if (is_default(_r.device)) return QStringLiteral("default");
    const QString description = _descriptions.value(_r.device);
    return description.isEmpty() ? _r.device : description;
}

bool DeviceWatch::_null_chosen() const {
    QString ao;
    for (const QString& word : _player.command_line())
        if (word.startsWith(QLatin1String("--ao="))) ao = word.mid(5);
    return ao == NULL_AO;
}

void DeviceWatch::_on_prop(const QString& name, const json::Json& value) {
    if (name == QLatin1String("current-ao")) {
        // A value that is not text, such as JSON null, reads as no output open.
        _r.ao = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
    } else if (name == QLatin1String("audio-device-list")) {
        if (!value.is_array()) return;
        QStringList names;
        for (const json::Json& d : value) {
            if (!d.is_object() || !d.contains("name") || !d["name"].is_string()) continue;
            const QString n = QString::fromStdString(d["name"].get<std::string>());
            names << n;
            // Entries are never removed, so a device that has left the list can still be named by
            // its description in the lost sentence.
            if (d.contains("description") && d["description"].is_string())
                _descriptions.insert(n, QString::fromStdString(d["description"].get<std::string>()));
        }
        _r.listed = names;
    } else if (name == QLatin1String("audio-device")) {
        if (!value.is_string()) return;
        const QString device = QString::fromStdString(value.get<std::string>());
        // A repeated report of the same device must not clear _away, or the same loss would be
        // announced twice.
        if (device == _r.device) return;
        // Another device chosen: mpv moves to it by itself; only its own absence counts now.
        _r.device = device;
        _away = false;
        _reloading = false;
    } else {
        return;
    }
    _check();
}

// Example: "usb" leaves the list, so _away is set and lost is emitted. It is listed again while
// the output is "pulse", so "ao-reload" is sent. The output then reads "", which waits, and
// "pulse" again, which clears _away and emits back.
void DeviceWatch::_check() {
    if (_null_chosen()) return;
    const bool lost_now = output_lost(_r);
    if (!_away) {
        if (!lost_now) return;
        _away = true;
        log::warning(lcMpv(), QStringLiteral("mpv [%1] plays without its sound device %2 (output: %3)")
                                  .arg(_player.name(), _r.device, _r.ao.isEmpty() ? QStringLiteral("none") : _r.ao));
        Q_EMIT lost(device_lost_text(_use, device_label()));
        return;
    }
    if (_reloading) {
        if (_r.ao.isEmpty()) return;  // still reopening
        _reloading = false;
        if (lost_now) return;  // it did not take: the next report with the device listed tries again
        _away = false;
        Q_EMIT back(device_back_text(_use, device_label()));
        return;
    }
    if (!device_listed(_r)) return;
    if (_r.ao.isEmpty()) {
        // Nothing open: the next file opens on the device.
        _away = false;
        Q_EMIT back(device_back_text(_use, device_label()));
        return;
    }
    // Open on the null output, or where the sound server moved it: reopen on the device.
    log::info(lcMpv(), QStringLiteral("mpv [%1] reopens its output on %2").arg(_player.name(), _r.device));
    _reloading = true;
    _player.command(json::Json::array({"ao-reload"}));
}

}  // namespace velmora::mpvplayer

#include "moc_device_watch.cpp"
