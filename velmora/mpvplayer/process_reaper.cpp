/*
 * Takes a process and its channel out of their owner's hands and sees both through to deletion.
 * take cuts the old signal connections, moves the objects under one shared parent and arms two
 * endings: the finished signal, which cleans up through done, and a timer, which kills a process
 * that outlasts its grace. The shared parent's direct children serve as the list of what is held,
 * so running and end_all search them.
 */
#include "velmora/mpvplayer/process_reaper.h"

#include "velmora/platform/processes/child_process.h"
#include "velmora/base/guard.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace velmora::mpvplayer {
namespace {

// Holds what was taken; never destroyed (a process left at a hard exit ends with the program).
QObject& holder() {
    static QObject* h = new QObject;
    return *h;
}

// Deletion is deferred because this also runs from the process's own finished signal, where an
// immediate delete would destroy the sender mid-call.
void done(QProcess* process, QLocalSocket* channel, const QString& socket_file) {
    if (channel) {
        channel->abort();
        channel->deleteLater();
    }
    if (!socket_file.isEmpty()) platform::remove_private_file(socket_file);
    if (process) process->deleteLater();
}

}  // namespace

void ProcessReaper::take(QProcess* process, QLocalSocket* channel, int grace_ms, const QString& socket_file) {
    if (channel) {
        QObject::disconnect(channel, nullptr, nullptr, nullptr);
        channel->setParent(&holder());
    }
    if (!process || process->state() == QProcess::NotRunning) {
        if (process) QObject::disconnect(process, nullptr, nullptr, nullptr);
        done(process, channel, socket_file);
        return;
    }
    // Has to come before the connections below, or it would cut those too.
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    process->setParent(&holder());
    // Its output is read and dropped, so a full pipe never holds it up.
    process->setReadChannel(QProcess::StandardOutput);
    logged_guard().connect(process, &QProcess::readyReadStandardOutput, process, "take",
                           [process] { process->readAll(); });
    // Turns null if the channel is deleted before the process ends, so done then skips it.
    QPointer<QLocalSocket> kept_channel(channel);
    logged_guard().connect(process, &QProcess::finished, process, "done",
                     [process, kept_channel, socket_file] { done(process, kept_channel, socket_file); });
    logged_guard().later(grace_ms, process, "take", [process] {
        if (process->state() != QProcess::NotRunning) process->kill();
    });
}

void ProcessReaper::end_all(int wait_ms, int kill_wait_ms) {
    const QList<QProcess*> left = holder().findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    // One deadline covers the whole loop: of 1500 ms, a first process that takes 600 leaves 900
    // for the next. The clamp to 0 keeps out -1, which waitForFinished takes as no limit.
    const QDeadlineTimer deadline(wait_ms);
    for (QProcess* p : left)
        if (p->state() != QProcess::NotRunning) p->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0)));
    for (QProcess* p : left)
        if (p->state() != QProcess::NotRunning) p->kill();
    const QDeadlineTimer kill_deadline(kill_wait_ms);
    for (QProcess* p : left)
        if (p->state() != QProcess::NotRunning) p->waitForFinished(int(std::max<qint64>(kill_deadline.remainingTime(), 0)));
}

int ProcessReaper::running() {
    int n = 0;
    for (const QProcess* p : holder().findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        if (p->state() != QProcess::NotRunning) ++n;
    return n;
}

}  // namespace velmora::mpvplayer
