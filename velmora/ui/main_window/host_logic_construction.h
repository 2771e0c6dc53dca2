#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Construction: settings read at start-up (host_logic_construction.cpp).

#include <QString>

namespace velmora::ui::host_logic {

// The one-time loudness carry-forward: unless it has been `carried` already, it is now, and a
// "tame" mode becomes "off". Answers whether anything was changed (and so must be saved).
bool carry_loudness_forward(bool& carried, QString& mode);

}  // namespace velmora::ui::host_logic
