#include "velmora/platform/installer.h"

#include "velmora/base/errors.h"
#include "velmora/config/paths.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

// The installer's path stays one argument whatever it holds, ahead of the silent-install
// switches; off Windows a downloaded installer is never run, and the host is told why.
TEST(Installer, CommandKeepsThePathWholeAndNothingRunsOffWindows) {
    const QString dir = test::make_temp_dir(QStringLiteral("update dl"));
    const QString ran = dir + QStringLiteral("/ran");
    const QString path = test::write_file(dir + QStringLiteral("/Setup \"1.6\"; touch x.exe"),
                                          "#!/bin/sh\ntouch '" + ran.toUtf8() + "'\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(platform::installer_command(path),
              (QStringList{QDir::toNativeSeparators(path), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")}));
    if (config::IS_WINDOWS) GTEST_SKIP() << "starting it is tested where the installers run";
    try {
        platform::start_installer(path);
        ADD_FAILURE() << "an installer was started";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Updates install on Windows only."));
    }
    // Refused before any process was made: nothing can have run it.
    EXPECT_FALSE(QFileInfo::exists(ran));
}
}  // namespace VELMORA_UNITY_ID
