#pragma once
// Workers kept ready for short jobs that someone waits on.
//
// A job handed to StandbyWorkers starts on a thread that is already there and sleeps until it
// is given work, so it starts without a thread being made, and on a busy machine without
// waiting for the scheduler to give a new thread its first turn (a woken thread is run ahead of
// a new one). One thread is kept idle; a job that comes while it is busy gets a thread of its
// own, so a job that never returns (a file on a share that stopped answering) holds only its
// own thread, never the jobs after it. A thread that ends a job while another one is idle ends.
//
// Threads start through start_thread, with the workers' name, and are detached (the exit rule
// of threads.h holds for every job); an error a job throws goes to thread_excepthook.

#include <QString>

#include <functional>
#include <memory>

namespace velmora::threads {

class StandbyWorkers {
public:
    // Starts the idle thread at once, so the first job finds it ready.
    explicit StandbyWorkers(const QString& name);
    // The idle thread ends; a busy one ends after its job.
    ~StandbyWorkers();
    StandbyWorkers(const StandbyWorkers&) = delete;
    StandbyWorkers& operator=(const StandbyWorkers&) = delete;

    const QString& name() const;
    // Runs `job` on the idle thread, or on a new one when there is none. Any thread may call it.
    void run(std::function<void()> job);
    // The threads that run a job or wait for one (for tests).
    int thread_count() const;

private:
    struct Shared;
    static void _serve(const std::shared_ptr<Shared>& shared, std::function<void()> job);
    std::shared_ptr<Shared> _shared;
};

}  // namespace velmora::threads
