#include "velmora/ui/main_window/host_logic_construction.h"

namespace velmora::ui::host_logic {

// Returns true even when the mode stays as it was, because the changed `carried` flag itself needs
// saving.
bool carry_loudness_forward(bool& carried, QString& mode) {
    if (carried) return false;
    carried = true;
    if (mode == QLatin1String("tame")) mode = QStringLiteral("off");
    return true;
}

}  // namespace velmora::ui::host_logic
