/*
 * Reads, checks and writes the JSON feed that names the newest release, and decides which of two
 * version texts is higher. Reading goes from the address check through one size-capped request to
 * text checks and the parsed object, and each failed check throws, so a caller gets a feed with a
 * "version" or an exception. Writing hashes each release file from disk and files its record under
 * its system's key. The functions share no changing state, so the order of calls does not matter.
 */
#include "velmora/update/feed.h"

#include "velmora/base/errors.h"
#include "velmora/base/version.h"
#include "velmora/net/https.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <limits>
#include <memory>

namespace velmora::update {

namespace {

constexpr qint64 FEED_MAX_BYTES = 262144;
// The read size while a package is hashed for its record.
constexpr qint64 HASH_CHUNK = 262144;

}  // namespace

QString USER_AGENT() { return QStringLiteral("VelmoraHost/") + QLatin1String(APP_VERSION); }

// "v1.6" gives {1, 6, 0, 1} and "1.6.0~deb12" gives {1, 6, 0, 0}, so a suffixed version ranks just
// below its plain release. A text that does not match gives {0}, which sorts below every parsed
// key because a shorter equal prefix is less.
std::vector<qint64> parse_version(const QString& v) {
    static const QRegularExpression re(QStringLiteral("\\A\\s*v?(\\d+(?:\\.\\d+)*)(.*)\\n?\\z"));
    const QRegularExpressionMatch m = re.match(v);
    if (!m.hasMatch()) return {0};
    std::vector<qint64> key;
    for (const QString& part : m.captured(1).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        // A number too big for qint64 becomes the largest one, so it still ranks high instead of
        // falling to 0.
        key.push_back(ok ? n : std::numeric_limits<qint64>::max());  // only absurdly long runs fail
    }
    while (key.size() < 3) key.push_back(0);
    key.push_back(m.captured(2).trimmed().isEmpty() ? 1 : 0);
    return key;
}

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
    // Each read asks only for the room left, so the body never passes the cap; a longer feed is
    // cut there.
    while (body.size() < FEED_MAX_BYTES) {
        const QByteArray chunk = reply->read(FEED_MAX_BYTES - body.size());
        if (chunk.isEmpty()) break;
        body += chunk;
    }
    reply->close();
    // The JSON reader would pass over a byte-order mark silently; the feed must not carry one.
    if (body.startsWith("\xEF\xBB\xBF"))
        throw ValueError(QStringLiteral("The update information starts with a byte-order mark."));
    // decode() converts lazily: building the QString runs it, and only then does hasError() mean
    // anything. The text itself is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(body));
    if (utf8.hasError()) throw ValueError(QStringLiteral("The update information is not UTF-8 text."));
    json::Json feed = json::loads(body);
    // Only the presence of "version" is checked; its type is left to the caller.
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
        const QByteArray chunk = f.read(HASH_CHUNK);
        // An empty chunk alone does not tell a failed read from the end, so the file's error
        // decides.
        if (chunk.isEmpty() && f.error() != QFile::NoError)
            throw OSError(QStringLiteral("Couldn't read %1: %2").arg(path, f.errorString()));
        digest.addData(chunk);
        // Counted from the bytes hashed, so size and digest describe the same content.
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
            // Reading one byte past the limit leaves an oversized signature at 65,537 bytes, still
            // recognisable as too long.
            record["signature"] = f.read(SIGNATURE_MAX_BYTES + 1).toStdString();
        }
        feed["linux-" + p.release.toStdString()] = record;
        if (p.release == QStringLiteral("deb12")) feed[FEED_ENTRY_BEFORE_RELEASES] = record;
    }
    return feed;
}

}  // namespace velmora::update
