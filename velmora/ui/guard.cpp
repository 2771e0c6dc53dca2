#include "velmora/ui/guard.h"

namespace velmora::ui {

// A window's failure is told as any room's is: the log, and the status line the window layer
// installs as the status notifier.
const Guard& window_guard() {
    return logged_guard();
}

}  // namespace velmora::ui
