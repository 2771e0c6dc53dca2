#pragma once
// The single-instance guard. A lock on a file in the data folder, which the operating system
// holds for the running host until it ends (also when it is killed), decides which of two
// hosts started on one profile goes on; a local server, held for the whole run too, answers
// the probe of a later start. The server name lives in the user's private runtime folder and
// only the user can connect, so another user's program can neither squat nor probe it.

#include "velmora/platform/file_lock.h"

#include <QLocalServer>
#include <QString>

#include <memory>

namespace velmora::app {

inline const QString SINGLE_INSTANCE_NAME = QStringLiteral("VelmoraHost-single-instance");

// The full server name (a socket path in the user's runtime folder on Linux).
QString single_instance_server_name();

// True when a running host answers within wait_ms.
bool another_instance_running(int wait_ms = 300);

// DATA_DIR/"velmorahost.lock".
QString profile_lock_path();

// Takes the profile's lock for the rest of the run, without waiting. Null when another host
// holds it. When the lock file cannot be made or locked at all, logs why and returns the lock
// unheld: the start goes on (a data folder that cannot be written fails later with its own
// message).
std::unique_ptr<platform::FileLock> lock_profile();

// Removes whatever a crashed host left under the name and listens on it. Called only while
// holding the profile's lock, so the name removed is never that of a host still running. The result of
// listening is not checked: the run goes on without a guard when it fails.
std::unique_ptr<QLocalServer> claim_single_instance();

}  // namespace velmora::app
