// Save: holds the stored values to their rows, writes the pages' changed controls into `data`,
// checks them and accepts the dialog.

#include "velmora/config/defaults.h"
#include "velmora/config/settings.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/settings/songbook_form.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora::ui::dialogs {

void SettingsDialog::save_settings() {
    // Every value is held as the program reads it; a control the host changed then writes its
    // value through its row, page by page, and one left as it was keeps its setting as stored.
    config::hold_stored_values(data);
    _controls.save(LIBRARY);
    _controls.save(OUTPUTS);
    if (page_built(OUTPUTS) && duplicate_monitor(_output_choices())) {
        QMessageBox::warning(this, QStringLiteral("Monitors"),
                             QStringLiteral("Two outputs are set to the same monitor. Pick different monitors."));
        return;
    }
    for (SettingsPage page : {SHOW, AUDIO, DISPLAY, COLORS, SOUND, ADVANCED}) _controls.save(page);

    // Songbook: the page's fields, then (only while it is on) its checks.
    using namespace config::setting;
    if (page_built(SONGBOOK)) sb_collect();
    const SongbookSaveCheck sb = songbook_save_check(
        config::read_in(data, SongbookEnabled), config::read_in(data, SongbookTitle), config::read_in(data, SongbookSlug),
        config::read_in(data, SongbookFormUrl), settings.get(SongbookFormUrl));
    if (!sb.problem.isEmpty()) {
        plain_box(this, QMessageBox::Warning, QString::fromLatin1(SB_TITLE), sb.problem);
        return;
    }
    if (sb.ask_form) {
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(SB_TITLE), form_question_text(),
                        QMessageBox::NoButton, this);
        box.setInformativeText(form_question_info());
        QPushButton* fix = box.addButton(QStringLiteral("Fix the link"), QMessageBox::RejectRole);
        box.addButton(QStringLiteral("Save anyway"), QMessageBox::AcceptRole);
        box.setDefaultButton(fix);
        box.setEscapeButton(fix);
        box.exec();
        if (box.clickedButton() == fix || box.clickedButton() == nullptr) return;
    }
    accept();
}

}  // namespace velmora::ui::dialogs
