#include "velmora/ui/audience/video_surface.h"

#include "velmora/base/log.h"
#include "velmora/platform/windows/child_windows.h"
#include "velmora/ui/guard.h"

#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcVideoSurface, "velmora.ui.video_surface")
}  // namespace

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NativeWindow, true);
    setAttribute(Qt::WA_DontCreateNativeAncestors, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(backgroundRole(), QColor(QStringLiteral("black")));
    setPalette(pal);
    // Beats an application style sheet that gives widgets another background. A sheet with a
    // background turns the automatic fill off, so the style paints the sheet's black instead;
    // without that the surface would paint nothing and show whatever lies beneath it.
    setStyleSheet(QStringLiteral("background: black;"));
    setAttribute(Qt::WA_StyledBackground, true);
    setMinimumSize(32, 18);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) qApp->installNativeEventFilter(this);
}

quint64 VideoSurface::wid() const { return quint64(winId()); }

bool VideoSurface::event(QEvent* e) {
    if (e->type() == QEvent::WinIdChange) watch_children();
    return QWidget::event(e);
}

void VideoSurface::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    watch_children();
    queue_map();
}

void VideoSurface::watch_children() {
    const WId id = internalWinId();
    if (id == 0 || id == _watched) return;
    _watched = id;
    _own_reports = platform::watch_children(id);
}

bool VideoSurface::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    using platform::ChildEvent;
    const ChildEvent kind = platform::child_event(type, message, _watched);
    if (kind == ChildEvent::NONE) return false;
    // The player maps its new window itself right after making and placing it: the look comes
    // a turn later, and a window it mapped meanwhile is left alone. (One mapped before the
    // player got to it is drawn into and follows the surface's size all the same.)
    if (kind == ChildEvent::CREATED || kind == ChildEvent::CONFIGURED || kind == ChildEvent::UNMAPPED) queue_map();
    // Reports added here are kept from Qt, which never asked for them: it goes on seeing only
    // what it did before.
    return _own_reports;
}

void VideoSurface::queue_map() {
    if (_map_queued) return;
    _map_queued = true;
    window_guard().post(this, "map_children", [this] {
        _map_queued = false;
        map_children();
    });
}

void VideoSurface::map_children() {
    const WId id = internalWinId();
    if (!isVisible() || id == 0) return;
    if (const int n = platform::map_unmapped_children(id); n > 0)
        log::info(lcVideoSurface(), QStringLiteral("mapped %1 unmapped player window(s) inside video surface %2")
                                        .arg(n)
                                        .arg(quint64(id)));
}

}  // namespace velmora::ui

#include "moc_video_surface.cpp"
