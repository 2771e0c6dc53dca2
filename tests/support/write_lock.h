#pragma once
// Another connection holding a show database's write lock, on a thread of its own: it takes the
// lock with "BEGIN IMMEDIATE", writes one row, and commits once let go (or when its time is up).
// The commit moves the database on, so a transaction that read before it cannot write after it
// without starting again.

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora::test {

class WriteLockHolder {
public:
    // Returns once the lock is held. `hold_ms` < 0: held until let_go().
    WriteLockHolder(const QString& db_path, int hold_ms);
    ~WriteLockHolder();
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;
    // Commits and ends the holding thread.
    void let_go();

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _let_go = false;
    std::thread _thread;
};

}  // namespace velmora::test
