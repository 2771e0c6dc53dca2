#pragma once
// A blocking request handed to a named worker thread; the dialog carries on in a continuation
// once the answer is back, so the host window's timers, countdown and painting never wait.

#include "velmora/base/run_then.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace velmora::ui::dialogs {

// What the worker ended with: its result, or the error it threw.
template <class R>
struct WorkerReply {
    std::optional<R> result;
    std::exception_ptr error;
    // The result; the worker's error is thrown here, on the GUI thread.
    R take() {
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
};

// Runs `work` on a thread named `name`, then `done` with its reply on the GUI thread unless
// `context` has gone by then. Call it on the GUI thread.
template <class R>
void ask_worker(const QString& name, QObject* context, std::function<R()> work,
                std::function<void(WorkerReply<R>)> done) {
    threads::run_then<WorkerReply<R>>(
        name, context,
        [work = std::move(work)] {
            WorkerReply<R> reply;
            try {
                reply.result = work();
            } catch (...) {
                reply.error = std::current_exception();
            }
            return reply;
        },
        std::move(done));
}

}  // namespace velmora::ui::dialogs
