#include "velmora/base/guard.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"

#include <QCoreApplication>
#include <QThread>

namespace velmora {

namespace {
VELMORA_LOGGER(lcLoggedGuard, "guard")
}  // namespace

void log_guarded_failure(const char* name, std::exception_ptr e) {
    log::exception(lcLoggedGuard(), QStringLiteral("Error in ") + QString::fromUtf8(name), e);
}

const Guard& logged_guard() {
    static const Guard guard([](const char* name, std::exception_ptr e) {
        log_guarded_failure(name, e);
        // The status line is the event loop's own; a worker's failure (a guarded call of its own
        // local loop) is logged only.
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) threads::tell_status(threads::caught_error_text(e));
    });
    return guard;
}

}  // namespace velmora
