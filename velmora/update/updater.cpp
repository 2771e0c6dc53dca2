/*
 * Takes an update from feed to stored file. UpdateChecker::check runs check_feed on its own
 * thread, which fetches and validates the feed, compares versions and hands an Outcome to deliver,
 * which emits the matching signal. download_installer takes one feed entry, streams the file into
 * a ".part" and moves it into place once the SHA-256 matches; check_downloaded_package puts a
 * stored package through the system's package tools. make_feed builds a feed from release files.
 * The checker and its thread share a Link, whose mutex and pointer settle whether the checker
 * still exists.
 */
#include "velmora/update/updater.h"
#include "velmora/platform/files/cache_files.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/net/https.h"
#include "velmora/update/installer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>

#include <limits>
#include <memory>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

VELMORA_LOGGER(lcUpdater, "velmora.updater")

namespace velmora::update {

namespace {

constexpr qint64 FEED_MAX_BYTES = 262144;

constexpr qint64 CHUNK = 262144;
// No real installer comes near this; a transfer past it is stopped rather than filling the disk.
constexpr qint64 MAX_INSTALLER_BYTES = qint64(1) << 30;
// An armored detached signature is well under a kilobyte.
constexpr qint64 SIGNATURE_MAX_BYTES = 65536;

#ifdef _WIN32
QString default_name() { return QStringLiteral("VelmoraHost-Setup.exe"); }
const QString FILE_EXT = QStringLiteral(".exe");
#else
QString default_name() { return platform::PACKAGE_NAME + QStringLiteral(".deb"); }
const QString FILE_EXT = QStringLiteral(".deb");
#endif

// Null and an empty text count as 0, which download_installer takes as "size unknown"; another
// value that is not a whole number is an error, not a guess.
qint64 whole_number(const json::Json& v) {
    if (v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty())) return 0;
    if (const std::optional<qint64> n = json::whole_number(v)) return *n;
    throw ValueError(QStringLiteral("The update's size is not a whole number."));
}

QString text_of(const json::Json& info, const char* key) {
    if (!info.is_object() || !info.contains(key) || !info[key].is_string()) return QString();
    return QString::fromStdString(info[key].get<std::string>());
}

#ifndef _WIN32
// Writes the package's signature beside it, owner-only from its creation.
void keep_signature(const QString& path, const QByteArray& text) {
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    // The old file is unlinked first because O_EXCL refuses a name that exists; with it the 0600
    // mode is sure to apply, as open() sets a mode only on a file it creates.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    // close() stands first in the condition so that it runs after a failed write too; its own
    // failure also counts, as some file systems report a lost write there.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(native.constData());
        throw OSError(QStringLiteral("Couldn't write the update's signature to %1").arg(path));
    }
}
#endif

}  // namespace

// Turns a version into numbers that compare in order: "v1.2" gives {1, 2, 0, 1} and "1.2-beta"
// gives {1, 2, 0, 0}. The last number is 1 for a plain release and 0 when text follows, so a beta
// sorts before its release.
std::vector<qint64> parse_version(const QString& v) {
    static const QRegularExpression re(QStringLiteral("\\A\\s*v?(\\d+(?:\\.\\d+)*)(.*)\\n?\\z"));
    const QRegularExpressionMatch m = re.match(v);
    // A text with no version in it sorts below each readable one, being a shorter run that starts
    // with the lowest number, so it is never offered as newer.
    if (!m.hasMatch()) return {0};
    std::vector<qint64> key;
    for (const QString& part : m.captured(1).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        key.push_back(ok ? n : std::numeric_limits<qint64>::max());  // only absurdly long runs fail
    }
    while (key.size() < 3) key.push_back(0);
    key.push_back(m.captured(2).trimmed().isEmpty() ? 1 : 0);
    return key;
}

// Vectors compare number by number, so 1.10 beats 1.9 ({1, 10, 0, 1} against {1, 9, 0, 1}); equal
// versions are not newer.
bool is_newer(const QString& remote, const QString& local) { return parse_version(remote) > parse_version(local); }

