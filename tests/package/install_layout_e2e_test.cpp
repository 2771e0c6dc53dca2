// The installed layout (`cmake --install` into a folder of the test's own): the program finds its
// read-only files from where it is installed and names any that are missing; the desktop entry
// and the AppStream file pass their validators; the package passes lintian.

#include "tests/support/profile.h"
#include "tests/support/program_run.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <signal.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

constexpr int LONG_WAIT_MS = 90000;

using Ran = test::ProgramRun;

Ran run(const QString& program, const QStringList& args, int timeout_ms = LONG_WAIT_MS) {
    return test::run_program(program, args, timeout_ms);
}

bool have(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// The program installed into a fresh folder of the test's own (once per test process).
const QString& installed_prefix() {
    static const QString prefix = [] {
        const QString p = test::make_temp_dir(QStringLiteral("installed"));
        const Ran r = run(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(VELMORA_BINARY_DIR),
                                                    QStringLiteral("--prefix"), p});
        return r.code == 0 ? p : QString();
    }();
    return prefix;
}

// The package made for the package tests (Package.Builds).
QString package_file() {
    const QStringList debs = QDir(QStringLiteral(VELMORA_BINARY_DIR "/package-test"))
                                 .entryList({QStringLiteral("velmora-host_*.deb")}, QDir::Files);
    return debs.size() == 1 ? QStringLiteral(VELMORA_BINARY_DIR "/package-test/") + debs.first() : QString();
}

}  // namespace

TEST(InstalledLayout, EveryFileInItsPlace) {
    const QString p = installed_prefix();
    ASSERT_FALSE(p.isEmpty()) << "cmake --install failed";
    const QString id = config::APP_ID;
    QStringList want{QStringLiteral("bin/velmorahost"), QStringLiteral("share/applications/") + id + ".desktop",
                     QStringLiteral("share/metainfo/") + id + ".metainfo.xml",
                     QStringLiteral("share/man/man1/velmorahost.1.gz"), QStringLiteral("share/doc/velmora-host/copyright"),
                     QStringLiteral("share/doc/velmora-host/changelog.gz")};
    // Everything the program reads from its assets folder today goes to share/velmora-host.
    for (QDirIterator it(QStringLiteral(VELMORA_TEST_SOURCE_DIR "/assets"), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        want << QStringLiteral("share/velmora-host/") +
                    QDir(QStringLiteral(VELMORA_TEST_SOURCE_DIR "/assets")).relativeFilePath(it.next());
    for (const QString& f : want) EXPECT_TRUE(QFileInfo(p + "/" + f).isFile()) << f.toStdString();
    EXPECT_TRUE(QFileInfo(p + QStringLiteral("/bin/velmorahost")).isExecutable());
    for (int size : {48, 64, 128, 256}) {
        const QString icon = p + QStringLiteral("/share/icons/hicolor/%1x%1/apps/").arg(size) + id + ".png";
        EXPECT_EQ(QImage(icon).size(), QSize(size, size)) << icon.toStdString();
    }
    // The release that the AppStream file names is the program's own version.
    const QString meta = test::read_text(p + QStringLiteral("/share/metainfo/") + id + ".metainfo.xml");
    EXPECT_TRUE(meta.contains(QStringLiteral("<release version=\"%1\" date=\"%2\"/>")
                                  .arg(QLatin1String(APP_VERSION), QLatin1String(APP_RELEASED))));
}

TEST(InstalledLayout, DesktopEntryAndAppStreamFilePassTheirValidators) {
    if (!have("desktop-file-validate") || !have("appstreamcli"))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed (scripts/install-deps installs them)";
    const QString p = installed_prefix();
    ASSERT_FALSE(p.isEmpty());
    const Ran desktop =
        run(QStringLiteral("desktop-file-validate"), {p + QStringLiteral("/share/applications/") + config::APP_ID + ".desktop"});
    EXPECT_EQ(desktop.code, 0) << desktop.out.toStdString();
    EXPECT_EQ(desktop.out.trimmed(), QString()) << "a warning";
    const Ran meta = run(QStringLiteral("appstreamcli"),
                         {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--no-color"),
                          p + QStringLiteral("/share/metainfo/") + config::APP_ID + ".metainfo.xml"});
    EXPECT_EQ(meta.code, 0) << meta.out.toStdString();
    EXPECT_TRUE(meta.out.contains(QStringLiteral("Validation was successful"))) << meta.out.toStdString();
    // Errors and warnings start "E:" and "W:"; hints ("I:") are allowed. The one hint left: the
    // id's top-level domain is the maker's placeholder one, which the validator does not know.
    EXPECT_FALSE(meta.out.contains(QRegularExpression(QStringLiteral("^[EW]:"), QRegularExpression::MultilineOption)))
        << meta.out.toStdString();
}

TEST(InstalledLayout, LintianFindsNoErrorOrWarning) {
    if (!have("lintian")) GTEST_SKIP() << "lintian is not installed (scripts/install-deps installs it)";
    const QString deb = package_file();
    ASSERT_FALSE(deb.isEmpty()) << "no package in " VELMORA_BINARY_DIR "/package-test (made by Package.Builds)";
    const Ran r = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb}, 300000);
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)))
        << r.out.toStdString();
}

// Installed, the program reads its files from <prefix>/share/velmora-host, never beside itself;
// a file taken away is named in the log, and the program comes up without it.
TEST(InstalledLayout, TheInstalledProgramFindsItsFilesAndNamesAMissingOne) {
    const QString p = installed_prefix();
    ASSERT_FALSE(p.isEmpty());
    test::Xvfb xvfb;
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    const QString gone = p + QStringLiteral("/share/velmora-host/backgrounds/starfield.zip");
    ASSERT_TRUE(QFile::remove(gone));
    const test::ChildProfile child = test::make_child_profile();
    test::write_file(child.profile + QStringLiteral("/VelmoraHost/settings.json"),
                     QStringLiteral("{\"library_folders\": [\"%1\"], \"check_updates\": false, \"last_backup_at\": %2}")
                         .arg(test::make_temp_dir(QStringLiteral("songs")))
                         .arg(QDateTime::currentSecsSinceEpoch())
                         .toUtf8());
    QProcess host;
    host.setProcessEnvironment(child.env(xvfb.display()));
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(p + QStringLiteral("/bin/velmorahost"), {});
    ASSERT_TRUE(host.waitForStarted(10000));
    const bool up = !test::wait_for_windows(xvfb.display(), QStringLiteral("^Velmora Host [0-9]"), LONG_WAIT_MS).isEmpty();
    ::kill(pid_t(host.processId()), SIGTERM);
    if (!host.waitForFinished(LONG_WAIT_MS)) host.kill();
    ASSERT_TRUE(up) << "the installed program showed no window";
    EXPECT_EQ(host.exitCode(), 0);
    const QString log = test::read_text(child.profile + QStringLiteral("/VelmoraHost/logs/velmorahost.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("main: program files: ") + p + QStringLiteral("/share/velmora-host\n")))
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Program file missing: ")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING [MainThread] main: Program file missing: ") + gone + "\n"))
        << log.toStdString();
}

}  // namespace VELMORA_UNITY_ID
