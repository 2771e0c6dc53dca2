#pragma once
// Lengths and play positions as text. No widgets: any floor of the window may use it.

#include <QString>

#include <optional>

namespace velmora::ui::dialogs {

// "--:--" for no value or a negative one; otherwise the nearest whole second (a half goes to
// the even one) as minutes (not padded, not capped), ":" and two-digit seconds.
QString fmt_time(std::optional<double> sec);

}  // namespace velmora::ui::dialogs