bool allowed_url(const QString& url) { return url.startsWith(QStringLiteral("https://")); }

json::Json fetch_feed(const QString& url, double timeout) {
    if (!allowed_url(url)) throw ValueError(QStringLiteral("Update address must start with https://"));
    net::Request req;
    req.url = QUrl(url);
    req.headers << qMakePair(QByteArray("User-Agent"), USER_AGENT().toUtf8())
                << qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache"));
    std::unique_ptr<net::Response> reply = net::urlopen(req, timeout);
    // One bounded read; read() may hand back less than asked, so keep going up to the cap.
    QByteArray body;
    while (body.size() < FEED_MAX_BYTES) {
        const QByteArray chunk = reply->read(FEED_MAX_BYTES - body.size());
        if (chunk.isEmpty()) break;
        body += chunk;
    }
    reply->close();
    // The JSON reader would pass over a byte-order mark silently; the feed must not carry one.
    if (body.startsWith("\xEF\xBB\xBF"))
        throw ValueError(QStringLiteral("The update information starts with a byte-order mark."));
    // The decoded text is thrown away; the run is for its error flag. Stateless makes a character
    // cut off at the end count as an error too, instead of waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(body));
    if (utf8.hasError()) throw ValueError(QStringLiteral("The update information is not UTF-8 text."));
    json::Json feed = json::loads(body);
    if (!feed.is_object() || !feed.contains("version"))
        throw ValueError(QStringLiteral("Update information is not in the expected format"));
    return feed;
}

namespace {

// One download's record: its address, the file's SHA-256 (lower case) and its size.
json::Json download_record(const QString& path, const QString& url) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("Couldn't read %1: %2").arg(path, f.errorString()));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 size = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(CHUNK);
        if (chunk.isEmpty() && f.error() != QFile::NoError)
            throw OSError(QStringLiteral("Couldn't read %1: %2").arg(path, f.errorString()));
        digest.addData(chunk);
        size += chunk.size();
    }
    json::Json record = json::Json::object();
    record["url"] = url.toStdString();
    record["sha256"] = digest.result().toHex().toStdString();
    record["size"] = size;
    return record;
}

}  // namespace

json::Json make_feed(const QString& installer, const QString& version, const QString& url, const QStringList& notes,
                     const QString& released, const std::vector<ReleasePackage>& packages) {
    json::Json list = json::Json::array();
    for (const QString& n : notes) list.push_back(n.toStdString());
    json::Json feed = json::Json::object();
    feed["version"] = version.toStdString();
    feed["released"] = released.toStdString();
    feed["notes"] = list;
    if (!installer.isEmpty()) feed["windows"] = download_record(installer, url);
    for (const ReleasePackage& p : packages) {
        json::Json record = download_record(p.path, p.url);
        if (!p.signature.isEmpty()) {
            QFile f(p.signature);
            if (!f.open(QIODevice::ReadOnly))
                throw OSError(QStringLiteral("Couldn't read %1: %2").arg(p.signature, f.errorString()));
            // Reading one byte past the limit keeps an oversized signature recognisable: it lands
            // in the feed at 65537 bytes, and download_installer refuses it by its size rather
            // than meeting a truncated one.
            record["signature"] = f.read(SIGNATURE_MAX_BYTES + 1).toStdString();
        }
        feed["linux-" + p.release.toStdString()] = record;
        if (p.release == QStringLiteral("deb12")) feed[FEED_ENTRY_BEFORE_RELEASES] = record;
    }
    return feed;
}

// The tie between a check thread and its checker: cleared when the checker goes.
struct UpdateChecker::Link {
    // Held for the whole of deliver(), so the destructor, which takes it too, cannot finish while
    // a signal is going out.
    QMutex mutex;
    UpdateChecker* self = nullptr;
};

