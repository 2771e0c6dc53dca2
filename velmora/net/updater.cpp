/*
 * Turns an update record into an installer file on disk whose bytes match the record's SHA-256.
 * download_installer first rejects a record with an unusable address or checksum, before anything
 * touches the network or the disk. It then streams the reply into a temporary file, feeding the
 * same bytes to the digest, and gives the file its final name only after the digest matches.
 * Failures travel as exceptions, and one catch-all in download_installer cleans up for the whole
 * transfer.
 */
#include "velmora/net/updater.h"

#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/net/https.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::net {

namespace {

// The most asked of one read, and so also the step at which cancelling, the size limit and
// progress are looked at.
constexpr qint64 CHUNK = 262144;
// No real installer comes near this; a transfer past it is stopped rather than filling the disk.
constexpr qint64 MAX_INSTALLER_BYTES = qint64(1) << 30;

const QString DEFAULT_NAME = QStringLiteral("VelmoraHost-Setup.exe");

// Null and "" give 0, which download_installer takes as "size unknown". A fraction is dropped
// (12.9 gives 12) and blanks around digits are ignored (" 42 " gives 42), while a text such as
// "12.5" or a boolean throws.
qint64 whole_number(const json::Json& v) {
    if (v.is_null()) return 0;
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) return static_cast<qint64>(v.get<double>());
    if (v.is_string()) {
        if (v.get<std::string>().empty()) return 0;
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    throw ValueError(QStringLiteral("The update's size is not a whole number."));
}

// A missing key and a value of the wrong type both read as empty text, so the address and checksum
// tests in download_installer reject them without a case of their own.
QString text_of(const json::Json& info, const char* key) {
    if (!info.is_object() || !info.contains(key) || !info[key].is_string()) return QString();
    return QString::fromStdString(info[key].get<std::string>());
}

}  // namespace

QString USER_AGENT() { return QStringLiteral("VelmoraHost/") + QLatin1String(APP_VERSION); }

DownloadCancelled::DownloadCancelled() : Error(QStringLiteral("Download cancelled")) {}

QString update_download_dir() {
#ifdef _WIN32
    const QString dir = QDir(QDir::tempPath()).filePath(QStringLiteral("VelmoraHostUpdate"));
    if (!QDir().mkpath(dir)) throw OSError(QStringLiteral("Couldn't make the folder %1").arg(dir));
    return dir;
#else
    const QString dir = QDir(config::CACHE_DIR()).filePath(QStringLiteral("VelmoraHostUpdate"));
    if (!QDir().mkpath(dir)) throw OSError(QStringLiteral("Couldn't make the folder %1").arg(dir));
    // mkpath also succeeds when the folder is already there, so its owner is checked below. lstat
    // looks at the entry itself: a symbolic link fails the S_ISDIR test even when it points to a
    // folder.
    const QByteArray native = QFile::encodeName(dir);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw OSError(QStringLiteral("The update folder %1 does not belong to this user.").arg(dir));
    ::chmod(native.constData(), 0700);
    return dir;
#endif
}

// For example, a path ending in "/a/My Setup-2.1?x=3" loses its query, then its folders, then the
// blank, and ends as "MySetup-2.1.exe".
QString installer_file_name(const QString& url) {
    QString path = url.section(QLatin1Char('?'), 0, 0);
    // lastIndexOf gives -1 when a separator is absent; with neither present, cut + 1 is 0 and the
    // whole text is kept.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(cut + 1);
    static const QRegularExpression bad(QStringLiteral("[^A-Za-z0-9._-]"));
    name.remove(bad);
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    if (name.isEmpty()) return DEFAULT_NAME;
    if (!name.toLower().endsWith(QStringLiteral(".exe"))) name += QStringLiteral(".exe");
    return name;
}

QString download_installer(const json::Json& info, const ProgressFn& progress, const CancelledFn& cancelled,
                           double timeout) {
    const QString url = text_of(info, "url");
    // Lower case because it is compared as text with toHex(), which writes lower-case digits.
    const QString want = text_of(info, "sha256").trimmed().toLower();
    if (!url.startsWith(QStringLiteral("https://")))
        throw UserError(QStringLiteral("Download address must start with https://"));
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex64.match(want).hasMatch())
        throw UserError(QStringLiteral("The update is missing its safety checksum, so it won't be installed."));
    const qint64 size = info.is_object() && info.contains("size") ? whole_number(info["size"]) : 0;

    const QString dir = update_download_dir();
    const QString name = installer_file_name(url);
    const QString target = QDir(dir).filePath(name);
    // Only the last suffix is replaced: "App-1.2.exe" streams into "App-1.2.part". It lies in the
    // same folder as the target, so the final rename stays within one file system.
    const QString part = QDir(dir).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".part"));

    QFile file(part);
    try {
        Request req;
        req.url = QUrl(url);
        req.headers << qMakePair(QByteArray("User-Agent"), USER_AGENT().toUtf8());
        std::unique_ptr<Response> reply = urlopen(req, timeout);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw OSError(QStringLiteral("Couldn't write %1: %2").arg(part, file.errorString()));
        // The total only feeds the progress callback. Whether the file is complete is decided by
        // the digest, not by comparing byte counts.
        qint64 total = size;
        if (total == 0) {
            const QByteArray length = reply->header("Content-Length").trimmed();
            if (!length.isEmpty()) {
                bool ok = false;
                total = length.toLongLong(&ok);
                if (!ok) throw ValueError(QStringLiteral("The server sent a length that is not a number."));
            }
        }
        QCryptographicHash digest(QCryptographicHash::Sha256);
        qint64 done = 0;
        for (;;) {
            if (cancelled && cancelled()) throw DownloadCancelled();
            const QByteArray chunk = reply->read(CHUNK);
            // An empty read ends the loop. If the reply stopped early, the digest comparison below
            // turns that into an error.
            if (chunk.isEmpty()) break;
            if (file.write(chunk) != chunk.size())
                throw OSError(QStringLiteral("Couldn't write %1: %2").arg(part, file.errorString()));
            digest.addData(chunk);
            done += chunk.size();
            // Tested after the write, so the file can pass the limit by the chunk just written
            // before the transfer stops.
            if (done > MAX_INSTALLER_BYTES)
                throw UserError(QStringLiteral("The update is far larger than an installer, so it was stopped."));
            if (progress) progress(done, total);
        }
        // Closed before the rename, since Windows does not let an open file be renamed.
        file.close();
        reply->close();
        if (QString::fromLatin1(digest.result().toHex()) != want)
            throw UserError(QStringLiteral("The downloaded update didn't pass its safety check (it may be damaged). "
                                           "Nothing was installed - please try again."));
        // QFile::rename does not overwrite, so an installer left by an earlier download has to go
        // first.
        if (QFile::exists(target) && !QFile::remove(target))
            throw OSError(QStringLiteral("Couldn't replace %1").arg(target));
        if (!QFile::rename(part, target)) throw OSError(QStringLiteral("Couldn't move the update to %1").arg(target));
        return target;
    } catch (...) {
        // Reached by a cancel as well as by errors. The file may never have been opened or
        // created; closing and removing it then has no effect, and the first exception goes on to
        // the caller.
        file.close();
        QFile::remove(part);
        throw;
    }
}

}  // namespace velmora::net
