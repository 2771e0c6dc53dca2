// The crash log: a fatal fault appends its name and the faulting thread's stack to the file, and
// the process still ends by that fault.

#include "velmora/platform/processes/crash_log.h"
#include "tests/support/profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
// Named and external so the stack in the crash log can show it.
[[gnu::noinline]] void fail_deep_inside(int sig) {
    std::raise(sig);
    std::_Exit(0);  // not reached; keeps this call's frame on the stack
}

namespace {

TEST(CrashLog, FaultIsAppendedAndTheProcessStillEndsByIt) {
    struct Case { int sig; const char* name; };
    for (Case c : {Case{SIGSEGV, "Segmentation fault"}, Case{SIGABRT, "Aborted"}, Case{SIGFPE, "Floating-point exception"},
                   Case{SIGBUS, "Bus error"}, Case{SIGILL, "Illegal instruction"}}) {
        QString path = velmora::test::make_temp_dir() + QStringLiteral("/crash.log");
        velmora::test::write_file(path, "an earlier crash\n");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            velmora::platform::install_crash_log(path);
            fail_deep_inside(c.sig);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
        EXPECT_EQ(WTERMSIG(status), c.sig) << c.name;
        QString text = velmora::test::read_text(path);
        EXPECT_TRUE(text.startsWith(QStringLiteral("an earlier crash\nFatal error: ") + QLatin1String(c.name) + "\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("fail_deep_inside"))) << text.toStdString();
    }
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
