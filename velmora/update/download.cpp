/*
 * Downloads an installer described by a JSON object and returns its path once its SHA-256 matches.
 * download_installer turns down a bad address, checksum or, off Windows, signature block before it
 * goes to the network, then streams into a .part file that takes the final name only after the
 * checksum agrees. Off Windows the signature is stored beside the package without being verified
 * at that point. check_downloaded_package is a separate, later step: it puts the package to
 * package_refusal and deletes both files when the answer is a refusal.
 */
#include "velmora/update/download.h"

#include "velmora/platform/files/cache_files.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/net/https.h"
#include "velmora/update/feed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>


#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::update {

namespace {


// Most bytes asked for in one read. Cancelling and progress are handled once per chunk, so a
// larger value makes both coarser.
constexpr qint64 CHUNK = 262144;
// No real installer comes near this; a transfer past it is stopped rather than filling the disk.
constexpr qint64 MAX_INSTALLER_BYTES = qint64(1) << 30;
// An armored detached signature is well under a kilobyte.

#ifdef _WIN32
QString default_name() { return QStringLiteral("VelmoraHost-Setup.exe"); }
const QString FILE_EXT = QStringLiteral(".exe");
#else
QString default_name() { return platform::PACKAGE_NAME + QStringLiteral(".deb"); }
// Keep this lower case: installer_file_name compares it with a lowercased name.
const QString FILE_EXT = QStringLiteral(".deb");
#endif

// Null and empty text count as 0, which download_installer takes as "size not given"; anything
// else that isn't a whole number throws.
qint64 whole_number(const json::Json& v) {
    if (v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty())) return 0;
    if (const std::optional<qint64> n = json::whole_number(v)) return *n;
    throw ValueError(QStringLiteral("The update's size is not a whole number."));
}

// A missing key and a value that isn't text both give an empty string, which the caller's checks
// on address, checksum and signature then turn down.
QString text_of(const json::Json& info, const char* key) {
    if (!info.is_object() || !info.contains(key) || !info[key].is_string()) return QString();
    return QString::fromStdString(info[key].get<std::string>());
}

#ifndef _WIN32
// Writes the package's signature beside it, owner-only from its creation.
void keep_signature(const QString& path, const QByteArray& text) {
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    // O_EXCL needs the name to be free, hence the unlink before it. If a file or link appears
    // there in between, the open fails instead of writing through it.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    // close() stands first so that it runs even after a failed write; its own result counts too,
    // as a write error may show up only there.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(native.constData());
        throw OSError(QStringLiteral("Couldn't write the update's signature to %1").arg(path));
    }
}
#endif

}  // namespace

DownloadCancelled::DownloadCancelled() : Error(QStringLiteral("Download cancelled")) {}

namespace {
// Off Windows, update_install_places and update_download_dir both join this to CACHE_DIR and so
// must keep naming the same folder.
const QString DOWNLOAD_FOLDER = QStringLiteral("VelmoraHostUpdate");
}  // namespace

InstallPlaces update_install_places() {
    return {config::LOG_DIR(), QDir(config::DATA_DIR()).filePath(UPDATE_RESULT_NAME),
            QDir(config::CACHE_DIR()).filePath(DOWNLOAD_FOLDER)};
}

void check_downloaded_package(const QString& path, const QString& offered) {
#ifdef _WIN32
    (void)path;
    (void)offered;
#else
    // An empty refusal means the package is accepted. Both the offered version and the running one
    // go in, converted to the package's version form.
    const QString refusal = package_refusal(path, platform::package_version(offered),
                                                      platform::package_version(QString::fromLatin1(APP_VERSION)));
    if (refusal.isEmpty()) return;
    QFile::remove(path);
    QFile::remove(signature_path(path));
    throw UserError(not_installed_sentence(refusal));
#endif
}

QString update_download_dir() {
#ifdef _WIN32
    const QString dir = QDir(QDir::tempPath()).filePath(DOWNLOAD_FOLDER);
    if (!QDir().mkpath(dir)) throw OSError(QStringLiteral("Couldn't make the folder %1").arg(dir));
    return dir;
#else
    const QString dir = QDir(config::CACHE_DIR()).filePath(DOWNLOAD_FOLDER);
    if (!QDir().mkpath(dir)) throw OSError(QStringLiteral("Couldn't make the folder %1").arg(dir));
    const QByteArray native = QFile::encodeName(dir);
    struct stat st {};
    // mkpath also succeeds when the folder already exists, whoever made it, so its type and owner
    // are checked here. lstat looks at the name itself, so a link to a folder fails S_ISDIR.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw OSError(QStringLiteral("The update folder %1 does not belong to this user.").arg(dir));
    ::chmod(native.constData(), 0700);
    return dir;
#endif
}

