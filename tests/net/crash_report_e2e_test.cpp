// The real program under a private X server: a run killed by a fault is reported once at the next start.

#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/base/json.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <signal.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The program's files only gain what is looked for here: once seen, it stays.
bool wait_for_text(const QString& path, const QString& needle, int ms = 60000) {
    return test::wait_until([&] { return test::read_text(path).contains(needle); }, ms);
}

void finish(QProcess& p) {
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

}  // namespace

TEST(CrashReportRun, AFaultIsReportedOnceAtTheNextStart) {
    test::Xvfb xvfb;
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
    test::HttpsServer service;
    service.set_fallback(test::Reply::with(200, "{\"ok\": true}"));

    const QString profile = test::child_profile(test::make_temp_dir(QStringLiteral("profile")));
    const QString runtime = test::make_temp_dir(QStringLiteral("run"));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString data = profile + QStringLiteral("/VelmoraHost");
    const QString songs = test::make_temp_dir(QStringLiteral("songs"));
    test::write_file(data + QStringLiteral("/settings.json"), QStringLiteral("{\"library_folders\": [\"%1\"]}").arg(songs).toUtf8());
    const QString log = data + QStringLiteral("/logs/velmorahost.log");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DISPLAY"), xvfb.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMORA_SERVICE_URL"), service.url());
    env.insert(QStringLiteral("VELMORA_CA_FILE"), test::test_pki().ca_cert);
    env.insert(QStringLiteral("VELMORA_NET_LOOPBACK_ONLY"), QStringLiteral("1"));
    auto start = [&] {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"));
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    };

    // First run: the start-up check remembers the empty crash log; then the process faults.
    auto first = start();
    ASSERT_TRUE(wait_for_text(data + QStringLiteral("/settings.json"), QStringLiteral("\"crash_log_seen_init\": true")))
        << test::read_text(log).toStdString();
    ::kill(pid_t(first->processId()), SIGSEGV);
    finish(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(test::read_text(data + QStringLiteral("/logs/crash.log")).contains(QStringLiteral("Segmentation fault")));

    // Second run: one "crash" report reaches the service.
    auto second = start();
    ASSERT_TRUE(wait_for_text(log, QStringLiteral("velmora.crash_report: crash report crash sent: 200")))
        << test::read_text(log).toStdString();
    ::kill(pid_t(second->processId()), SIGTERM);
    finish(*second);

    const QList<test::Received> got = service.received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].path, "/v1/crash");
    json::Json body = json::loads(got[0].body);
    EXPECT_EQ(body["kind"], "crash");
    EXPECT_EQ(body["summary"], "Host closed unexpectedly last time");
    // However deep in its stack the fault found the program, the report starts with what crashed.
    EXPECT_EQ(std::string(body["detail"]).rfind("Fatal error: Segmentation fault\n", 0), 0u) << std::string(body["detail"]);
    EXPECT_EQ(std::string(body["machine_name"]).rfind("pc-", 0), 0u);
}
}  // namespace VELMORA_UNITY_ID
