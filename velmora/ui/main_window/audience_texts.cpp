// The audience screens' texts: the coming singers on every UP NEXT screen, the singer on stage
// on every audio-only screen, and the one scrolling marquee line, rebuilt from tonight's show
// on every call and handed to every open audience window alike.

#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/tips.h"
#include "velmora/ui/main_window/live_controls.h"
#include "velmora/ui/main_window/wait_estimates.h"

namespace velmora::ui {

// Gathers names, waits, settings and theme colours from the show and hands the same result to
// every open audience window. The marquee's parts are collected in one MarqueeInputs, which
// host_logic::marquee_text turns into the line; the two singer lists go to the break and audio
// screens separately. Nothing is kept between calls, so a change in the show or the settings
// appears on the screens only after another call.
void MainWindow::refresh_display_content() {
    QStringList upcoming_names;
    for (qint64 sid : show_mgr.upcoming(4, false)) upcoming_names << sdb.singer_name(sid);
    const QStringList names = host_logic::break_names(upcoming_names);

    const std::optional<qint64> on_stage = show_mgr.on_stage();
    const std::optional<qint64> playing = show_mgr.playing_item();
    QList<qint64> order = show_mgr.upcoming(200, false);
    // The singer on stage isn't waiting: with 7 on stage, an order of 7, 3, 9 becomes 3, 9.
    if (on_stage) order.removeAll(*on_stage);

    host_logic::MarqueeInputs in;
    // A singer can be on stage with no song playing, so both are needed before the marquee names a
    // current song. If the queue row is gone, the three fields stay empty.
    if (on_stage && playing) {
        if (const std::optional<db::QueueRow> row = sdb.queue_item(*playing)) {
            in.now_name = sdb.singer_name(*on_stage);
            in.now_title = row->title;
            in.now_artist = row->artist;
        }
    }
    if (_live->get_ready_flag()) {
        const QList<qint64> next = show_mgr.upcoming(1, false);
        if (!next.isEmpty()) in.get_ready_name = sdb.singer_name(next.first());
    }
    if (!order.isEmpty()) {
        const bool with_waits = settings.get_bool("marquee_wait_times");
        // Waits are worked out only when the marquee shows them; otherwise the map is empty and
        // each singer goes in without one.
        const QHash<qint64, QString> waits = with_waits ? _waits->estimated_waits(order) : QHash<qint64, QString>();
        for (qint64 sid : order) {
            host_logic::WaitingSinger s;
            s.name = sdb.singer_name(sid);
            // A singer with no estimate still gets a place in the line, just with no wait set.
            if (auto it = waits.constFind(sid); it != waits.constEnd()) s.wait = it.value();
            in.waiting.push_back(s);
        }
    }
    in.numbers = settings.get_bool("marquee_numbers");
    in.prefix = json::to_qstring(settings[std::string("marquee_prefix")]);
    in.message = json::to_qstring(settings[std::string("break_message")]);
    if (settings.get_bool("tip_in_marquee")) in.tip_line = tip_line(tip_entries(settings));
    const QString text = host_logic::marquee_text(in);

    const std::pair<QString, QString> colors{json::to_qstring(_theme.value("marquee_bg", json::Json())),
                                             json::to_qstring(_theme.value("marquee_text", json::Json()))};
    // The list stays empty when nobody is on stage or the name is empty, and it is handed over
    // even so, to replace the singer set by the last call.
    QStringList stage;
    if (on_stage) {
        const QString name = sdb.singer_name(*on_stage);
        if (!name.isEmpty()) stage << name;
    }
    const bool during_songs = json::truthy(settings[std::string("marquee_during_songs")]);
    const double speed = host_logic::setting_number(settings[std::string("marquee_speed")], 2);
    const double pct_break = host_logic::setting_number(settings[std::string("marquee_size_break")], 10);
    const double pct_song = host_logic::setting_number(settings[std::string("marquee_size_song")], 8);
    for (OutputWindow* w : _screens->outputs()) {
        // A slot of outputs() can be null, so each is checked before use.
        if (w == nullptr) continue;
        w->break_screen->set_singers(names);
        w->audio_screen->set_singers(stage);
        w->set_marquee(text, during_songs, colors, speed, pct_break, pct_song);
    }
}

}  // namespace velmora::ui
