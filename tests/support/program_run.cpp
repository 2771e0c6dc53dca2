/*
 * Runs child processes for tests and boils down how they end to a ProgramRun, one code and one
 * text. run_program and expect_passes_in_child set up and start a QProcess, then leave the
 * waiting, killing and reading to finish_program.
 */
#include "tests/support/program_run.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace velmora::test {

ProgramRun finish_program(QProcess& p, int timeout_ms) {
    ProgramRun r;
    if (!p.waitForStarted(30000)) {
        r.out = QStringLiteral("did not start: ") + p.errorString();
        return r;
    }
    if (!p.waitForFinished(timeout_ms)) {
        // After the kill, the second wait lets the process end before its output is read. The code
        // stays -1, and the limit is shown in whole seconds: 2500 ms reads "after 2 s".
        p.kill();
        p.waitForFinished(10000);
        r.out = QString::fromUtf8(p.readAll()) + QStringLiteral("\n[killed after %1 s]").arg(timeout_ms / 1000);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

ProgramRun run_program(const QString& program, const QStringList& args, int timeout_ms) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return finish_program(p, timeout_ms);
}

void expect_passes_in_child(const char* marker, const QString& test_name, int timeout_ms, const QStringList& env) {
    QProcess child;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    for (const QString& entry : env) {
        // Splits at the first '=' only, so "A=b=c" sets A to "b=c".
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        all.insert(entry.left(eq), entry.mid(eq + 1));
    }
    child.setProcessEnvironment(all);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test_name});
    const ProgramRun run = finish_program(child, timeout_ms);
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    // A filter that matches no test also exits 0, so the summary line must show that one test
    // really ran.
    EXPECT_TRUE(run.out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("SKIPPED"))) << run.out.toStdString();
}

}  // namespace velmora::test
