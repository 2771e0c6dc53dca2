// The show's heartbeat and read-outs (SongControls, song_controls.h): the 100 ms tick (time
// label, waveform cursor, GET READY, the moment for the idle update offer), the key, tempo and
// sync pills with the Play/Pause caption and the now-playing line (redrawn on events, never from
// the tick), and the waveform strip's seek.

#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/config/theme.h"

#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/show/host_logic_lists.h"
#include "velmora/ui/main_window/show/host_logic_show.h"
#include "velmora/ui/main_window/show/next_song_check.h"
#include "velmora/ui/widgets/blocks.h"
#include "velmora/ui/widgets/elided_text.h"
#include "velmora/ui/widgets/waveform.h"

#include <QLabel>
#include <QPushButton>

namespace velmora::ui {

namespace {

VELMORA_LOGGER(lcTick, "velmora.ui.main_window")


}  // namespace

// Runs the read-outs in one guarded pass: anything thrown on the way is logged and ends this tick
// only, so the next one starts afresh. While a song is loaded the engine supplies position and
// length; otherwise the label gets its idle look from the next song's length.
void SongControls::tick() {
    try {
        Q_EMIT ticked();
        const playback::PlaybackEngine& e = _host.ctx.engine;
        const json::Json& theme = _host.ctx.theme;
        const double long_song = _host.ctx.settings.get(config::setting::LongSongSeconds);
        const host_logic::TimeColours colours{config::theme_colour(theme, "accent"),
                                              theme_colour(theme, "long_song", "#e05555"),
                                              theme_colour(theme, "muted_text", "#8a90a2")};
        // Stays false with no song loaded, so a song that ends or is stopped during GET READY
        // takes the notice down at the next tick.
        bool ready = false;
        if (e.loaded()) {
            const host_logic::TimeLook look =
                host_logic::time_look(true, e.time_pos(), e.duration(), _host.next_check.next_duration(), long_song, colours);
            _time_color(look.colour);
            _host.ui.lbl_time->setText(look.text);
            _host.strip.wave->set_position(e.time_pos(), e.duration());
            ready = look.get_ready;
        }
        // The audience screens are notified only when the flag flips, not ten times a second. The
        // flag is stored first, so whoever answers the notice through get_ready_flag() reads the
        // new value.
        if (ready != _get_ready) {
            _get_ready = ready;
            _host.ctx.display_content_changed();
        }
        // The engine is asked again here: if the song was unloaded since the first check, the idle
        // look replaces the one just written.
        if (!e.loaded()) {
            const host_logic::TimeLook look =
                host_logic::time_look(false, 0.0, 0.0, _host.next_check.next_duration(), long_song, colours);
            _time_color(look.colour);
            _host.ui.lbl_time->setText(look.text);
        }
    } catch (...) {
        log::exception(lcTick(), QStringLiteral("tick"));
    }
}

// Skips the style sheet when the colour is unchanged, since the tick calls this every time. The
// first call has no stored colour to match, so it always writes: "#e05555" becomes
// "color:#e05555;".
void SongControls::_time_color(const QString& col) {
    if (_last_time_col == col) return;
    _last_time_col = col;
    _host.ui.lbl_time->setStyleSheet(QStringLiteral("color:") + col + QStringLiteral(";"));
}

void SongControls::update_live_labels() {
    const playback::PlaybackEngine& engine = _host.ctx.engine;
    const QString acc = config::theme_colour(_host.ctx.theme, "accent");
    // Key 0 and tempo 100 stand when no song is loaded and nobody is next. Otherwise the loaded
    // song's values win over the next queued one's: with nothing loaded and a next row at key -2
    // and tempo 95, the pills are built from -2 and 95.
    qint64 k = 0;
    qint64 t = 100;
    if (engine.loaded()) {
        k = engine.key();
        t = engine.tempo();
    } else if (const std::optional<db::QueueRow> item = _host.ctx.show.next_up().item) {
        k = item->key;
        t = item->tempo;
    }
    const host_logic::PillLook key = host_logic::key_pill(k, acc, PILL_CSS);
    _host.ui.lbl_key->setText(key.text);
    _host.ui.lbl_key->setStyleSheet(key.style);
    const host_logic::PillLook tempo = host_logic::tempo_pill(t, acc, PILL_CSS);
    _host.ui.lbl_tempo->setText(tempo.text);
    _host.ui.lbl_tempo->setStyleSheet(tempo.style);
    // The offset belongs to the show, not to a song, so it is read from the engine whether or not
    // one is loaded.
    const host_logic::PillLook sync = host_logic::sync_pill(engine.audio_delay_ms(), acc, PILL_CSS);
    _host.ui.lbl_sync->setText(sync.text);
    _host.ui.lbl_sync->setStyleSheet(sync.style);
    _host.ui.btn_play->setText(host_logic::play_caption(engine.loaded(), engine.paused()));
    if (!engine.loaded()) {
        set_elided_text(_host.ui.lbl_now, QStringLiteral("-"));
        return;
    }
    // A loaded song that is no queued one (or whose row went) leaves the line as it was.
    if (const std::optional<qint64> playing = _host.ctx.show.playing_item()) {
        if (const std::optional<db::QueueRow> row = _host.ctx.sdb.queue_item(*playing))
            set_elided_text(_host.ui.lbl_now, host_logic::now_playing_line(_host.ctx.sdb.singer_name(row->singer_id),
                                                                           row->artist, row->title, engine.paused()));
    }
}

// Only the engine moves here; the strip's cursor follows when the next tick reads time_pos().
void SongControls::on_wave_seek(double t) { _host.ctx.engine.seek(t); }

}  // namespace velmora::ui
