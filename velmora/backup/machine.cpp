/*
 * Answers the time and the Documents folder from replaceable functions, kept in function-local
 * statics under one mutex that readers and setters share.
 */
#include "velmora/backup/machine.h"

#include "velmora/platform/processes/process.h"

#include <QDir>
#include <QMutex>

namespace velmora::backup {
namespace {

QMutex& guard() {
    static QMutex m;
    return m;
}
std::function<QDateTime()>& clock_fn() {
    static std::function<QDateTime()> f;
    return f;
}
std::function<QString()>& documents_fn() {
    static std::function<QString()> f;
    return f;
}

}  // namespace

QDateTime now() {
    std::function<QDateTime()> f;
    {
        QMutexLocker lock(&guard());
        // Copied out so that the call below runs unlocked: the mutex isn't recursive, and a clock
        // that itself called set_clock would otherwise deadlock.
        f = clock_fn();
    }
    return f ? f() : QDateTime::currentDateTime();
}

QString documents_dir() {
    std::function<QString()> f;
    {
        QMutexLocker lock(&guard());
        f = documents_fn();
    }
    try {
        QString dir = f ? f() : platform::documents_dir();
        // An empty answer, from a replacement or the platform, ends in the same fallback as an
        // exception.
        if (!dir.isEmpty()) return dir;
    } catch (...) {
        // A failed query falls back to the home folder's "Documents".
    }
    return QDir::home().filePath(QStringLiteral("Documents"));
}

void set_clock(std::function<QDateTime()> clock) {
    QMutexLocker lock(&guard());
    clock_fn() = std::move(clock);
}

void set_documents_dir(std::function<QString()> folder) {
    QMutexLocker lock(&guard());
    documents_fn() = std::move(folder);
}

}  // namespace velmora::backup
