#include "velmora/update/installer.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/update/package_check.h"
#include "velmora/platform/packages/release.h"
#include "tests/support/deb_package.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/root_install/root_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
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
    return QFileInfo(update::SYSTEM_TOOLS().dpkg_deb).isExecutable() && QFileInfo(update::SYSTEM_TOOLS().dpkg).isExecutable();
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
    EXPECT_EQ(update::installer_command(path),
              (QStringList{QDir::toNativeSeparators(path), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")}));
    const QString deb = QStringLiteral("/home/kj/.config/VelmoraHost/cache/VelmoraHostUpdate/a b;c.deb");
    EXPECT_EQ(update::signature_path(deb), deb + ".sig");
    update::SystemTools tools{"/usr/bin/pkexec", "/usr/bin/apt-get", "", "", "", "/usr/lib/velmora-host/install-update"};
    EXPECT_EQ(update::package_install_command(deb, deb + ".sig", "1.6;x", tools),
              (QStringList{"/usr/bin/pkexec", "/usr/lib/velmora-host/install-update", deb, deb + ".sig", "1.6;x"}));
    tools.pkexec.clear();
    EXPECT_EQ(update::package_install_command(deb, deb + ".sig", "1.6", tools),
              (QStringList{"/usr/lib/velmora-host/install-update", deb, deb + ".sig", "1.6"}));
    // The system's own programs, never a name looked up on the user's PATH.
    const update::SystemTools& system = update::SYSTEM_TOOLS();
    for (const QString& p : {system.apt_get, system.dpkg_deb, system.dpkg, system.dpkg_query})
        EXPECT_TRUE(p.startsWith(QStringLiteral("/usr/bin/"))) << p.toStdString();
    EXPECT_EQ(system.install_helper, QStringLiteral("/usr/lib/velmora-host/install-update"));
    if (!system.pkexec.isEmpty()) {
        EXPECT_EQ(system.pkexec, QStringLiteral("/usr/bin/pkexec"));
    }
}

// A copy that does not run from its package (this test program, the build folder's program)
// installs nothing: the host is told why, and nothing is run.
TEST(Installer, ACopyNotFromItsPackageStartsNothing) {
    if (config::IS_WINDOWS) GTEST_SKIP() << "the installers are tested where they run";
    EXPECT_FALSE(update::updates_install_here());
    const QString dir = test::make_temp_dir(QStringLiteral("update dl"));
    const QString ran = dir + QStringLiteral("/ran");
    const QString path = test::write_file(dir + QStringLiteral("/velmora-host_9.0_amd64.deb"),
                                          "#!/bin/sh\ntouch '" + ran.toUtf8() + "'\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    try {
        update::start_installer(path, QStringLiteral("9.0"));
        ADD_FAILURE() << "an update was started";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("This copy of Velmora Host was not installed from its package, so it "
                                              "can't install updates itself."));
    }
    EXPECT_FALSE(QFileInfo::exists(ran));
    // The helper role wants its whole command line.
    const update::InstallPlaces places{dir, dir + QStringLiteral("/result.json"), dir};
    EXPECT_TRUE(update::is_install_helper({"velmorahost", update::INSTALL_UPDATE_FLAG, path}));
    EXPECT_FALSE(update::is_install_helper({"velmorahost", "--marquee"}));
    EXPECT_EQ(update::run_install_helper({"velmorahost", update::INSTALL_UPDATE_FLAG, path}, places), 2);
    EXPECT_EQ(update::run_install_helper({"velmorahost", update::INSTALL_UPDATE_FLAG, path, "--after", "7"}, places), 2);
    EXPECT_EQ(update::run_install_helper(
                  {"velmorahost", update::INSTALL_UPDATE_FLAG, path, "--offered", "9.0", "--after", "x"}, places),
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
        EXPECT_EQ(update::package_refusal(deb, c.offered, APP_VERSION), c.reason);
    }
    const QString text = test::write_file(dir + "/text.deb", "Package: velmora-host\n");
    EXPECT_EQ(update::package_refusal(text, next, APP_VERSION), "the downloaded file is not a package this system can read");
    EXPECT_EQ(update::package_refusal("good.deb", next, APP_VERSION), "the downloaded file is not a package this system can read")
        << "a relative path";
    EXPECT_EQ(update::not_installed_sentence("the password was refused"), "The update wasn't installed: the password was refused.");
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
        EXPECT_EQ(update::install_failure_message(c.status, c.output, c.pkexec), "The update wasn't installed: " + c.said + ".")
            << c.output.join(" / ").toStdString();
}

// The install step with recording stand-ins for pkexec, the root step and dpkg-query handed to
// it (never through PATH: the user's own "apt-get", "pkexec", "dpkg-deb" and "dpkg" first in PATH
// never run): a package refused before the password reaches no root step; otherwise the root step
// gets the package, its signature and the offered version, and what the host is told is what
// dpkg-query says afterwards, "updated to X" only when X is installed, kept for the next start
// in an owner-only file; an update installed as offered removes its download.
TEST(Installer, WhatTheHostIsToldIsWhatDpkgSays) {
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
    // its program; the root step prints "root-output", records its language and ends with
    // "root-status"; dpkg-query tells the version in "installed".
    const QString d = work + "/tools";
    const QByteArray dir = d.toUtf8();
    make_executable(test::write_file(d + "/pkexec", "#!/bin/sh\necho \"pkexec $*\" >> '" + record.toUtf8() + "'\nd='" + dir +
                                                        "'\n[ -f \"$d/pkexec-status\" ] && exit $(cat \"$d/pkexec-status\")\n"
                                                        "exec \"$@\"\n"));
    make_executable(test::write_file(d + "/install-update", "#!/bin/sh\necho \"root $* LC_ALL=$LC_ALL\" >> '" + record.toUtf8() +
                                                                "'\nd='" + dir + "'\ncat \"$d/root-output\"\nexit $(cat \"$d/root-status\")\n"));
    make_executable(test::write_file(d + "/dpkg-query", "#!/bin/sh\nd='" + dir + "'\n[ -s \"$d/installed\" ] || exit 1\n"
                                                        "echo \"installed $(cat \"$d/installed\")\"\n"));
    const update::SystemTools& system = update::SYSTEM_TOOLS();
    const update::SystemTools tools{d + "/pkexec", system.apt_get, system.dpkg_deb, system.dpkg, d + "/dpkg-query",
                                      d + "/install-update"};

    const QString downloads = work + "/VelmoraHostUpdate";
    ASSERT_TRUE(QDir().mkpath(downloads));
    QFile::setPermissions(downloads, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const update::InstallPlaces places{work, work + "/update-result.json", downloads};
    const QString next = next_version(), here = test::native_architecture();
    const QString deb = downloads + "/velmora-host_" + next + ".deb";
    // (The package's version is that of the next release for this build's Debian release.)
    const QString next_package = platform::package_version(next);
    const QString result = QString::fromLatin1(root_install::RESULT_PREFIX);
    const QString lock_lines =
        "Reading package lists...\nE: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt)\n"
        "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?\n";

    struct Case {
        QString name;
        QString package;     // the file's package name at the install
        QString place;       // where the file is handed over from ("" the download folder)
        bool signed_;        // a signature stands beside it
        QString pkexec_status, root_output, root_status;
        QString installed;   // what dpkg-query says afterwards
        int status;
        QString message;
        bool root_ran;
    };
    const QString old = APP_VERSION;
    const Case cases[] = {
        {"replaced after the first check", "some-other-package", "", true, "", "", "0", old, 3,
         "The update wasn't installed: the downloaded file is the package of another program (some-other-package).", false},
        {"outside the download folder", platform::PACKAGE_NAME, work + "/elsewhere", true, "", "", "0", old, 3,
         "The update wasn't installed: the downloaded file is not in the program's own download folder.", false},
        {"no signature", platform::PACKAGE_NAME, "", false, "", "", "0", old, 3,
         "The update wasn't installed: the downloaded package carries no signature of its maker.", false},
        {"password refused", platform::PACKAGE_NAME, "", true, "127", "", "0", old, 127,
         "The update wasn't installed: the password was refused.", false},
        {"refused by root", platform::PACKAGE_NAME, "", true, "",
         result + R"({"status":3,"installed":")" + old + R"(","reason":"the downloaded package is not signed with its maker's key"})" + "\n",
         "3", old, 3, "The update wasn't installed: the downloaded package is not signed with its maker's key.", true},
        {"lock held", platform::PACKAGE_NAME, "", true, "",
         lock_lines + result + R"({"status":100,"installed":")" + old + R"(","reason":""})" + "\n", "100", old, 100,
         "The update wasn't installed: another program is installing updates; try again in a few minutes.", true},
        {"apt's own reason, no result line", platform::PACKAGE_NAME, "", true, "", "E: Release file for x is not valid yet.\n", "100",
         old, 100, "The update wasn't installed: Release file for x is not valid yet.", true},
        // What a host would see if root installed another file than the one it checked.
        {"another version installed", platform::PACKAGE_NAME, "", true, "",
         "Setting up velmora-host ...\n" + result + R"({"status":0,"installed":")" + next + R"(.1","reason":""})" + "\n", "0",
         next + ".1", 0,
         QStringLiteral("The update wasn't installed: the system's package tool reports version %1.1 installed, not %2.")
             .arg(next, next_package),
         true},
        {"installed", platform::PACKAGE_NAME, "", true, "",
         "Setting up velmora-host ...\n" + result + R"({"status":0,"installed":")" + next_package + R"(","reason":""})" + "\n", "0",
         next_package, 0, "Velmora Host was updated to " + next + ".", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QFile::remove(record);
        QFile::remove(d + "/pkexec-status");
        if (!c.pkexec_status.isEmpty()) test::write_file(d + "/pkexec-status", c.pkexec_status.toUtf8());
        test::write_file(d + "/root-output", c.root_output.toUtf8());
        test::write_file(d + "/root-status", c.root_status.toUtf8());
        test::write_file(d + "/installed", c.installed.toUtf8());
        const QString file = c.place.isEmpty() ? deb : c.place + "/velmora-host_" + next + ".deb";
        // The download as the offer checked it: the program's own package...
        ASSERT_FALSE(test::make_deb(file, platform::PACKAGE_NAME, next_package, here).isEmpty());
        ASSERT_EQ(update::package_refusal(file, next_package, platform::package_version(APP_VERSION), tools), QString());
        QFile::remove(update::signature_path(file));
        if (c.signed_) test::write_file(update::signature_path(file), "-----BEGIN PGP SIGNATURE-----\n");
        // ...and as it stands when the helper hands it over.
        if (c.package != platform::PACKAGE_NAME) {
            ASSERT_FALSE(test::make_deb(file, c.package, next_package, here).isEmpty());
        }

        const update::InstallResult r = update::install_update(file, next, places, tools);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        const QString ran = test::read_text(record);
        const QString root_line = "root " + file + " " + update::signature_path(file) + " " + next_package + " LC_ALL=C.UTF-8\n";
        EXPECT_EQ(ran.contains(root_line), c.root_ran) << ran.toStdString();
        if (c.status == 3 && !c.root_ran) {
            EXPECT_EQ(ran, QString()) << "a refused file reached the root step";
        } else {
            EXPECT_TRUE(ran.startsWith("pkexec " + tools.install_helper + " " + file + " " + update::signature_path(file) + " " +
                                       next_package + "\n"))
                << ran.toStdString();
        }
        // Installed as offered: the download is gone. Either way the result waits for the next
        // start, for this account's eyes only, and is told once.
        const bool updated = c.message.startsWith("Velmora Host was updated");
        EXPECT_EQ(r.updated, updated);
        EXPECT_EQ(QFileInfo::exists(file), !updated);
        EXPECT_EQ(QFileInfo::exists(update::signature_path(file)), !updated && c.signed_);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(places.result_file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const json::Json kept = json::loads(test::read_text(places.result_file).toUtf8());
        EXPECT_EQ(kept["status"], c.status);
        // (A package refused before the password changes nothing: dpkg is not asked.)
        const bool asked = c.root_ran || !c.pkexec_status.isEmpty();
        EXPECT_EQ(kept["installed"], asked ? c.installed.toStdString() : std::string());
        const std::optional<update::InstallNews> news = update::take_install_result(places.result_file, tools);
        ASSERT_TRUE(news);
        EXPECT_EQ(news->message, c.message);
        EXPECT_EQ(news->installed, updated);
        EXPECT_FALSE(QFileInfo::exists(places.result_file)) << "told once";
        QFile::remove(file);
        QFile::remove(update::signature_path(file));
    }
    EXPECT_EQ(update::take_install_result(places.result_file, tools), std::nullopt);
    // A damaged record still says that the update did not install.
    test::write_file(places.result_file, "{\"status\": 1");
    const std::optional<update::InstallNews> damaged = update::take_install_result(places.result_file, tools);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->message, "The update wasn't installed: the system's package tool stopped it.");
    qputenv("PATH", old_path);
    EXPECT_EQ(test::read_text(path_record), QString()) << "a program found on PATH ran";
}

// What stands at the result file's path but a small regular file of this account's is never
// opened for reading in a way that waits, never believed, and logged: a named pipe (which would
// hang every start), a link (to anything), a folder, a file too large; the pipe, the link and the
// large file are removed, the folder left.
TEST(Installer, TheResultFileIsReadSafely) {
    if (config::IS_WINDOWS) GTEST_SKIP() << "POSIX file kinds";
    log::setup_logging(config::LOG_DIR());
    const QString work = test::make_temp_dir(QStringLiteral("result kinds"));
    const QString file = work + "/update-result.json";
    const QString target = test::write_file(work + "/elsewhere.json", R"({"message": "Velmora Host was updated to 99.", "updated": true})");
    struct Case {
        QString name;
        std::function<void()> make;
        QString problem;
        bool removed;
    };
    const Case cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); }, "is not a regular file", true},
        {"a link", [&] { ASSERT_TRUE(QFile::link(target, file)); }, "is a symbolic link", true},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(file)); }, "is not a regular file", false},
        {"too large", [&] { test::write_file(file, QByteArray(65537, ' ')); }, "is larger than 65536 bytes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const test::LogMark mark;
        c.make();
        EXPECT_EQ(update::take_install_result(file), std::nullopt);
        EXPECT_TRUE(mark.text().contains(QStringLiteral(" WARNING [MainThread] velmora.updater: The update's result %1 %2: %3\n")
                                             .arg(file, c.problem, c.removed ? "removed" : "left as it is")))
            << mark.text().toStdString();
        EXPECT_EQ(QFileInfo::exists(file) || QFileInfo(file).isSymLink(), !c.removed);
        EXPECT_TRUE(QFileInfo::exists(target)) << "what a link pointed to was removed";
        QDir(file).removeRecursively();
    }
    log::shutdown_logging();
}

