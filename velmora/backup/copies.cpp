#include "velmora/backup/copies.h"

#include "velmora/backup/machine.h"
#include "velmora/backup/util.h"
#include "velmora/db/connection.h"
#include "velmora/db/schema.h"
#include "velmora/db/sql.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/platform/files/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

VELMORA_LOGGER(lcRoot, "root")

namespace velmora::backup {
namespace {

const QString DAILY_PREFIX = QStringLiteral("velmorahost-");
const QString DAILY_SUFFIX = QStringLiteral(".db");

// Opens the source, then the destination (creating it), copies, and closes the source first.
void copy_db_file(const QString& src_path, int src_busy_ms, const QString& dest,
                  const std::function<void(double)>& moved_on) {
    std::optional<SQLite::Database> src(detail::open_db(src_path, SQLite::OPEN_READWRITE, src_busy_ms));
    SQLite::Database out = detail::open_db(dest, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
    detail::online_copy(*src, out, moved_on);
    src.reset();
}

// Whether the file's schema is the program's own as it stands: its version and every object it
// makes. The start's schema step changes nothing in such a file.
bool schema_is_current(SQLite::Database& con) {
    return db::guarded([&] {
        if (con.execAndGet("PRAGMA user_version").getInt() != db::SCHEMA_VERSION) return false;
        std::set<std::string> names;
        SQLite::Statement q(con, "SELECT name FROM sqlite_master");
        while (q.executeStep()) names.insert(q.getColumn(0).getString());
        for (const auto& [name, object] : db::schema_objects())
            if (!names.count(name)) return false;
        return true;
    });
}

// Keeps the newest `keep` daily copies by name; a copy already gone is passed over.
void prune_daily(const QString& folder, int keep) {
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        if (detail::name_matches(name, DAILY_PREFIX, DAILY_SUFFIX)) names << name;
    }
    std::sort(names.begin(), names.end());
    for (qsizetype i = 0; i + keep < names.size(); ++i) detail::remove_file(QDir(folder).filePath(names[i]));
}

}  // namespace

QString backups_folder() { return config::join(config::DATA_DIR(), QStringLiteral("backups")); }

std::function<void()> start_daily_copy() {
    if (!QFileInfo::exists(config::DB_PATH())) return {};
    const QString folder = backups_folder();
    platform::make_private_folder(folder);
    const QString dest =
        QDir(folder).filePath(DAILY_PREFIX + now().date().toString(QStringLiteral("yyyyMMdd")) + DAILY_SUFFIX);
    if (QFileInfo::exists(dest)) return {};
    // The source's read transaction fixes the copy's content now: what this run writes from
    // here on stays out of it, however late the copy is written. The source is opened as every
    // connection of the program is, so a file in the older journal mode (a restored backup) is in
    // the write-ahead log's mode before the read begins, and the schema step's connection, which
    // would otherwise have to wait for this read to end, finds nothing to change.
    // The job ends the read and closes the connection once it has run, whichever copy of it
    // runs: a read kept open would stop every checkpoint for the rest of the run.
    struct Source {
        std::unique_ptr<SQLite::Database> con;
    };
    const auto held = std::make_shared<Source>();
    try {
        held->con = db::connect(config::DB_PATH());
        db::guarded([&] {
            held->con->exec("BEGIN");
            held->con->execAndGet("SELECT COUNT(*) FROM sqlite_master");
        });
    } catch (...) {
        log::exception(lcRoot(), QStringLiteral("Database backup failed"));
        return {};
    }
    std::function<void()> copy = [held, folder, dest] {
        const std::unique_ptr<SQLite::Database> src = std::move(held->con);
        if (!src) return;
        // Written under a hidden name outside the daily pattern, so an unfinished copy never
        // counts among the seven kept nor shows in a file dialog; the next start removes one a
        // kill left.
        const QString part = QDir(folder).filePath(QLatin1Char('.') + QFileInfo(dest).fileName() + QStringLiteral(".part"));
        try {
            detail::remove_db_files(part);
            platform::make_private_file(part);
            try {
                SQLite::Database out = detail::open_db(part, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
                detail::online_copy(*src, out);
            } catch (...) {
                detail::remove_db_files(part);
                throw;
            }
            detail::replace_file(part, dest);
            log::info(lcRoot(), QStringLiteral("Day's copy of the database written: ") + QFileInfo(dest).fileName());
            prune_daily(folder, DAILY_KEEP);
        } catch (...) {
            log::exception(lcRoot(), QStringLiteral("Database backup failed"));
        }
    };
    // A file the program's schema is about to change (the first start after an upgrade) is
    // copied before this returns, so the day's copy holds it as the older version left it, and a
    // copy cut short is made again by the next start from the file still unchanged.
    bool current = false;
    try {
        current = schema_is_current(*held->con);
    } catch (...) {
        // Read as one about to change.
    }
    if (current) return copy;
    copy();
    return {};
}

void backup_db() {
    if (const std::function<void()> copy = start_daily_copy()) copy();
}

struct DailyCopies::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::promise<void> ended;
};

void DailyCopies::_run(Shared& s, const std::function<void()>& first, QDate day) {
    if (first) first();
    std::unique_lock lock(s.mutex);
    while (!s.stopping) {
        const QDateTime at = now();
        if (at.date() != day) {
            day = at.date();
            lock.unlock();
            try {
                backup_db();
            } catch (...) {
                log::exception(lcRoot(), QStringLiteral("Database backup failed"));
            }
            lock.lock();
            continue;
        }
        // Just past midnight; a day without one (a clock moved) is caught by the next look.
        const qint64 to_midnight = at.msecsTo(QDateTime(day.addDays(1), QTime(0, 0))) + 1;
        s.wake.wait_for(lock, std::chrono::milliseconds(std::clamp<qint64>(to_midnight, 1, LOOK_EVERY.count())));
    }
}

DailyCopies::DailyCopies(std::function<void()> first) : _shared(std::make_shared<Shared>()) {
    const QDate day = now().date();
    _thread = threads::start_thread(QStringLiteral("DailyCopy"), [shared = _shared, first = std::move(first), day] {
        struct Ended {
            Shared& s;
            ~Ended() { s.ended.set_value(); }
        } ended{*shared};
        _run(*shared, first, day);
    });
}

bool DailyCopies::stop(std::chrono::milliseconds wait) {
    if (!_thread.joinable()) return true;
    {
        std::lock_guard lock(_shared->mutex);
        _shared->stopping = true;
    }
    _shared->wake.notify_all();
    if (_shared->ended.get_future().wait_for(wait) != std::future_status::ready) {
        _thread.detach();
        return false;
    }
    _thread.join();
    return true;
}

DailyCopies::~DailyCopies() { stop(END_WAIT); }

void _copy_db(const QString& dest, const std::function<void(double)>& moved_on) {
    copy_db_file(config::DB_PATH(), 10000, dest, moved_on);
}

Counts counts(const QString& db_path) {
    // Read-write without creating: a missing file is an error, and closing the last
    // connection leaves no side files beside the counted file.
    SQLite::Database con = detail::open_db(db_path, SQLite::OPEN_READWRITE, 10000);
    return db::guarded([&] {
        Counts c;
        c.singers = con.execAndGet("SELECT COUNT(*) FROM singers").getInt64();
        c.history = con.execAndGet("SELECT COUNT(*) FROM history").getInt64();
        return c;
    });
}

}  // namespace velmora::backup
