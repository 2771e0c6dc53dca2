// The panel under the list for the selected request: singer, phone, duet line and song choices.
// Filled in by the next part of the inbox; until then it shows nothing of its own.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include <QLineEdit>

namespace velmora::ui::requests_inbox {

void RequestsDialog::_on_select() {}

void RequestsDialog::_duet_link(const QString& target) {
    bool ok = false;
    const int i = target.toInt(&ok);
    if (ok && i >= 0 && i < _duet_names.size()) ed_name->setText(_duet_names[i]);
}

}  // namespace velmora::ui::requests_inbox
