#pragma once
// The single-instance guard: a local server that the running host holds for its whole run.
// The name lives in the user's private runtime folder and only the user can connect, so
// another user's program can neither squat nor probe it.

#include <QLocalServer>
#include <QString>

#include <memory>

namespace velmora::app {

inline const QString SINGLE_INSTANCE_NAME = QStringLiteral("VelmoraHost-single-instance");

// The full server name (a socket path in the user's runtime folder on Linux).
QString single_instance_server_name();

// True when a running host answers within wait_ms.
bool another_instance_running(int wait_ms = 300);

// Removes whatever a crashed host left under the name and listens on it. The result of
// listening is not checked: the run goes on without a guard when it fails.
std::unique_ptr<QLocalServer> claim_single_instance();

}  // namespace velmora::app
