#include "velmora/platform/processes/thread_stack.h"

#include <QStringList>

#ifndef Q_OS_WIN
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#endif

namespace velmora::platform {

#ifndef Q_OS_WIN
namespace {

constexpr int MAX_FRAMES = 128;
constexpr int STACK_SIGNAL = SIGURG;  // ignored by default; never sent to us by anything else

pthread_t g_target;
std::atomic<bool> g_prepared{false};
std::atomic<int> g_state{0};  // 0 idle, 1 requested, 2 filled
void* g_frames[MAX_FRAMES];
std::atomic<int> g_count{0};

void on_stack_signal(int) {
    // Runs on the target thread: backtrace was warmed up by prepare_stack_capture, so it does
    // not allocate here.
    if (g_state.load() != 1) return;
    int saved = errno;
    g_count.store(::backtrace(g_frames, MAX_FRAMES));
    // Only answer the request still open: a watcher that gave up has set the state back to idle.
    int requested = 1;
    g_state.compare_exchange_strong(requested, 2);
    errno = saved;
}

QString describe(void* addr) {
    Dl_info info{};
    if (::dladdr(addr, &info) && info.dli_sname) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
        QString fn = QString::fromUtf8(status == 0 && dem ? dem.get() : info.dli_sname);
        QString file = QString::fromUtf8(info.dli_fname ? info.dli_fname : "?");
        auto offset = reinterpret_cast<const char*>(addr) - reinterpret_cast<const char*>(info.dli_saddr);
        return QStringLiteral("  File \"%1\", in %2 (+0x%3)\n").arg(file, fn, QString::number(qulonglong(offset), 16));
    }
    QString file = QString::fromUtf8(info.dli_fname ? info.dli_fname : "?");
    return QStringLiteral("  File \"%1\", at 0x%2\n").arg(file, QString::number(quintptr(addr), 16));
}

}  // namespace

void prepare_stack_capture() {
    void* warm[4];
    ::backtrace(warm, 4);
    struct sigaction sa {};
    sa.sa_handler = on_stack_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(STACK_SIGNAL, &sa, nullptr);
    g_target = ::pthread_self();
    g_prepared.store(true);
}

QString capture_thread_stack() {
    if (!g_prepared.load()) return QString();
    int expected = 0;
    if (!g_state.compare_exchange_strong(expected, 1)) return QString();
    if (::pthread_kill(g_target, STACK_SIGNAL) != 0) {
        g_state.store(0);
        return QString();
    }
    // Wait up to half a second for the target to answer.
    for (int i = 0; i < 100 && g_state.load() != 2; ++i) {
        struct timespec ts {0, 5'000'000};
        ::nanosleep(&ts, nullptr);
    }
    // Give up unless the answer came; an answer that comes just now is still taken.
    int requested = 1;
    if (g_state.compare_exchange_strong(requested, 0)) return QString();
    int n = g_count.load();
    QString out;
    // Skip the signal handler and the signal trampoline; outermost call first.
    for (int i = n - 1; i >= 2; --i) out += describe(g_frames[i]);
    g_state.store(0);
    return out;
}

#else

void prepare_stack_capture() {}
QString capture_thread_stack() { return QString(); }

#endif

}  // namespace velmora::platform
