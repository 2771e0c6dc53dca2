// Entry of every test program: a temporary profile, an offscreen QApplication, then GoogleTest.

#include "velmora/base/threads.h"
#include "velmora/ui/application.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does may leave this computer.
    qputenv("VELMORA_NET_LOOPBACK_ONLY", "1");
    if (qEnvironmentVariableIsEmpty("VELMORA_MPV_EXTRA")) qputenv("VELMORA_MPV_EXTRA", "--vo=null --ao=null");
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    if (!profile.isValid()) return 2;
    qputenv("XDG_CONFIG_HOME", profile.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", "");
    velmora::threads::mark_main_thread();
    velmora::ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
