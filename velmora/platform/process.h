#pragma once
// The running program itself: where its executable lives, the user's Documents folder,
// and ending the process at once.

#include <QString>

namespace velmora::platform {

// The folder of the running executable, absolute, with links resolved.
QString executable_dir();

// The user's Documents folder (it need not exist).
QString documents_dir();

// Ends the process at once with the status: no destructor, exit handler or thread join runs.
[[noreturn]] void hard_exit(int status);

}  // namespace velmora::platform