QString installer_file_name(const QString& url) {
    // The query goes first, or a slash inside it would be taken for the last separator of the
    // path.
    QString path = url.section(QLatin1Char('?'), 0, 0);
    // With no separator both searches give -1, so the cut starts at 0 and keeps the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(cut + 1);
    static const QRegularExpression bad(QStringLiteral("[^A-Za-z0-9._-]"));
    // Off Windows "dl/My%20App-1.2.deb?x=1" ends up as "My20App-1.2.deb". A name of dots alone
    // loses them all in the loop below and falls back to default_name().
    name.remove(bad);
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    if (name.isEmpty()) return default_name();
    if (!name.toLower().endsWith(FILE_EXT)) name += FILE_EXT;
    return name;
}

QString download_installer(const json::Json& info, const ProgressFn& progress, const CancelledFn& cancelled,
                           double timeout) {
    const QString url = text_of(info, "url");
    // Lowercased because the digest is compared as text with toHex(), which gives lower-case
    // digits.
    const QString want = text_of(info, "sha256").trimmed().toLower();
    if (!allowed_url(url))
        throw UserError(QStringLiteral("Download address must start with https://"));
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex64.match(want).hasMatch())
        throw UserError(QStringLiteral("The update is missing its safety checksum, so it won't be installed."));
    const qint64 size = info.is_object() && info.contains("size") ? whole_number(info["size"]) : 0;
#ifndef _WIN32
    const QByteArray signature = text_of(info, "signature").toUtf8();
    // Looks only at the opening line and the size of the block, not at whether the signature fits
    // the package.
    if (!signature.trimmed().startsWith("-----BEGIN PGP SIGNATURE-----") || signature.size() > SIGNATURE_MAX_BYTES)
        throw UserError(QStringLiteral("The update carries no signature of its maker, so it won't be installed."));
#endif

    const QString dir = update_download_dir();
    const QString name = installer_file_name(url);
    const QString target = QDir(dir).filePath(name);
    // Only the last suffix is replaced: "app-1.2.deb" is downloaded as "app-1.2.part", in the same
    // folder as the target.
    const QString part = QDir(dir).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".part"));

    QFile file(part);
    try {
        net::Request req;
        req.url = QUrl(url);
        req.headers << qMakePair(QByteArray("User-Agent"), USER_AGENT().toUtf8());
        std::unique_ptr<net::Response> reply = net::urlopen(req, timeout);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw OSError(QStringLiteral("Couldn't write %1: %2").arg(part, file.errorString()));
        // The total serves progress alone and is not compared with the bytes received. It stays 0
        // when neither the description nor the server gives a length, so a progress callback must
        // cope with 0.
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
            // Asked before each read, so a cancel during a slow read takes effect once that read
            // returns.
            if (cancelled && cancelled()) throw DownloadCancelled();
            const QByteArray chunk = reply->read(CHUNK);
            // An empty read ends the loop; a transfer cut short ends here as well and is then
            // caught by the checksum.
            if (chunk.isEmpty()) break;
            if (file.write(chunk) != chunk.size())
                throw OSError(QStringLiteral("Couldn't write %1: %2").arg(part, file.errorString()));
            digest.addData(chunk);
            done += chunk.size();
            if (done > MAX_INSTALLER_BYTES)
                throw UserError(QStringLiteral("The update is far larger than an installer, so it was stopped."));
            if (progress) progress(done, total);
        }
        // Closing flushes what QFile still buffers and lets go of the file, which Windows needs
        // before it can be moved.
        file.close();
        reply->close();
        if (QString::fromLatin1(digest.result().toHex()) != want)
            throw UserError(QStringLiteral("The downloaded update didn't pass its safety check (it may be damaged). "
                                           "Nothing was installed - please try again."));
        if (!platform::replace_file(part, target))
            throw OSError(QStringLiteral("Couldn't move the update to %1").arg(target));
#ifndef _WIN32
        keep_signature(signature_path(target), signature);
#endif
        return target;
    } catch (...) {
        // Every failure, a cancel included, comes through here. The file is closed before the
        // removal because Windows won't delete an open one, and the bare throw keeps the type, so
        // a caller can tell DownloadCancelled from an error.
        file.close();
        QFile::remove(part);
        throw;
    }
}

}  // namespace velmora::update
