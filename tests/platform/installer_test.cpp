#include "velmora/platform/installer.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/platform/package_check.h"
#include "velmora/platform/release.h"
#include "tests/support/deb_package.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The next release's version, and one the installed program is past.
QString next_version() {
    QStringList parts = QString::fromLatin1(APP_VERSION).split(QLatin1Char('.'));
    parts.last() = QString::number(parts.last().toInt() + 1);
    return parts.join(QLatin1Char('.'));
}
const QString OLDER = QStringLiteral("0.9.1");

// An architecture that is not this system's.
QString foreign_architecture() {
    return test::native_architecture() == QStringLiteral("arm64") ? QStringLiteral("amd64") : QStringLiteral("arm64");
}

bool have_dpkg() {
    return QFileInfo(platform::SYSTEM_TOOLS().dpkg_deb).isExecutable() && QFileInfo(platform::SYSTEM_TOOLS().dpkg).isExecutable();
}

void make_executable(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

// The installer's path stays one argument whatever it holds, ahead of the silent-install
// switches; the package tool gets the package as one argument too, through pkexec unless there
// is none (root), and removes nothing for it.
TEST(Installer, CommandsKeepThePathWhole) {
    const QString path = QStringLiteral("/tmp/update dl/Setup \"1.6\"; touch x.exe");
    EXPECT_EQ(platform::installer_command(path),
              (QStringList{QDir::toNativeSeparators(path), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")}));
    const QString deb = QStringLiteral("/home/kj/.config/VelmoraHost/cache/VelmoraHostUpdate/a b;c.deb");
    platform::SystemTools tools{"/usr/bin/pkexec", "/usr/bin/apt-get", "", "", ""};
    EXPECT_EQ(platform::package_install_command(deb, tools),
              (QStringList{"/usr/bin/pkexec", "/usr/bin/apt-get", "install", "--yes", "--no-remove", deb}));
    tools.pkexec.clear();
    EXPECT_EQ(platform::package_install_command(deb, tools),
              (QStringList{"/usr/bin/apt-get", "install", "--yes", "--no-remove", deb}));
    // The system's own programs, never a name looked up on the user's PATH.
    const platform::SystemTools& system = platform::SYSTEM_TOOLS();
    for (const QString& p : {system.apt_get, system.dpkg_deb, system.dpkg, system.dpkg_query})
        EXPECT_TRUE(p.startsWith(QStringLiteral("/usr/bin/"))) << p.toStdString();
    if (!system.pkexec.isEmpty()) {
        EXPECT_EQ(system.pkexec, QStringLiteral("/usr/bin/pkexec"));
    }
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
        platform::start_installer(path, QStringLiteral("9.0"));
        ADD_FAILURE() << "an update was started";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("This copy of Velmora Host was not installed from its package, so it "
                                              "can't install updates itself."));
    }
    EXPECT_FALSE(QFileInfo::exists(ran));
    // The helper role wants its whole command line.
    const platform::InstallPlaces places{dir, dir + QStringLiteral("/result.json"), dir};
    EXPECT_TRUE(platform::is_install_helper({"velmorahost", platform::INSTALL_UPDATE_FLAG, path}));
    EXPECT_FALSE(platform::is_install_helper({"velmorahost", "--marquee"}));
    EXPECT_EQ(platform::run_install_helper({"velmorahost", platform::INSTALL_UPDATE_FLAG, path}, places), 2);
    EXPECT_EQ(platform::run_install_helper({"velmorahost", platform::INSTALL_UPDATE_FLAG, path, "--after", "7"}, places), 2);
    EXPECT_EQ(platform::run_install_helper(
                  {"velmorahost", platform::INSTALL_UPDATE_FLAG, path, "--offered", "9.0", "--after", "x"}, places),
              2);
    EXPECT_FALSE(QFileInfo::exists(ran));
    EXPECT_FALSE(QFileInfo::exists(places.result_file));
}

// The package's own fields, read by the system's dpkg-deb from real package files: only the
// program's own package, for this computer, newer than the running version and at the offered
// one, passes; each other file is refused with what was wrong.
TEST(PackageCheck, OnlyTheProgramsNewerPackageForThisComputerPasses) {
    if (!have_dpkg()) GTEST_SKIP() << "no dpkg here";
    const QString dir = test::make_temp_dir(QStringLiteral("debs"));
    const QString next = next_version(), here = test::native_architecture();
    const QString own = platform::PACKAGE_NAME;
    struct Case {
        QString name, package, version, architecture, offered, reason;
    };
    const Case cases[] = {
        {"good", own, next, here, next, ""},
        {"for every computer", own, next, "all", next, ""},
        {"another program", "some-other-package", next, here, next,
         "the downloaded file is the package of another program (some-other-package)"},
        {"the installed version", own, APP_VERSION, here, next,
         QStringLiteral("the downloaded package is version %1, not newer than the installed %1").arg(APP_VERSION)},
        {"an older one", own, OLDER, here, next,
         QStringLiteral("the downloaded package is version %1, not newer than the installed %2").arg(OLDER, APP_VERSION)},
        {"another computer", own, next, foreign_architecture(), next,
         QStringLiteral("the downloaded package is made for another kind of computer (%1; this one is %2)")
             .arg(foreign_architecture(), here)},
        {"not what was offered", own, next, here, next + ".1",
         QStringLiteral("the downloaded package is version %1, not the offered %1.1").arg(next)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString deb = test::make_deb(dir + "/" + c.name + ".deb", c.package, c.version, c.architecture);
        ASSERT_FALSE(deb.isEmpty());
        EXPECT_EQ(platform::package_refusal(deb, c.offered, APP_VERSION), c.reason);
    }
    const QString text = test::write_file(dir + "/text.deb", "Package: velmora-host\n");
    EXPECT_EQ(platform::package_refusal(text, next, APP_VERSION), "the downloaded file is not a package this system can read");
    EXPECT_EQ(platform::package_refusal("good.deb", next, APP_VERSION), "the downloaded file is not a package this system can read")
        << "a relative path";
    EXPECT_EQ(platform::not_installed_sentence("the password was refused"), "The update wasn't installed: the password was refused.");
}

// What the host is told of an install that did not happen, from pkexec's status and apt's lines.
TEST(Installer, WhyAnInstallDidNotHappen) {
    struct Case {
        int status;
        QStringList output;
        bool pkexec;
        QString said;
    };
    const QString lock = "another program is installing updates; try again in a few minutes";
    const Case cases[] = {
        {127, {"Error executing command as another user: Not authorized"}, true, "the password was refused"},
        {126, {}, true, "the password was refused"},
        {100,
         {"E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)",
          "N: Be aware that removing the lock file is not a solution and may break your system.",
          "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?"},
         true, lock},
        {100, {"E: Unable to lock the administration directory (/var/lib/dpkg/), is another process using it?"}, false, lock},
        {100, {"Reading package lists...", "E: You don't have enough free space in /var/cache/apt/archives/."}, true,
         "You don't have enough free space in /var/cache/apt/archives/"},
        {127, {"sh: 1: something: not found"}, false, "sh: 1: something: not found"},
        {100, {}, true, "apt-get ended with status 100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::install_failure_message(c.status, c.output, c.pkexec), "The update wasn't installed: " + c.said + ".")
            << c.output.join(" / ").toStdString();
}

// The install step with recording stand-ins for pkexec and apt-get handed to it (never through
// PATH: the user's own "apt-get", "pkexec", "dpkg-deb" and "dpkg" first in PATH never run): the
// package checked again right before it is handed over, a refused password, a held lock and apt's
// own reason each kept for the next start in an owner-only file, and a good install that removes
// the download.
TEST(Installer, TheInstallStepHandsRootOnlyTheCheckedPackage) {
    if (config::IS_WINDOWS || !have_dpkg()) GTEST_SKIP() << "no dpkg here";
    const QString work = test::make_temp_dir(QStringLiteral("install step"));
    const QString record = work + "/record", path_record = work + "/path-record";
    // The account's own programs, first in PATH.
    const QString own_bin = work + "/home-bin";
    for (const char* name : {"apt-get", "pkexec", "dpkg-deb", "dpkg"}) {
        const QString f = test::write_file(own_bin + "/" + name, "#!/bin/sh\necho \"$0 $*\" >> '" + path_record.toUtf8() + "'\n");
        make_executable(f);
    }
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(own_bin) + ":" + old_path);
    // The stand-ins: pkexec ends with the status in "pkexec-status" when there is one, else runs
    // its program; apt-get prints "apt-output", records its language and ends with "apt-status".
    const QString tools_dir = work + "/tools";
    make_executable(test::write_file(tools_dir + "/pkexec", "#!/bin/sh\necho \"pkexec $*\" >> '" + record.toUtf8() +
                                                                "'\nd='" + tools_dir.toUtf8() +
                                                                "'\n[ -f \"$d/pkexec-status\" ] && exit $(cat \"$d/pkexec-status\")\n"
                                                                "exec \"$@\"\n"));
    make_executable(test::write_file(tools_dir + "/apt-get", "#!/bin/sh\necho \"apt-get $* LC_ALL=$LC_ALL\" >> '" + record.toUtf8() +
                                                                 "'\nd='" + tools_dir.toUtf8() +
                                                                 "'\ncat \"$d/apt-output\"\nexit $(cat \"$d/apt-status\")\n"));
    const platform::SystemTools& system = platform::SYSTEM_TOOLS();
    const platform::SystemTools tools{tools_dir + "/pkexec", tools_dir + "/apt-get", system.dpkg_deb, system.dpkg, system.dpkg_query};

    const QString downloads = work + "/VelmoraHostUpdate";
    ASSERT_TRUE(QDir().mkpath(downloads));
    QFile::setPermissions(downloads, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const platform::InstallPlaces places{work, work + "/update-result.json", downloads};
    const QString next = next_version(), here = test::native_architecture();
    const QString deb = downloads + "/velmora-host_" + next + ".deb";

    struct Case {
        QString name;
        QString package;     // the file's package name at the install
        QString place;       // where the file is handed over from ("" the download folder)
        QString pkexec_status, apt_output, apt_status;
        int status;
        QString message;     // "" installed
        bool apt_ran;
    };
    const Case cases[] = {
        {"replaced after the first check", "some-other-package", "", "", "", "0", 3,
         "The update wasn't installed: the downloaded file is the package of another program (some-other-package).", false},
        {"outside the download folder", platform::PACKAGE_NAME, work + "/elsewhere", "", "", "0", 3,
         "The update wasn't installed: the downloaded file is not in the program's own download folder.", false},
        {"password refused", platform::PACKAGE_NAME, "", "127", "", "0", 127,
         "The update wasn't installed: the password was refused.", false},
        {"lock held", platform::PACKAGE_NAME, "", "",
         "Reading package lists...\nE: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt)\n"
         "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?\n",
         "100", 100, "The update wasn't installed: another program is installing updates; try again in a few minutes.", true},
        {"apt's own reason", platform::PACKAGE_NAME, "", "", "E: Release file for x is not valid yet.\n", "100", 100,
         "The update wasn't installed: Release file for x is not valid yet.", true},
        {"installed", platform::PACKAGE_NAME, "", "", "Setting up velmora-host ...\n", "0", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QFile::remove(record);
        QFile::remove(tools_dir + "/pkexec-status");
        if (!c.pkexec_status.isEmpty()) test::write_file(tools_dir + "/pkexec-status", c.pkexec_status.toUtf8());
        test::write_file(tools_dir + "/apt-output", c.apt_output.toUtf8());
        test::write_file(tools_dir + "/apt-status", c.apt_status.toUtf8());
        const QString file = c.place.isEmpty() ? deb : c.place + "/velmora-host_" + next + ".deb";
        // The download as the offer checked it: the program's own package...
        // (The package's version is that of the next release for this build's Debian release.)
        const QString next_package = platform::package_version(next);
        ASSERT_FALSE(test::make_deb(file, platform::PACKAGE_NAME, next_package, here).isEmpty());
        ASSERT_EQ(platform::package_refusal(file, next_package, platform::package_version(APP_VERSION), tools), QString());
        // ...and as it stands when the helper hands it over.
        if (c.package != platform::PACKAGE_NAME) {
            ASSERT_FALSE(test::make_deb(file, c.package, next_package, here).isEmpty());
        }

        const platform::InstallResult r = platform::install_update(file, next, places, tools);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        const QString ran = test::read_text(record);
        EXPECT_EQ(ran.contains("apt-get install --yes --no-remove " + file + " LC_ALL=C.UTF-8\n"), c.apt_ran) << ran.toStdString();
        if (c.status == 3) {
            EXPECT_EQ(ran, QString()) << "a refused file reached the package tool";
        } else {
            EXPECT_TRUE(ran.startsWith("pkexec " + tools.apt_get + " install --yes --no-remove " + file + "\n")) << ran.toStdString();
        }
        // Installed: the download is gone and nothing is kept. Not installed: the file stays, and
        // its result waits for the next start, for this account's eyes only.
        EXPECT_EQ(QFileInfo::exists(file), !c.message.isEmpty());
        EXPECT_EQ(QFileInfo::exists(places.result_file), !c.message.isEmpty());
        if (!c.message.isEmpty()) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(places.result_file).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            const json::Json kept = json::loads(test::read_text(places.result_file).toUtf8());
            EXPECT_EQ(kept["status"], c.status);
            if (!c.apt_output.isEmpty()) {
                EXPECT_EQ(kept["output"].back(), c.apt_output.trimmed().split('\n').last().toStdString());
            }
            EXPECT_EQ(platform::take_install_result(places.result_file), std::optional<QString>(c.message));
            EXPECT_FALSE(QFileInfo::exists(places.result_file)) << "told once";
            QFile::remove(file);
        }
    }
    EXPECT_EQ(platform::take_install_result(places.result_file), std::nullopt);
    // A damaged record still says that the update did not install.
    test::write_file(places.result_file, "{\"status\": 1");
    EXPECT_EQ(platform::take_install_result(places.result_file),
              std::optional<QString>("The update wasn't installed: the system's package tool stopped it."));
    qputenv("PATH", old_path);
    EXPECT_EQ(test::read_text(path_record), QString()) << "a program found on PATH ran";
}

}  // namespace VELMORA_UNITY_ID
