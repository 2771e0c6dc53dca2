#include "tests/support/test_run.h"

#include "velmora/base/threads.h"
#include "velmora/platform/processes/process.h"
#include "velmora/platform/desktop/session_bus.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace velmora::test {

void run_tests(int& argc, char** argv, const MakeApplication& make_app) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does may leave this computer.
    qputenv("VELMORA_NET_LOOPBACK_ONLY", "1");
    if (qEnvironmentVariableIsEmpty("VELMORA_MPV_EXTRA")) qputenv("VELMORA_MPV_EXTRA", "--vo=null --ao=null");
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    if (!profile.isValid() || !use_profile(profile.path())) platform::hard_exit(2);
    // As the program does: where no session bus runs (the profile's runtime folder has none), a
    // test's window starts none that would outlive it.
    platform::no_session_bus_autolaunch();
    threads::mark_main_thread();
    const std::unique_ptr<QCoreApplication> app = make_app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Workers the program detaches (lyrics look-ups, dropped files) may still be running. The
    // program leaves with a hard exit so that none of them meets a half torn-down process; a
    // test program leaves the same way, after removing its profile.
    profile.remove();
    std::fflush(stdout);
    std::fflush(stderr);
    platform::hard_exit(result);
}

}  // namespace velmora::test
