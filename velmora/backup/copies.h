#pragma once
// Copies of the show database made with SQLite's online backup (consistent while other
// connections write), the day's copy kept at start-up and at each new date of a run, and the
// singer and history counts of a database file.

#include "velmora/config/paths.h"

#include <QDate>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace velmora::backup {

// Daily copies kept in DATA_DIR/"backups".
inline constexpr int DAILY_KEEP = 7;

// How many singers and history rows a show database holds.
struct Counts {
    qint64 singers = 0;
    qint64 history = 0;
    bool operator==(const Counts&) const = default;
};

// DATA_DIR/"backups": the day's copies and the before-restore copies.
QString backups_folder();

// The day's copy: once per local calendar day, copies the live database to
// backups/"velmorahost-YYYYMMDD.db" (logged as "Day's copy of the database written: <name>")
// and keeps the newest seven such copies by name.
// The copy is written under a temporary name and renamed when complete; a failed copy is
// removed and logged ("Database backup failed"), never raised. Throws OSError only when the
// backups folder cannot be made.
void backup_db();

// The same in two steps, so that the start-up need not wait for the copy: on the calling
// thread, before anything writes to the database, the copy's content is fixed (a read
// transaction on the live database, opened as db::connect opens it); the returned job writes it
// wherever it runs and then ends that read (a job run once more, or a copy of it, does
// nothing); dropped without running, it ends the read too. No job when
// no copy is due or the database cannot be opened (logged as above), and none when the file's
// schema is older than the program's: the start's schema step would change it, so the copy is
// written before this returns. Throws OSError only when the backups folder cannot be made.
std::function<void()> start_daily_copy();

// The day's copy all through a run, on one worker ("DailyCopy"): first the start's job (what
// start_daily_copy gave; none is fine), then, each time the local date changes while the
// program runs, that day's copy by backup_db (one a day, seven kept, a copy of one instant).
// The worker looks at the date at midnight and at least once a minute, so a clock set on or a
// computer woken from sleep has its copy within a minute.
//
// Owns the thread "DailyCopy"; made and stopped on one thread.
class DailyCopies {
public:
    // Starts the worker; the date now is the start's, whose copy `first` writes.
    explicit DailyCopies(std::function<void()> first);
    // Tells the worker to end and waits for it, a copy under way included, for at most `wait`:
    // past that the worker is left to the process's exit and false comes back.
    bool stop(std::chrono::milliseconds wait);
    // Stops the worker, waiting for it at most END_WAIT.
    ~DailyCopies();
    DailyCopies(const DailyCopies&) = delete;
    DailyCopies& operator=(const DailyCopies&) = delete;

    // How often the worker looks at the date besides midnight.
    static constexpr std::chrono::milliseconds LOOK_EVERY{60000};
    // How long the end of a run waits for a copy still being written.
    static constexpr std::chrono::milliseconds END_WAIT{60000};

private:
    struct Shared;
    // The worker's body: the start's job, then the copy of each new date until told to stop.
    static void _run(Shared& s, const std::function<void()>& first, QDate day);
    std::shared_ptr<Shared> _shared;
    std::thread _thread;
};

// A consistent copy of the live database DB_PATH into `dest` (replacing its whole content).
// Safe while the program's connections write; callable from any thread. Throws on failure.
// `moved_on`, when given, is told the part copied (0 to 1).
void _copy_db(const QString& dest, const std::function<void(double)>& moved_on = {});

// Singers and history rows of a show database file. Throws a database error when the file
// is missing, not a database, lacks either table or stays locked beyond 10 seconds.
Counts counts(const QString& db_path = config::DB_PATH());

}  // namespace velmora::backup
