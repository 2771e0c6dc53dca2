#pragma once
// Who listens on a TCP port of this computer: the accounts whose listening sockets a connection
// to this computer's own address at the port could reach, so that a local service (the offline
// studio) is spoken to only when it is this user's own. Plain HTTP to this computer has no peer
// check of its own, as a local socket has (local_peer.h).
//
// Pure system look-ups; any thread.

#include <QList>
#include <QtGlobal>

#include <optional>

namespace velmora::platform {

// The users (in local_peer.h's form) owning the sockets listening on `port` at a loopback
// address or at every address, IPv4 and IPv6; empty when nobody listens there. Nothing where
// the system does not tell (Windows).
std::optional<QList<qint64>> port_listeners(quint16 port);

}  // namespace velmora::platform
