/*
 * Tells this profile's backup archives from all others by a mark in the zip comment, and hands out
 * new marks. new_mark reads the small JSON record, raises its number and writes the record back
 * before returning the pair that mark_comment turns into text. In the other direction own_mark and
 * own_archives take the id from the record and compare it with the mark found in a file, so once
 * the record is lost, earlier archives no longer count as own. One mutex guards the record;
 * archives are opened outside it.
 */
#include "velmora/backup/owned_archives.h"

#include "velmora/backup/machine.h"
#include "velmora/backup/util.h"
#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/config/paths.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/files/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUuid>
#include <zip.h>

#include <algorithm>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::backup {
namespace {

// The record of this profile's archives: its id and the last number it gave.
struct Record {
    QString profile;
    qint64 serial = 0;
};

// The record is small; anything longer is not ours.
constexpr qint64 RECORD_LIMIT = 4096;

QString record_path() { return config::join(config::DATA_DIR(), QStringLiteral("backup-owner.json")); }

// A profile id as the program makes them.
bool usable_id(const QString& id) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"));
    return form.match(id).hasMatch();
}

// A record that is absent, malformed or has an unusable id counts as none: own_profile then gives
// an empty id, and new_mark makes a fresh one.
std::optional<Record> read_record() {
    QFile f(record_path());
    if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto parsed = json::try_loads(f.read(RECORD_LIMIT));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Record r;
    if (const auto it = parsed->find("profile"); it != parsed->end() && it->is_string()) r.profile = json::to_qstring(*it);
    if (!usable_id(r.profile)) return std::nullopt;
    // An id without a whole-number last_archive is still kept; the serial stays 0, so new_mark
    // goes by the clock.
    if (const auto it = parsed->find("last_archive"); it != parsed->end() && it->is_number_integer()) r.serial = it->get<qint64>();
    return r;
}

// Not recursive: new_mark must call read_record directly, since calling own_profile while holding
// the lock would hang.
QMutex& record_lock() {
    static QMutex lock;
    return lock;
}

// "Velmora Host backup <id> <serial>": the comment every archive of the program carries.
const QByteArray MARK_HEAD = "Velmora Host backup ";

// The profile is passed in so that own_archives reads the record once for a whole folder.
std::optional<ArchiveMark> mark_of(const QString& path, const QString& profile) {
    if (profile.isEmpty()) return std::nullopt;
    QByteArray comment;
#ifndef Q_OS_WIN
    // Only a plain file of this account's own is opened, and only the file that was looked at.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    // The path may have changed since lstat: O_NOFOLLOW fails on a link, O_NONBLOCK keeps a named
    // pipe from blocking the open, and the fstat below checks that device and inode are still the
    // ones first seen.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        ::close(fd);
        return std::nullopt;
    }
    int code = 0;
    // On success the archive takes over fd and zip_discard closes it; on failure fd is still ours
    // to close.
    zip_t* z = zip_fdopen(fd, 0, &code);
    if (!z) {
        ::close(fd);
        return std::nullopt;
    }
#else
    if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink()) return std::nullopt;
    int code = 0;
    zip_t* z = zip_open(detail::zip_path(path).constData(), ZIP_RDONLY, &code);
    if (!z) return std::nullopt;
#endif
    int length = 0;
    // The comment's memory belongs to the archive, so it is copied before zip_discard.
    if (const char* c = zip_get_archive_comment(z, &length, ZIP_FL_ENC_RAW)) comment = QByteArray(c, length);
    zip_discard(z);
    const std::optional<ArchiveMark> mark = mark_of_comment(comment);
    if (!mark || mark->profile != profile) return std::nullopt;
    return mark;
}

QString own_profile() {
    QMutexLocker l(&record_lock());
    const std::optional<Record> r = read_record();
    return r ? r->profile : QString();
}

}  // namespace

QString record_part_path() { return record_path() + QStringLiteral(".part"); }

ArchiveMark new_mark() {
    QMutexLocker l(&record_lock());
    Record r = read_record().value_or(Record{});
    if (r.profile.isEmpty()) r.profile = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // With 1000 recorded, a clock at 5000 gives 5000, while one set back to 900 gives 1001.
    r.serial = std::max(now().toMSecsSinceEpoch(), r.serial + 1);
    json::Json record = json::Json::object();
    record["profile"] = r.profile.toStdString();
    record["last_archive"] = r.serial;
    const QString path = record_path();
    // Owner-only from the start; a kill before the rename leaves it to the next start's sweep.
    const QString part = record_part_path();
    platform::make_private_file(part);
    QString why;
    if (!platform::write_and_replace(part, path, QByteArray::fromStdString(json::dumps(record)), &why))
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(path, why));
    return {r.profile, r.serial};
}

QByteArray mark_comment(const ArchiveMark& mark) {
    return MARK_HEAD + mark.profile.toLatin1() + ' ' + QByteArray::number(mark.serial);
}

std::optional<ArchiveMark> mark_of_comment(const QByteArray& comment) {
    if (!comment.startsWith(MARK_HEAD)) return std::nullopt;
    // The head ends in a space, so exactly the id and the number remain; a further word or a
    // doubled space makes three parts and is refused.
    const QList<QByteArray> parts = comment.mid(MARK_HEAD.size()).split(' ');
    if (parts.size() != 2) return std::nullopt;
    const QString profile = QString::fromLatin1(parts[0]);
    bool ok = false;
    const qint64 serial = parts[1].toLongLong(&ok);
    if (!usable_id(profile) || !ok) return std::nullopt;
    return ArchiveMark{profile, serial};
}

std::optional<ArchiveMark> own_mark(const QString& path) { return mark_of(path, own_profile()); }

QList<OwnArchive> own_archives(const QString& folder, const QString& prefix, const QString& suffix) {
    const QString profile = own_profile();
    QList<OwnArchive> own;
    if (profile.isEmpty()) return own;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& fi : entries) {
        // The name is checked first, so files with other names are never opened.
        if (!detail::name_matches(fi.fileName(), prefix, suffix)) continue;
        if (const std::optional<ArchiveMark> mark = mark_of(fi.filePath(), profile)) own.append({fi.filePath(), mark->serial});
    }
    // Copies of one archive carry the same serial; they keep the order of the folder listing.
    std::stable_sort(own.begin(), own.end(), [](const OwnArchive& a, const OwnArchive& b) { return a.serial < b.serial; });
    return own;
}

}  // namespace velmora::backup
