#pragma once
// The host window's texts and decisions as pure functions of plain values:
// The status line after a failed action (host_logic_frame.cpp).

#include <QString>

namespace velmora::ui::host_logic {

// The status line after a failed action: "Something went wrong (<name>): <message> - logged,
// still running".
QString failure_status(const QString& name, const QString& message);

}  // namespace velmora::ui::host_logic
