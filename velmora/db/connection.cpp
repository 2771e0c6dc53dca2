#include "velmora/db/connection.h"

#include "velmora/db/sql.h"
#include "velmora/base/log.h"
#include "velmora/platform/private_files.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <atomic>
#include <string>

VELMORA_LOGGER(lcDb, "velmora.db")

namespace velmora::db {

namespace {
std::atomic<int> g_busy_timeout_ms{10000};
}  // namespace

int busy_timeout_ms() { return g_busy_timeout_ms.load(); }
void set_busy_timeout_ms(int ms) { g_busy_timeout_ms.store(ms); }

std::unique_ptr<SQLite::Database> connect(const QString& path) {
    return guarded([&] {
        const int wait = busy_timeout_ms();
        auto con = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                      wait);
        sqlite3* h = con->getHandle();
        sqlite3_extended_result_codes(h, 1);
        // The file may come from outside (a restored backup): its schema gets no trust, and
        // statements cannot write to the schema or otherwise damage the file on purpose.
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        con->exec("PRAGMA trusted_schema=OFF");
        con->exec("PRAGMA journal_mode=WAL");
        con->exec("PRAGMA synchronous=NORMAL");
        con->exec("PRAGMA busy_timeout=" + std::to_string(wait));
        // A row that INSERT OR REPLACE pushes out of `songs` moves the songs' stamp on too.
        con->exec("PRAGMA recursive_triggers=ON");
        return con;
    });
}

namespace {

void quick_check(SQLite::Database& con) {
    QString answer = guarded([&] {
        SQLite::Statement st(con, "PRAGMA quick_check");
        return st.executeStep() ? text(st.getColumn(0)) : QString();
    });
    if (answer != QLatin1String("ok"))
        log::error(lcDb(), QStringLiteral("Database integrity check reported: %1").arg(answer));
}

std::unique_ptr<SQLite::Database> with_schema(const QString& path) {
    if (!path.isEmpty() && !path.startsWith(QLatin1Char(':'))) platform::make_private_file(path);  // made 0600
    auto con = connect(path);
    create_schema(*con);
    return con;
}

}  // namespace

void init_db(const QString& path) { quick_check(*with_schema(path)); }

void prepare_db(const QString& path) { with_schema(path); }

void check_db(const QString& path) {
    try {
        auto con = connect(path);
        quick_check(*con);
    } catch (...) {
        log::exception(lcDb(), QStringLiteral("Database integrity check failed"));
    }
}

QString stored_time(const QDateTime& when) {
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString now_str() { return stored_time(QDateTime::currentDateTime()); }

}  // namespace velmora::db
