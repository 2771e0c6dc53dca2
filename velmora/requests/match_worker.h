#pragma once
// Finds the library songs of each waiting request on a thread of its own ("RequestMatch"),
// with a connection of its own to the show database, so that a search in a big library never
// stalls the window. Each job is ranked (best_matches) and then ordered for the singer's
// history (prefer_history); the answer comes back through `done`, once per job, in the order
// the jobs were added.
//
// The window that makes the worker calls add, dead and stop from its own thread. Destroying
// the worker stops it and waits for the job in progress to end, so no answer is ever sent
// through a destroyed object.
#include "velmora/requests/ranking.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace SQLite {
class Database;
}

namespace velmora::requests {

class MatchWorker : public QObject {
    Q_OBJECT
public:
    // `con` is the window's connection: the worker opens its own on the file it names.
    explicit MatchWorker(SQLite::Database& con, QObject* parent = nullptr);
    ~MatchWorker() override;
    MatchWorker(const MatchWorker&) = delete;
    MatchWorker& operator=(const MatchWorker&) = delete;

    // Queues one request: its id, the singer name shown for it and the song text typed.
    // Never waits for a search.
    void add(int rid, const QString& name, const QString& query);
    // True once stop was asked or the thread has ended.
    bool dead() const;
    // The search in progress still answers; waiting jobs are dropped and the thread ends.
    void stop();

Q_SIGNALS:
    // The request id and its matches, best first (empty when nothing was found or the search
    // failed). Emitted on the worker thread.
    void done(int rid, QList<velmora::requests::Match> matches);

private:
    struct Job {
        int rid = 0;
        QString name;
        QString query;
    };
    void _run();

    std::optional<QString> _path;
    std::deque<Job> _jobs;
    mutable std::mutex _mutex;
    std::condition_variable _cv;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _alive{true};
    std::thread _thread;
};

}  // namespace velmora::requests
