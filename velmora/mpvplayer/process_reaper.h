#pragma once
// Child processes that were let go of (a player's, a helper's): each one ends by itself (a
// player was told to quit) or is killed once its grace is over, and its process object, its
// channel and its channel's file go once it has ended. Nobody waits for it meanwhile; at the program's end, end_all waits for
// what is left, after the windows are gone.
//
// Lives on the GUI thread: every call and every process it holds run there.

#include <QString>

class QLocalSocket;
class QProcess;

namespace velmora::mpvplayer {

class ProcessReaper {
public:
    // Takes `process` and `channel` (either may be null) from their owner: the process is killed
    // after grace_ms unless it has ended by then; once it has ended, both are deleted and
    // `socket_file` (none: nothing) is removed.
    static void take(QProcess* process, QLocalSocket* channel, int grace_ms, const QString& socket_file = {});
    // At the program's end, with no event loop to run: waits up to wait_ms in all for the
    // processes taken to end, kills what is left and waits up to kill_wait_ms for that.
    static void end_all(int wait_ms, int kill_wait_ms);
    // The processes taken that have not ended yet.
    static int running();
};

}  // namespace velmora::mpvplayer
