// Closing the selected request other ways: library search, Songs We Didn't Have, Song Maker,
// dismissing one or all. Filled in by the next part of the inbox.

#include "velmora/ui/requests_inbox/requests_dialog.h"

namespace velmora::ui::requests_inbox {

void RequestsDialog::search_selected() {}

void RequestsDialog::wanted_selected() {}

void RequestsDialog::make_selected() {}

void RequestsDialog::_close_selected(const QString& status) { Q_UNUSED(status); }

void RequestsDialog::dismiss_all() {}

}  // namespace velmora::ui::requests_inbox
