#pragma once
// Short analysis runs of outside programs (ffprobe, ffmpeg): started with an argument list,
// without a console window on Windows, optionally at the lowest priority, and bounded in time.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::platform {

struct ChildRun {
    bool started = false;    // false: the program could not be started (see error)
    bool timed_out = false;  // the time limit passed and the child was killed
    bool crashed = false;    // the child ended by a signal or crash
    bool too_much_output = false;  // standard output passed the cap and the child was killed
    int exit_code = 0;
    QByteArray out;  // standard output
    QByteArray err;  // standard error
    QString error;   // why it did not start or finish, for the log
};

// Runs program with args and waits at most timeout_ms. idle: lowest scheduling priority
// (IDLE_PRIORITY_CLASS on Windows, nice 19 elsewhere). max_output: when not negative, the child
// is killed as soon as its standard output passes that many bytes (standard error is kept to
// the same size). Never throws.
ChildRun run_child(const QString& program, const QStringList& args, int timeout_ms, bool idle = false,
                   qint64 max_output = -1);

}  // namespace velmora::platform
