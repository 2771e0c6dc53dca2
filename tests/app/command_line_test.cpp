#include "velmora/app/command_line.h"

#include "velmora/base/version.h"
#include "velmora/marquee/protocol.h"
#include "velmora/update/installer.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

// The program asked for its version or its usage where there is no display (over SSH): the
// answer on standard output, status 0, and nothing made in the user's folders (no data folder, no
// lock, no crash log); an option it does not take: status 2 and one line on standard error.
TEST(CommandLine, VersionAndHelpNeedNoDisplayAndWriteNothing) {
    const QString home = test::make_temp_dir(QStringLiteral("no display"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) env.remove(QString::fromLatin1(name));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.insert(QString::fromLatin1(name), home);
    struct Case {
        QStringList args;
        int status;
        QString out;
        QString err;  // a pattern
    };
    const QString version = QStringLiteral("velmorahost ") + QLatin1String(APP_VERSION) + QLatin1Char('\n');
    const Case cases[] = {
        {{"--version"}, 0, version, "^$"},
        {{"--help"}, 0, app::usage_text(), "^$"},
        {{"-platform", "offscreen", "--version"}, 0, version, "^$"},
        {{"--versions"}, 2, "", "^velmorahost: unknown option \"--versions\" \\(velmorahost --help lists the options\\)\n$"},
        {{"-h"}, 2, "", "^velmorahost: unknown option \"-h\" [^\n]*\n$"},
        {{"song.mp3"}, 2, "", "^velmorahost: unknown option \"song.mp3\" [^\n]*\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"), c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status);
        EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardOutput()), c.out);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(QRegularExpression(c.err).match(err).hasMatch()) << err.toStdString();
    }
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The other roles' command lines and Qt's own options go on to start as before.
TEST(CommandLine, OtherRolesAndQtsOptionsPassOn) {
    const QStringList passing[] = {
        {"velmorahost"},
        {"velmorahost", "x", marquee::FLAG, "srv", "77"},
        {"velmorahost", update::INSTALL_UPDATE_FLAG, "/a.deb", "--offered", "2.0", "--after", "9"},
        {"velmorahost", "-session", "1234abcd", "-platform", "xcb"},
        {"velmorahost", "-style=fusion", "-reverse"},
    };
    for (const QStringList& args : passing) EXPECT_EQ(app::answer_command_line(args), std::nullopt) << args.join(' ').toStdString();
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(app::answer_command_line({"velmorahost", "-session"}, sink, sink), 2) << "an option without its value";
    EXPECT_EQ(app::answer_command_line({"velmorahost", "--help", "--bogus"}, sink, sink), 0);
    std::fclose(sink);
}

// The usage names the options the manual page states, no more and no fewer.
TEST(CommandLine, TheUsageSaysWhatTheManualPageSays) {
    const QString page = test::read_text(QStringLiteral(VELMORA_TEST_SOURCE_DIR "/packaging/linux/velmorahost.1"));
    ASSERT_FALSE(page.isEmpty());
    const QString options = page.section(QStringLiteral(".SH OPTIONS"), 1).section(QStringLiteral(".SH "), 0, 0);
    QSet<QString> in_page, in_usage;
    static const QRegularExpression page_option(QStringLiteral("^\\.TP\\n\\.B (\\S+)$"), QRegularExpression::MultilineOption);
    for (auto it = page_option.globalMatch(options); it.hasNext();) in_page << it.next().captured(1).remove(QLatin1Char('\\'));
    static const QRegularExpression usage_option(QStringLiteral("^  (--\\S+)"), QRegularExpression::MultilineOption);
    for (auto it = usage_option.globalMatch(app::usage_text()); it.hasNext();) in_usage << it.next().captured(1);
    EXPECT_EQ(in_page, (QSet<QString>{"--version", "--help"}));
    EXPECT_EQ(in_usage, in_page);
}

}  // namespace VELMORA_UNITY_ID