namespace {

// `feed` is filled for kind 1 and `version` for kind 3; `text` is the running version for kind 0
// and a sentence for the host for kinds 2 and 3.
struct Outcome {
    int kind = 0;  // 0 up to date, 1 update available, 2 failed, 3 no package for this release
    json::Json feed;
    QString text;
    QString version;
};

// A newer version for other systems only.
QString no_package_text(const QString& version) {
    const QString system = QString::fromUtf8(platform::RELEASE_NAME);
    return QStringLiteral("Velmora Host %1 is out, but not for %2, so it can't be installed on this computer.")
        .arg(version, system.isEmpty() ? QStringLiteral("the system this computer runs") : system);
}

// Runs on the check thread and turns a std::exception into kind 2, since nothing in check()'s
// thread function would catch it.
Outcome check_feed(const QString& feed_url) {
    const QString current = QString::fromLatin1(APP_VERSION);
    Outcome out;
    try {
        json::Json feed = fetch_feed(feed_url.isEmpty() ? DEFAULT_FEED_URL : feed_url);
        const json::Json& v = feed["version"];
        // A version written as a number is taken by its JSON text, so 2.1 becomes "2.1"; null
        // becomes an empty text, which is never newer. `v` refers into `feed`, so it must not be
        // used once the feed is moved below.
        const QString remote = v.is_string() ? QString::fromStdString(v.get<std::string>())
                                             : (v.is_null() ? QString() : QString::fromStdString(json::dumps(v)));
        if (is_newer(remote, current) && feed.contains(FEED_ENTRY) && feed[FEED_ENTRY].is_object()) {
            // Whether the offer may install is asked here, off the window's thread: the answer is
            // kept, and the offer's own question returns at once.
            (void)updates_install_here();
            out.kind = 1;
            out.feed = std::move(feed);
#ifndef Q_OS_WIN
        } else if (is_newer(remote, current)) {
            out.kind = 3;
            out.version = remote;
            out.text = no_package_text(remote);
#endif
        } else {
            out.text = current;
        }
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        log::info(lcUpdater(), QStringLiteral("Update check failed: %1").arg(msg));
        out.kind = 2;
        out.text = QStringLiteral("Couldn't check for updates (no internet connection, or the update server isn't "
                                  "reachable). Try again later.\n\nDetails: ") +
                   msg.left(200);
    }
    return out;
}

void deliver(UpdateChecker* c, const Outcome& out) {
    // Free before the result goes out: whoever takes the result may check again at once (the
    // signal crosses to the window's thread while this one has not yet finished).
    c->_busy = false;
    if (out.kind == 1)
        Q_EMIT c->update_available(out.feed);
    else if (out.kind == 2)
        Q_EMIT c->failed(out.text);
    else if (out.kind == 3)
        Q_EMIT c->no_package(out.version, out.text);
    else
        Q_EMIT c->up_to_date(out.text);
}

}  // namespace

UpdateChecker::UpdateChecker(const QString& url, QObject* parent)
    : QObject(parent), feed_url(url), _link(std::make_shared<Link>()) {
    _link->self = this;
}

// Waits at most for a delivery in progress, not for the request itself, which runs without the
// lock; a check that finishes later finds null and drops its result.
UpdateChecker::~UpdateChecker() {
    QMutexLocker lock(&_link->mutex);
    _link->self = nullptr;
}

void UpdateChecker::check() {
    if (_busy.exchange(true)) return;
    // The thread gets copies of the link and the address and never `this`, since the checker may
    // be destroyed while the request runs.
    threads::start_thread(QStringLiteral("update-check"), [link = _link, url = feed_url] {
        const Outcome out = check_feed(url);
        QMutexLocker lock(&link->mutex);
        if (link->self) deliver(link->self, out);
    }).detach();
}

QString USER_AGENT() { return QStringLiteral("VelmoraHost/") + QLatin1String(APP_VERSION); }

DownloadCancelled::DownloadCancelled() : Error(QStringLiteral("Download cancelled")) {}

