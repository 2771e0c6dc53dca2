/*
 * Sets up a non-modal inbox window as a child of its host and counts refresh calls.
 */
#include "velmora/ui/requests_inbox/requests_dialog.h"

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui {

RequestsDialog::RequestsDialog(MainWindow* host) : QDialog(host) {
    setWindowTitle(QStringLiteral("Requests Inbox"));
    setModal(false);
}

void RequestsDialog::refresh() { ++_refreshes; }

}  // namespace velmora::ui
