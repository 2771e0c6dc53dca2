#pragma once
// Who is at the other end of a local socket: the process and the user that the system reports
// for a connected peer, so a private channel can refuse anyone but the process it expects.

#include <QtGlobal>

#include <optional>

namespace velmora::platform {

struct LocalPeer {
    qint64 pid = 0;
    qint64 uid = 0;  // the user; 0 on Windows, where the channel's own access list keeps others out
};

// The peer of the connected local socket with this descriptor (QLocalSocket::socketDescriptor),
// or nothing when the system does not tell. `accepted` is true on the listening side (the
// socket came from the server), false on the side that connected.
std::optional<LocalPeer> local_peer(qintptr descriptor, bool accepted);

// The user this process runs as, in the form local_peer reports.
qint64 current_user();

}  // namespace velmora::platform
