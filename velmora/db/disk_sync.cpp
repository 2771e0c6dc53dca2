#include "velmora/db/disk_sync.h"

#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/base/guard.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

VELMORA_LOGGER(lcDbSync, "velmora.db")

namespace velmora::db {

namespace {

// SQLite's own handle on the connection's write-ahead log; null while the connection has no
// log open (it opens it at its first read).
sqlite3_file* log_file(sqlite3* h) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK) return nullptr;
    return file && file->pMethods ? file : nullptr;
}

// A read, which has SQLite open the log (and keep it open while the connection lives).
void read_once(SQLite::Database& con) { con.execAndGet("PRAGMA schema_version"); }

}  // namespace

bool checkpoint_log(SQLite::Database& con) {
    sqlite3* h = con.getHandle();
    const QString file = QString::fromUtf8(sqlite3_db_filename(h, "main"));
    try {
        int log_pages = -1;
        int copied = -1;
        const int rc = sqlite3_wal_checkpoint_v2(h, "main", SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied);
        const bool whole = rc == SQLITE_OK && log_pages > 0 && copied == log_pages;
        if (whole) {
            // Every frame is in the file: the next write starts the log over, and this is it.
            // The same user_version again rewrites the file's first page and nothing else.
            const int version = con.execAndGet("PRAGMA user_version").getInt();
            con.exec("PRAGMA user_version=" + std::to_string(version));
        }
        log::info(lcDbSync(), QStringLiteral("Checkpoint of %1: %2 of %3 log pages copied")
                                  .arg(log::plain(file))
                                  .arg(copied)
                                  .arg(log_pages));
        return whole;
    } catch (...) {
        log::exception(lcDbSync(), QStringLiteral("Checkpoint of %1 failed").arg(log::plain(file)));
        return false;
    }
}

std::optional<qint64> write_play_position(SQLite::Database& con, const std::function<std::optional<PlayPosition>()>& take) {
    Transaction tx(con);  // the write lock now: nothing else writes the state until the end
    const std::optional<PlayPosition> p = take();
    if (!p) return std::nullopt;
    const int rows = exec(con,
                          "UPDATE state SET v = CASE k WHEN 'playing_pos' THEN ? ELSE ? END "
                          "WHERE k IN ('playing_pos', 'playing_saved_at') "
                          "AND EXISTS (SELECT 1 FROM state WHERE k = 'playing_item' AND v = ?)",
                          p->secs, p->saved_at, QString::number(p->item));
    if (rows == 0) return std::nullopt;
    tx.commit();
    return p->item;
}

DiskSync::DiskSync(const QString& file, int checkpoint_pages, SyncSettle settle)
    : QObject(nullptr), _file(file), _checkpoint_pages(checkpoint_pages), _settle(settle) {
    _settle_timer = new QTimer(this);
    _settle_timer->setSingleShot(true);
    _settle_timer->setTimerType(Qt::PreciseTimer);
    logged_guard().connect(_settle_timer, &QTimer::timeout, this, "_release", [this] {
        _settling = false;
        _release();
    });
    _thread = threads::start_thread(QStringLiteral("db-sync"), [this] { _run(); });
    std::unique_lock lock(_lock);
    _turn.wait(lock, [this] { return _opened; });
}

