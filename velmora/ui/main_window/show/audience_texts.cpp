// The audience screens' texts: the coming singers on every UP NEXT screen, the singer on stage
// on every audio-only screen, and the one scrolling marquee line, rebuilt from tonight's show
// on every call and handed to every open audience window alike; the host's look at who sings
// next, the NEXT UP panel, and tonight's singer names (the check of the next song's file is
// next_song_check.cpp).

#include "velmora/ui/main_window/show/audience_texts.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"

#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/tips.h"
#include "velmora/ui/main_window/show/next_song_check.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/show/wait_estimates.h"

#include <QLabel>

namespace velmora::ui {

// Reads the show, the database and the settings on each call and pushes the resulting texts to the
// NEXT UP label and the output windows. It keeps no copy of them, so a change shows only after the
// matching refresh method runs again. refresh_next_up() also tells the next-song check and the
// turn runner what the host now sees, while refresh_display_content() builds one set of texts and
// gives it to every output.
AudienceTexts::AudienceTexts(Host host) : _host(std::move(host)) {}

void AudienceTexts::refresh_next_up() {
    const show::NextUp next = _host.ctx.show.next_up();
    const QString name = next.singer ? _host.ctx.sdb.singer_name(*next.singer) : QString();
    const double limit = _host.ctx.settings.get(config::setting::LongSongSeconds);
    // Uses the problem known at this point; the check hears of this `next` only afterwards,
    // through next_up_shown().
    const QString html = host_logic::next_up_html(next.singer, name, next.item, _host.ctx.theme, limit,
                                                  _host.next_check.next_problem());
    _host.next_check.next_up_shown(next);
    _host.turns.next_up_shown(next.item);
    // The label may be null. The check and the turn runner have been told by then, so they do not
    // depend on it.
    if (_host.ui.lbl_next) {
        _host.ui.lbl_next->setTextFormat(Qt::RichText);
        _host.ui.lbl_next->setText(html);
    }
}

QStringList AudienceTexts::singer_names_tonight() {
    QStringList names;
    for (qint64 sid : _host.ctx.show.rotation()) names << _host.ctx.sdb.singer_name(sid);
    return names;
}

void AudienceTexts::refresh_display_content() {
    config::Settings& settings = _host.ctx.settings;
    db::ShowDB& sdb = _host.ctx.sdb;
    show::ShowManager& show_mgr = _host.ctx.show;

    QStringList upcoming_names;
    for (qint64 sid : show_mgr.upcoming(4, false)) upcoming_names << sdb.singer_name(sid);
    const QStringList names = host_logic::break_names(upcoming_names);

    const std::optional<qint64> on_stage = show_mgr.on_stage();
    const std::optional<qint64> playing = show_mgr.playing_item();
    // Up to 200 waiting singers for the marquee, against four asked for the break screen. The
    // singer on stage is taken out, as the now-singing part names them.
    QList<qint64> order = show_mgr.upcoming(200, false);
    if (on_stage) order.removeAll(*on_stage);

    host_logic::MarqueeInputs in;
    // Both a singer on stage and a playing item are needed. If the item's row can't be found, the
    // three now fields stay empty.
    if (on_stage && playing) {
        if (const std::optional<db::QueueRow> row = sdb.queue_item(*playing)) {
            in.now_name = sdb.singer_name(*on_stage);
            in.now_title = row->title;
            in.now_artist = row->artist;
        }
    }
    if (_host.song_controls.get_ready_flag()) {
        const QList<qint64> next = show_mgr.upcoming(1, false);
        if (!next.isEmpty()) in.get_ready_name = sdb.singer_name(next.first());
    }
    if (!order.isEmpty()) {
        const bool with_waits = settings.get(config::setting::MarqueeWaitTimes);
        // Waits are worked out only when the setting asks for them. Otherwise the hash is empty,
        // the lookup below finds nothing and every singer is listed without a wait. The same goes
        // for a single singer missing from it: with order {3, 8} and a wait for 3 alone, 8 appears
        // by name only.
        const QHash<qint64, QString> waits =
            with_waits ? _host.waits.estimated_waits(order) : QHash<qint64, QString>();
        for (qint64 sid : order) {
            host_logic::WaitingSinger s;
            s.name = sdb.singer_name(sid);
            if (auto it = waits.constFind(sid); it != waits.constEnd()) s.wait = it.value();
            in.waiting.push_back(s);
        }
    }
    using namespace config;
    in.numbers = settings.get(setting::MarqueeNumbers);
    in.prefix = settings.get(setting::MarqueePrefix);
    in.message = settings.get(setting::BreakMessage);
    if (settings.get(setting::TipInMarquee)) in.tip_line = tip_line(tip_entries(settings));
    const QString text = host_logic::marquee_text(in);

    const std::pair<QString, QString> colors{config::theme_colour(_host.ctx.theme, "marquee_bg"),
                                             config::theme_colour(_host.ctx.theme, "marquee_text")};
    // Stays empty when nobody is on stage or the name is empty. The empty list is still handed to
    // the audio screens below, so that an earlier singer's name is replaced.
    QStringList stage;
    if (on_stage) {
        const QString name = sdb.singer_name(*on_stage);
        if (!name.isEmpty()) stage << name;
    }
    const bool during_songs = settings.get(setting::MarqueeDuringSongs);
    const double speed = settings.get(setting::MarqueeSpeed);
    const double pct_break = settings.get(setting::MarqueeSizeBreak);
    const double pct_song = settings.get(setting::MarqueeSizeSong);
    for (OutputWindow* w : _host.ctx.outputs) {
        // The list of outputs may hold null entries, which are passed over.
        if (w == nullptr) continue;
        w->break_screen->set_singers(names);
        w->audio_screen->set_singers(stage);
        w->set_marquee(text, during_songs, colors, speed, pct_break, pct_song);
    }
}

}  // namespace velmora::ui
