// Keeping the host window, its floating panels and the singer screens where the host can see
// and reach them: the re-fit after a layout change, the host's monitor, the monitor a singer
// screen may use, freeing the host's monitor from a full-screen singer screen, and the 3 s
// safety net.

#include "velmora/ui/main_window/frame/window_layout.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/main_window/frame/host_logic_layout.h"
#include "velmora/ui/widgets/screen_order.h"

#include <QDateTime>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

namespace velmora::ui {

VELMORA_LOGGER(lcScreen, "velmora.ui.main_window")

namespace {

// In Qt, resize() sets the size without the window frame while move() places the frame's corner,
// so callers work out a placement from both frameGeometry() and size().
void place(QWidget* w, const host_logic::Placement& p) {
    w->resize(p.size);
    w->move(p.pos);
}

// Wall-clock time with the milliseconds kept as a fraction: 1500 ms gives 1.5.
double now_seconds() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

void WindowLayout::refit_to_screen() {
    // Posted with no delay instead of run in place, so that a layout change still under way in the
    // caller can finish before sizes are read.
    _host.ctx.later(0, this, "refit_to_screen", [this] {
        try {
            QMainWindow& w = _host.ctx.window;
            QScreen* scr = w.screen();
            const std::optional<QRect> avail = scr ? std::optional<QRect>(scr->availableGeometry()) : std::nullopt;
            // Compares the smallest height the panels allow with the monitor's free height. The
            // waveform is the one panel given up, and nothing here shows it again.
            if (avail && host_logic::too_short(w.minimumSizeHint().height(), *avail)) {
                if (QDockWidget* wave_dock = _docks.value(QStringLiteral("waveform"))) wave_dock->hide();
                log::info(lcScreen(),
                          QStringLiteral("Screen too short for every panel: hid the waveform (View menu brings it back)"));
            }
            if (w.isMaximized()) {
                // A maximized window is fitted by leaving that state and maximizing again 60 ms
                // later. It returns here because the placement below is for normal windows only.
                w.showNormal();
                _host.ctx.later(60, this, "refit_to_screen", [this] { _host.ctx.window.showMaximized(); });
                return;
            }
            if (!avail) return;
            if (const auto fix = host_logic::refit_normal({w.frameGeometry(), w.size()}, *avail)) place(&w, *fix);
        } catch (...) {
            log::exception(lcScreen(), QStringLiteral("refit to screen"));
        }
    });
}

// The window counts as being on the monitor judged by the centre of its frame, so one that
// straddles two monitors still gets a single answer. The index is a place in screens_in_order(),
// and a failure gives -1.
int WindowLayout::host_screen_index() {
    try {
        std::vector<QRect> monitors;
        for (QScreen* s : screens_in_order()) monitors.push_back(s->geometry());
        return host_logic::host_screen_index(monitors, _host.ctx.window.frameGeometry().center());
    } catch (...) {
        return -1;
    }
}

int WindowLayout::safe_screen(int idx) {
    // A negative index asks for no monitor, so it gives -1 without the status message: -3 comes
    // back as -1, and the host's monitor is not looked up.
    if (idx < 0) return -1;
    const int safe = host_logic::safe_screen(idx, host_screen_index());
    if (safe < 0) {
        log::info(lcScreen(),
                  QStringLiteral("Singer screen was set to Host's own monitor (%1) - opening it as a window instead")
                      .arg(idx));
        _host.ctx.status(QStringLiteral("The singer screen's monitor is the one Host is on, so it opens as a window "
                                        "instead of full screen. Drag it onto the TV and maximize it there, or "
                                        "choose the TV's monitor on the \"Video Outputs\" page of Settings."));
    }
    return safe;
}

// `why` does two jobs: it helps decide which screens are freed, and the exact text "double-click"
// picks the quieter ending that leaves the host window where it is. The function handles every
// matching output, so one call is enough. The lambda holds `why` by reference and so relies on
// running before this call returns.
void WindowLayout::free_host_screen(const QString& why) {
    _host.ctx.guarded("free_host_screen", [this, &why] {
        const bool double_click = why == QStringLiteral("double-click");
        const int host = host_screen_index();
        int freed = 0;
        for (OutputWindow* ow : _host.ctx.outputs) {
            if (!ow || !host_logic::frees_screen(why, ow->screen_index, host)) continue;
            // Read before bring_into_view(), which may replace the native windows; the comparison
            // further down needs the old ids.
            const std::pair<quint64, quint64> before{ow->video->wid(), ow->fx_surface->wid()};
            // Remembered first because a change of window type can hide the window. A screen that
            // was hidden is still freed and counted, but is not shown.
            const bool visible = ow->isVisible();
            ow->bring_into_view();
            if (visible) {
                ow->show();
                // In front, but the keyboard stays with the host window.
                if (double_click) {
                    ow->raise();
                    _host.ctx.later(150, ow, "free_host_screen", [ow] { ow->raise(); });
                }
            }
            ++freed;
            // A change of window type may give the surfaces new native windows: the clip player
            // moves to the new one without waiting, and the screen's other players follow the signal.
            const std::pair<quint64, quint64> after{ow->video->wid(), ow->fx_surface->wid()};
            // A new id on either surface is enough. The clip player moves only if it already has a
            // window, while the signal goes out in both cases.
            if (after != before) {
                if (ow->fx && ow->fx->wid().has_value()) ow->fx->move_to_window(static_cast<qint64>(after.second));
                Q_EMIT ow->surfaces_changed();
            }
        }
        if (freed == 0) return;
        if (double_click) {
            log::info(lcScreen(), QStringLiteral("Singer screen made a normal window (double-click)"));
            _host.ctx.status(QStringLiteral("The singer screen is a normal window again. Drag it onto the TV and "
                                        "maximize it there for full screen."));
        } else {
            log::info(lcScreen(), QStringLiteral("Singer screen moved off Host's monitor (%1)").arg(why));
            // The singer screen was covering the host window, so here the host window is brought
            // forward and given the keyboard, unlike after a double-click.
            _host.ctx.window.raise();
            _host.ctx.window.activateWindow();
            _host.ctx.status(QStringLiteral("The singer screen was covering Host, so it's a normal window again. "
                                        "Drag it onto the TV and maximize it there for full screen."));
        }
    });
}

// The two phases have separate try blocks, so a failure in the singer screen check does not stop
// the window and panels from being pulled back.
void WindowLayout::keep_on_screen() {
    QMainWindow& w = _host.ctx.window;
    // Phase 1: a visible singer screen full screen on the host's monitor is made a window.
    try {
        const int host = host_screen_index();
        // The test for 0 or more matters: with an unknown host monitor (-1), an output whose
        // screen_index is also -1 would otherwise match and count as covering the host.
        if (host >= 0 && !w.isMinimized()) {
            bool covered = false;
            for (OutputWindow* ow : _host.ctx.outputs)
                if (ow && ow->isVisible() && ow->screen_index == host) covered = true;
            if (covered) free_host_screen(QStringLiteral("covering Host"));
        }
    } catch (...) {
        log::exception(lcScreen(), QStringLiteral("singer screen cover check"));
    }

    // Phase 2: the main window and its floating panels back inside their monitors.
    try {
        // This ends the whole phase, so floating panels are not checked either while the main
        // window is minimized or full screen.
        if (w.isMinimized() || w.isFullScreen()) return;
        QScreen* scr = w.screen();
        if (!scr) scr = QGuiApplication::primaryScreen();
        if (!scr) return;
        const QRect avail = scr->availableGeometry();
        if (w.isMaximized()) {
            const double now = now_seconds();
            if (host_logic::refit_maximized_due(w.minimumSizeHint().width(), w.frameGeometry(), avail, now,
                                                _last_onscreen_fix)) {
                // Noted before the re-fit is posted, and handed to refit_maximized_due() on the
                // next pass along with the current time, so that it can space out re-fits that
                // briefly un-maximize the window.
                _last_onscreen_fix = now;
                log::info(lcScreen(), QStringLiteral("Window wider than the screen - re-fitting it"));
                refit_to_screen();
            }
        } else if (const auto fix = host_logic::pull_back({w.frameGeometry(), w.size()}, avail)) {
            place(&w, *fix);
            log::info(lcScreen(), QStringLiteral("Main window was past the screen edge - moved it back"));
        }
        for (const char* key : host_logic::DOCK_KEYS) {
            QDockWidget* dock = _docks.value(QString::fromLatin1(key));
            if (!dock || !dock->isFloating() || !dock->isVisible()) continue;
            QScreen* own = dock->screen();
            // Each panel is measured against the monitor it is on. With the host on a monitor
            // covering x 0 to 1919, a panel at x 2000 on the next one is in place, though it lies
            // outside the host's area. The host's monitor stands in only when the panel reports
            // none.
            const QRect area = (own ? own : scr)->availableGeometry();
            if (const auto fix = host_logic::pull_back_panel({dock->frameGeometry(), dock->size()}, area)) {
                place(dock, *fix);
                log::info(lcScreen(), QStringLiteral("Panel '%1' was off screen - moved it back").arg(dock->windowTitle()));
            }
        }
    } catch (...) {
        log::exception(lcScreen(), QStringLiteral("keep on screen"));
    }
}

}  // namespace velmora::ui
