#pragma once
// Freeze recorder: a timer on the main thread ticks every half second; the thread "FreezeWatch"
// watches the ticks and, when they stop for more than two seconds, logs where the main thread
// is stuck (again every five seconds while it lasts) and how long the freeze lasted.
//
// Runs on two threads: the main thread ticks, the daemon thread "FreezeWatch" watches.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmora::app {

class FreezeWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int TICK_MS = 500;
    static constexpr double STALL_S = 2.0;

    explicit FreezeWatch(QObject* parent = nullptr);
    ~FreezeWatch() override;

    void start();
    void stop();

private:
    // The main thread's current call stack, or "(no stack)".
    QString _stack() const;

    void _tick();
    static void _watch(std::shared_ptr<struct FreezeShared> shared);

    std::shared_ptr<struct FreezeShared> _shared;
    QTimer _timer;
};

}  // namespace velmora::app
