// Running turns from the host window: starting a singer's song (with the question before an
// interruption, whose fade playback::Interruption runs, and the search for a queued file that
// moved), closing the turn when the song ends, the auto-play countdown, and crash resume.

#include "velmora/ui/main_window/show/turn_runner.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/relocate.h"
#include "velmora/library/silence.h"
#include "velmora/playback/engine.h"
#include "velmora/playback/interruption.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_close.h"
#include "velmora/ui/main_window/show/host_logic_show.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/main_window/show/wait_estimates.h"
#include "velmora/ui/startup.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/waveform/loader.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcTurnRunner, "velmora.ui.main_window")
}  // namespace

TurnRunner::TurnRunner(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

// ---- starting a turn -----------------------------------------------------------------------

void TurnRunner::start_next() {
    // Most often the song the NEXT UP panel shows is the one that starts: its file is read
    // while the show works out again who is next (with nothing playing, so the start goes on
    // at once).
    std::optional<EarlyRead> early;
    std::optional<ReadAhead> ahead = std::exchange(_ahead, std::nullopt);
    if (const std::optional<db::QueueRow>& seen = _next_up_shown;
        seen && !_host.ctx.engine.loaded() && !is_web_path(seen->path)) {
        // The reading ahead of this very file, made a moment ago under today's settings.
        if (ahead && ahead->reads(seen->path, _host.ctx.settings.get(config::setting::SkipSilentStart)) &&
            _host.ctx.mono_now() - ahead->made < AHEAD_FRESH_S)
            early.emplace(std::move(ahead->read));
        else
            early.emplace(seen->path, _read_song(seen->path, std::nullopt));
    }
    const show::NextUp next = _host.ctx.show.next_up();
    if (!next.item) {
        _status_next_has_no_song(next.singer);
        return;
    }
    _start_item(next.item->id, std::nullopt, std::move(early), next.item);
}

void TurnRunner::next_up_shown(const std::optional<db::QueueRow>& row) { _next_up_shown = row; }

void TurnRunner::read_ahead() {
    const std::optional<db::QueueRow>& seen = _next_up_shown;
    if (_host.ctx.engine.loaded() || starting() || !seen || is_web_path(seen->path) ||
        text::file_ext(seen->path).toLower() == QLatin1String(".zip")) {
        _ahead.reset();
        return;
    }
    const bool skip_silence = _host.ctx.settings.get(config::setting::SkipSilentStart);
    const double now = _host.ctx.mono_now();
    if (_ahead && _ahead->reads(seen->path, skip_silence) &&
        (!_ahead->read.read.settled() || now - _ahead->made < AHEAD_REFRESH_S))
        return;
    // The older reading goes; one that has not answered (another file's) ends on its own.
    _ahead.emplace(ReadAhead{EarlyRead(seen->path, _read_song(seen->path, std::nullopt)), skip_silence, now});
}

void TurnRunner::_status_next_has_no_song(std::optional<qint64> sid) {
    _host.ctx.status(host_logic::no_song_line(sid, sid ? _host.ctx.sdb.singer_name(*sid) : QString()));
}

void TurnRunner::start_item(qint64 qid, const std::optional<Resume>& resume) { _start_item(qid, resume, std::nullopt); }

void TurnRunner::_start_item(qint64 qid, const std::optional<Resume>& resume, std::optional<EarlyRead> early,
                             std::optional<db::QueueRow> known) {
    _host.ctx.guarded("start_item", [&] {
        _show_started = true;
        cancel_countdown();
        playback::PlaybackEngine& engine = _host.ctx.engine;
        if (engine.loaded()) {
            if (_host.ctx.settings.get(config::setting::ConfirmInterrupt)) {
                const auto answer =
                    QMessageBox::question(&_host.ctx.window, QStringLiteral("Interrupt song?"),
                                          QStringLiteral("A song is playing. Stop it and start this one?"),
                                          QMessageBox::Yes | QMessageBox::No);
                if (answer != QMessageBox::Yes) return;
            }
            // The engine's state is read again after the question: the song may have ended meanwhile.
            const double secs = host_logic::interruption_fade(_host.ctx.settings.get(config::setting::StopFadeSeconds));
            if (_interruption_fade().begin(qid, secs)) return;
            // Stopping reports the song's end, which closes the interrupted turn first.
            engine.stop();
            known.reset();
        }
        std::optional<db::QueueRow> queued = known ? std::move(known) : _host.ctx.sdb.queue_item(qid);
        if (!queued) return;
        if (is_web_path(queued->path)) {
            _host.ctx.status(host_logic::old_web_song_line(queued->title));
            return;
        }
        // The song's file is read on a worker (it may lie on a share that stopped answering);
        // nothing changes the row in between.
        SongReading read = early && early->path == queued->path ? std::move(early->read)
                                                                : _read_song(queued->path, resume);
        _await_read(_begin(std::move(*queued), resume), std::move(read));
    });
}

TurnStart& TurnRunner::_begin(db::QueueRow row, std::optional<Resume> resume) {
    // The start before, if it still waited on its folder, waits no more.
    if (_silent_timer) _silent_timer->stop();
    _start = std::make_shared<TurnStart>(std::move(row), std::move(resume));
    return *_start;
}

void TurnRunner::_drop() {
    if (_silent_timer) _silent_timer->stop();
    _start.reset();
}

TurnStart* TurnRunner::_current(const TurnStartRef& ref) const {
    const std::shared_ptr<TurnStart> start = ref.lock();
    return start && start == _start ? start.get() : nullptr;
}

bool TurnRunner::_mark_playing(TurnStart& start) {
    try {
        if (_host.ctx.show.start_item(start.row.id)) {
            start.stage = TurnStart::Stage::marked;
            return true;
        }
    } catch (...) {
        _drop();
        throw;
    }
    _drop();
    return false;
}

SongReading TurnRunner::_read_song(const QString& path, const std::optional<Resume>& resume) {
    const bool skip_silence = !(resume && resume->at) && _host.ctx.settings.get(config::setting::SkipSilentStart);
    return SongReading(_song_readers, [path, skip_silence]() -> SongRead {
        SongRead read;
        read.found = !path.isEmpty() && QFileInfo::exists(path);
        read.song = playback::prepare_song(path);
        if (read.found && read.song.error.isEmpty() && skip_silence) {
            try {
                read.skip = library::silence::skip_for(path);
            } catch (...) {
                read.skip = 0.0;
            }
        }
        return read;
    });
}

void TurnRunner::_await_read(TurnStart& start, SongReading read) {
    const std::shared_ptr<TurnStart> hold = _start;
    // A late answer comes back through the event loop: the row is marked playing by then.
    const std::optional<SongRead> at_once =
        read.wait_or_then(SONG_READ_WAIT_MS, this,
                          [this, ref = TurnStartRef(_start), path = start.row.path](SongRead late) {
                              _late_song_read(ref, path, late);
                          });
    // A file on a disk that answers is read by now: the song starts in this same turn of the
    // event loop, before the views redraw for the start and the status line is painted. The
    // player has the file first; the row is marked playing right after.
    if (at_once && at_once->found && start.stage == TurnStart::Stage::reading) {
        _play(start, *at_once);
        return;
    }
    if (start.stage == TurnStart::Stage::reading && !_mark_playing(start)) return;
    start.stage = TurnStart::Stage::marked;
    if (at_once) {
        _song_read(start, *at_once);
        return;
    }
    start.who = _host.ctx.sdb.singer_name(start.row.singer_id);
    _say_starting(start);
    _silent_folder_timer()->start(SILENT_FOLDER_MS);
}

void TurnRunner::_late_song_read(const TurnStartRef& ref, const QString& path, const SongRead& read) {
    _host.ctx.guarded("start_item", [&] {
        // A newer start replaced this one meanwhile (the host went on while the folder was
        // silent), or the turn was closed another way: this answer is no longer wanted.
        TurnStart* start = _current(ref);
        if (!start || _host.ctx.show.playing_item() != start->row.id) {
            if (start) _drop();
            log::info(lcTurnRunner(),
                      QStringLiteral("Reading of %1 answered after another start").arg(log::plain(path)));
            return;
        }
        if (_silent_timer) _silent_timer->stop();
        _song_read(*start, read);
    });
}

void TurnRunner::_song_read(TurnStart& start, const SongRead& read) {
    if (!read.found && !start.looked_for) {
        _say_starting(start);
        _relocate_then_start(start);
        return;
    }
    _play(start, read);
}

void TurnRunner::_say_starting(TurnStart& start) {
    if (start.said_starting) return;
    start.said_starting = true;
    _host.ctx.status(host_logic::starting_song_line(_host.ctx.sdb.singer_name(start.row.singer_id)));
}

QTimer* TurnRunner::_silent_folder_timer() {
    if (!_silent_timer) {
        _silent_timer = new QTimer(this);
        _silent_timer->setSingleShot(true);
        // The host is told after the whole wait: a coarse timer may end it a twentieth early.
        _silent_timer->setTimerType(Qt::PreciseTimer);
        _host.ctx.connect(_silent_timer, &QTimer::timeout, this, "_silent_folder_timer", [this] {
            if (!_start || _start->stage != TurnStart::Stage::marked) return;
            log::warning(lcTurnRunner(), QStringLiteral("The song's folder does not answer: %1's '%2'")
                                             .arg(log::plain(_start->who), log::plain(_start->row.title)));
            _host.ctx.status(host_logic::song_folder_silent_line(_start->who, _start->row.title));
        });
    }
    return _silent_timer;
}

bool TurnRunner::starting() const { return _start && _start->stage != TurnStart::Stage::playing; }

void TurnRunner::_relocate_then_start(TurnStart& start) {
    start.stage = TurnStart::Stage::relocating;
    start.looked_for = true;
    const TurnStartRef ref(_start);
    QString db_file;
    try {
        db_file = _host.ctx.sdb.file();
    } catch (...) {
        db_file.clear();
    }
    if (db_file.isEmpty()) {
        // A database without a file: no other connection can read it, so it is searched here.
        _relocated(ref, start.row.path, library::find_moved_song(start.row, _host.ctx.sdb), QString());
        return;
    }
    // The search's answer, or the reason it could not be made.
    using Search = std::pair<std::optional<QString>, QString>;
    threads::run_then<Search>(
        QStringLiteral("relocate"), this,
        [db_file, row = start.row]() -> Search {
            try {
                const std::unique_ptr<SQLite::Database> con = db::connect(db_file);
                return {library::find_moved_song(row, *con), QString()};
            } catch (const std::exception& e) {
                return {std::nullopt, QString::fromUtf8(e.what())};
            } catch (...) {
                return {std::nullopt, QStringLiteral("the library could not be searched")};
            }
        },
        [this, ref, path = start.row.path](Search result) { _relocated(ref, path, result.first, result.second); });
}

void TurnRunner::_relocated(const TurnStartRef& ref, const QString& path, const std::optional<QString>& found,
                            const QString& error) {
    _host.ctx.guarded("start_item", [&] {
        // A newer start replaced this one meanwhile, or the turn was closed another way.
        TurnStart* start = _current(ref);
        if (!start || _host.ctx.show.playing_item() != start->row.id) {
            if (start) _drop();
            log::info(lcTurnRunner(),
                      QStringLiteral("Search for moved song %1 answered after another start").arg(log::plain(path)));
            return;
        }
        if (!error.isEmpty()) {
            // The search failed: nothing plays, so the row goes back to the queue as after any
            // start that could not play, and the failure is reported.
            _drop();
            _host.ctx.show.finish_item(false);
            throw Error(error);
        }
        const std::optional<db::QueueRow> now = relocate_if_missing(start->row, found);
        if (!now || !_host.ctx.sdb.queue_item(start->row.id)) {
            // The row went while its file was looked for: nothing plays, so it is not playing.
            _drop();
            _host.ctx.show.finish_item(false);
            return;
        }
        start->row = *now;
        start->stage = TurnStart::Stage::marked;
        _await_read(*start, _read_song(start->row.path, start->resume));
    });
}

std::optional<db::QueueRow> TurnRunner::relocate_if_missing(const db::QueueRow& row,
                                                            const std::optional<QString>& found) {
    if (!found) {
        log::warning(lcTurnRunner(),
                     QStringLiteral("Queued song not found anywhere in the library: %1").arg(log::plain(row.path)));
        return row;
    }
    log::info(lcTurnRunner(),
              QStringLiteral("Relocated queued song %1 -> %2").arg(log::plain(row.path), log::plain(*found)));
    _host.ctx.show.relocate_item(row.id, *found);
    _host.ctx.status(host_logic::found_elsewhere_line(row.title));
    return _host.ctx.sdb.queue_item(row.id);
}

void TurnRunner::_play(TurnStart& start, const SongRead& read) {
    // Held here: a step below may drop the start (the song's end its player reports).
    const std::shared_ptr<TurnStart> hold = _start;
    const bool mark = start.stage == TurnStart::Stage::reading;
    start.stage = TurnStart::Stage::playing;  // the start has its outcome here, whatever it is
    // Kept by value: the start may be dropped below.
    const db::QueueRow row = start.row;
    const std::optional<Resume> resume = start.resume;
    const double at = resume && resume->at ? *resume->at : read.skip;
    // The start's line follows the player's load, which nothing holds up that can come after
    // it; a song the engine refuses for its file is not loaded, and hears its line first.
    if (!read.song.error.isEmpty()) _say_starting(start);
    playback::PlaybackEngine& engine = _host.ctx.engine;
    const bool played = engine.play_prepared(read.song, row.key, row.tempo != 0 ? row.tempo : 100, at);
    if (mark) {
        // A row that cannot be marked playing does not play: its player stops at once.
        bool marked = false;
        try {
            marked = _host.ctx.show.start_item(row.id).has_value();
        } catch (...) {
            _drop();
            if (played) engine.stop();
            throw;
        }
        if (!marked) {
            _drop();
            if (played) engine.stop();
            return;
        }
    }
    _say_starting(start);
    if (!played) {
        _drop();
        _host.ctx.show.finish_item(false);
        _host.ctx.status(host_logic::could_not_play_line(row.title));
        return;
    }
    _host.waits.learn_changeover();
    _wave_token = _host.waves.load(_wave_source(row.path));
    _host.strip.wave->clear();
    Q_EMIT singer_display_wanted(false);
    _host.ctx.outputs_changed();
    _host.ctx.refresh_wanted();
    if (resume) _host.ctx.status(resume->line);
}

playback::Interruption& TurnRunner::_interruption_fade() {
    if (!_interruption) {
        _interruption = new playback::Interruption(_host.ctx.engine, this);
        _host.ctx.connect(_interruption, &playback::Interruption::ready, this, "start_item",
                          [this](qint64 qid) { start_item(qid); });
    }
    return *_interruption;
}

std::optional<qint64> TurnRunner::pending_start() const {
    return _interruption ? _interruption->pending() : std::nullopt;
}

void TurnRunner::on_wave_ready(int tok, const QList<double>& peaks) {
    if (tok == _wave_token) _host.strip.wave->set_peaks(peaks);
}

QString TurnRunner::_wave_source(const QString& path) {
    const playback::PlaybackEngine& engine = _host.ctx.engine;
    if (!engine.media()) return path;
    return engine.media()->second ? *engine.media()->second : engine.media()->first;
}

// ---- the end of a song -----------------------------------------------------------------------

void TurnRunner::on_song_ended(const QString& reason, double played) {
    // The start of the song that ended is over; a start still under way goes on.
    if (_start && _start->stage == TurnStart::Stage::playing) _drop();
    const std::optional<qint64> playing = _host.ctx.show.playing_item();
    if (playing && (reason == QLatin1String("eof") || reason == QLatin1String("stopped")))
        _host.waits.set_last_song_end(_host.ctx.mono_now());
    if (!playing) {
        _host.ctx.outputs_changed();
        return;
    }
    config::Settings& settings = _host.ctx.settings;
    const double threshold = settings.get(config::setting::SungThresholdSeconds);
    // Read first: the host is told which song the end of a turn on a full disk left queued.
    const std::optional<db::QueueRow> row = _host.ctx.sdb.queue_item(*playing);
    std::optional<show::EndedTurn> ended;
    try {
        ended = _host.ctx.show.end_turn(reason, played, threshold);
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (!row || !disk_full(e, free_bytes(config::DATA_DIR()))) throw;
        log::exception(lcTurnRunner(), QStringLiteral("The end of a song couldn't be saved: the disk is full"), e);
        const QString who = _host.ctx.sdb.singer_name(row->singer_id);
        _host.ctx.status(host_logic::song_end_disk_full_line(who, row->title));
        _host.ctx.outputs_changed();
        _host.ctx.refresh_wanted();
        plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Disk full"),
                  host_logic::song_end_disk_full_text(who, row->title, config::DATA_DIR()));
        return;
    }
    _host.strip.wave->clear();
    if (ended && ended->row)
        _host.ctx.status(
            host_logic::end_of_song_line(ended->sung, _host.ctx.sdb.singer_name(ended->row->singer_id), ended->row->title));
    if (settings.get(config::setting::AutoShowSingerDisplay) && reason != QLatin1String("error"))
        Q_EMIT singer_display_wanted(true);
    if (settings.get(config::setting::AutoPlayNext) && reason == QLatin1String("eof")) start_countdown();
    _host.ctx.outputs_changed();
    _host.ctx.refresh_wanted();
}

