/*
 * Narrows the log's error records, and direct report() calls, to a few new ones and posts each as
 * JSON. A record goes through _emit, report and then send_report; the logging thread does the
 * scrubbing, signing and counting, and a detached thread does the post. The limits are charged
 * before the send, so a failed post still uses up its slot. The log sink holds the reporter weakly
 * and the sending thread holds only the client and the body, so neither keeps the reporter alive.
 */
#include "velmora/net/crash_report/reporter.h"
#include "velmora/net/crash_report/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/net/crash_report/scrub.h"
#include "velmora/net/service.h"

#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace velmora::net::crash_report {

namespace {

// Must match the name given to lcCrash: _emit drops records under it, so the reporter's own errors
// never become reports.
const QString OWN_LOGGER = QStringLiteral("velmora.crash_report");

std::atomic<int> g_in_flight{0};

std::shared_ptr<CrashReporter>& current() {
    static std::shared_ptr<CrashReporter> r;
    return r;
}
std::mutex& current_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

const QStringList& TRIGGERS() {
    static const QStringList t{QStringLiteral("Unhandled error"), QStringLiteral("Thread error in"),
                               QStringLiteral("Error in "), QStringLiteral("keeps crashing")};
    return t;
}

QString signature(const QString& kind, const QString& scrubbed_detail) {
    static const QRegularExpression digits(QStringLiteral("\\d+"), QRegularExpression::UseUnicodePropertiesOption);
    QString tail = right_chars(scrubbed_detail, 1500);
    tail.replace(digits, QStringLiteral("#"));
    QByteArray digest = QCryptographicHash::hash((kind + tail).toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(16));
}

QString summary_line(const QString& message) {
    qsizetype end = message.size();
    // The cut is at the first boundary, so "\r\n" ends the line at "\r" and a message that begins
    // with a newline gives an empty summary.
    for (qsizetype i = 0; i < message.size(); ++i) {
        char16_t c = message[i].unicode();
        if (c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
            c == 0x85 || c == 0x2028 || c == 0x2029) {
            end = i;
            break;
        }
    }
    return left_chars(message.left(end), 200);
}

// Settings are kept by reference and must outlive the reporter.
CrashReporter::CrashReporter(config::Settings& settings_, std::shared_ptr<const ServiceClient> client)
    : settings(settings_), _client(std::move(client)) {}

CrashReporter::~CrashReporter() { uninstall(); }

void CrashReporter::install() {
    // Empty while no shared_ptr owns the reporter, as in its constructor; the sink would then
    // ignore every record.
    std::weak_ptr<CrashReporter> self = weak_from_this();
    int id = log::add_sink([self](const log::Record& rec) {
        if (auto r = self.lock()) r->_emit(rec);
    });
    std::lock_guard lock(_lock);
    _sink = id;
}

void CrashReporter::uninstall() {
    int id = 0;
    {
        // Swapping in 0 makes a second call, such as the destructor's, do nothing. The sink is
        // removed after the lock is released, since report() takes _lock from inside the sink.
        std::lock_guard lock(_lock);
        std::swap(id, _sink);
    }
    if (id) log::remove_sink(id);
}

bool CrashReporter::enabled() const { return settings.get(config::setting::CrashReports); }

int CrashReporter::sent_this_session() const {
    std::lock_guard lock(_lock);
    return _sent;
}

void CrashReporter::_emit(const log::Record& rec) {
    try {
        if (rec.level < log::Level::Error || rec.logger == OWN_LOGGER) return;
        const QString& msg = rec.text;
        bool trigger = msg.contains(QLatin1String("keeps crashing"));
        for (const QString& t : TRIGGERS()) trigger = trigger || msg.startsWith(t);
        if (!trigger) return;
        // The record's text already holds the error report below the message, as the file shows it.
        report(QStringLiteral("error"), summary_line(msg), msg);
    } catch (...) {
        // This runs inside the log's sink: a failed report can't be logged without coming back here.
    }
}

void CrashReporter::report(const QString& kind, const QString& summary, const QString& detail) {
    if (!enabled()) return;
    const QString scrubbed = scrub(detail);
    const QString sig = signature(kind, scrubbed);
    {
        // Check and count share one lock, so two threads that log the same error can't both pass.
        std::lock_guard lock(_lock);
        if (_seen.count(sig) || _sent >= MAX_PER_SESSION) return;
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (settings.get(config::setting::CrashDay) != today) {
            settings.set(config::setting::CrashDay, today);
            settings.set(config::setting::CrashDayCount, 0);
        }
        const int count = settings.get(config::setting::CrashDayCount);
        // A stored count of 7 passes and becomes 8; the next report that day is declined. It
        // returns before _seen is touched, so that error can still be reported after the date
        // changes.
        if (count >= MAX_PER_DAY) return;
        _seen.insert(sig);
        ++_sent;
        settings.set(config::setting::CrashDayCount, count + 1);
    }
    json::Json body = json::Json::object();
    body["kind"] = kind.toStdString();
    body["summary"] = left_chars(scrub(summary), 200).toStdString();
    body["detail"] = scrubbed.toStdString();
    body["sig"] = sig.toStdString();
    body["os"] = left_chars(os_name(), 80).toStdString();
    body["log"] = recent_log().toStdString();
    std::shared_ptr<const ServiceClient> client = _client;
    // Raised before the thread starts, so sends_in_flight() already counts this report when
    // report() returns.
    ++g_in_flight;
    try {
        threads::start_thread(QStringLiteral("CrashReport"), [client, body]() mutable {
            try {
                send_report(client ? *client : *ServiceClient::shared(), std::move(body));
            } catch (...) {
                log::info(lcCrash(), QStringLiteral("crash report not sent"));
            }
            --g_in_flight;
        }).detach();
    } catch (...) {
        // The thread never ran, so its own decrement won't happen.
        --g_in_flight;
        throw;
    }
}

int sends_in_flight() { return g_in_flight.load(); }

void send_report(const ServiceClient& client, json::Json body) {
    try {
        std::string kind = body.value("kind", std::string());
        // The body is this call's own copy, so the token is added to no other.
        body["token"] = client.token.toStdString();
        PostResult result = client.post(QStringLiteral("/v1/crash"), body, 15.0);
        log::info(lcCrash(), QStringLiteral("crash report %1 sent: %2").arg(QString::fromStdString(kind)).arg(result.status));
    } catch (...) {
        log::info(lcCrash(), QStringLiteral("crash report not sent"));
    }
}

std::shared_ptr<CrashReporter> start(config::Settings& settings, bool interrupted) {
    auto reporter = std::make_shared<CrashReporter>(settings);
    {
        std::lock_guard lock(current_mutex());
        // This reference keeps the reporter alive if the caller drops the returned one.
        current() = reporter;
    }
    reporter->install();
    reporter->startup_checks(interrupted);
    return reporter;
}

}  // namespace velmora::net::crash_report
