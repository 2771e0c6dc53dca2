#include "velmora/library/fill.h"

#include "velmora/library/manager.h"

namespace velmora::library {

void LibraryManager::_queue_durations() {
    {
        std::lock_guard lock(_dur_lock);
        if (_dur_queued) return;
        _dur_queued = true;
    }
    tasks.put(Task{QStringLiteral("durations"), {}, {}});
}

void LibraryManager::request_duration(const QString& path) { urgent.put(path); }

void LibraryManager::_run_urgent() {
    while (!_stop) {
        std::optional<QString> path = urgent.get();
        if (!path || path->isEmpty()) continue;
    }
}

void LibraryManager::_fill_durations(SQLite::Database&) {}

}  // namespace velmora::library
