#pragma once
// The single-instance guard. A lock on a file in the data folder, which the operating system
// holds for the running host until it ends (also when it is killed), decides whether another
// host runs on this profile. Only when that lock cannot be taken at all (a data folder that
// cannot be written) does a probe of the running host's local server decide. The server lives
// in the user's private runtime folder (made and owner-checked by the platform layer), never
// under a bare name in the shared temporary folder, so another user's program can neither
// squat nor probe it.

#include "velmora/platform/files/file_lock.h"

#include <QLocalServer>
#include <QString>

#include <memory>

namespace velmora::app {

inline const QString SINGLE_INSTANCE_NAME = QStringLiteral("VelmoraHost-single-instance");

// The full server name: a socket path in the user's private runtime folder on Linux (empty when
// there is no such folder: then no server is used), the bare name on Windows.
QString single_instance_server_name();

// True when a running host answers on the server name within wait_ms.
bool another_instance_running(int wait_ms = 300);

// Whether another host runs on this profile, given what lock_profile() gave: null (the lock is
// held elsewhere) says yes; an unheld lock (it could not be taken at all) leaves it to the probe;
// a held lock says no, whatever listens anywhere.
bool another_host_running(const platform::FileLock* profile_lock, int wait_ms = 300);

// DATA_DIR/"velmorahost.lock".
QString profile_lock_path();

// Takes the profile's lock for the rest of the run, without waiting. Null when another host
// holds it. When the lock file cannot be made or locked at all, logs why and returns the lock
// unheld: the start goes on (a data folder that cannot be written fails later with its own
// message).
std::unique_ptr<platform::FileLock> lock_profile();

// Removes whatever a crashed host left under the name and listens on it. Called only while
// holding the profile's lock, so the name removed is never that of a host still running. The result of
// listening is not checked: the run goes on without a guard when it fails (or when there is no
// private runtime folder: then null).
std::unique_ptr<QLocalServer> claim_single_instance();

}  // namespace velmora::app
