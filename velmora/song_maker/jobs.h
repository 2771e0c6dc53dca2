#pragma once
// Song-making jobs: `Job`, one song handed to the studio to be made into a karaoke video, and
// `SongMaker`, the host window's one job owner. Each job runs on a detached thread of its own
// ("SongMaker<id>", runner.cpp) that sends the song, follows the studio's project, has the video
// rendered and saves it; it reports through `progress` and ends with one `finished`. On the main
// thread the owner then tells the host, marks the song done on the wanted list (wanted.cpp) and
// queues it for its singer once the library lists the file (each look at the library runs on a
// short-lived "SongMakerLook" thread), or offers it to the singer who asked (finish.cpp).
//
// The owner and its timers belong to the main thread. A job's thread writes only its own job's
// status, project id and result; the main thread writes only its singer.

#include "velmora/base/json.h"
#include "velmora/song_maker/maker_host.h"
#include "velmora/song_maker/studio.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace SQLite { class Database; }
namespace velmora::config { class Settings; }

namespace velmora::song_maker {

// One song handed to the studio. Made on the main thread; the fields that change go through the
// accessors, each of which holds the job's lock only to copy a value in or out.
class Job {
public:
    Job(QString artist, QString title, QString song, QString lyrics, bool transcribe, QString singer,
        QString out_folder);
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Jobs made so far in this run; the next job's id is one more.
    static std::atomic<int> _n;

    const int id;
    const QString artist;
    const QString title;
    const QString song;        // the audio file sent to the studio
    const QString lyrics;      // may be empty
    const bool transcribe;     // the studio takes the words down by ear
    const QString out_folder;  // where the video is saved
    const double started;      // seconds since the epoch when the job was made

    // "artist - title", or the title alone when there is no artist.
    QString label() const;

    // "starting", "working", "ready" or "failed".
    QString state() const;
    // The latest status line for the host.
    QString text() const;
    // The saved video's path; empty until the job is ready.
    QString result() const;
    // The studio's project id; empty until the studio took the song.
    QString pid() const;
    // The singer the song is for; empty when none.
    QString singer() const;

    // Text and state change together (the owner's _say is the one caller).
    void set_status(const QString& text, const QString& state);
    void set_result(const QString& path);
    void set_pid(const QString& pid);
    void set_singer(const QString& name);

private:
    mutable QMutex _lock;
    QString _state = QStringLiteral("starting");
    QString _text = QStringLiteral("Sending to Velmora Studio...");
    QString _result;
    QString _pid;
    QString _singer;
};

class SongMaker;

namespace detail {
// What a job's thread takes along when it starts: it never reaches the owner itself, only posts
// to the main thread, where the owner may be gone by then.
struct RunContext {
    QPointer<SongMaker> owner;          // made on the main thread and dereferenced only there
    config::Settings* settings = nullptr;  // the program's settings, locked
    std::function<double()> clock;
    std::function<void(double)> pause;
    std::function<void(const Job&)> on_report;

    std::unique_ptr<Studio> studio() const;
    // Sets the job's text and state, then has the owner emit progress on the main thread.
    void say(Job& job, const QString& text, const QString& state = QStringLiteral("working")) const;
    // Has the owner emit finished on the main thread.
    void done(const Job& job) const;
};
// The runner's body (runner.cpp).
void run_job(const RunContext& ctx, Job& job);
}  // namespace detail

// The host window's job owner. Main thread.
class SongMaker : public QObject {
    Q_OBJECT
public:
    // `host` outlives the owner (it is normally the window, also the owner's parent).
    explicit SongMaker(SongMakerHost& host, QObject* parent = nullptr);
    ~SongMaker() override;

    // A new client for the studio the settings name: the account when studio_key is set, else
    // the offline studio at studio_url (DEFAULT_STUDIO when empty). Reads the settings afresh;
    // any thread. StudioError for a studio address the clients refuse.
    std::unique_ptr<Studio> studio() const;
    // Starts a job just made: keeps it, makes the banner, starts its thread, emits progress.
    void start(std::shared_ptr<Job> job);
    // The job with that id, or null.
    std::shared_ptr<Job> job(int jid) const;
    // Sets the job's text and state and emits progress (main thread; a job's thread reports
    // through its RunContext).
    void say_progress(Job& job, const QString& text, const QString& state = QStringLiteral("working"));
    // Makes the toolbar strip on the owner's window once, through make_banner; a failure is
    // logged and the job runs without it.
    void ensure_banner();

