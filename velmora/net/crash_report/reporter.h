#pragma once
// Quiet reports to the maker's service when the program hits a real error: an error record in
// the log (through a log sink), a hard crash or a close in the middle of a song in the last run.
// Reports are scrubbed, deduplicated by signature and capped per run and per day; nothing is sent
// while the host has reports off.
//
// Thread-safe: report() runs on whichever thread logged the error; each accepted report is sent
// on a detached "CrashReport" thread of its own.

#include "velmora/base/json.h"
#include "velmora/base/log.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <set>

namespace velmora::config { class Settings; }
namespace velmora::net { class ServiceClient; }

namespace velmora::net::crash_report {

inline constexpr int MAX_PER_SESSION = 5;
inline constexpr int MAX_PER_DAY = 8;

// Beginnings of an error message that make it a report ("keeps crashing" also counts anywhere).
const QStringList& TRIGGERS();

class CrashReporter : public std::enable_shared_from_this<CrashReporter> {
public:
    // `client` null: the program's one ServiceClient, reached when a report is sent.
    explicit CrashReporter(config::Settings& settings, std::shared_ptr<const ServiceClient> client = nullptr);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Starts watching the log's error records (the reporter must be owned by a shared_ptr).
    void install();
    // Stops watching the log.
    void uninstall();
    // Whether the setting crash_reports holds a true value (absent: true).
    bool enabled() const;
    // Makes and sends one report, or declines silently. Returns without waiting for the network.
    // Throws only when a stored day count is not a number.
    void report(const QString& kind, const QString& summary, const QString& detail);

    // Once per start: reports a hard crash (crash.log grew) or a close in the middle of a song.
    // Never throws; its errors are logged.
    void startup_checks(bool interrupted);
    // The last warnings and errors of the main log, scrubbed ("" when it cannot be read).
    QString recent_log() const;

    int sent_this_session() const;
    config::Settings& settings;

private:
    // A log record: an error record whose message starts with a trigger becomes a report.
    void _emit(const log::Record& rec);

    std::shared_ptr<const ServiceClient> _client;
    mutable std::mutex _lock;  // guards _seen, _sent and the day-count settings
    std::set<QString> _seen;
    int _sent = 0;
    int _sink = 0;
};

// Reports still being sent on their "CrashReport" threads.
int sends_in_flight();

// Sends one report body on the calling thread and logs the outcome (no trace, no body).
void send_report(const ServiceClient& client, json::Json body);

// The report's signature: 16 hex digits of SHA-1 over kind + the last 1500 characters of the
// scrubbed detail with every run of digits as "#".
QString signature(const QString& kind, const QString& scrubbed_detail);
// The first line of a message (any line boundary), at most 200 characters.
QString summary_line(const QString& message);

// Makes the program's reporter, starts watching the log and runs the start-up checks. The last
// reporter made stays alive for the rest of the process.
std::shared_ptr<CrashReporter> start(config::Settings& settings, bool interrupted);

}  // namespace velmora::net::crash_report
