#pragma once
// The running program itself: where its executable lives, the user's Documents folder,
// and ending the process at once.

#include <QString>
#include <QtGlobal>

namespace velmora::platform {

// The running executable, absolute, with links resolved (empty when it cannot be told).
QString executable_path();
// The folder of the running executable, absolute, with links resolved.
QString executable_dir();

// The user's Documents folder (it need not exist).
QString documents_dir();

// True while a process with that id runs (also one this user may not signal).
bool process_running(qint64 pid);

// Ends the process at once with the status: no destructor, exit handler or thread join runs.
[[noreturn]] void hard_exit(int status);

}  // namespace velmora::platform