// A helper ended while the password is asked for (its process group killed, as a closed session
// ends it) leaves its mark: while it lives the next start leaves the mark alone, and once it has
// gone the next start tells that the update did not finish, with the version dpkg-query reports.
TEST(Installer, AHelperKilledMidPromptLeavesAMarkTheNextStartTells) {
    if (config::IS_WINDOWS || !have_dpkg()) GTEST_SKIP() << "no dpkg here";
    // The inner run is the helper, in the outer run's folder.
    const bool helper_run = qEnvironmentVariableIsSet("VELMORA_KILLED_HELPER_WORK");
    const QString work = helper_run ? qEnvironmentVariable("VELMORA_KILLED_HELPER_WORK")
                                    : test::make_temp_dir(QStringLiteral("killed helper"));
    const QString d = work + "/tools", asked = work + "/asked";
    const update::SystemTools& system = update::SYSTEM_TOOLS();
    const update::SystemTools tools{d + "/pkexec", system.apt_get, system.dpkg_deb, system.dpkg, d + "/dpkg-query",
                                      d + "/install-update"};
    const QString downloads = work + "/VelmoraHostUpdate";
    const update::InstallPlaces places{work, work + "/update-result.json", downloads};
    const QString next = next_version();
    const QString deb = downloads + "/velmora-host_" + next + ".deb";
    if (helper_run) {
        // It never returns by itself.
        (void)update::install_update(deb, next, places, tools);
        return;
    }
    // pkexec waits for the password that never comes; dpkg-query tells the installed version.
    make_executable(test::write_file(d + "/pkexec", "#!/bin/sh\necho \"$*\" > '" + asked.toUtf8() + "'\nexec sleep 600\n"));
    make_executable(test::write_file(d + "/install-update", "#!/bin/sh\nexit 0\n"));
    make_executable(test::write_file(d + "/dpkg-query", "#!/bin/sh\necho \"installed " + QByteArray(APP_VERSION) + "\"\n"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    QFile::setPermissions(downloads, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(test::make_deb(deb, platform::PACKAGE_NAME, platform::package_version(next), test::native_architecture()).isEmpty());
    test::write_file(update::signature_path(deb), "-----BEGIN PGP SIGNATURE-----\n");

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_KILLED_HELPER_WORK", work);
    helper.setProcessEnvironment(env);
    helper.setProgram(QCoreApplication::applicationFilePath());
    helper.setArguments({"--gtest_filter=Installer.AHelperKilledMidPromptLeavesAMarkTheNextStartTells"});
    helper.setChildProcessModifier([] { ::setpgid(0, 0); });
    helper.start();
    ASSERT_TRUE(helper.waitForStarted(30000));
    ASSERT_TRUE(test::wait_until([&] { return !test::read_text(asked).isEmpty(); }, 120000)) << "the password was never asked for";
    // Asked: the mark is there, and its helper lives.
    EXPECT_EQ(update::take_install_result(places.result_file, tools), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(places.result_file)) << "the mark of a running helper was taken";
    ::kill(-pid_t(helper.processId()), SIGKILL);
    ASSERT_TRUE(helper.waitForFinished(30000));
    const std::optional<update::InstallNews> news = update::take_install_result(places.result_file, tools);
    ASSERT_TRUE(news);
    EXPECT_EQ(news->message, QStringLiteral("The update wasn't installed: the update did not finish; the system's package tool "
                                            "reports version %1 installed.").arg(APP_VERSION));
    EXPECT_FALSE(news->installed);
    EXPECT_FALSE(QFileInfo::exists(places.result_file));
}

}  // namespace VELMORA_UNITY_ID
