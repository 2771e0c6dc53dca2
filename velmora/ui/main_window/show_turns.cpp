// Running turns: starting a singer's song (with the question before an interruption, whose
// fade playback::Interruption runs, and the search for a queued file that moved), closing the turn when the song
// ends, the transport buttons, the auto-play countdown and the Singer Display button.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/library/relocate.h"
#include "velmora/library/silence.h"
#include "velmora/playback/engine.h"
#include "velmora/playback/interruption.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_show.h"
#include "velmora/ui/main_window/library_model.h"
#include "velmora/ui/main_window/library_search.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/wait_estimates.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/waveform/loader.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcTurns, "velmora.ui.main_window")
}  // namespace

double MainWindow::_mono_now() const { return _waits->mono_now(); }

// ---- starting a turn -----------------------------------------------------------------------

void MainWindow::on_next_singer() { start_next(); }

void MainWindow::start_next() {
    const show::NextUp next = show_mgr.next_up();
    if (!next.item) {
        _status_next_has_no_song(next.singer);
        return;
    }
    start_item(next.item->id);
}

void MainWindow::_status_next_has_no_song(std::optional<qint64> sid) {
    status(host_logic::no_song_line(sid, sid ? sdb.singer_name(*sid) : QString()));
}

void MainWindow::start_item(qint64 qid) try {
    _show_started = true;
    cancel_countdown();
    if (engine->loaded) {
        if (settings.get_bool("confirm_interrupt")) {
            const auto answer =
                QMessageBox::question(this, QStringLiteral("Interrupt song?"),
                                      QStringLiteral("A song is playing. Stop it and start this one?"),
                                      QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes) return;
        }
        // The engine's state is read again after the question: the song may have ended meanwhile.
        const double secs = host_logic::interruption_fade(settings["stop_fade_seconds"]);
        if (_interruption_fade().begin(qid, secs)) return;
        // Stopping reports the song's end, which closes the interrupted turn first.
        engine->stop();
    }
    if (const std::optional<db::QueueRow> row = sdb.queue_item(qid); row && is_web_path(row->path)) {
        status(host_logic::old_web_song_line(row->title));
        return;
    }
    const std::optional<db::QueueRow> row = show_mgr.start_item(qid);
    if (!row) return;
    ++_start_gen;
    // The one file test on this thread; any search for a moved file runs on a worker.
    if (!row->path.isEmpty() && QFileInfo::exists(row->path)) {
        _start_row(*row);
        return;
    }
    _relocate_then_start(*row);
} catch (...) {
    _report_failure("start_item", std::current_exception());
}

void MainWindow::_relocate_then_start(const db::QueueRow& row) {
    const int gen = _start_gen;
    QString db_file;
    try {
        db_file = database_file(sdb.con());
    } catch (...) {
        db_file.clear();
    }
    if (db_file.isEmpty()) {
        // A database without a file: no other connection can read it, so it is searched here.
        _relocated(gen, row, library::find_moved_song(row, sdb.con()), QString());
        return;
    }
    auto* relay = new QObject;
    auto found = std::make_shared<std::optional<QString>>();
    auto error = std::make_shared<QString>();
    auto deliver = [relay, win = QPointer<MainWindow>(this), gen, row, found, error] {
        if (win) threads::run_guarded([&] { win->_relocated(gen, row, *found, *error); });
        relay->deleteLater();
    };
    try {
        threads::start_thread(QStringLiteral("relocate"), [db_file, row, found, error, relay,
                                                           deliver = std::move(deliver)] {
            try {
                const std::unique_ptr<SQLite::Database> con = db::connect(db_file);
                *found = library::find_moved_song(row, *con);
            } catch (const std::exception& e) {
                *error = QString::fromUtf8(e.what());
            } catch (...) {
                *error = QStringLiteral("the library could not be searched");
            }
            QMetaObject::invokeMethod(relay, deliver, Qt::QueuedConnection);
        }).detach();
    } catch (...) {
        delete relay;
        throw;
    }
}

void MainWindow::_relocated(int gen, const db::QueueRow& row, const std::optional<QString>& found,
                            const QString& error) {
    safe("start_item", [&] {
        // A newer start marked another row meanwhile, or the turn was closed another way.
        if (gen != _start_gen || show_mgr.playing_item() != row.id) return;
        if (!error.isEmpty()) throw Error(error);
        const std::optional<db::QueueRow> now = _relocate_if_missing(row, found);
        if (!now || !sdb.queue_item(row.id)) {
            // The row went while its file was looked for: nothing plays, so it is not playing.
            show_mgr.finish_item(false);
            return;
        }
        _start_row(*now);
    });
}

std::optional<db::QueueRow> MainWindow::_relocate_if_missing(const db::QueueRow& row,
                                                             const std::optional<QString>& found) {
    if (!found) {
        log::warning(lcTurns(), QStringLiteral("Queued song not found anywhere in the library: %1").arg(log::plain(row.path)));
        return row;
    }
    log::info(lcTurns(),
              QStringLiteral("Relocated queued song %1 -> %2").arg(log::plain(row.path), log::plain(*found)));
    show_mgr.relocate_item(row.id, *found);
    status(host_logic::found_elsewhere_line(row.title));
    return sdb.queue_item(row.id);
}

