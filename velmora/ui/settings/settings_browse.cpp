// Filling a path box from the media open-file box, shared by the pages that hold file paths.

#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QLineEdit>

namespace velmora::ui::dialogs {

void SettingsDialog::browse_into(QLineEdit* edit, const QString& filt, QLineEdit* label_edit) {
    const QString current = edit->text();
    // No folder (an empty box or a bare name): the box opens where the last file came from.
    const QString start = current.isEmpty() ? QString() : browse_start_folder(current);
    const QString path = pick_media_file(this, QStringLiteral("Choose file"), filt, start);
    if (path.isEmpty()) return;
    edit->setText(normalise_folder(path));  // the system's own form of the path
    // A label box holding anything, a lone blank included, is the host's: left alone.
    if (label_edit && label_edit->text().isEmpty()) label_edit->setText(label_from_file(path));
}

}  // namespace velmora::ui::dialogs
