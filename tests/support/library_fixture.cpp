/*
 * Gives each library test a fresh folder, database, settings file and manager, plus helpers that
 * prepare files and read the result back. The manager's signals are gathered in `statuses` and
 * `changed_count`, while the query helpers go through `con`, a connection opened for the test
 * itself. SetUp() must have run before any helper that uses `settings` or `con`.
 */
#include "tests/support/library_fixture.h"

#include "velmora/db/write_turns.h"

#include "tests/support/profile.h"
#include "velmora/config/paths.h"
#include "velmora/db/sql.h"
#include "velmora/base/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cmath>

namespace velmora::test {

void LibraryTest::SetUp() {
    log::setup_logging(config::LOG_DIR());
    // The tests count commits: here a batch ends by its rows alone, never early because a loaded
    // machine took long over it.
    db::set_bulk_limits({db::BatchLimits{}.rows, std::chrono::hours(1)});
    dir = make_temp_dir(QStringLiteral("lib"));
    root = dir + QStringLiteral("/Karaoke");
    QDir().mkpath(root);
    db_path = dir + QStringLiteral("/velmorahost.db");
    // The database is set up before the manager and `con` are given its path.
    db::init_db(db_path);
    settings = std::make_unique<config::Settings>(dir + QStringLiteral("/settings.json"));
    mgr = std::make_unique<library::LibraryManager>(*settings, db_path);
    // With the manager as context, the connection ends with it, and a signal raised on another
    // thread is delivered only once the manager's thread runs its event loop.
    QObject::connect(mgr.get(), &library::LibraryManager::status, mgr.get(),
                     [this](const QString& text) { statuses << text; });
    QObject::connect(mgr.get(), &library::LibraryManager::changed, mgr.get(), [this] { ++changed_count; });
    con = db::connect(db_path);
}

// The manager goes first, while the settings it was built on still exist. Default batch limits are
// put back so that the one-hour limit doesn't reach later tests.
void LibraryTest::TearDown() {
    mgr.reset();
    con.reset();
    db::set_bulk_limits({});
}

// Replaces the whole list; an empty one is stored as an empty array.
void LibraryTest::set_roots(const QStringList& folders) {
    json::Json list = json::Json::array();
    for (const QString& f : folders) list.push_back(f.toStdString());
    settings->set("library_folders", list);
}

// Creates missing parent folders and replaces earlier content. The path is returned whether or not
// the file could be opened.
QString LibraryTest::touch(const QString& base, const QString& rel, const QByteArray& data) {
    const QString path = base + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
    return path;
}

void LibraryTest::set_mtime(const QString& path, double seconds) {
    struct timespec times[2];
    // Sets access and modification time alike. Rounding down keeps the nanoseconds from going
    // negative: 12.25 gives 12 s and 250000000 ns, -0.5 gives -1 s and 500000000 ns.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(seconds));
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

QStringList LibraryTest::paths() {
    QStringList out;
    SQLite::Statement st(*con, "SELECT path FROM songs ORDER BY path");
    while (st.executeStep()) out << db::text(st.getColumn(0));
    return out;
}

QString LibraryTest::column(const QString& path, const char* col) {
    // A column name can't be bound as a parameter, so it is pasted into the SQL; the path is
    // bound. A missing row and a null value come back as different marker texts.
    const QByteArray sql = QByteArray("SELECT ") + col + " FROM songs WHERE path=?";
    SQLite::Statement st(*con, sql.constData());
    db::bind_value(st, 1, path);
    if (!st.executeStep()) return QStringLiteral("<no row>");
    if (st.getColumn(0).isNull()) return QStringLiteral("NULL");
    return db::text(st.getColumn(0));
}

// Reads the first column of the first row, so the query must yield one, as count(*) does.
qint64 LibraryTest::count(const char* sql) {
    SQLite::Statement st(*con, sql);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

void LibraryTest::exec(const char* sql) { con->exec(sql); }

int LibraryTest::commits_during(SQLite::Database& c, const std::function<void()>& f) {
    int commits = 0;
    sqlite3_commit_hook(
        c.getHandle(),
        [](void* n) {
            // Returning 0 lets the commit go ahead; any other value would turn it into a rollback.
            ++*static_cast<int*>(n);
            return 0;
        },
        &commits);
    f();
    // The hook points at a local counter, so it must be gone before this returns. It sees commits
    // made through `c` only.
    sqlite3_commit_hook(c.getHandle(), nullptr, nullptr);
    return commits;
}

// One line per song in id order, covering every column, so two snapshots can be compared directly.
QStringList songs_table_text(SQLite::Database& c) {
    QStringList out;
    SQLite::Statement st(c, "SELECT * FROM songs ORDER BY id");
    while (st.executeStep()) {
        QStringList cells;
        for (int i = 0; i < st.getColumnCount(); ++i) cells << db::text(st.getColumn(i));
        out << cells.join(u'|');
    }
    return out;
}

}  // namespace velmora::test
