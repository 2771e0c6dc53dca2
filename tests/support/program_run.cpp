#include "tests/support/program_run.h"

namespace velmora::test {

ProgramRun finish_program(QProcess& p, int timeout_ms) {
    ProgramRun r;
    if (!p.waitForStarted(30000)) {
        r.out = QStringLiteral("did not start: ") + p.errorString();
        return r;
    }
    if (!p.waitForFinished(timeout_ms)) {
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

}  // namespace velmora::test