// ---- the auto-play countdown -----------------------------------------------------------------

void TurnRunner::start_countdown() {
    const show::NextUp next = _host.ctx.show.next_up();
    if (!next.item) {
        if (next.singer) _status_next_has_no_song(next.singer);
        return;
    }
    _countdown_left = _host.ctx.settings.get(config::setting::AutoPlayDelay);
    _host.count_timer->start();
    countdown_tick(Tick::first_showing);
}

void TurnRunner::countdown_tick(Tick tick) {
    if (tick == Tick::second_gone) --_countdown_left;
    if (_countdown_left <= 0) {
        cancel_countdown();
        if (!_host.ctx.engine.loaded()) start_next();
        return;
    }
    const show::NextUp next = _host.ctx.show.next_up();
    const QString line =
        host_logic::countdown_line(next.singer ? _host.ctx.sdb.singer_name(*next.singer) : QString(), _countdown_left);
    for (OutputWindow* w : _host.ctx.outputs)
        if (w != nullptr) w->break_screen->set_countdown(line);
    _host.ctx.window.statusBar()->showMessage(host_logic::countdown_status(line));
}

void TurnRunner::cancel_countdown() {
    if (_host.count_timer->isActive()) _host.count_timer->stop();
    _countdown_left = 0;
    for (OutputWindow* w : _host.ctx.outputs)
        if (w != nullptr) w->break_screen->set_countdown(QString());
}

