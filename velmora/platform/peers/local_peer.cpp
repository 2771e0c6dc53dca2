/*
 * Asks the system, not the peer, who is connected: the pipe's process id on Windows, the
 * SO_PEERCRED credentials elsewhere.
 */
#include "velmora/platform/peers/local_peer.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velmora::platform {

#ifdef Q_OS_WIN

std::optional<LocalPeer> local_peer(qintptr descriptor, bool accepted) {
    ULONG pid = 0;
    const HANDLE pipe = reinterpret_cast<HANDLE>(descriptor);
    // The accepting side is the pipe's server, so its peer is the client, and the other way round.
    const BOOL ok = accepted ? ::GetNamedPipeClientProcessId(pipe, &pid) : ::GetNamedPipeServerProcessId(pipe, &pid);
    if (!ok) return std::nullopt;
    return LocalPeer{qint64(pid), 0};
}

// The same 0 that local_peer puts in uid here, so the two compare equal.
qint64 current_user() { return 0; }

#else

std::optional<LocalPeer> local_peer(qintptr descriptor, bool) {
    if (descriptor < 0) return std::nullopt;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return LocalPeer{qint64(cred.pid), qint64(cred.uid)};
}

qint64 current_user() { return qint64(::getuid()); }

#endif

}  // namespace velmora::platform
