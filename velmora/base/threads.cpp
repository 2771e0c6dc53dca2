/*
 * Turns errors that escape a callback or a thread body into log entries. run_guarded picks the
 * hook by the calling thread: the main-thread hook also passes a status text to the installed
 * notifier, while the worker hook only logs. start_thread names the new thread before its body
 * runs and sends an escaping error straight to the worker hook. The notifier is shared between
 * threads, so it is read and replaced under one mutex.
 */
#include "velmora/base/threads.h"

#include "velmora/base/dropped.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"

#include <QCoreApplication>
#include <QMutex>

#include <atomic>

namespace velmora::threads {
namespace {

VELMORA_LOGGER(lcMain, "main")

QMutex& notifier_mutex() {
    static QMutex m;
    return m;
}
StatusNotifier& notifier() {
    static StatusNotifier n;
    return n;
}

bool on_main_thread() {
    auto* app = QCoreApplication::instance();
    if (app) return QThread::currentThread() == app->thread();
    // Without an application object there is no Qt thread to compare with, so this relies on
    // mark_main_thread having run.
    return current_thread_name() == QLatin1String("MainThread");
}

}  // namespace

QString caught_error_text(std::exception_ptr e) {
    return QStringLiteral("An error was caught and logged (") + error_type_name(e) + QStringLiteral(": ") +
           error_message(e) + QStringLiteral("). Still running.");
}

void excepthook(std::exception_ptr e) {
    QString report = error_report(e);
    if (report.endsWith(QLatin1Char('\n'))) report.chop(1);
    log::error(lcMain(), QStringLiteral("Unhandled error:\n") + report);
    tell_status(caught_error_text(e));
}

void tell_status(const QString& text) {
    try {
        StatusNotifier n;
        {
            // Copied under the lock but called after its release, so a notifier that calls
            // set_status_notifier does not deadlock.
            QMutexLocker lock(&notifier_mutex());
            n = notifier();
        }
        if (n) n(text);
    } catch (...) {
        // The error is logged already; the status line is a courtesy that must not throw.
    }
}

void thread_excepthook(const QString& thread_name, std::exception_ptr e) {
    QString report = error_report(e);
    if (report.endsWith(QLatin1Char('\n'))) report.chop(1);
    QString name = thread_name.isEmpty() ? QStringLiteral("?") : thread_name;
    // Both values go in with one arg call, so a "%2" inside the thread name is not replaced.
    log::error(lcMain(), QStringLiteral("Thread error in %1:\n%2").arg(name, report));
}

void set_status_notifier(StatusNotifier n) {
    QMutexLocker lock(&notifier_mutex());
    notifier() = std::move(n);
}

void run_guarded(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        if (on_main_thread())
            excepthook(std::current_exception());
        else
            thread_excepthook(current_thread_name(), std::current_exception());
    }
}

void log_dropped_result(const QString& name) {
    log::info(lcMain(), QStringLiteral("%1: result dropped, its receiver has gone").arg(name));
}

std::thread start_thread(const QString& name, std::function<void()> body) {
    return std::thread([name, body = std::move(body)] {
        set_current_thread_name(name);
        // An exception leaving a std::thread body would end the whole program through
        // std::terminate.
        try {
            body();
        } catch (...) {
            thread_excepthook(name, std::current_exception());
        }
    });
}

}  // namespace velmora::threads
