#include "velmora/app/single_instance.h"

#include "velmora/base/log.h"
#include "velmora/config/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

VELMORA_LOGGER(lcMain, "main")

namespace velmora::app {

QString single_instance_server_name() {
    if (config::IS_WINDOWS) return SINGLE_INSTANCE_NAME;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir()) return SINGLE_INSTANCE_NAME;
    return QDir(runtime).filePath(SINGLE_INSTANCE_NAME);
}

bool another_instance_running(int wait_ms) {
    QLocalSocket probe;
    probe.connectToServer(single_instance_server_name());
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
        break;
    }
    return lock;
}

std::unique_ptr<QLocalServer> claim_single_instance() {
    QString name = single_instance_server_name();
    QLocalServer::removeServer(name);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    (void)server->listen(name);
    return server;
}

}  // namespace velmora::app
