/*
 * Turns an SQLite failure into the sentence the host reads. cannot_write picks out the codes that
 * mean the file could not be written, not_kept_cause puts a code into words, and not_kept joins
 * that cause to the caller's account of what was lost. song_for_host supplies a song's name for
 * such an account. Nothing here keeps state or touches the database.
 */
#include "velmora/show/not_kept.h"

#include <sqlite3.h>

#include <algorithm>

namespace velmora::show {

bool cannot_write(int primary_code) {
    // Extended result codes hold the primary code in their low byte: 778 (SQLITE_IOERR_WRITE)
    // becomes 10 and matches SQLITE_IOERR.
    switch (primary_code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

QString not_kept_cause(int primary_code, int lock_wait_ms) {
    switch (primary_code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("the disk is full");
    case SQLITE_IOERR:
        return QStringLiteral("the disk could not be written");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        // Three significant digits: 2500 ms reads as 2.5, and 1000 ms as 1.
        const QString secs = QString::number(lock_wait_ms / 1000.0, 'g', 3);
        return QStringLiteral("another program kept the show's database busy for over %1 %2")
            .arg(secs, lock_wait_ms == 1000 ? QStringLiteral("second") : QStringLiteral("seconds"));
    }
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("the show's database cannot be written");
    case SQLITE_CANTOPEN:
        return QStringLiteral("the show's database could not be opened");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("the show's database is damaged");
    default:
        return QStringLiteral("the show's database refused the change");
    }
}

QString not_kept(const QString& what, int primary_code, int lock_wait_ms) {
    return what + QStringLiteral(": ") + not_kept_cause(primary_code, lock_wait_ms) + QLatin1Char('.');
}

QString song_for_host(const QString& title, const QString& path) {
    if (!title.trimmed().isEmpty()) return title;
    // The later separator of either kind counts; with neither, -1 + 1 keeps the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString not_synced(const QString& detail) {
    return QStringLiteral("The show's latest changes could not be brought to the disk (%1): they are kept, but a "
                          "power cut now could lose them.")
        .arg(detail);
}

}  // namespace velmora::show
