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
// switches; the package tool gets the package as one argument too, through pkexec unless root.
TEST(Installer, CommandsKeepThePathWhole) {
    const QString path = QStringLiteral("/tmp/update dl/Setup \"1.6\"; touch x.exe");
    EXPECT_EQ(platform::installer_command(path),
              (QStringList{QDir::toNativeSeparators(path), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")}));
    const QString deb = QStringLiteral("/home/kj/.config/VelmoraHost/cache/VelmoraHostUpdate/a b;c.deb");
    EXPECT_EQ(platform::package_install_command(deb, false, "/usr/bin/pkexec", "/usr/bin/apt-get"),
              (QStringList{"/usr/bin/pkexec", "/usr/bin/apt-get", "install", "--yes", deb}));
    EXPECT_EQ(platform::package_install_command(deb, true, "/usr/bin/pkexec", "/usr/bin/apt-get"),
              (QStringList{"/usr/bin/apt-get", "install", "--yes", deb}));
}

// A copy that does not run from its package (this test program, the build folder's program)
// installs nothing: the host is told why, and nothing is run.
TEST(Installer, ACopyNotFromItsPackageStartsNothing) {
    if (config::IS_WINDOWS) GTEST_SKIP() << "the installers are tested where they run";
    EXPECT_FALSE(platform::updates_install_here());
    const QString dir = test::make_temp_dir(QStringLiteral("update dl"));
    const QString ran = dir + QStringLiteral("/ran");
    const QString path = test::write_file(dir + QStringLiteral("/velmora-host_9.0_amd64.deb"),
                                          "#!/bin/sh\ntouch '" + ran.toUtf8() + "'\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    try {
        platform::start_installer(path);
        ADD_FAILURE() << "an update was started";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("This copy of Velmora Host was not installed from its package, so it "
                                              "can't install updates itself."));
    }
    EXPECT_FALSE(QFileInfo::exists(ran));
    // The helper role wants its whole command line.
    EXPECT_TRUE(platform::is_install_helper({"velmorahost", platform::INSTALL_UPDATE_FLAG, path}));
    EXPECT_FALSE(platform::is_install_helper({"velmorahost", "--marquee"}));
    EXPECT_EQ(platform::run_install_helper({"velmorahost", platform::INSTALL_UPDATE_FLAG, path}, dir), 2);
    EXPECT_EQ(platform::run_install_helper({"velmorahost", platform::INSTALL_UPDATE_FLAG, path, "--after", "x"}, dir), 2);
    EXPECT_FALSE(QFileInfo::exists(ran));
}
}  // namespace VELMORA_UNITY_ID
