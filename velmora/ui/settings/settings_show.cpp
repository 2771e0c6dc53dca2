// The Show and Rotation page: how singers join, what follows each song, Stop, limits, loudness.

#include "velmora/playback/chain.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

#include <cmath>

namespace velmora::ui::dialogs {

QWidget* SettingsDialog::_show_tab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // A row too wide for the page (large text on a laptop) puts its field under its label
    // rather than making the page scroll sideways.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    const QString secs = QStringLiteral(" seconds");

    new_pos = new QComboBox;
    add_choices(new_pos, NEW_SINGER_POSITIONS());
    select_data(new_pos, json::to_qstring(stored_value(data, "new_singer_position")));
    form->addRow(QStringLiteral("New singers go:"), new_pos);

    auto_disp = new QCheckBox(QStringLiteral("Show the singer display (next up + QR) automatically after each song"));
    auto_disp->setChecked(json::truthy(stored_value(data, "auto_show_singer_display")));
    form->addRow(QString(), auto_disp);
    auto_play = new QCheckBox(QStringLiteral("Auto-start the next singer after a countdown"));
    auto_play->setChecked(json::truthy(stored_value(data, "auto_play_next")));
    form->addRow(QString(), auto_play);

    auto_delay = whole_box(config::AUTO_PLAY_DELAY, secs, data);
    form->addRow(QStringLiteral("Countdown:"), auto_delay);
    sung_thr = whole_box(config::SUNG_THRESHOLD_SECONDS, secs, data);
    form->addRow(QStringLiteral("Stopped after this long counts as sung:"), sung_thr);

    stop_fade = decimal_box(config::STOP_FADE_SECONDS, secs, data);
    stop_fade->setSingleStep(0.5);
    stop_fade->setToolTip(QStringLiteral("How long Stop takes to fade the song out. 0 stops at once."));
    form->addRow(QStringLiteral("Stop fades out over:"), stop_fade);

    stop_fade_pic = new QCheckBox(QStringLiteral("Fade the picture to black along with the music"));
    stop_fade_pic->setChecked(json::truthy(stored_value(data, "stop_fade_picture")));
    form->addRow(QString(), stop_fade_pic);

    long_song = whole_box(config::LONG_SONG_SECONDS, secs, data);
    form->addRow(QStringLiteral("Flag songs longer than:"), long_song);
    max_key = whole_box(config::MAX_KEY_STEPS, QStringLiteral(" half-steps"), data);
    form->addRow(QStringLiteral("Key change limit (up/down):"), max_key);

    loudness = new QComboBox;
    for (const auto& [key, text] : playback::LOUDNESS_LABELS) loudness->addItem(text, key);
    select_data(loudness, json::to_qstring(stored_value(data, "loudness_mode")));
    loudness->setToolTip(QStringLiteral("Evens out how loud songs play. Off leaves every file as recorded."));
    form->addRow(QStringLiteral("Loudness control:"), loudness);

    confirm_interrupt = new QCheckBox(QStringLiteral("Ask before interrupting a song that is playing"));
    confirm_interrupt->setChecked(json::truthy(stored_value(data, "confirm_interrupt")));
    form->addRow(QString(), confirm_interrupt);

    skip_silent = new QCheckBox(QStringLiteral("Skip half of the silence at the start of songs"));
    skip_silent->setToolTip(QStringLiteral("Songs with a long silent start begin halfway through the silence."));
    skip_silent->setChecked(json::truthy(stored_value(data, "skip_silent_start")));
    form->addRow(QString(), skip_silent);
    return page;
}

}  // namespace velmora::ui::dialogs