DiskSync::~DiskSync() {
    {
        std::lock_guard lock(_lock);
        _stop = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}

void DiskSync::committed(bool checkpoint) {
    ++_committed;
    if (checkpoint) {
        std::lock_guard lock(_lock);
        _checkpoint = true;
    }
    // On the thread that owns this (the GUI's), with its event loop: the sync begins once the
    // commits pause (Settle), after the other commits of the same host action. A sync begun after
    // each commit would have the next commit's writes to the log wait for it on a file system
    // that holds a file's writes while it syncs that file (FUSE ones do).
    if (QThread::currentThread() == thread() && QAbstractEventDispatcher::instance()) {
        const auto now = std::chrono::steady_clock::now();
        if (!_settling) {
            _settling = true;
            _first_waiting = now;
        }
        if (now - _first_waiting < _settle.most) {
            _settle_timer->start(int(std::max(_settle.quiet, std::chrono::milliseconds(0)).count()));
            return;
        }
        _settle_timer->stop();
        _settling = false;
    }
    _release();
}

void DiskSync::_release() {
    {
        std::lock_guard lock(_lock);
        _released = _committed.load();
    }
    _wake.notify_one();
}

bool DiskSync::flush() {
    const quint64 upto = _committed.load();
    {
        std::lock_guard lock(_lock);
        _flush_wanted = true;  // a position waiting for its sync is synced now
    }
    _release();
    std::unique_lock lock(_lock);
    _turn.wait(lock, [&] {
        return (_tried >= upto && !_position && !_writing_position && !_position_unsynced) || !_ready;
    });
    _flush_wanted = false;  // nothing was left for it to ask
    return _synced.load() >= upto;
}

void DiskSync::keep_position(PlayPosition p) {
    {
        std::lock_guard lock(_lock);
        _position = std::move(p);
    }
    _wake.notify_one();
}

void DiskSync::play_changed() {
    {
        std::lock_guard lock(_lock);
        _position.reset();
    }
    _turn.notify_all();  // flush() may be waiting for it
}

bool DiskSync::_write_position(SQLite::Database& con) {
    std::optional<qint64> item;
    try {
        // Taken only once this connection holds the write lock: a song that started or ended
        // before then has dropped it (play_changed, before that change's own transaction), and
        // one that starts or ends after writes its own state over it.
        item = write_play_position(con, [this] {
            std::lock_guard lock(_lock);
            std::optional<PlayPosition> p = std::exchange(_position, std::nullopt);
            _writing_position = p.has_value();
            return p;
        });
    } catch (...) {
        // (a lock kept past the busy wait, a full disk): the next one, a few seconds on, may pass
        log::exception(lcDbSync(), QStringLiteral("Couldn't keep the play position in %1").arg(log::plain(_file)));
    }
    {
        std::lock_guard lock(_lock);
        if (!_writing_position) _position.reset();  // not taken: the lock was never had
        _writing_position = item.has_value();        // written: done once synced
    }
    _turn.notify_all();
    if (item) Q_EMIT position_written(*item);
    return item.has_value();
}

void DiskSync::_position_synced() {
    {
        std::lock_guard lock(_lock);
        _writing_position = false;
    }
    _turn.notify_all();
}

void DiskSync::_position_waits() {
    {
        std::lock_guard lock(_lock);
        _writing_position = false;
        _position_unsynced = true;
    }
    _turn.notify_all();
}

void DiskSync::_run() {
    std::unique_ptr<SQLite::Database> con;
    try {
        con = db::connect(_file);
        // Its checkpoints are the ones asked for (committed()). Its only write, the log's new
        // start, changes nothing, so its commit need not wait for the disk; the new header is
        // synced all the same (and a checkpoint still syncs the log and the file).
        sqlite3_wal_autocheckpoint(con->getHandle(), 0);
        con->exec("PRAGMA synchronous=NORMAL");
        read_once(*con);
        _ready = log_file(con->getHandle()) != nullptr;
        if (!_ready) log::error(lcDbSync(), QStringLiteral("No log handle to sync for %1").arg(log::plain(_file)));
    } catch (...) {
        log::exception(lcDbSync(), QStringLiteral("Couldn't open %1 to sync its log").arg(log::plain(_file)));
    }
    {
        std::lock_guard lock(_lock);
        _opened = true;
    }
    _turn.notify_all();
    if (!_ready) return;

    // The last sync begun here: a position written alone waits for the next sync until
    // settle.position_sync has passed since (SyncSettle).
    auto last_sync = std::chrono::steady_clock::now();
    for (;;) {
        quint64 upto = 0;
        bool checkpoint = false;
        bool position = false;
        bool sync_position = false;     // flush() or the end: a position is synced at once
        bool waiting_position = false;  // a position written before waits for a sync now
        {
            std::unique_lock lock(_lock);
            _wake.wait(lock, [this] {
                return _stop || _released > _tried || _position || (_flush_wanted && _position_unsynced);
            });
            upto = _committed.load();
            checkpoint = std::exchange(_checkpoint, false);
            // At the end a position not yet written is dropped: the song has stopped by then.
            if (_stop) _position.reset();
            position = _position.has_value();
            sync_position = _flush_wanted || _stop;
            waiting_position = _position_unsynced && sync_position;
            _flush_wanted = false;
            if (upto == _tried && !checkpoint && !position && !waiting_position) break;  // the end, with nothing left to sync
        }
        // The position's write goes before the sync, which then covers it with the window's commits.
        const bool wrote = position && _write_position(*con);
        const bool position_due =
            waiting_position ||
            (wrote && (sync_position || std::chrono::steady_clock::now() - last_sync >= _settle.position_sync));
        if (upto == _tried && !position_due) {  // nothing new to sync now
            if (wrote) _position_waits();
            if (checkpoint) Q_EMIT checkpointed(checkpoint_log(*con));
            continue;
        }
        last_sync = std::chrono::steady_clock::now();
        // Taken before the sync: every write of the commits counted by now precedes it.
        int rc = SQLITE_IOERR;
        QString detail;
        try {
            sqlite3_file* file = log_file(con->getHandle());
            if (!file) {
                read_once(*con);
                file = log_file(con->getHandle());
            }
            rc = file ? file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) : SQLITE_IOERR;
            if (rc != SQLITE_OK) detail = QString::fromUtf8(sqlite3_errstr(rc));
        } catch (const std::exception& e) {
            detail = QString::fromUtf8(e.what());
        }
        if (rc == SQLITE_OK) _synced.store(upto);
        {
            std::lock_guard lock(_lock);
            _tried = upto;
            _position_unsynced = false;  // this sync took every position written before it
        }
        if (wrote) _position_synced();
        _turn.notify_all();
        if (rc == SQLITE_OK) {
            Q_EMIT synced(upto);
        } else {
            log::error(lcDbSync(), QStringLiteral("Couldn't sync the log of %1: %2").arg(log::plain(_file), detail));
            Q_EMIT failed(upto, detail);
        }
        if (checkpoint) Q_EMIT checkpointed(checkpoint_log(*con));
    }
}

}  // namespace velmora::db

#include "moc_disk_sync.cpp"
