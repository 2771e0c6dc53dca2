/*
 * Checks a pasted sheet link, rewrites it to a CSV address and downloads it, either directly with
 * fetch_csv or in the background through Fetcher. A Fetcher starts a detached thread that shares
 * two things with it: the busy flag, which admits one download at a time, and the mutex-guarded
 * Owner, which tells the thread whether the Fetcher still exists. The result returns as a queued
 * call, so done is emitted on the Fetcher's own thread. fetch_csv blocks its caller and reports
 * trouble by throwing; the thread turns that into the error text of done.
 */
#include "velmora/requests/sheet_fetch.h"

#include "velmora/base/dropped.h"
#include "velmora/base/errors.h"
#include "velmora/base/threads.h"
#include "velmora/net/https.h"

#include <QMetaObject>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace velmora::requests {

namespace {

const QString NOT_PUBLISHED =
    QStringLiteral("That link isn't a published sheet. In Google Sheets use File > Share > Publish to web.");

// Everything of `s` before the first `what`.
QString before(const QString& s, QLatin1String what) { return s.left(s.indexOf(what)); }

}  // namespace

// Strict parsing makes a malformed link invalid instead of repairing it. A link with a user name
// or password before the host is refused as well.
bool is_sheet_link(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !url.userInfo().isEmpty() || !url.path().startsWith(QLatin1String("/spreadsheets/")))
        return false;
    const QString scheme = url.scheme().toLower();
    if (net::is_loopback_host(url.host())) return scheme == QLatin1String("https") || scheme == QLatin1String("http");
    // The whole host must be equal, ignoring case; a longer name that merely contains SHEETS_HOST
    // does not pass.
    return scheme == QLatin1String("https") && url.host().compare(QLatin1String(SHEETS_HOST), Qt::CaseInsensitive) == 0;
}

// Cuts the link at its page part and adds the CSV query. "/spreadsheets/d/X/edit#gid=5" becomes
// "/spreadsheets/d/X/export?format=csv&gid=5".
QString csv_url(const QString& link) {
    QString u = link.trimmed();
    if (u.isEmpty()) return {};
    static const QRegularExpression gid_re(QStringLiteral(R"(gid=(\d+))"));
    // Matched before the cuts below, which drop the query and fragment where the tab number
    // stands.
    const QRegularExpressionMatch gid = gid_re.match(u);
    // Tested before "/pub", which is also found inside "/pubhtml".
    if (u.contains(QLatin1String("/pubhtml"))) {
        u = before(u, QLatin1String("/pubhtml")) + QStringLiteral("/pub");
    } else if (u.contains(QLatin1String("/pub"))) {
        u = before(u, QLatin1String("/pub")) + QStringLiteral("/pub");
    } else if (u.contains(QLatin1String("/edit")) && u.contains(QLatin1String("/spreadsheets/d/"))) {
        u = before(u, QLatin1String("/edit")) + QStringLiteral("/export");
    }
    // The published address takes "output", the export address "format"; the ending left by the
    // branches above decides.
    const QString query = u.endsWith(QLatin1String("/pub")) ? QStringLiteral("output=csv") : QStringLiteral("format=csv");
    // A link of another form may hold a query already: ours is joined to it with "&".
    u += (u.contains(u'?') ? u'&' : u'?') + query;
    if (gid.hasMatch()) u += QStringLiteral("&gid=") + gid.captured(1);
    return u;
}

QString fetch_csv(const QString& url, double timeout) {
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    const QString host = address.host().toLower();
    const bool local = host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
                       host == QLatin1String("localhost");
    // Plain http is accepted only for this computer. The test runs before the request is made, so
    // a refused address is not contacted.
    if (!address.isValid() || host.isEmpty() || !(scheme == QLatin1String("https") || (scheme == QLatin1String("http") && local))) {
        throw ValueError(QStringLiteral("Only https sheet links can be read."));
    }
    net::Request req;
    req.url = address;
    req.headers << qMakePair(QByteArray("User-Agent"), QByteArray("VelmoraHost"));
    auto resp = net::urlopen(req, timeout);
    const QByteArray type = resp->header("Content-Type");
    QByteArray body;
    for (;;) {
        const QByteArray chunk = resp->read(256 * 1024);
        if (chunk.isEmpty()) break;
        body += chunk;
        // Checked after each chunk, so an oversized body is given up early: exactly 16 MiB passes,
        // one byte more throws.
        if (body.size() > MAX_SHEET_BYTES) {
            resp->close();
            throw ValueError(QStringLiteral("The sheet is too large to read (over 16 MiB)."));
        }
    }
    resp->close();
    // A UTF-8 byte order mark is not part of the first header cell.
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);  // bad bytes become U+FFFD
    const QString text = decode(body);
    const QString lead = QString(text).remove(QRegularExpression(QStringLiteral(R"(^\s+)"),
                                                                 QRegularExpression::UseUnicodePropertiesOption));
    // A page can arrive with another content type, so text whose first non-blank character is "<"
    // also counts as a web page. Only the copy in lead is stripped; the returned text keeps its
    // leading blanks.
    if (QString::fromLatin1(type).toLower().contains(QLatin1String("html")) || lead.startsWith(u'<')) {
        throw UserError(NOT_PUBLISHED);
    }
    return text;
}

// The link from a download thread back to its Fetcher: cleared when the Fetcher goes, so a
// late download emits nothing.
struct Fetcher::Owner {
    // Held while the thread tests the pointer and queues the result, so the Fetcher cannot go away
    // between the two.
    QMutex mutex;
    // Read and cleared under the mutex; null once the Fetcher is being destroyed.
    Fetcher* fetcher = nullptr;
};

Fetcher::Fetcher(QObject* parent)
    : QObject(parent), _busy(std::make_shared<std::atomic<bool>>(false)), _owner(std::make_shared<Owner>()) {
    _owner->fetcher = this;
}

// Doesn't wait for a running download, only for a result being queued at this moment.
Fetcher::~Fetcher() {
    QMutexLocker lock(&_owner->mutex);
    _owner->fetcher = nullptr;
}

void Fetcher::start(const QString& url) {
    if (url.isEmpty()) return;
    bool idle = false;
    // Test and set in one step, so two calls cannot both start a download. A refused call emits no
    // done.
    if (!_busy->compare_exchange_strong(idle, true)) return;
    // Captures copies of the shared pointers and not `this`, because the thread may outlive the
    // Fetcher.
    threads::start_thread(QStringLiteral("sheet-fetch"), [busy = _busy, owner = _owner, url] {
        QString text, err;
        // No exception may leave a thread function, as that would end the program; hence the
        // catch-all too.
        try {
            text = fetch_csv(url);
        } catch (const std::exception& e) {
            err = QString::fromUtf8(e.what());
            // An empty err means success to the receiver, so a failure without a message gives its
            // type name.
            if (err.isEmpty()) err = error_type_name(e);
        } catch (...) {
            err = error_type_name(std::current_exception());
        }
        // Cleared before done is queued, so a slot connected to done can call start again at once.
        busy->store(false);
        QMutexLocker lock(&owner->mutex);
        if (Fetcher* f = owner->fetcher) {
            // Queued to the Fetcher's thread; dropped by Qt if the Fetcher goes before it runs.
            QMetaObject::invokeMethod(f, [f, text, err, url] { Q_EMIT f->done(text, err, url); }, Qt::QueuedConnection);
        } else {
            threads::log_dropped_result(QStringLiteral("sheet-fetch"));
        }
    }).detach();
}

}  // namespace velmora::requests

#include "moc_sheet_fetch.cpp"