    // The runner: one job from sending to saving, on the calling thread (runner.cpp). Every
    // failure ends the job "failed"; `finished` follows in every case, delivered through the
    // main thread's event loop.
    void run_job(const std::shared_ptr<Job>& job);

    // finish.cpp: a job ended; one library look-up for a ready job's file; queueing a ready
    // job's song for a named singer; the ready notice. The look-up itself runs on a worker
    // ("SongMakerLook") with a connection of its own; `_on_looked` takes its answer on the main
    // thread (the row, or none for a miss or a database error) and does the rest. A job has at
    // most one look in flight: a `_try_queue` meanwhile leaves it to that look's answer.
    void on_finished(int jid);
private:
    void _try_queue(int jid);
public:
    void on_looked(int jid, const std::optional<json::Json>& row);
    void queue_for(int jid, const QString& singer);
private:
    void _notify(const Job& job, const QString& extra, const QString& offer = QString());

public:
    // wanted.cpp: who asked for a song on the wanted list, preferring tonight's singers ("" when
    // nobody did or the look-up failed), and marking a made song done there.
    QString requested_by(const QString& artist, const QString& title);
    QString requested_by(const Job& job);
    void mark_wanted_done(const Job& job);

    SongMakerHost& host;
    QList<std::shared_ptr<Job>> jobs;
    QHash<int, int> _queue_waits;
    // Per job: the attempt a look timer belongs to (a new attempt drops the older one's timers)
    // and whether a look is on its way.
    struct QueueLook {
        int attempt = 0;
        bool busy = false;
    };
    QHash<int, QueueLook> _looks;
    QObject* banner = nullptr;

    // Seams, taken by each job when it starts: the clock (seconds since the epoch) and the
    // pause between two looks at the project (seconds).
    std::function<double()> clock;
    std::function<void(double seconds)> pause;
    // Called on the job's thread after each of its reports, with the job's fields as reported
    // (a seam for diagnostics and tests; empty by default).
    std::function<void(const Job&)> on_report;
    // Makes the strip for this owner on its window (the window layer's
    // ui::song_maker::make_banner, set by whoever made the owner for a window); returns null when
    // there is none. Empty: no strip.
    std::function<QObject*(SongMaker&)> make_banner;
    // What the strip's Details button opens (the host's jobs window; set by whoever made the
    // owner for a window, none: the button does nothing).
    std::function<void()> open_details;
    // Runs `fn` once on the main thread after `ms` (a single-shot timer by default).
    std::function<void(int ms, std::function<void()> fn)> after;

Q_SIGNALS:
    void progress(int jid);
    void finished(int jid);

private:
    detail::RunContext _context() const;
    // Arms the attempt's next look after `ms`; it does nothing when a newer attempt began.
    void _arm_look(int jid, int ms);

    config::Settings& _settings;
};

// The status line for a project record the runner does not act on: its message (else its
// status, else "Working"), " · about N min" for an eta (N rounded half to even, at least 1),
// " · #P in line" for a place in line past the first.
QString _status_line(const json::Json& record);

// A path as the Song Maker compares it with library paths: cleaned of "." and ".." parts and
// doubled separators (on Windows also with "\" as "/" and without letter case).
QString path_key(const QString& path);

// The `songs` row (as a JSON object of its columns) whose path is `path`, compared by
// path_key: first by the path itself, then among the rows ending in its file name. Database
// errors pass on.
std::optional<json::Json> find_song_row(SQLite::Database& con, const QString& path);

// Of the singers who asked (in asking order), the most recent one whose case-folded name is
// in `tonight` (case-folded names), else the most recent one; "" for none.
QString pick_asker(const QStringList& askers, const QSet<QString>& tonight);

}  // namespace velmora::song_maker
