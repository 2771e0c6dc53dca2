#pragma once
// Fatal faults (invalid memory access, illegal instruction, arithmetic fault, abort, bus error)
// append a line naming the fault and the stack to the crash log, then the process ends as it
// would have without the handler.

#include <QString>

namespace velmora::platform {

// Opens the crash log for appending (kept open for the whole run) and installs the handlers.
// Throws OSError when the file cannot be opened.
void install_crash_log(const QString& path);

}  // namespace velmora::platform
