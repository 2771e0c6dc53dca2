#include "velmora/platform/child_run.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace velmora::platform {

ChildRun run_child(const QString& program, const QStringList& args, int timeout_ms, bool idle) {
    ChildRun run;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier([idle](QProcess::CreateProcessArguments* a) {
        a->flags |= CREATE_NO_WINDOW;
        if (idle) a->flags |= IDLE_PRIORITY_CLASS;
    });
#else
    if (idle) p.setChildProcessModifier([] { ::setpriority(PRIO_PROCESS, 0, 19); });
#endif
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted(-1)) {
        run.error = QStringLiteral("could not start %1: %2").arg(program, p.errorString());
        return run;
    }
    run.started = true;
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished(5000);
        run.timed_out = true;
        run.error = QStringLiteral("%1 did not finish within %2 seconds").arg(program, QString::number(timeout_ms / 1000));
        return run;
    }
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exit_code = p.exitCode();
    if (run.crashed) run.error = QStringLiteral("%1 crashed").arg(program);
    return run;
}

}  // namespace velmora::platform
