#include "tests/support/write_lock.h"

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <future>

namespace velmora::test {

WriteLockHolder::WriteLockHolder(const QString& db_path, int hold_ms) {
    std::promise<void> held;
    std::future<void> taken = held.get_future();
    _thread = std::thread([this, path = db_path.toStdString(), hold_ms, held = std::move(held)]() mutable {
        try {
            SQLite::Database con(path, SQLite::OPEN_READWRITE);
            con.exec("BEGIN IMMEDIATE");
            con.exec("INSERT OR REPLACE INTO bad_files(path, mtime, size) VALUES ('held by a test', 1, 1)");
            held.set_value();
            std::unique_lock lock(_m);
            const auto let_go = [this] { return _let_go; };
            if (hold_ms >= 0) {
                _cv.wait_for(lock, std::chrono::milliseconds(hold_ms), let_go);
            } else {
                _cv.wait(lock, let_go);
            }
            con.exec("COMMIT");
        } catch (...) {
            try {
                held.set_exception(std::current_exception());
            } catch (const std::future_error&) {
                // The lock was held already; the failure came at the commit.
            }
        }
    });
    taken.get();
}

WriteLockHolder::~WriteLockHolder() { let_go(); }

void WriteLockHolder::let_go() {
    {
        std::lock_guard lock(_m);
        _let_go = true;
    }
    _cv.notify_all();
    if (_thread.joinable()) _thread.join();
}

}  // namespace velmora::test
