#pragma once
// Running a program to its end in a test, with a time limit.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::test {

struct ProgramRun {
    int code = -1;  // the exit code; -1 when it did not start, crashed or was killed at the limit
    QString out;    // standard output and error together (with why, when it did not finish)
};

// Waits for `p` (started, or about to start) to end within `timeout_ms`; killed past it.
ProgramRun finish_program(QProcess& p, int timeout_ms);

// Runs `program` with `args` (standard output and error together) and waits for its end.
ProgramRun run_program(const QString& program, const QStringList& args, int timeout_ms);

}  // namespace velmora::test
