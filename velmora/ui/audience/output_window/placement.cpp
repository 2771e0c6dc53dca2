// Where an audience screen is: full screen on a monitor or an ordinary window, shown or hidden,
// brought back when it is lost, and kept in front of the host's window on the host's monitor.
//
// A change of window flags rebuilds the native window, hides a visible window and may give the
// surfaces new native ids: placement changes the flags only when the mode changes, and reacts
// to new ids by restarting the clip player and telling the owner (surfaces_changed).
//
// On X11 the rebuild is late and incomplete: a change of the stays-on-top hint makes the
// toolkit replace the top-level X window at the next show, the X server destroys the child
// windows with the old one, and their widgets keep the dead ids (players attached to them draw
// into nothing, the page stack and the strip show nothing). Every show therefore checks the
// top-level native window; when it is a new one, the child windows are made again inside it.
//
// In a Wayland session a window's position is the compositor's to choose: through XWayland a
// managed X11 window lands beside the host's window on the host's monitor, and takes the
// keyboard. There a full-screen screen is an X11 window outside the window manager, at its
// monitor's place. With Wayland's own windows it is put on its monitor and made full screen
// there, and the keyboard it is given goes back to the window that had it.

#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/output_window/log.h"

#include "velmora/base/log.h"
#include "velmora/ui/guard.h"
#include "velmora/platform/windows/window_system.h"
#include "velmora/ui/audience/output_window/screen_logic.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/widgets/screen_order.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMoveEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace velmora::ui {

namespace {

constexpr Qt::WindowFlags FULL_SCREEN_FLAGS =
    Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus;
// The audience's screens never take the keyboard from the host: not when they appear, not when
// they change mode, not as a window.
constexpr Qt::WindowFlags WINDOWED_FLAGS = Qt::Window | Qt::WindowDoesNotAcceptFocus;
constexpr int SEEN_CHECK_MS = 350;
constexpr int OWNER_AFTER_MOVE_MS = 400;
constexpr int MIN_WINDOWED_WIDTH = 200;

bool wayland_windows() { return platform::windowing() == platform::Windowing::Wayland; }

// A window whose native window was rebuilt while hidden (its flags changed) comes up at the
// geometry that native window was made with, not at the one set since (Qt 6.8): a full-screen
// screen is given its monitor again once it is shown.
void cover_monitor(QWidget& w, const QRect& monitor) {
    if (w.geometry() != monitor) w.setGeometry(monitor);
}

Qt::WindowFlags full_screen_flags() {
    if (platform::windowing() == platform::Windowing::XWayland) return FULL_SCREEN_FLAGS | Qt::X11BypassWindowManagerHint;
    return FULL_SCREEN_FLAGS;
}

}  // namespace

void OutputWindow::_set_flags(Qt::WindowFlags flags) { setWindowFlags(flags); }

std::pair<quint64, quint64> OutputWindow::_surface_ids() const { return {video->wid(), fx_surface->wid()}; }

void OutputWindow::place(int screen_idx) {
    const QList<QScreen*> screens = screens_in_order();
    const bool was_visible = isVisible();
    const std::pair<quint64, quint64> before = _surface_ids();
    bool rebuilt = false;
    _placing = true;

    if (screen_idx >= 0 && screen_idx < screens.size()) {
        screen_index = screen_idx;
        if (!_full_mode) {
            if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) setWindowState(Qt::WindowNoState);
            _set_flags(full_screen_flags());
            _full_mode = true;
            rebuilt = true;
        }
        // The whole monitor, task-bar area included.
        if (wayland_windows()) setScreen(screens[screen_idx]);
        setGeometry(screens[screen_idx]->geometry());
    } else {
        screen_index = -1;
        if (windowState() & Qt::WindowFullScreen) setWindowState(windowState() & ~Qt::WindowFullScreen);
        if (_full_mode) {
            _set_flags(WINDOWED_FLAGS);
            _full_mode = false;
            rebuilt = true;
        }
        if (width() < MIN_WINDOWED_WIDTH) resize(960, 540);
        keep_on_screen();
    }
    // The rebuilt native window has no owner yet.
    if (rebuilt) _owned_by.reset();

    if (was_visible) {
        if (screen_index >= 0 && wayland_windows())
            showFullScreen();
        else
            show();
        if (screen_index >= 0 && !wayland_windows()) cover_monitor(*this, screens[screen_index]->geometry());
        _renew_native_surfaces();
        if (screen_index >= 0) {
            raise();
            window_guard().later(SEEN_CHECK_MS, this, "make_sure_seen", [this] { make_sure_seen(); });
        }
    }
    _placing = false;
    _resize_marquee();
    window_guard().later(0, this, "keep_above_host", [this] { keep_above_host(); });
    surfaces_moved(before);
    if (rebuilt) Q_EMIT window_rebuilt();
}

void OutputWindow::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (!visible || _placing) return;
    const std::pair<quint64, quint64> before = _surface_ids();
    if (_renew_native_surfaces()) surfaces_moved(before);
}

