/*
 * Writes the name of a fatal signal and the faulting thread's stack to a file opened beforehand.
 * install_crash_log gets the descriptor, the alternate stack and the first backtrace call ready,
 * so that on_fatal has nothing to set up during a fault. On Windows the file is only opened for
 * appending, which reports an unusable path in the same way.
 */
#include "velmora/platform/processes/crash_log.h"

#include "velmora/base/errors.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>
#endif

namespace velmora::platform {

#ifndef Q_OS_WIN
namespace {

int g_fd = -1;
// A stack overflow leaves no room on the normal stack for the handler, so it gets this static
// block.
char g_altstack[64 * 1024];

void put(const char* s) {
    if (g_fd >= 0) {
        ssize_t r = ::write(g_fd, s, ::strlen(s));
        (void)r;
    }
}

const char* fault_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGILL: return "Illegal instruction";
    case SIGFPE: return "Floating-point exception";
    case SIGABRT: return "Aborted";
    case SIGBUS: return "Bus error";
    default: return "Fatal signal";
    }
}

// Only async-signal-safe calls here: write, backtrace (warmed up at install) and
// backtrace_symbols_fd, then the default action runs once the handler returns.
void on_fatal(int sig) {
    put("Fatal error: ");
    put(fault_name(sig));
    put("\n\nCurrent thread (most recent call first):\n");
    void* frames[64];
    int n = ::backtrace(frames, 64);
    if (g_fd >= 0) ::backtrace_symbols_fd(frames, n, g_fd);
    put("\n");
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void install_crash_log(const QString& path) {
    QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw OSError(QStringLiteral("Cannot open crash log %1").arg(path));
    // Set before the handlers are installed; while it is -1, put writes nothing.
    g_fd = fd;
    // The first backtrace call may load a library and allocate memory, so it is made here and not
    // inside the handler.
    void* warm[2];
    ::backtrace(warm, 2);
    stack_t ss{};
    ss.ss_sp = g_altstack;
    ss.ss_size = sizeof g_altstack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = on_fatal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND restores the default action on entry, and SA_NODEFER leaves the signal
    // unblocked, so a second fault of the same kind inside the handler ends the process instead of
    // recursing.
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    for (int sig : {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS}) ::sigaction(sig, &sa, nullptr);
}

#else

void install_crash_log(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::Append)) throw OSError(QStringLiteral("Cannot open crash log %1").arg(path));
}

#endif

}  // namespace velmora::platform
