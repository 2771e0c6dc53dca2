#include "velmora/library/watch.h"

#include "velmora/library/manager.h"
#include "velmora/platform/folder_watch.h"

namespace velmora::library {

QString paths_status_text() { return QStringLiteral("Library updated with new/changed songs"); }

void LibraryManager::restart_watchers() {}

void LibraryManager::_note_change(const QString& path) {
    std::lock_guard lock(_pending_lock);
    _pending.insert(path);
    _debounce = std::chrono::steady_clock::now() + debounce_interval;
    _pending_wake.notify_all();
}

void LibraryManager::_flush_changes() {
    QSet<QString> taken;
    {
        std::lock_guard lock(_pending_lock);
        taken.swap(_pending);
    }
    if (!taken.isEmpty()) tasks.put(Task{QStringLiteral("paths"), {}, std::move(taken)});
}

void LibraryManager::_run_debounce() {}

void LibraryManager::_on_watch_event(const platform::WatchEvent&) {}

void LibraryManager::_process_paths(SQLite::Database&, const QSet<QString>&) {}

bool LibraryManager::_upsert_one(SQLite::Database&, const QString&, const QString&) { return false; }

}  // namespace velmora::library
