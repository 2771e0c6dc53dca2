// The single-instance guard: the profile's lock decides, and a listener another account put
// under the old bare name in the shared temporary folder neither stops a start nor is touched.

#include "tests/support/profile.h"
#include "velmora/app/single_instance.h"
#include "velmora/platform/processes/child_process.h"

#include <QFileInfo>
#include <QLocalServer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(SingleInstance, AForeignListenerOnTheOldSharedNameDoesNotStopAStart) {
    // No usable runtime folder (the name is a file), and the shared temporary folder, where a
    // bare local socket name lives, with a stranger listening under the old name.
    const QString shared = test::make_temp_dir(QStringLiteral("shared-tmp"));
    const QByteArray old_tmp = qgetenv("TMPDIR");
    const QByteArray old_runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", test::write_file(shared + QStringLiteral("/not-a-folder"), "x").toUtf8());
    qputenv("TMPDIR", shared.toUtf8());
    QLocalServer stranger;
    ASSERT_TRUE(stranger.listen(app::SINGLE_INSTANCE_NAME)) << stranger.errorString().toStdString();
    const QString squatted = shared + QStringLiteral("/") + app::SINGLE_INSTANCE_NAME;
    ASSERT_TRUE(QFileInfo::exists(squatted));

    auto lock = app::lock_profile();
    ASSERT_TRUE(lock && lock->held());
    EXPECT_FALSE(app::another_host_running(lock.get(), 300));
    EXPECT_FALSE(app::another_instance_running(300));
    const auto guard = app::claim_single_instance();
    const QString name = app::single_instance_server_name();
    EXPECT_NE(name, squatted);
    if (!name.isEmpty()) {
        EXPECT_TRUE(name.startsWith(platform::private_runtime_dir() + QLatin1Char('/'))) << name.toStdString();
        ASSERT_TRUE(guard);
        EXPECT_TRUE(guard->isListening());
    }
    EXPECT_TRUE(stranger.isListening());
    EXPECT_TRUE(QFileInfo::exists(squatted));

    // A second host on this profile finds the lock held: it is told the first one runs.
    EXPECT_EQ(app::lock_profile(), nullptr);
    EXPECT_TRUE(app::another_host_running(nullptr, 300));

    stranger.close();
    qputenv("TMPDIR", old_tmp);
    qputenv("XDG_RUNTIME_DIR", old_runtime);
}
}  // namespace VELMORA_UNITY_ID
