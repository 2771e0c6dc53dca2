// The Audio page: where the karaoke audio and the pads sound, from the devices mpv reports.
// Listing runs a second mpv, which can make a running show hitch, so while a song or a music
// track is loaded the page takes a listing of the last 12 hours; otherwise it always lists
// afresh, so newly plugged devices appear. The listing runs on a worker: the page opens at once
// with the last list known (or the default entry and the stored choices) and fills in when the
// fresh list arrives.

#include "velmora/config/tools.h"
#include "velmora/playback/devices.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <limits>
#include <optional>

namespace velmora::ui::dialogs {

namespace {

// How old a cached listing may be while the show is playing, seconds.
constexpr double PLAYING_LISTING_AGE_S = 43200.0;

// Selects the item holding `value`; a device that is not listed gets its own item, so an
// untouched Save keeps it: "(not connected)" once a listing has said so, its bare name while the
// listing is still running.
void select_device(QComboBox* combo, const QString& value, bool listed) {
    int i = combo->findData(value);
    // One sink of the sound server, saved under the name of mpv's other output for it.
    if (i < 0 && !playback::twin_device(value).isEmpty()) i = combo->findData(playback::twin_device(value));
    if (i < 0 && value != QLatin1String("auto") && value != QLatin1String("same")) {
        combo->addItem(listed ? QStringLiteral("(not connected) ") + value : value, value);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

// Refills `combo` with the devices of `devices` a host can pick after its fixed first items,
// keeping the device chosen in it.
void fill_devices(QComboBox* combo, int fixed, const playback::AudioDevices& devices, const QString& chosen,
                  bool listed) {
    while (combo->count() > fixed) combo->removeItem(combo->count() - 1);
    for (const auto& [name, description] : playback::pickable_audio_devices(devices, {chosen}))
        combo->addItem(description, name);
    select_device(combo, chosen, listed);
}

}  // namespace

QWidget* SettingsDialog::_audio_tab() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);

    auto* help = new QLabel(QStringLiteral(
#ifdef Q_OS_WIN
        "<b>Sharing the sound card with other apps</b><br>Velmora Host always uses Windows' shared audio mode, so "
        "it can play through the same device as your other music programs at the same time.<br><br>If karaoke is "
        "silent while another music program is open, that program is probably using <b>ASIO</b>, which can lock "
        "the device. Fix it one of these ways:<br>&bull; In that program's audio settings, pick the same device "
        "with <b>WASAPI</b> (not ASIO), or<br>&bull; Send karaoke to a <b>different output</b> below (a second "
#else
        "<b>Sharing the sound card with other apps</b><br>Velmora Host always plays through the sound server's "
        "shared mode (PipeWire or PulseAudio), so it can play through the same device as your other music programs "
        "at the same time.<br><br>If karaoke is silent while another music program is open, that program is "
        "probably opening the device directly (<b>ALSA</b>'s hw: device), which locks it. Fix it one of these "
        "ways:<br>&bull; In that program's audio settings, pick the same device through <b>PipeWire</b> or "
        "<b>PulseAudio</b> (not ALSA's hw:), or<br>&bull; Send karaoke to a <b>different output</b> below (a second "
#endif
        "output on your controller/interface, or a USB sound card into its own mixer channel - that also gives "
        "you a separate fader for karaoke)."));
    help->setTextFormat(Qt::RichText);
    help->setWordWrap(true);
    lay->addWidget(help);

    // Without a host to ask, the show counts as idle.
    const bool show_playing = playing && playing();
    const double max_age = show_playing ? PLAYING_LISTING_AGE_S : 0.0;
    const QString mpv = config::find_tool(QStringLiteral("mpv"), config::read_in(data, config::setting::MpvPath));
    const std::optional<playback::AudioDevices> fresh = playback::cached_audio_devices(mpv, max_age);
    const playback::AudioDevices shown =
        fresh ? *fresh
              : playback::cached_audio_devices(mpv, std::numeric_limits<double>::infinity())
                    .value_or(playback::AudioDevices{playback::DEFAULT_AUDIO_DEVICE});

    audio_dev = new QComboBox;
    sfx_dev = new QComboBox;
    sfx_dev->addItem(QStringLiteral("Same as karaoke"), QStringLiteral("same"));
    fill_devices(audio_dev, 0, shown, config::read_in(data, config::setting::AudioDevice), bool(fresh));
    fill_devices(sfx_dev, 1, shown, config::read_in(data, config::setting::SfxDevice), bool(fresh));
    // An entry without a device name stands for the default.
    for (const auto& [combo, device] : {std::pair{audio_dev, &config::setting::AudioDevice}, std::pair{sfx_dev, &config::setting::SfxDevice}}) {
        _controls.bind([combo = combo, device = device](json::Json& d) {
                           const QString chosen = combo->currentData().toString();
                           config::store_in(d, *device, chosen.isEmpty() ? QString::fromUtf8(device->fallback) : chosen);
                       });
    }
    if (!fresh) {
        playback::list_audio_devices_async(mpv, max_age, this, [this](const playback::AudioDevices& devices) {
            fill_devices(audio_dev, 0, devices, audio_dev->currentData().toString(), true);
            fill_devices(sfx_dev, 1, devices, sfx_dev->currentData().toString(), true);
            Q_EMIT audio_devices_listed();
        });
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Karaoke audio goes to:"), audio_dev);
    form->addRow(QStringLiteral("Soundboard && memes go to:"), sfx_dev);
    lay->addLayout(form);
    lay->addWidget(new QLabel(QStringLiteral("Changes apply immediately when you click Save.")));
    lay->addStretch();
    return page;
}

}  // namespace velmora::ui::dialogs
