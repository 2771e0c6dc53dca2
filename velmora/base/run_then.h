#pragma once
// A job for a worker thread whose result comes back to the GUI thread.

#include "velmora/base/dropped.h"
#include "velmora/base/threads.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace velmora::threads {

// Runs `work` on a detached worker thread named `name`, then `done` with its result on the GUI
// thread, unless `context` (an object of the GUI thread) has gone by then (the log notes it). An error `work`
// throws goes to thread_excepthook and `done` is not called; one `done` throws goes to
// excepthook. Call it on the GUI thread.
template <class R>
void run_then(const QString& name, QObject* context, std::function<R()> work, std::function<void(R)> done) {
    // The pointer is read on the GUI thread only; the worker merely carries it.
    auto target = std::make_shared<QPointer<QObject>>(context);
    start_thread(name, [name, target, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<R>(work());
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [name, target, result, done] {
                if (*target)
                    run_guarded([&] { done(std::move(*result)); });
                else
                    log_dropped_result(name);
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace velmora::threads
