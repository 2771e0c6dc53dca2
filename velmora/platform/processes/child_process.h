#pragma once
// Child processes that end with the program, and the private folder for local sockets.
//
// The program ends itself at once on exit (no destructors run), so a player process left to
// itself would outlive it; the kernel is asked to end each such child when its parent goes.
// Local sockets are a command channel into a child: they live in a folder that only this user
// can enter, never under a guessable name in the shared temporary folder.

#include <QString>

class QProcess;

namespace velmora::platform {

// Makes the process started by p end when this program ends. On Linux the child gets SIGKILL
// when the thread that started it ends (the GUI thread, for every player), and a child whose
// parent is already gone by the time it runs ends at once. Call before p.start().
void end_with_program(QProcess& p);

// The body of what end_with_program runs in the child between fork and exec, for a parent
// whose process id is parent_pid. Only async-signal-safe calls.
void child_end_with_parent(qint64 parent_pid) noexcept;

// A folder for this program's local sockets, private to the user (mode 0700, owned by the
// user): "velmorahost" in the runtime folder ($XDG_RUNTIME_DIR) when that is usable and leaves
// room for socket names, else a folder with a random name made in the temporary folder. Made
// once per process, on first use. Throws OSError when no such folder can be made. On Windows,
// where the channels are named pipes, it is empty.
const QString& private_runtime_dir();

// Removes the file at path when it lies directly inside private_runtime_dir(); anything else
// is left alone. A missing file or a failed removal is not reported.
void remove_private_file(const QString& path);

// Removes the folder of private_runtime_dir() when it was made in the temporary folder and holds
// nothing any more (for the program's shutdown).
void remove_private_runtime_dir();

// The longest local socket path the system accepts, in bytes (the terminating zero excluded).
inline constexpr int MAX_SOCKET_PATH = 107;
// The room private_runtime_dir() leaves below itself for a socket's own name.
inline constexpr int SOCKET_NAME_ROOM = 44;

}  // namespace velmora::platform