void MainWindow::_start_row(const db::QueueRow& row) {
    double start = 0.0;
    if (settings.get_bool("skip_silent_start")) {
        try {
            start = library::silence::skip_for(row.path);
        } catch (...) {
            start = 0.0;
        }
    }
    if (!engine->play_file(row.path, row.key, row.tempo != 0 ? row.tempo : 100, start)) {
        show_mgr.finish_item(false);
        status(host_logic::could_not_play_line(row.title));
        return;
    }
    _waits->_learn_changeover();
    _wave_token = waveloader->load(_wave_source(row.path));
    wave->clear();
    {
        const QSignalBlocker quiet(btn_display);
        btn_display->setChecked(false);
        _screens->set_display_on(false);
        btn_display->setText(QStringLiteral("Singer Display: OFF"));
    }
    _screens->update_outputs();
    refresh_all();
}

playback::Interruption& MainWindow::_interruption_fade() {
    if (!_interruption) {
        _interruption = new playback::Interruption(*engine, this);
        connect(_interruption, &playback::Interruption::ready, this, [this](qint64 qid) { start_item(qid); });
    }
    return *_interruption;
}

std::optional<qint64> MainWindow::pending_start() const {
    return _interruption ? _interruption->pending() : std::nullopt;
}

QString MainWindow::_wave_source(const QString& path) {
    if (!engine->media) return path;
    return engine->media->second ? *engine->media->second : engine->media->first;
}

// ---- the end of a song and the transport -----------------------------------------------------

void MainWindow::_on_song_ended(const QString& reason, double played) {
    const std::optional<qint64> playing = show_mgr.playing_item();
    if (playing && (reason == QLatin1String("eof") || reason == QLatin1String("stopped"))) _waits->set_last_song_end(_mono_now());
    if (!playing) {
        _screens->update_outputs();
        return;
    }
    const double threshold = host_logic::setting_number(settings[std::string("sung_threshold_seconds")], 30.0);
    const std::optional<show::EndedTurn> ended = show_mgr.end_turn(reason, played, threshold);
    wave->clear();
    if (ended && ended->row)
        status(host_logic::end_of_song_line(ended->sung, sdb.singer_name(ended->row->singer_id), ended->row->title));
    if (json::truthy(settings[std::string("auto_show_singer_display")]) && reason != QLatin1String("error"))
        btn_display->setChecked(true);
    if (json::truthy(settings[std::string("auto_play_next")]) && reason == QLatin1String("eof")) start_countdown();
    _screens->update_outputs();
    refresh_all();
}

void MainWindow::_on_engine_state() {
    _update_live_labels();
    _screens->update_outputs();
}

void MainWindow::on_play_pause() {
    if (engine->loaded)
        engine->toggle_pause();
    else
        start_next();
}

void MainWindow::on_stop() try {
    cancel_countdown();
    const double secs = host_logic::stop_fade(settings["stop_fade_seconds"]);
    bgm::BackgroundMusic* music = _music->music();
    if (!engine->loaded && music != nullptr && (music->level > 0.5 || music->audible_target() > 0)) {
        music->stop();
        status(QStringLiteral(
            "Background music stopped. It comes back after the next singer, or press Play on the BGM box."));
        return;
    }
    if (engine->loaded) {
        engine->fade_picture = settings.get_bool("stop_fade_picture");
        engine->fade_stop(secs);
    }
} catch (...) {
    _report_failure("on_stop", std::current_exception());
}

void MainWindow::on_stop_all() {
    if (engine->loaded) on_stop();
    if (_music->music() != nullptr) _music->music()->stop();
    status(QStringLiteral("Stopped everything (Ctrl+Shift+S)"));
}

void MainWindow::on_restart() { engine->restart(); }

// ---- the auto-play countdown and Singer Display ----------------------------------------------

void MainWindow::start_countdown() {
    const show::NextUp next = show_mgr.next_up();
    if (!next.item) {
        if (next.singer) _status_next_has_no_song(next.singer);
        return;
    }
    countdown_left = host_logic::countdown_seconds(settings[std::string("auto_play_delay")]);
    count_timer->start();
    _countdown_tick(true);
}

void MainWindow::_countdown_tick(bool initial) {
    if (!initial) --countdown_left;
    if (countdown_left <= 0) {
        cancel_countdown();
        if (!engine->loaded) start_next();
        return;
    }
    const show::NextUp next = show_mgr.next_up();
    const QString line =
        host_logic::countdown_line(next.singer ? sdb.singer_name(*next.singer) : QString(), countdown_left);
    for (OutputWindow* w : _screens->outputs())
        if (w != nullptr) w->break_screen->set_countdown(line);
    statusBar()->showMessage(host_logic::countdown_status(line));
}

void MainWindow::cancel_countdown() {
    if (count_timer->isActive()) count_timer->stop();
    countdown_left = 0;
    for (OutputWindow* w : _screens->outputs())
        if (w != nullptr) w->break_screen->set_countdown(QString());
}

}  // namespace velmora::ui
