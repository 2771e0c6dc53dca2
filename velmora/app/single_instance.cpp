#include "velmora/app/single_instance.h"

#include "velmora/config/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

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

std::unique_ptr<QLocalServer> claim_single_instance() {
    QString name = single_instance_server_name();
    QLocalServer::removeServer(name);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    (void)server->listen(name);
    return server;
}

}  // namespace velmora::app
