#include "velmora/show/zip_warm.h"

#include "velmora/base/threads.h"
#include "velmora/zip/unpack_claims.h"

#include <QHash>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace velmora::show {
namespace {

// One worker thread, started on the first job; it lives as long as the process.
class WarmPool {
public:
    void set_unpacker(ZipUnpacker unpack) {
        std::lock_guard lock(_mutex);
        _unpack = std::move(unpack);
    }

    void add(const QString& path) {
        std::lock_guard lock(_mutex);
        if (!_unpack || _paths.contains(path)) return;  // nothing to unpack with, or already on its way
        // Claimed from now on: the cache's clean-up leaves the zip's folders alone.
        _paths.insert(path, std::make_shared<zip::UnpackClaim>(path));
        _jobs.push_back(path);
        if (!_started) {
            _started = true;
            threads::start_thread(QStringLiteral("zip-warm"), [this] { run(); }).detach();
        }
        _wake.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return !_jobs.empty(); });
            const QString path = _jobs.front();
            _jobs.pop_front();
            const ZipUnpacker unpack = _unpack;
            lock.unlock();
            try {
                if (unpack) unpack(path);
            } catch (...) {
                // Ignored: playing the song unpacks it again and reports the failure.
            }
            lock.lock();
            _paths.remove(path);
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<QString> _jobs;
    QHash<QString, std::shared_ptr<zip::UnpackClaim>> _paths;  // waiting or being unpacked
    ZipUnpacker _unpack;
    bool _started = false;
};

// Never destroyed: the detached worker may still be waiting on it while the process ends.
WarmPool& pool() {
    static WarmPool* const instance = new WarmPool;
    return *instance;
}

}  // namespace

void set_zip_unpacker(ZipUnpacker unpack) { pool().set_unpacker(std::move(unpack)); }

void _warm_zip(const QString& path) {
    if (path.isEmpty() || !path.toLower().endsWith(QLatin1String(".zip"))) return;
    pool().add(path);
}

}  // namespace velmora::show
