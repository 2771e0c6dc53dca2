#pragma once
// The black native child window that a player process draws video into. The surface paints
// nothing but its black background; the player is started with `wid()` and covers the window.
//
// On X11 the player makes a window of its own inside the surface and maps it itself. Now and
// then (a player that starts late, once the surface is already shown) that window stays
// unmapped: the player draws every frame into it and the screen shows black. While shown, the
// surface is told of its child windows and maps any that are still unmapped one turn of the
// event loop after they were made, resized or unmapped, and when it is shown.
//
// GUI thread only.

#include <QAbstractNativeEventFilter>
#include <QWidget>

namespace velmora::ui {

class VideoSurface : public QWidget, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    // The native window id as a plain integer (what a player's "--wid=" takes), read afresh at
    // every call: the window system may give the surface a new window during its life. Asking
    // makes the native window exist; the ancestors stay non-native.
    quint64 wid() const;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
    // Asks for the reports of the child windows of the current native window (once per window).
    void watch_children();
    // Maps the player's windows on the next turn of the event loop (once however often asked).
    void queue_map();
    void map_children();

    WId _watched = 0;          // the native window whose child windows are reported
    bool _own_reports = false;  // the reports were added here, not asked for by Qt
    bool _map_queued = false;
};

}  // namespace velmora::ui
