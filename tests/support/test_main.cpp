// Entry of every test program: a temporary profile (its own home, configuration, data, cache and
// runtime folders), an offscreen QApplication, then GoogleTest (or, with "--marquee", a marquee
// helper for a strip under test).

#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/marquee/protocol.h"
#include "velmora/platform/process.h"
#include "velmora/ui/application.h"
#include "velmora/ui/audience/marquee_helper.h"
#include "tests/support/marquee_script.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // A strip in a test starts this program as its marquee helper, as the program starts itself;
    // the helper inherits the test's profile.
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(velmora::marquee::FLAG)) {
        try {
            velmora::config::init_paths();
        } catch (...) {
            return 1;
        }
        const QString script = qEnvironmentVariable(velmora::test::MARQUEE_SCRIPT);
        if (!script.isEmpty()) return velmora::test::run_marquee_script(args, script);
        return velmora::ui::marquee_proc::run_helper(args);
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does may leave this computer.
    qputenv("VELMORA_NET_LOOPBACK_ONLY", "1");
    if (qEnvironmentVariableIsEmpty("VELMORA_MPV_EXTRA")) qputenv("VELMORA_MPV_EXTRA", "--vo=null --ao=null");
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    if (!profile.isValid()) return 2;
    if (!velmora::test::use_profile(profile.path())) return 2;
    velmora::threads::mark_main_thread();
    velmora::ui::Application app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Workers the program detaches (lyrics look-ups, dropped files) may still be running. The
    // program leaves with a hard exit so that none of them meets a half torn-down process; a
    // test program leaves the same way, after removing its profile.
    profile.remove();
    std::fflush(stdout);
    std::fflush(stderr);
    velmora::platform::hard_exit(result);
}