namespace {
// Shared by update_install_places and update_download_dir, which must name the same folder off
// Windows: the install helper accepts packages from there alone.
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
    // lstat() does not follow links, so a link put in the folder's place fails the S_ISDIR test.
    // Ownership is checked before the chmod below, which asks for the 0700 that install_update
    // demands.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw OSError(QStringLiteral("The update folder %1 does not belong to this user.").arg(dir));
    ::chmod(native.constData(), 0700);
    return dir;
#endif
}

// Makes a plain file name from the address: "files/.-My App.deb?x=1" loses its query, its folders,
// the space and then the leading ".-", which leaves "MyApp.deb". Without a leading dot or dash the
// name is neither hidden nor taken for an option, and ".." cannot come out of it.
QString installer_file_name(const QString& url) {
    QString path = url.section(QLatin1Char('?'), 0, 0);
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(cut + 1);
    static const QRegularExpression bad(QStringLiteral("[^A-Za-z0-9._-]"));
    name.remove(bad);
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    if (name.isEmpty()) return default_name();
    if (!name.toLower().endsWith(FILE_EXT)) name += FILE_EXT;
    return name;
}

// `info` is one feed entry, not the whole feed. Throws before touching the disk when the entry
// lacks an https address, a checksum or, off Windows, a signature; otherwise returns the path of
// the finished file.
QString download_installer(const json::Json& info, const ProgressFn& progress, const CancelledFn& cancelled,
                           double timeout) {
    const QString url = text_of(info, "url");
    const QString want = text_of(info, "sha256").trimmed().toLower();
    if (!allowed_url(url))
        throw UserError(QStringLiteral("Download address must start with https://"));
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex64.match(want).hasMatch())
        throw UserError(QStringLiteral("The update is missing its safety checksum, so it won't be installed."));
    // Serves the progress figure only; the digest decides whether the file is complete.
    const qint64 size = info.is_object() && info.contains("size") ? whole_number(info["size"]) : 0;
#ifndef _WIN32
    const QByteArray signature = text_of(info, "signature").toUtf8();
    // Looks only at the signature's form and size; the root step of the install checks it against
    // the maker's key.
    if (!signature.trimmed().startsWith("-----BEGIN PGP SIGNATURE-----") || signature.size() > SIGNATURE_MAX_BYTES)
        throw UserError(QStringLiteral("The update carries no signature of its maker, so it won't be installed."));
#endif

    const QString dir = update_download_dir();
    const QString name = installer_file_name(url);
    const QString target = QDir(dir).filePath(name);
    const QString part = QDir(dir).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".part"));

    QFile file(part);
    try {
        net::Request req;
        req.url = QUrl(url);
        req.headers << qMakePair(QByteArray("User-Agent"), USER_AGENT().toUtf8());
        std::unique_ptr<net::Response> reply = net::urlopen(req, timeout);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw OSError(QStringLiteral("Couldn't write %1: %2").arg(part, file.errorString()));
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
            if (chunk.isEmpty()) break;
            if (file.write(chunk) != chunk.size())
                throw OSError(QStringLiteral("Couldn't write %1: %2").arg(part, file.errorString()));
            digest.addData(chunk);
            done += chunk.size();
            if (done > MAX_INSTALLER_BYTES)
                throw UserError(QStringLiteral("The update is far larger than an installer, so it was stopped."));
            if (progress) progress(done, total);
        }
        // Closed before the move, so that QFile's buffered bytes are written out and Windows,
        // which refuses to rename a file held open like this, lets it go.
        file.close();
        reply->close();
        // Until this match the target is untouched, so a failed download leaves a file kept from
        // an earlier one as it was.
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
        // A cancel ends here too. The file is closed before it is removed, as Windows does not
        // delete one held open like this, and the bare throw keeps the exception's type, by which
        // a caller can tell DownloadCancelled from a failure.
        file.close();
        QFile::remove(part);
        throw;
    }
}

}  // namespace velmora::update

#include "moc_updater.cpp"
