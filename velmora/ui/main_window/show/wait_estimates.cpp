// Wait estimates and the changeover they are built on: the bounded changeover, its learning
// from the gap between one song's end and the next song's start, and the marquee's wait texts.

#include "velmora/ui/main_window/show/wait_estimates.h"

#include "velmora/config/settings.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/host_logic_lists.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora::ui {

WaitEstimates::WaitEstimates(Host host) : _host(std::move(host)) {}

void WaitEstimates::learn_changeover() {
    // Each song end teaches at most once, whether or not its gap is then learned.
    const std::optional<double> ended = std::exchange(_last_song_end, std::nullopt);
    if (!ended) return;
    const std::optional<double> learned = host_logic::learn_changeover(changeover(), _host.ctx.mono_now() - *ended);
    if (!learned) return;
    _host.ctx.settings.set(config::setting::ChangeoverSeconds, *learned);
    _host.ctx.settings.save_async();
}

double WaitEstimates::changeover() { return _host.ctx.settings.get(config::setting::ChangeoverSeconds); }

QHash<qint64, QString> WaitEstimates::estimated_waits(const QList<qint64>& order) {
    const double changeover_s = changeover();
    // Unlike the rotation's tooltips, the marquee counts the rest of a song only while a queued
    // song plays (not a loaded song of a sound pad or a preview).
    double remaining = 0.0;
    const playback::PlaybackEngine* engine = &_host.ctx.engine;
    if (engine && engine->loaded() && _host.ctx.show.playing_item())
        remaining = std::max(0.0, engine->duration() - engine->time_pos());
    std::vector<std::pair<qint64, double>> waits;
    for (const show::Wait& w : _host.ctx.show.wait_list(remaining, changeover_s)) waits.emplace_back(w.singer_id, w.seconds);
    return host_logic::wait_texts(waits, order);
}

QString WaitEstimates::_fmt_wait(double sec) { return host_logic::fmt_wait(sec); }

}  // namespace velmora::ui
