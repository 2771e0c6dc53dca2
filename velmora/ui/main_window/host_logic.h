#pragma once
// The host window's texts and decisions as pure functions of plain values, so a table of cases
// tests them without a window. One host_logic_<concern>.cpp per concern.

#include <QString>

namespace velmora::ui::host_logic {

// ---- frame (host_logic_frame.cpp) ----

// The status line after a failed action: "Something went wrong (<name>): <message> - logged,
// still running".
QString failure_status(const QString& name, const QString& message);

}  // namespace velmora::ui::host_logic