bool OutputWindow::_renew_native_surfaces() {
    QWindow* top = windowHandle();
    if (!top || !top->handle()) return false;
    const quintptr now = top->winId();
    const quintptr was = std::exchange(_top_native, now);
    if (was == 0 || was == now) return false;
    // Destroying a window destroys the windows inside it and hides it; creating it again
    // creates them again (their widgets learn the new ids) but shows only what is shown again.
    // Since Qt 6.8 destroying a native window also hides its widget for good. Where Qt makes
    // the siblings of a native widget native too (the program asks it not to; a bare
    // application does), the stack and all its pages are native: the page on show would stay
    // hidden, and the stack show its black background. So every native widget that was shown
    // is shown again, parents before their children.
    QList<QWidget*> shown_widgets;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->testAttribute(Qt::WA_NativeWindow) && !w->isHidden()) shown_widgets << w;
    const QList<QWindow*> inside = top->findChildren<QWindow*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWindow* child : inside) {
        const bool shown = child->isVisible();
        child->destroy();
        child->create();
        if (shown) child->setVisible(true);
    }
    for (QWidget* w : shown_widgets)
        if (w->isHidden()) w->show();
    log::info(lcOutput(), QStringLiteral("Vid %1 has a new native window; its inner windows were made again")
                              .arg(index + 1));
    return !inside.isEmpty();
}

bool OutputWindow::surfaces_moved(std::pair<quint64, quint64> before) {
    if (_surface_ids() == before) return false;
    log::info(lcOutput(), QStringLiteral("Vid %1 native surfaces changed; reattaching players").arg(index + 1));
    // A player that was never started is left to start_fx_player, which starts its one process
    // on the current id.
    if (_fx_process_started) fx->reattach(qint64(fx_surface->wid()));
    Q_EMIT surfaces_changed();
    return true;
}

void OutputWindow::make_sure_seen() {
    if (screen_index < 0 || !_full_mode || !_live_wanted) return;
    const QList<QScreen*> screens = screens_in_order();
    if (screen_index >= screens.size()) return;
    const QRect monitor = screens[screen_index]->geometry();
    // Wayland tells no window where it is: only on which monitor, and whether it is full screen.
    const bool wayland = wayland_windows();
    if (wayland ? isVisible() && !isMinimized() && isFullScreen() && screen() == screens[screen_index]
                : screen_logic::seen(monitor, geometry(), isVisible(), isMinimized()))
        return;
    log::info(lcOutput(),
              QStringLiteral("Vid %1 was not showing after going full screen; reopening it").arg(index + 1));
    hide();
    setWindowState(Qt::WindowNoState);
    if (wayland) setScreen(screens[screen_index]);
    setGeometry(monitor);
    if (wayland)
        showFullScreen();
    else
        show();
    if (!wayland) cover_monitor(*this, monitor);
    raise();
}

void OutputWindow::keep_on_screen() {
    QList<QRect> available;
    for (QScreen* s : screens_in_order()) available << s->availableGeometry();
    if (!screen_logic::reachable(frameGeometry(), available)) bring_into_view();
}

void OutputWindow::bring_into_view() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    if (_full_mode) {
        if (windowState() & Qt::WindowFullScreen) setWindowState(windowState() & ~Qt::WindowFullScreen);
        _set_flags(WINDOWED_FLAGS);
        _full_mode = false;
        screen_index = -1;
        QTimer::singleShot(0, this, [this] { Q_EMIT window_rebuilt(); });
    }
    setGeometry(screen_logic::into_view(primary->availableGeometry()));
}

void OutputWindow::set_live(bool visible) {
    _live_wanted = visible;
    if (visible && !isVisible()) {
        const QList<QScreen*> screens = screens_in_order();
        const bool on_monitor = screen_index >= 0 && screen_index < screens.size();
        if (on_monitor) {
            if (wayland_windows()) setScreen(screens[screen_index]);
            setGeometry(screens[screen_index]->geometry());
        }
        if (on_monitor && wayland_windows())
            showFullScreen();
        else
            show();
        if (on_monitor && !wayland_windows()) cover_monitor(*this, screens[screen_index]->geometry());
        raise();
    } else if (!visible && isVisible()) {
        hide();
    }
}

std::optional<QPoint> OutputWindow::_owner_center() const {
    if (!owner_center) return std::nullopt;
    return owner_center();
}

void OutputWindow::keep_above_host() {
    if (owner_hwnd == 0 || _full_mode || !isVisible()) return;
    try {
        const std::optional<QPoint> centre = _owner_center();
        QScreen* host_monitor = centre ? QGuiApplication::screenAt(*centre) : nullptr;
        const bool on_host_monitor = host_monitor != nullptr && host_monitor == screen();
        const qint64 wanted = screen_logic::wanted_owner(owner_hwnd, on_host_monitor);
        if (_owned_by && *_owned_by == wanted) return;
        set_owner(winId(), WId(wanted));  // winId() makes the native window
        _owned_by = wanted;
    } catch (...) {
        log::exception(lcOutput(), QStringLiteral("keep singer screen above the Host"));
    }
}

void OutputWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    window_guard().later(0, this, "keep_above_host", [this] { keep_above_host(); });
}

void OutputWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!_own_timer) {
        _own_timer = new QTimer(this);
        _own_timer->setSingleShot(true);
        _own_timer->setInterval(OWNER_AFTER_MOVE_MS);
        window_guard().connect(_own_timer, &QTimer::timeout, this, "keep_above_host", [this] { keep_above_host(); });
    }
    _own_timer->start();
}

}  // namespace velmora::ui
