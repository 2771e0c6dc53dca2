#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace velmora::test {

bool wait_until(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

bool wait_for_zero_timers(int ms) {
    QCoreApplication::sendPostedEvents();
    auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(0, QCoreApplication::instance(), [fired] { *fired = true; });
    return wait_until([fired] { return *fired; }, ms);
}

bool wait_for_timers(int interval_ms, int ms) {
    auto fired = std::make_shared<bool>(false);
    const int after = interval_ms + interval_ms / 20 + 1;
    QTimer::singleShot(after, Qt::PreciseTimer, QCoreApplication::instance(), [fired] { *fired = true; });
    return wait_until([fired] { return *fired; }, after + ms);
}

}  // namespace velmora::test
