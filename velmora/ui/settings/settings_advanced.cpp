// The Advanced page: where mpv and ffmpeg are, the players' hardware decoding, the graphics
// chip and error reports. Nothing here acts before Save, and it all takes hold at the next start.

#include "velmora/config/paths.h"
#include "velmora/config/setting_rows.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace velmora::ui::dialogs {

// Builds the form row by row, filling each setting's control from the working copy and binding it
// for Save. The controls join the page last given to _controls.building, which isn't called here,
// so the caller must have named this page before, or save would write them with another page. The
// layout already sits on the page, so each widget added to a row becomes the page's child and is
// deleted with it.
QWidget* SettingsDialog::advanced_tab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    const QString auto_hint = QStringLiteral("auto (bin folder or PATH)");

    using namespace config::setting;
    using Typed = SettingControls::Typed;
    // The hint is a placeholder, visible only while the box is empty, and is never stored. White
    // space at the ends of a pasted path is cut on Save.
    mpv_path = _controls.text_box(MpvPath, Typed::trimmed, auto_hint);
    form->addRow(config::IS_WINDOWS ? QStringLiteral("mpv.exe location:") : QStringLiteral("mpv location:"), mpv_path);
    ffmpeg_path = _controls.text_box(FfmpegPath, Typed::trimmed, auto_hint);
    form->addRow(config::IS_WINDOWS ? QStringLiteral("ffmpeg.exe location:") : QStringLiteral("ffmpeg location:"),
                 ffmpeg_path);

    // A mode the list doesn't offer (one typed into the settings file) is listed too, and kept.
    hwdec = _controls.choice_box(Hwdec);
    // addRow with a text makes the caption itself and sets the field as its buddy, so caption_of
    // isn't needed here.
    form->addRow(QStringLiteral("Video hardware decoding:"), hwdec);

    gpu_pref = _controls.choice_box(GpuPref);
    gpu_pref->setToolTip(
        QStringLiteral("For laptops with two graphics chips (like AMD + NVIDIA): keeps Host and all its\nvideo "
                       "players on the same chip, which avoids freezes some drivers have."));
    form->addRow(QStringLiteral("Graphics chip:"), gpu_pref);

    auto* gpu_hint = new QLabel(
        QStringLiteral("Laptop with two graphics chips (like AMD + NVIDIA)? Pick <b>High performance</b> so karaoke "
                       "videos and memes all run on the stronger chip."));
    gpu_hint->setTextFormat(Qt::RichText);
    gpu_hint->setWordWrap(true);
    // The empty caption keeps the hint in the field column, under the list it explains.
    form->addRow(QString(), gpu_hint);

    crash_reports =
        _controls.check_box(CrashReports, QStringLiteral("Send error reports to Velmora when something goes wrong"));
#ifdef Q_OS_WIN
    // The two tooltips differ in how they name the system and where the line breaks, so a change
    // to what is sent must be told in both.
    crash_reports->setToolTip(
        QStringLiteral("Helps get bugs fixed fast. Sends the Host version, Windows version and the\ntechnical error "
                       "lines only - song, singer and file names are removed first."));
#else
    crash_reports->setToolTip(
        QStringLiteral("Helps get bugs fixed fast. Sends the Host version, the system's version and the\ntechnical "
                       "error lines only - song, singer and file names are removed first."));
#endif
    form->addRow(QString(), crash_reports);

    form->addRow(QString(), new QLabel(QStringLiteral("Changes on this tab apply after restarting the program.")));
    return page;
}

}  // namespace velmora::ui::dialogs
