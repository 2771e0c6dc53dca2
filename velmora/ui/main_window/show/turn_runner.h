#pragma once
// The host window's side of running turns: starting a singer's song (the question before an
// interruption and its fade, the search for a queued file that moved, the steps once the file
// is known), closing the turn when the song ends, the auto-play countdown to the next singer,
// crash resume (the playing position kept every 3 s, the one offer to pick an interrupted
// song back up), and the waveform strip's peaks of the song it starts. What a turn's end means
// for the show is decided by the show manager; this class asks it and shows the outcome. The
// window makes it in its constructor and hands it only what it uses (TurnRunner::Host); the
// countdown's and the position's timers are the window's.
//
// GUI thread only; the reading of a song's file for its start runs on a "SongStart" worker kept
// ready (the start waits a moment for its answer) and the search for a moved file on a
// "relocate" worker, and both answer here.

#include "velmora/ui/main_window/probe.h"
#include "velmora/base/standby_workers.h"
#include "velmora/db/records.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/ui/main_window/show/turn_start.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

namespace velmora::playback { class Interruption; }
namespace velmora::waveform { class WaveformLoader; }

namespace velmora::ui {

class WaitEstimates;

class TurnRunner : public HostObject {
    Q_OBJECT
public:
    // What the turns use of the host window. The references name the window's own objects and
    // members, which outlive the runner; the widgets and timers are made before it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The waveform loader, made before the window's widgets.
        waveform::WaveformLoader& waves;
        // The changeover learned at each start and the song end it is learned from.
        WaitEstimates& waits;
        // The countdown's 1 s timer (the window's timer table makes it).
        QTimer* count_timer;
        // The waveform strip, whose peaks each start clears and fills (its cursor is the song
        // controls').
        const WaveWidgets& strip;
    };

    explicit TurnRunner(Host host, QObject* parent = nullptr);

    // ---- starting a turn ----------------------------------------------------------------------
    // Starts the next singer's next song, or says why there is none.
    void start_next();
    // The song the NEXT UP panel shows now (none: no song), handed over by the panel's owner
    // each time it draws it: most often the song Next Singer starts, whose reading it begins.
    void next_up_shown(const std::optional<db::QueueRow>& row);
    // While nothing plays, keeps the song the NEXT UP panel shows read, and read again once the
    // reading is AHEAD_REFRESH_S old, so that Next Singer finds its file read (a reading that has
    // not answered, as on a share that stopped answering, is never doubled). A zip is left to
    // the start itself: its reading unpacks it. Called on the window's tick.
    void read_ahead();
    // How often the reading ahead is made again, and the age past which a start reads afresh.
    static constexpr double AHEAD_REFRESH_S = 2.0;
    static constexpr double AHEAD_FRESH_S = 3.0;
    using Resume = ui::Resume;
    // Starts queue row `qid`; a song that plays is first faded out (after the question when the
    // host wants interruptions confirmed) and the row starts once it has gone. With `resume` the
    // song is loaded at its position once its file is found (also when it moved). Guarded
    // ("start_item").
    void start_item(qint64 qid, const std::optional<Resume>& resume = std::nullopt);
    // The latest start waits for its song's file to be read or looked for (the status line says
    // "Starting Bob's song…"); false once it plays or could not.
    bool starting() const;
    // How long a start waits for the song's folder before the host is told it does not answer.
    static constexpr int SILENT_FOLDER_MS = 5000;
    // How long a start holds the window for its song's file to be read before it goes on
    // without it (the read's answer then comes later): a file on a disk that answers is read in
    // well under a millisecond, and one on a share that stopped answering holds no longer.
    static constexpr int SONG_READ_WAIT_MS = 20;
    // After the search for a missing queued file (`found`: the library copy, or none): points
    // the queue row at the copy and tells the host, answering the row read again (none when it
    // is gone); with nothing found logs it and answers the row as given.
    std::optional<db::QueueRow> relocate_if_missing(const db::QueueRow& row, const std::optional<QString>& found);

    // ---- the end of a song ----------------------------------------------------------------
    // The engine's song end: the show manager closes the turn; the status line says how, and
    // by the settings Singer Display comes on and the countdown starts.
    void on_song_ended(const QString& reason, double played);

    // ---- the auto-play countdown ----------------------------------------------------------
    void start_countdown();
    void cancel_countdown();
    // A second of the countdown gone (the window's timer), or its first showing at the start,
    // which counts nothing down.
    enum class Tick { second_gone, first_showing };
    void countdown_tick(Tick tick = Tick::second_gone);

    // ---- crash resume ---------------------------------------------------------------------
    // Keeps the playing queue song's position (the window's 3 s timer).
    void save_play_position();
    // Offers once to pick up the song an unclean end interrupted.
    void offer_resume();

    // A start has been tried since the program started.
    bool show_started() const { return _show_started; }

