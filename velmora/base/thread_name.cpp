/*
 * Keeps each thread's log name in a thread-local string, filled on first read from the Qt object
 * name or a shared counter and then reused.
 */
#include "velmora/base/thread_name.h"

#include <QThread>

#include <atomic>

namespace velmora::threads {
namespace {

thread_local QString t_name;
std::atomic<int> g_unnamed{0};

}  // namespace

QString current_thread_name() {
    if (t_name.isEmpty()) {
        QString qt_name = QThread::currentThread()->objectName();
        t_name = qt_name.isEmpty() ? QStringLiteral("Thread-%1").arg(++g_unnamed) : qt_name;
    }
    return t_name;
}

// An empty name makes the next read derive one again.
void set_current_thread_name(const QString& name) { t_name = name; }

void mark_main_thread() {
    t_name = QStringLiteral("MainThread");
    QThread::currentThread()->setObjectName(t_name);
}

}  // namespace velmora::threads
