/*
 * Runs one outside program within a time limit and returns its output, exit state and a message
 * for the log in a ChildRun. Two paths follow the start. With an output cap, the pipes are read in
 * short waits so that size and time are both checked; without one, a single wait covers the run
 * and the output is collected at the end. Either way a child that overruns is killed and given up
 * to five seconds to be gone. A non-zero exit code leaves error empty, so exit_code has to be
 * looked at separately.
 */
#include "velmora/platform/child_run.h"

#include <QDeadlineTimer>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace velmora::platform {

ChildRun run_child(const QString& program, const QStringList& args, int timeout_ms, bool idle, qint64 max_output) {
    ChildRun run;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // A child that reads standard input gets end of file at once instead of waiting for input.
    p.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier([idle](QProcess::CreateProcessArguments* a) {
        a->flags |= CREATE_NO_WINDOW;
        if (idle) a->flags |= IDLE_PRIORITY_CLASS;
    });
#else
    // Runs in the child before the program is loaded, so this process keeps its own priority.
    if (idle) p.setChildProcessModifier([] { ::setpriority(PRIO_PROCESS, 0, 19); });
#endif
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted(-1)) {
        run.error = QStringLiteral("could not start %1: %2").arg(program, p.errorString());
        return run;
    }
    run.started = true;
    if (max_output >= 0) {
        // Read as it comes, so a child that writes without end is stopped at the cap instead
        // of filling memory.
        const QDeadlineTimer deadline(timeout_ms);
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // Waits end after 200 ms at the latest: with 3000 ms left it waits 200, with 50 left
            // it waits 50.
            p.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
            run.out += p.readAllStandardOutput();
            const QByteArray err = p.readAllStandardError();
            // The pipe is emptied even when the bytes are dropped, so a noisy child does not block
            // on a full pipe. With a cap of 1000 and 900 held, 100 more are kept.
            if (run.err.size() < max_output) run.err += err.left(max_output - run.err.size());
            if (run.out.size() > max_output) {
                p.kill();
                p.waitForFinished(5000);
                run.too_much_output = true;
                run.out.truncate(max_output);
                run.error = QStringLiteral("%1 wrote more than %2 bytes").arg(program).arg(max_output);
                return run;
            }
        }
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
            run.timed_out = true;
            run.error = QStringLiteral("%1 did not finish within %2 seconds").arg(program, QString::number(timeout_ms / 1000));
            return run;
        }
        // Picks up what was still buffered when the child ended, so the cap is checked once more.
        // Exactly max_output bytes still pass.
        run.out += p.readAllStandardOutput();
        run.err += p.readAllStandardError().left(qMax<qint64>(0, max_output - run.err.size()));
        if (run.out.size() > max_output) {
            run.too_much_output = true;
            run.out.truncate(max_output);
            run.error = QStringLiteral("%1 wrote more than %2 bytes").arg(program).arg(max_output);
            return run;
        }
        run.crashed = p.exitStatus() != QProcess::NormalExit;
        run.exit_code = p.exitCode();
        if (run.crashed) run.error = QStringLiteral("%1 crashed").arg(program);
        return run;
    }
    // On this path a timed-out run returns with out and err empty.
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
