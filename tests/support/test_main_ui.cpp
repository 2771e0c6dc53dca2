// Entry of the windows' test programs: the program's own QApplication (or, with "--marquee", a
// marquee helper for a strip under test).

#include "velmora/config/paths.h"
#include "velmora/marquee/protocol.h"
#include "velmora/ui/application.h"
#include "velmora/ui/audience/marquee_helper.h"
#include "tests/support/marquee_script.h"
#include "tests/support/test_run.h"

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
    velmora::test::run_tests(argc, argv, [](int& c, char** v) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<velmora::ui::Application>(c, v);
    });
}
