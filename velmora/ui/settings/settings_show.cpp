// The Show and Rotation page: how singers join, what follows each song, Stop, limits, loudness.

#include "velmora/config/setting_rows.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

namespace velmora::ui::dialogs {

// Makes each field through _controls from its setting row, so the page has no loading or storing
// code of its own; save_settings writes it with _controls.save(SHOW). A new field made the same
// way needs no extra line in Save.
QWidget* SettingsDialog::_show_tab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // A row too wide for the page (large text on a laptop) puts its field under its label
    // rather than making the page scroll sideways.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // Unit text shared by the four time boxes; its leading space keeps the word off the number.
    const QString secs = QStringLiteral(" seconds");

    using namespace config::setting;

    new_pos = _controls.choice_box(NewSingerPosition);
    form->addRow(QStringLiteral("New singers go:"), new_pos);

    auto_disp = _controls.check_box(AutoShowSingerDisplay,
                                    QStringLiteral("Show the singer display (next up + QR) automatically after each song"));
    // The empty label puts the check box, which carries its own text, in the field column in line
    // with the other fields.
    form->addRow(QString(), auto_disp);
    auto_play = _controls.check_box(AutoPlayNext, QStringLiteral("Auto-start the next singer after a countdown"));
    form->addRow(QString(), auto_play);

    // This method makes no link between the countdown and the auto-start box above, so the two
    // settings are kept independently.
    auto_delay = _controls.whole_box(AutoPlayDelay, secs);
    form->addRow(QStringLiteral("Countdown:"), auto_delay);
    sung_thr = _controls.whole_box(SungThresholdSeconds, secs);
    form->addRow(QStringLiteral("Stopped after this long counts as sung:"), sung_thr);

    // A decimal box, where the other three times are whole numbers, so fractions of a second fit.
    // Zero is a valid choice with its own meaning, as the tooltip says.
    stop_fade = _controls.decimal_box(StopFadeSeconds, secs, 0.5);
    stop_fade->setToolTip(QStringLiteral("How long Stop takes to fade the song out. 0 stops at once."));
    form->addRow(QStringLiteral("Stop fades out over:"), stop_fade);

    stop_fade_pic = _controls.check_box(StopFadePicture, QStringLiteral("Fade the picture to black along with the music"));
    form->addRow(QString(), stop_fade_pic);

    long_song = _controls.whole_box(LongSongSeconds, secs);
    form->addRow(QStringLiteral("Flag songs longer than:"), long_song);
    // One number limits both directions: 3 allows three half-steps up and three down.
    max_key = _controls.whole_box(MaxKeySteps, QStringLiteral(" half-steps"));
    form->addRow(QStringLiteral("Key change limit (up/down):"), max_key);

    loudness = _controls.choice_box(LoudnessMode);
    loudness->setToolTip(QStringLiteral("Evens out how loud songs play. Off leaves every file as recorded."));
    form->addRow(QStringLiteral("Loudness control:"), loudness);

    confirm_interrupt =
        _controls.check_box(ConfirmInterrupt, QStringLiteral("Ask before interrupting a song that is playing"));
    form->addRow(QString(), confirm_interrupt);

    // The skip is half the silence, not all of it: by the tooltip, a song with 8 silent seconds at
    // its start begins at 4.
    skip_silent = _controls.check_box(SkipSilentStart, QStringLiteral("Skip half of the silence at the start of songs"));
    skip_silent->setToolTip(QStringLiteral("Songs with a long silent start begin halfway through the silence."));
    form->addRow(QString(), skip_silent);
    return page;
}

}  // namespace velmora::ui::dialogs
