/*
 * Keeps a mutex-guarded count of live claims per zip path, raised on construction and lowered on
 * destruction.
 */
#include "velmora/zip/unpack_claims.h"

#include <QHash>
#include <mutex>

namespace velmora::zip {
namespace {

std::mutex g_lock;
QHash<QString, int>& claims() {
    static QHash<QString, int> held;
    return held;
}

}  // namespace

UnpackClaim::UnpackClaim(const QString& zip_path) : _path(zip_path) {
    const std::lock_guard lock(g_lock);
    ++claims()[_path];
}

UnpackClaim::~UnpackClaim() {
    const std::lock_guard lock(g_lock);
    auto it = claims().find(_path);
    // With two claims, the first release leaves 1; the second erases the key, which claimed_zips()
    // would otherwise still list.
    if (it != claims().end() && --it.value() <= 0) claims().erase(it);
}

QStringList claimed_zips() {
    const std::lock_guard lock(g_lock);
    return claims().keys();
}

}  // namespace velmora::zip
