// The question asked before a second singer is made for one person.
// Filled in by the next part of the inbox; until then the typed name is used as it is.

#include "velmora/ui/requests_inbox/requests_dialog.h"

namespace velmora::ui::requests_inbox {

std::optional<QString> RequestsDialog::confirm_singer(const QString& name) { return name; }

}  // namespace velmora::ui::requests_inbox
