/*
 * Turns down every request to watch a folder by throwing OSError, and answers false for every
 * network folder question.
 */
#include "velmora/platform/folder_watch.h"

#include "velmora/errors.h"

namespace velmora::platform {

std::unique_ptr<FolderWatch> FolderWatch::start(const QString& folder, Handler, Mode, std::chrono::milliseconds) {
    throw OSError(QStringLiteral("folder watching is not available: %1").arg(folder));
}

bool is_network_folder(const QString&) { return false; }

}  // namespace velmora::platform