// ---- crash resume: the play position kept every 3 s, and the one offer after an unclean end ----

void TurnRunner::save_play_position() {
    try {
        if (_host.ctx.engine.loaded() && _host.ctx.show.playing_item()) _host.ctx.show.save_position(_host.ctx.engine.time_pos());
    } catch (...) {
        log::exception(lcTurnRunner(), QStringLiteral("save play position"));
    }
}

void TurnRunner::offer_resume() {
    try {
        show::ShowManager& show_mgr = _host.ctx.show;
        playback::PlaybackEngine& engine = _host.ctx.engine;
        const std::optional<qint64> qid = show_mgr.interrupted_item();
        const double pos = show_mgr.interrupted_pos();
        // Whatever follows, the offer is made at most once.
        show_mgr.set_interrupted_item(std::nullopt);
        if (!qid || engine.loaded() || show_mgr.playing_item()) return;
        const double age = host_logic::resume_age(show_mgr.interrupted_at(), _host.ctx.wall_now());
        const std::optional<db::QueueRow> it = _host.ctx.sdb.queue_item(*qid);
        if (!it || !host_logic::resume_offered(age, it->path)) return;
        const QString who = _host.ctx.sdb.singer_name(it->singer_id);
        const host_logic::ResumeOffer offer = host_logic::resume_offer(it->title, who, pos);
        log::warning(lcTurnRunner(), QStringLiteral("Host was closed during '%1' (%2)%3 - offering to resume")
                                    .arg(log::plain(it->title), log::plain(who), offer.at));

        QMessageBox box(&_host.ctx.window);
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("Pick the song back up?"));
        box.setTextFormat(Qt::RichText);
        box.setText(offer.box_text);
        QPushButton* resume = box.addButton(QStringLiteral("Resume the song"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("Not now"), QMessageBox::NoRole);
        box.setDefaultButton(resume);
        box.exec();
        if (box.clickedButton() != resume) {
            _host.ctx.status(offer.declined_line);
            return;
        }
        // The song is loaded at its place, once its file is found; the line comes when it plays.
        start_item(*qid, Resume{offer.seek_to, offer.resumed_line});
    } catch (...) {
        log::exception(lcTurnRunner(), QStringLiteral("offer resume"));
    }
}

}  // namespace velmora::ui
