/*
 * Builds the status line for a failed action, inserting name and message unchanged and unescaped.
 */
#include "velmora/ui/main_window/host_logic_frame.h"

namespace velmora::ui::host_logic {

QString failure_status(const QString& name, const QString& message) {
    return QStringLiteral("Something went wrong (") + name + QStringLiteral("): ") + message +
           QStringLiteral(" - logged, still running");
}

}  // namespace velmora::ui::host_logic
