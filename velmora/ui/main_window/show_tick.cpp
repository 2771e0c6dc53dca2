// The show's heartbeat and read-outs: the 100 ms tick (time label, waveform cursor, GET READY,
// the idle update offer), the key, tempo and sync pills with the Play/Pause caption and the
// now-playing line (redrawn on events, never from the tick), and the waveform and song-length
// handlers (a library change is library_panel.cpp's).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/frame.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_lists.h"
#include "velmora/ui/main_window/host_logic_show.h"
#include "velmora/ui/main_window/next_song_check.h"
#include "velmora/ui/main_window/update_offers.h"
#include "velmora/ui/widgets/waveform.h"

#include <QLabel>
#include <QPushButton>

namespace velmora::ui {

namespace {

// Two paths keep the host's read-outs current. The timer path reads the engine's position and
// updates time, colour and waveform; it remembers the last colour and GET READY state, so the
// style and the display content are touched only on a change. The event path redraws pills,
// caption and song line from the engine, or takes key and tempo from the next queued song when
// none is loaded. Waveform peaks and song lengths come in through their own handlers, peaks
// matched by token and lengths by file path.
VELMORA_LOGGER(lcTick, "velmora.ui.main_window")

QString theme_colour(const json::Json& theme, const char* key, const char* fallback) {
    // A theme that is no object, a missing key and a value that is no string all end at the
    // fallback. A string is returned unchecked, even an empty one.
    if (theme.is_object()) {
        const auto it = theme.find(key);
        if (it != theme.end() && it->is_string()) return json::to_qstring(*it);
    }
    return QString::fromLatin1(fallback);
}

}  // namespace

void MainWindow::_tick() {
    // One failing step ends only this tick: the error is logged and the next tick starts afresh,
    // instead of an exception leaving a timer handler.
    try {
        if (_updates) _updates->offer_before_first_song();
        const playback::PlaybackEngine& e = *engine;
        const double long_song = host_logic::setting_number(settings[std::string("long_song_seconds")], 300.0);
        const host_logic::TimeColours colours{theme_colour(theme, "accent", "#f0a020"),
                                              theme_colour(theme, "long_song", "#e05555"),
                                              theme_colour(theme, "muted_text", "#8a90a2")};
        bool ready = false;
        if (e.loaded) {
            const host_logic::TimeLook look =
                host_logic::time_look(true, e.time_pos, e.duration, _next_check->next_duration(), long_song, colours);
            _time_color(look.colour);
            lbl_time->setText(look.text);
            wave->set_position(e.time_pos, e.duration);
            ready = look.get_ready;
        }
        // Acts on the change, not the state: ten ticks in a row with `ready` true refresh the
        // display once. As `ready` starts false and is set only for a loaded song, unloading
        // during GET READY also brings one refresh, which clears it.
        if (ready != _get_ready) {
            _get_ready = ready;
            refresh_display_content();
        }
        if (!engine->loaded) {
            const host_logic::TimeLook look =
                host_logic::time_look(false, 0.0, 0.0, _next_check->next_duration(), long_song, colours);
            _time_color(look.colour);
            lbl_time->setText(look.text);
        }
    } catch (...) {
        log::exception(lcTick(), QStringLiteral("tick"));
    }
}

void MainWindow::_time_color(const QString& col) {
    // The tick asks for a colour ten times a second, and setting a style sheet makes Qt restyle
    // the label, so a repeated colour stops here. This holds only while the label's colour is set
    // through this method.
    if (_last_time_col == col) return;
    _last_time_col = col;
    lbl_time->setStyleSheet(QStringLiteral("color:") + col + QStringLiteral(";"));
}

void MainWindow::_update_live_labels() {
    const QString acc = theme_colour(theme, "accent", "#f0a020");
    // Key 0 and tempo 100 stand when no song is loaded and nobody is up next.
    qint64 k = 0;
    qint64 t = 100;
    if (engine->loaded) {
        k = engine->key;
        t = engine->tempo;
    } else if (const std::optional<db::QueueRow> item = show_mgr.next_up().item) {
        k = item->key;
        t = item->tempo;
    }
    const host_logic::PillLook key = host_logic::key_pill(k, acc, PILL_CSS);
    lbl_key->setText(key.text);
    lbl_key->setStyleSheet(key.style);
    const host_logic::PillLook tempo = host_logic::tempo_pill(t, acc, PILL_CSS);
    lbl_tempo->setText(tempo.text);
    lbl_tempo->setStyleSheet(tempo.style);
    const host_logic::PillLook sync = host_logic::sync_pill(engine->audio_delay_ms, acc, PILL_CSS);
    lbl_sync->setText(sync.text);
    lbl_sync->setStyleSheet(sync.style);
    btn_play->setText(host_logic::play_caption(engine->loaded, engine->paused));
    if (!engine->loaded) {
        lbl_now->setText(QStringLiteral("-"));
        return;
    }
    // A loaded song that is no queued one (or whose row went) leaves the line as it was.
    if (const std::optional<qint64> playing = show_mgr.playing_item()) {
        // The row is looked up afresh, since the playing item's id can outlive its row in the
        // queue.
        if (const std::optional<db::QueueRow> row = sdb.queue_item(*playing))
            lbl_now->setText(
                host_logic::now_playing_line(sdb.singer_name(row->singer_id), row->artist, row->title, engine->paused));
    }
}

void MainWindow::on_wave_seek(double t) { engine->seek(t); }

void MainWindow::_on_wave_ready(int tok, const QList<double>& peaks) {
    // Peaks for an earlier request can arrive late: with `_wave_token` at 5, a result carrying 4
    // is dropped and the current waveform stays.
    if (tok == _wave_token) wave->set_peaks(peaks);
}

void MainWindow::_on_duration(const QString& path, double dur) {
    // Stored before the refresh is scheduled, so the redrawn lists can read the new length.
    sdb.update_durations_for_path(path, dur);
    schedule_refresh();
}

}  // namespace velmora::ui