    // ---- the waveform strip ---------------------------------------------------------------
    // Each start clears the strip and asks the loader for the song's peaks; the peaks of request
    // `tok` are drawn when it is the one the strip waits for (the latest start's).
    void on_wave_ready(int tok, const QList<double>& peaks);

Q_SIGNALS:
    // The Singer Display should go off (each start) or on (a song's end, by the settings); the
    // audience screens own it and its button.
    void singer_display_wanted(bool on);

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<TurnRunner>;
    // The seconds left of the countdown (0: none runs), set as if it ran; as if a start had been
    // tried; the peaks request the waveform strip waits for.
    int countdown_left() const { return _countdown_left; }
    void set_countdown_left(int left) { _countdown_left = left; }
    void set_show_started(bool started) { _show_started = started; }
    int wave_token() const { return _wave_token; }
    // The reading ahead has answered; the "SongStart" threads there are.
    bool ahead_settled() const { return _ahead && _ahead->read.read.settled(); }
    int song_reader_threads() const { return _song_readers.thread_count(); }
    // The row chosen while the playing song fades out for an interruption, or none.
    std::optional<qint64> pending_start() const;

    // The reading of the file at `path` for a start (`resume` at a position skips no silence).
    SongReading _read_song(const QString& path, const std::optional<Resume>& resume);
    // The reading ahead of NEXT UP's song: begun at `made` (the monotonic clock's seconds), with
    // the silent-start setting it was begun with.
    struct ReadAhead {
        EarlyRead read;
        bool skip_silence = false;
        double made = 0.0;
        // It reads the file at `path` as a start with this silent-start setting would.
        bool reads(const QString& path, bool skip) const { return read.path == path && skip_silence == skip; }
    };
    std::optional<ReadAhead> _ahead;
    // The song the NEXT UP panel shows, as its owner last handed it over.
    std::optional<db::QueueRow> _next_up_shown;
    // start_item, taking over `early` when it reads the row's file (else it is dropped); `known`:
    // the row as the caller has just read it, taken when no song had to be stopped first.
    void _start_item(qint64 qid, const std::optional<Resume>& resume, std::optional<EarlyRead> early,
                     std::optional<db::QueueRow> known = std::nullopt);

    // ---- a song's start, step by step ------------------------------------------------------
    // Makes the start of `row`, which replaces any start before it (a late answer of that one
    // then finds it gone), and drops it once it has its outcome.
    TurnStart& _begin(db::QueueRow row, std::optional<Resume> resume);
    void _drop();
    // The start a late answer names, when it is still the runner's; else none.
    TurnStart* _current(const TurnStartRef& ref) const;
    // Once `read` (of the start's file) answers, goes on with the start: at once when the read
    // answers within SONG_READ_WAIT_MS, else when it answers. A start still `reading` is marked
    // playing right after its player has the file, or before it waits on; the status line says
    // "Starting Bob's song…" once per start, at once when the read keeps it waiting, else with
    // the start's next step.
    void _await_read(TurnStart& start, SongReading read);
    // The show marks the start's row playing; false (the start is dropped) when the row is gone.
    bool _mark_playing(TurnStart& start);
    // The reading of the start's file answered: it plays, or (its file missing and not yet
    // looked for) the library is searched.
    void _song_read(TurnStart& start, const SongRead& read);
    void _late_song_read(const TurnStartRef& ref, const QString& path, const SongRead& read);
    // The single-shot timer that tells the host the song's folder does not answer.
    QTimer* _silent_folder_timer();
    // Says "Starting Bob's song…" unless the start has said it.
    void _say_starting(TurnStart& start);
    // Steps of a start once its file is read: play, the row marked playing (a start still
    // `reading`), changeover, waveform, Singer Display off, redraw.
    void _play(TurnStart& start, const SongRead& read);
    // Looks for the marked row's missing file on the "relocate" worker; the start goes on from
    // the result unless the runner dropped it meanwhile.
    void _relocate_then_start(TurnStart& start);
    void _relocated(const TurnStartRef& ref, const QString& path, const std::optional<QString>& found,
                    const QString& error);
    // The file the waveform is drawn from: the loaded song's own sound file when it has one,
    // else its media file (`path` while nothing is loaded).
    QString _wave_source(const QString& path);
    void _status_next_has_no_song(std::optional<qint64> sid);

    // The fade before an interruption; made by the first interruption. Its end starts the row.
    playback::Interruption& _interruption_fade();

    Host _host;
    // The "SongStart" workers that read a start's song.
    threads::StandbyWorkers _song_readers{QStringLiteral("SongStart")};
    playback::Interruption* _interruption = nullptr;
    // The latest start, from its making until it fails, the next one replaces it or the song
    // it started ends; only the runner holds it, so a late answer's weak reference dies with it.
    std::shared_ptr<TurnStart> _start;
    QTimer* _silent_timer = nullptr;
    int _countdown_left = 0;
    bool _show_started = false;
    // The token of the peaks the waveform strip waits for.
    int _wave_token = -1;
};

}  // namespace velmora::ui
