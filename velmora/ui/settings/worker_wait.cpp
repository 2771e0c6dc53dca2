/*
 * Runs the work on a detached thread while a nested event loop keeps the calling GUI thread
 * responsive. The outcome comes back as a queued call on the application object, so one thread
 * alone touches the shared state and no lock is needed.
 */
#include "velmora/ui/settings/worker_wait.h"

#include "velmora/base/threads.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <exception>

namespace velmora::ui::dialogs::detail {

bool run_and_wait(const QString& name, std::function<void()> work) {
    // Written on the GUI thread only: the worker reports through a queued call.
    struct State {
        bool done = false;
        std::exception_ptr error;
        QPointer<QEventLoop> loop;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    threads::start_thread(name, [state, work = std::move(work)] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [state, error] {
                    state->error = error;
                    state->done = true;
                    if (state->loop) state->loop->quit();
                },
                Qt::QueuedConnection);
    }).detach();
    loop.exec();
    // After an outside quit the worker may still be running; its queued call then finds the shared
    // state alive but no loop to end.
    state->loop = nullptr;
    if (!state->done) return false;
    if (state->error) std::rethrow_exception(state->error);
    return true;
}

}  // namespace velmora::ui::dialogs::detail
