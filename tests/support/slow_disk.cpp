/*
 * Mounts the slow file system by running its program as a child, and reads back the log of syncs
 * that the child writes. The constructor checks that FUSE can be used, starts the child and waits
 * for its "ready" line; the destructor ends the child and detaches the mount. A test looks at ok()
 * first, then calls syncs() after the work it measures.
 */
#include "tests/support/slow_disk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

namespace velmora::test {

namespace {

const char* const SLOW_FS_PROGRAM = VELMORA_BINARY_DIR "/tests/velmora_slow_fs";

// Why a FUSE file system cannot be mounted here, or empty when it can be tried.
QString why_no_slow_fs() {
    if (!QFileInfo::exists(QString::fromUtf8(SLOW_FS_PROGRAM)))
        return QStringLiteral("velmora_slow_fs was not built (libfuse3-dev is not installed)");
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) return QStringLiteral("/dev/fuse cannot be opened here: ") + QString::fromLocal8Bit(strerror(errno));
    ::close(fd);
    return {};
}

}  // namespace

// Cleaning drops a trailing slash, so "/tmp/x/" gives "/tmp/x.syncs" beside the folder. Inside it,
// the log would be hidden by the mount.
SlowDisk::SlowDisk(const QString& folder, int sync_delay_ms)
    : _folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())), _log(_folder + QStringLiteral(".syncs")) {
    _why = why_no_slow_fs();
    if (!_why.isEmpty()) return;
    const QString backing = _folder + QStringLiteral(".disk");
    QDir().mkpath(_folder);
    QDir().mkpath(backing);
    // The child appends to its log, so lines of an earlier run would be counted as this one's.
    QFile::remove(_log);
    // Set before the outcome is known, so that the destructor also tries to detach after a failed
    // or half-made mount.
    _started = true;
    _fs.setProcessChannelMode(QProcess::SeparateChannels);
    _fs.start(QString::fromUtf8(SLOW_FS_PROGRAM), {QStringLiteral("--sync-delay-ms"), QString::number(sync_delay_ms),
                                           QStringLiteral("--log"), _log, backing, _folder});
    // "ready" once mounted; a refusal (no right to mount) ends the program with its reason.
    const QDeadlineTimer deadline(20000);
    QByteArray said;
    // Output is gathered across reads because "ready" may arrive in pieces. Waits of at most 500
    // ms let the loop notice a child that ended or the deadline.
    while (!said.contains("ready\n") && _fs.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        _fs.waitForReadyRead(int(std::min<qint64>(500, deadline.remainingTime())));
        said += _fs.readAllStandardOutput();
    }
    if (!said.contains("ready\n")) {
        _fs.waitForFinished(2000);
        _why = QStringLiteral("the slow disk could not be mounted here: ") +
               QString::fromLocal8Bit(_fs.readAllStandardError()).trimmed();
    }
}

SlowDisk::~SlowDisk() {
    // processId() is 0 once the child has ended, and kill() with 0 would signal the test's whole
    // process group.
    if (_fs.state() != QProcess::NotRunning) {
        // SIGTERM unmounts once no call is in flight; a test that left a file open on it has its
        // mount let go of anyway.
        ::kill(pid_t(_fs.processId()), SIGTERM);
        if (!_fs.waitForFinished(10000)) {
            _fs.kill();
            _fs.waitForFinished(5000);
        }
    }
    // After a clean exit nothing is mounted and the call's failure is ignored.
    if (!_started) return;
    ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
}

QList<SyncCall> SlowDisk::syncs() const {
    QList<SyncCall> calls;
    QFile f(_log);
    if (!f.open(QIODevice::ReadOnly)) return calls;
    while (!f.atEnd()) {
        // Drops the newline before splitting. A path that holds a tab gives more than 7 fields,
        // and mid(6) joins it together again: "/a", "b" becomes "/a\tb".
        const QList<QByteArray> fields = f.readLine().chopped(1).split('\t');
        if (fields.size() < 7 || fields[0] != "sync") continue;
        SyncCall c;
        c.kind = QString::fromLatin1(fields[1]);
        c.process = fields[2].toLongLong();
        c.thread = fields[3].toLongLong();
        c.began_s = fields[4].toDouble();
        c.ms = fields[5].toDouble();
        c.path = QString::fromUtf8(fields.mid(6).join('\t'));
        calls << c;
    }
    return calls;
}

}  // namespace velmora::test
