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

// Runs the test `test_name` of this same program again in a process of its own, with the
// variable `marker` set to "1" and the "NAME=value" entries of `env` (a screen layout, a scale,
// a language the application object must start with), so the inner run does the work and the
// outer one, which skips when `marker` is set, only starts it. The inner run must end within
// `timeout_ms`, exit 0 and pass its one test without skipping; anything else is a failure of
// the calling test. Suites run this way end in "InChild" and are not registered on their own.
void expect_passes_in_child(const char* marker, const QString& test_name, int timeout_ms, const QStringList& env);

}  // namespace velmora::test
