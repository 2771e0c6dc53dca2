/*
 * Runs one child process while the calling thread waits, and gathers what became of it in a
 * ChildRun. Both public functions start the child through start_child and return early if that
 * fails. With an output cap or a sink, pump empties the pipes while the child runs; without a cap,
 * run_child waits for the end and reads both pipes once. A non-zero exit code alone sets no error
 * text, so callers have to look at exit_code too.
 */
#include "velmora/platform/processes/child_run.h"

#include <QDeadlineTimer>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace velmora::platform {

namespace {

// Starts the child; `run.started` says whether it did.
void start_child(QProcess& p, ChildRun& run, const QString& program, const QStringList& args, bool idle) {
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // With the null device as input, a program that asks a question reads end-of-file at once
    // instead of waiting for an answer until the time limit.
    p.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier([idle](QProcess::CreateProcessArguments* a) {
        a->flags |= CREATE_NO_WINDOW;
        if (idle) a->flags |= IDLE_PRIORITY_CLASS;
    });
#else
    // The modifier runs in the child between fork and exec, where process 0 means the caller, so
    // this program's own priority stays as it is.
    if (idle) p.setChildProcessModifier([] { ::setpriority(PRIO_PROCESS, 0, 19); });
#endif
    p.start(program, args, QIODevice::ReadOnly);
    // This wait has no limit of its own; timeout_ms starts to count only once the child runs.
    if (!p.waitForStarted(-1)) {
        run.error = QStringLiteral("could not start %1: %2").arg(program, p.errorString());
        return;
    }
    run.started = true;
}

void stop_child(QProcess& p) {
    p.kill();
    // kill only asks for the end. The bounded wait lets QProcess collect the child before it is
    // destroyed.
    p.waitForFinished(5000);
}

void timed_out(ChildRun& run, const QString& program, int timeout_ms) {
    run.timed_out = true;
    run.error = QStringLiteral("%1 did not finish within %2 seconds").arg(program, QString::number(timeout_ms / 1000));
}

void ended(ChildRun& run, const QProcess& p, const QString& program) {
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exit_code = p.exitCode();
    if (run.crashed) run.error = QStringLiteral("%1 crashed").arg(program);
}

// Reads the running child's output as it comes until it ends, the time is up or the sink
// stops it; standard error is kept up to `max_err` bytes. False when the sink stopped it (the
// child is killed then); `run` tells a time-out.
bool pump(QProcess& p, ChildRun& run, const QString& program, int timeout_ms, const OutputSink& sink,
          qint64 max_err) {
    const auto take = [&] {
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        // With max_err 100 and 90 bytes held, a piece of 30 adds 10. The rest is still read and
        // dropped, so a full error pipe never blocks the child.
        if (run.err.size() < max_err) run.err += err.left(max_err - run.err.size());
        return out.isEmpty() || sink(out.constData(), out.size());
    };
    const QDeadlineTimer deadline(timeout_ms);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        // The wait wakes for standard output only, so it is cut to 200 ms at most to let take()
        // empty standard error as well.
        p.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
        if (!take()) {
            stop_child(p);
            return false;
        }
    }
    if (p.state() != QProcess::NotRunning) {
        stop_child(p);
        timed_out(run, program, timeout_ms);
        return true;
    }
    // Output that came between the last read and the exit is taken here. If the sink refuses it,
    // ended() is skipped and exit_code stays 0.
    if (!take()) return false;
    ended(run, p, program);
    return true;
}

}  // namespace

ChildRun run_child(const QString& program, const QStringList& args, int timeout_ms, bool idle, qint64 max_output) {
    ChildRun run;
    QProcess p;
    start_child(p, run, program, args, idle);
    if (!run.started) return run;
    if (max_output >= 0) {
        // Read as it comes, so a child that writes without end is stopped at the cap instead
        // of filling memory.
        const bool whole = pump(p, run, program, timeout_ms, [&](const char* data, qint64 n) {
            // One byte beyond the cap is kept as proof of excess. With a cap of 10 and 8 bytes
            // held, a piece of 5 adds 3, and 11 stops the child; exactly 10 passes.
            run.out.append(data, qsizetype(qMin<qint64>(n, max_output + 1 - run.out.size())));
            return run.out.size() <= max_output;
        }, max_output);
        if (!whole) {
            run.too_much_output = true;
            run.out.truncate(max_output);
            run.error = QStringLiteral("%1 wrote more than %2 bytes").arg(program).arg(max_output);
        }
        return run;
    }
    if (!p.waitForFinished(timeout_ms)) {
        stop_child(p);
        timed_out(run, program, timeout_ms);
        return run;
    }
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    ended(run, p, program);
    return run;
}

ChildRun run_child_streamed(const QString& program, const QStringList& args, int timeout_ms, const OutputSink& sink,
                            bool idle, qint64 max_err) {
    ChildRun run;
    QProcess p;
    start_child(p, run, program, args, idle);
    if (!run.started) return run;
    if (!pump(p, run, program, timeout_ms, sink, max_err)) {
        run.too_much_output = true;
        run.error = QStringLiteral("%1 was stopped by its reader").arg(program);
    }
    return run;
}

}  // namespace velmora::platform
