#pragma once
// Short analysis runs of outside programs (ffprobe, ffmpeg): started with an argument list,
// without a console window on Windows, optionally at the lowest priority, and bounded in time.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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

// Receives standard output as it comes; false stops the child (it is killed).
using OutputSink = std::function<bool(const char* data, qint64 size)>;

// run_child that hands standard output to `sink` piece by piece instead of keeping it (`out`
// stays empty), so a child that writes a lot takes no more memory than one piece. Standard
// error is kept up to `max_err` bytes. A sink that stops the child: too_much_output set, with
// `error` "<program> was stopped by its reader". Never throws (unless the sink does).
ChildRun run_child_streamed(const QString& program, const QStringList& args, int timeout_ms, const OutputSink& sink,
                            bool idle = false, qint64 max_err = 64 * 1024);

}  // namespace velmora::platform
