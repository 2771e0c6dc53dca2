// The UP NEXT screen's background: its load off the GUI thread, the cache of the last choice,
// and handing it to the break screens.

#include "velmora/ui/main_window/frame/break_background.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/config/settings.h"
#include "velmora/display/bgloop.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace velmora::ui {

namespace {
// Shows the chosen background from a one-entry cache and fills that cache from a worker thread.
// apply_break_video either hands out the cached frames or starts a load; on_bg_loaded stores the
// result and calls it again, which then finds the cache filled.
VELMORA_LOGGER(lcBreakBg, "velmora.ui.main_window")
}  // namespace

BreakBackground::BreakBackground(Host host) : _host(std::move(host)) {
    _host.ctx.connect(this, &BreakBackground::bg_loaded, this, "on_bg_loaded", &BreakBackground::on_bg_loaded,
                      Qt::QueuedConnection);
}

void BreakBackground::apply_break_video() {
    config::Settings& settings = _host.ctx.settings;
    const QString choice = settings.get(config::setting::BreakVideo);
    const double dim = settings.get(config::setting::BreakVideoDim) / 100.0;
    const QString fit = settings.get(config::setting::BreakVideoFit);

    // A change of dim or fit alone ends here: the kept frames are handed out again with the new
    // values, such as 40 percent as 0.4.
    if (_bg_choice == choice) {
        for (OutputWindow* w : _host.ctx.outputs)
            if (w) w->break_screen->set_background(_bg_frames, _bg_fps, dim, fit);
        return;
    }
    if (_bg_loading == choice) return;
    _bg_loading = choice;
    // A load that ends after the window has gone emits nothing.
    const QString ffmpeg_path = _host.ctx.ffmpeg;
    try {
        threads::run_then<display::Frames>(
            QString(), this,
            [choice, ffmpeg_path] {
                try {
                    return display::load(choice, ffmpeg_path);
                } catch (...) {
                    const std::exception_ptr e = std::current_exception();
                    log::warning(lcBreakBg(), QStringLiteral("Couldn't load the UP NEXT background %1: %2")
                                                  .arg(host_logic::quoted(choice), error_message(e)));
                    // An empty result still reaches on_bg_loaded, which clears the loading mark;
                    // without it this choice would count as loading for good.
                    return display::Frames{};
                }
            },
            [this, choice](display::Frames r) { Q_EMIT bg_loaded(choice, r.frames, r.fps); });
    } catch (...) {
        // No result will come from a load that never started, so the mark is cleared and a later
        // call can try again.
        _bg_loading.reset();
        throw;
    }
}

void BreakBackground::on_bg_loaded(const QString& choice, const QList<QByteArray>& frames, double fps) {
    // If B was chosen while A loads, A's result leaves the mark on B and is dropped below.
    if (_bg_loading == choice) _bg_loading.reset();
    if (choice != _host.ctx.settings.get(config::setting::BreakVideo)) return;
    if (!choice.isEmpty() && frames.isEmpty())
        _host.ctx.status(QStringLiteral("Couldn't load that background. The UP NEXT screen keeps its plain colour."));
    // A failed load is cached as well, with no frames, so it isn't repeated at each call.
    _bg_choice = choice;
    _bg_frames = frames;
    _bg_fps = fps;
    apply_break_video();
}

}  // namespace velmora::ui
