/*
 * Carries a signal into the Qt event loop over a socket pair: the handler writes one byte to the
 * first end, and a notifier on the second end wakes the loop, empties it and makes the call.
 */
#include "velmora/platform/processes/terminate.h"
#include "velmora/base/guard.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velmora::platform {

#ifndef Q_OS_WIN
namespace {
int g_pipe[2] = {-1, -1};

void on_signal(int) {
    char c = 1;
    // write is async-signal-safe, which Qt calls are not, so the handler does no more than this.
    ssize_t r = ::write(g_pipe[0], &c, 1);
    (void)r;
}
}  // namespace

void on_end_request(QObject* context, std::function<void()> on_request) {
    if (g_pipe[0] >= 0) return;
    // On failure no handler is installed, and the signals keep their earlier action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, context);
    logged_guard().connect(notifier, &QSocketNotifier::activated, context, "on_end_request",
                           [on_request = std::move(on_request)] {
        // Up to 16 waiting bytes are taken at once, so signals in quick succession can end in a
        // single call.
        char buf[16];
        ssize_t r = ::read(g_pipe[1], buf, sizeof buf);
        (void)r;
        on_request();
    });
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}
#else
void on_end_request(QObject*, std::function<void()>) {}
#endif

}  // namespace velmora::platform
