// The Audio page: where the karaoke audio and the pads sound, from the devices mpv reports.
// Listing runs a second mpv, which can make a running show hitch, so while a song or a music
// track is loaded the page takes a listing of the last 12 hours; otherwise it always lists
// afresh, so newly plugged devices appear.

#include "velmora/config/tools.h"
#include "velmora/playback/devices.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui::dialogs {

namespace {

// How old a cached listing may be while the show is playing, seconds.
constexpr double PLAYING_LISTING_AGE_S = 43200.0;

// Selects the item holding `value`; a device that is not listed now gets its own
// "(not connected)" item, so an untouched Save keeps it.
void select_device(QComboBox* combo, const QString& value) {
    int i = combo->findData(value);
    if (i < 0 && value != QLatin1String("auto") && value != QLatin1String("same")) {
        combo->addItem(QStringLiteral("(not connected) ") + value, value);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

}  // namespace

QWidget* SettingsDialog::_audio_tab() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);

    auto* help = new QLabel(QStringLiteral(
        "<b>Sharing the sound card with other apps</b><br>Velmora Host always uses Windows' shared audio mode, so "
        "it can play through the same device as your other music programs at the same time.<br><br>If karaoke is "
        "silent while another music program is open, that program is probably using <b>ASIO</b>, which can lock "
        "the device. Fix it one of these ways:<br>&bull; In that program's audio settings, pick the same device "
        "with <b>WASAPI</b> (not ASIO), or<br>&bull; Send karaoke to a <b>different output</b> below (a second "
        "output on your controller/interface, or a USB sound card into its own mixer channel - that also gives "
        "you a separate fader for karaoke)."));
    help->setTextFormat(Qt::RichText);
    help->setWordWrap(true);
    lay->addWidget(help);

    // Without a host to ask, the show counts as idle.
    const bool show_playing = playing && playing();
    const QString mpv = config::find_tool(QStringLiteral("mpv"), json::to_qstring(value_or(data, "mpv_path", "")));
    const playback::AudioDevices devices = playback::list_audio_devices(mpv, show_playing ? PLAYING_LISTING_AGE_S : 0.0);

    audio_dev = new QComboBox;
    sfx_dev = new QComboBox;
    sfx_dev->addItem(QStringLiteral("Same as karaoke"), QStringLiteral("same"));
    for (const auto& [name, description] : devices) {
        audio_dev->addItem(description, name);
        sfx_dev->addItem(description, name);
    }
    select_device(audio_dev, json::to_qstring(value_or(data, "audio_device", "auto")));
    select_device(sfx_dev, json::to_qstring(value_or(data, "sfx_device", "auto")));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Karaoke audio goes to:"), audio_dev);
    form->addRow(QStringLiteral("Soundboard && memes go to:"), sfx_dev);
    lay->addLayout(form);
    lay->addWidget(new QLabel(QStringLiteral("Changes apply immediately when you click Save.")));
    lay->addStretch();
    return page;
}

}  // namespace velmora::ui::dialogs
