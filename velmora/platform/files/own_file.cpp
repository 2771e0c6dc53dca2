/*
 * Loads a whole file into memory and reports through a state why one was turned away. Both public
 * readers share read_file: read_own_file asks for the strict checks (no link, same user),
 * read_data_file leaves them out. On POSIX the checks are made on the open descriptor, so the file
 * that was checked is also the one that is read. The state is then what own_file_problem puts into
 * words and what remove_passed_over acts on, after looking at the path afresh.
 */
#include "velmora/platform/files/own_file.h"

#include <QFile>

#include <limits>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::platform {

namespace {

OwnFile read_file(const QString& path, qint64 cap, bool check_lock, bool strict) {
    OwnFile f;
    // A negative cap becomes the largest qint64, so the size tests below need no case of their own
    // for it.
    const qint64 limit = cap < 0 ? std::numeric_limits<qint64>::max() : cap;
#ifdef _WIN32
    (void)check_lock;
    (void)strict;
    QFile file(path);
    if (!file.exists()) return f;
    if (!file.open(QIODevice::ReadOnly)) {
        f.state = OwnFile::State::Unreadable;
        return f;
    }
    if (file.size() > limit) {
        f.state = OwnFile::State::TooLarge;
        return f;
    }
    f.data = file.readAll();
    f.state = OwnFile::State::Read;
    return f;
#else
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK lets the open of a named pipe return at once even with no writer; the fstat below
    // then turns it away. O_NOCTTY keeps a terminal from becoming this process's controlling one.
    const int fd = ::open(native.constData(), O_RDONLY | (strict ? O_NOFOLLOW : 0) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Kept first, because the status call below may overwrite errno.
        const int err = errno;
        // O_NOFOLLOW on a link fails with ELOOP; a socket cannot be opened at all.
        struct stat st {};
        const bool there = (strict ? ::lstat(native.constData(), &st) : ::stat(native.constData(), &st)) == 0;
        // Without strict, a dangling link also counts as Missing, since stat follows it and fails;
        // with strict, lstat sees the link itself.
        if (!there && err == ENOENT) return f;
        if (there && S_ISLNK(st.st_mode)) f.state = OwnFile::State::Link;
        else if (there && !S_ISREG(st.st_mode)) f.state = OwnFile::State::NotRegular;
        else f.state = OwnFile::State::Unreadable;
        return f;
    }
    struct stat st {};
    // The first failing test names the state: another user's folder is NotRegular, not NotOurs. A
    // file of exactly the cap passes.
    if (::fstat(fd, &st) != 0) f.state = OwnFile::State::Unreadable;
    else if (!S_ISREG(st.st_mode)) f.state = OwnFile::State::NotRegular;
    else if (strict && st.st_uid != ::geteuid()) f.state = OwnFile::State::NotOurs;
    else if (st.st_size > limit) f.state = OwnFile::State::TooLarge;
    else f.state = OwnFile::State::Read;
    // The shared lock is only a probe, refused while another holder has an exclusive one. The
    // state then stays Read with no data, so callers must look at `locked` too. If flock fails for
    // another reason, the file is read as unlocked.
    if (f.state == OwnFile::State::Read && check_lock && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        f.locked = true;
    } else if (f.state == OwnFile::State::Read) {
        // One byte past the size shows a file that grew while it was read.
        QByteArray data;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                f.state = OwnFile::State::Unreadable;
                break;
            }
            if (n == 0) break;
            // With a cap of 100000, reads of 65536 and 34464 bytes just fit; one byte more gives
            // TooLarge.
            if (qint64(data.size()) + n > limit) {
                f.state = OwnFile::State::TooLarge;
                break;
            }
            data.append(buf, qsizetype(n));
        }
        // Handed over only when complete, so a failed or oversized read leaves `data` empty.
        if (f.state == OwnFile::State::Read) f.data = std::move(data);
    }
    ::close(fd);
    return f;
#endif
}

}  // namespace

OwnFile read_own_file(const QString& path, qint64 cap, bool check_lock) { return read_file(path, cap, check_lock, true); }

OwnFile read_data_file(const QString& path, qint64 cap) { return read_file(path, cap, false, false); }

QString own_file_problem(OwnFile::State state, qint64 cap) {
    switch (state) {
    case OwnFile::State::Missing:
    case OwnFile::State::Read:
        return QString();
    case OwnFile::State::Link:
        return QStringLiteral("is a symbolic link");
    case OwnFile::State::NotRegular:
        return QStringLiteral("is not a regular file");
    case OwnFile::State::NotOurs:
        return QStringLiteral("belongs to another user");
    case OwnFile::State::TooLarge:
        return QStringLiteral("is larger than %1 bytes").arg(cap);
    case OwnFile::State::Unreadable:
        return QStringLiteral("could not be read");
    }
    return QString();
}

bool remove_passed_over(const QString& path, OwnFile::State state) {
#ifdef _WIN32
    // The Windows branch of read_file reports no links, special files or foreign owners, so size
    // is the only ground for removal.
    if (state != OwnFile::State::TooLarge) return false;
    return QFile::remove(path);
#else
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return false;
    bool may_go = false;
    // The path may hold something else by now, so what lstat finds must still match the state it
    // was passed over for.
    switch (state) {
    case OwnFile::State::Link:
        may_go = S_ISLNK(st.st_mode);
        break;
    case OwnFile::State::NotRegular:
        may_go = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
        break;
    case OwnFile::State::TooLarge:
        may_go = S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        break;
    case OwnFile::State::Missing:
    case OwnFile::State::Read:
    case OwnFile::State::NotOurs:
    case OwnFile::State::Unreadable:
        break;
    }
    return may_go && ::unlink(native.constData()) == 0;
#endif
}

}  // namespace velmora::platform
