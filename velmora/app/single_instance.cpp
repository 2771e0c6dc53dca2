/*
 * Tells whether a second host may start, by a file lock first and a local socket as the fallback.
 * lock_profile() comes first, its result goes to another_host_running(), and
 * claim_single_instance() follows only once the lock is held. The probe and the server both take
 * their name from single_instance_server_name(), so they meet at the same place.
 */
#include "velmora/app/single_instance.h"

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/platform/processes/child_process.h"

#include <QDir>
#include <QLocalSocket>

VELMORA_LOGGER(lcMain, "main")

namespace velmora::app {

QString single_instance_server_name() {
    if (config::IS_WINDOWS) return SINGLE_INSTANCE_NAME;
    try {
        const QString& dir = platform::private_runtime_dir();
        return dir.isEmpty() ? QString() : QDir(dir).filePath(SINGLE_INSTANCE_NAME);
    } catch (const std::exception& e) {
        log::warning(lcMain(), QStringLiteral("No private folder for the single-instance guard: %1")
                                   .arg(log::plain(QString::fromUtf8(e.what()))));
        return QString();
    }
}

bool another_instance_running(int wait_ms) {
    const QString name = single_instance_server_name();
    // An empty name means no server is used, so there is nothing to wait for.
    if (name.isEmpty()) return false;
    QLocalSocket probe;
    probe.connectToServer(name);
    bool up = probe.waitForConnected(wait_ms);
    probe.abort();
    return up;
}

QString profile_lock_path() { return config::join(config::DATA_DIR(), QStringLiteral("velmorahost.lock")); }

std::unique_ptr<platform::FileLock> lock_profile() {
    auto lock = std::make_unique<platform::FileLock>(profile_lock_path());
    QString why;
    switch (lock->try_lock(&why)) {
    case platform::FileLock::Result::Taken:
        break;
    case platform::FileLock::Result::HeldElsewhere:
        return nullptr;
    case platform::FileLock::Result::Failed:
        log::warning(lcMain(), QStringLiteral("Couldn't lock %1: %2").arg(lock->path(), why));
        // Returns the unheld lock, not null: null would tell another_host_running() that another
        // host is there.
        break;
    }
    return lock;
}

bool another_host_running(const platform::FileLock* profile_lock, int wait_ms) {
    if (!profile_lock) return true;
    // A held lock settles the answer without the probe, so no time is spent waiting.
    return !profile_lock->held() && another_instance_running(wait_ms);
}

std::unique_ptr<QLocalServer> claim_single_instance() {
    const QString name = single_instance_server_name();
    if (name.isEmpty()) return nullptr;
    // On Unix a socket file outlives a crashed process, and listen() would fail on the name while
    // it exists.
    QLocalServer::removeServer(name);
    auto server = std::make_unique<QLocalServer>();
    // Has to come before listen(), which creates the socket with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    (void)server->listen(name);
    return server;
}

}  // namespace velmora::app
