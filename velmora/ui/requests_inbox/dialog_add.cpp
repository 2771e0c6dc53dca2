// Adding the selected request to the show, and unmatching a wrongly matched phone.
// Filled in by the next part of the inbox.

#include "velmora/ui/requests_inbox/requests_dialog.h"

namespace velmora::ui::requests_inbox {

void RequestsDialog::add_selected() {}

void RequestsDialog::_unlink() {}

}  // namespace velmora::ui::requests_inbox
