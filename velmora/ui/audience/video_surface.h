#pragma once
// The black native child window that a player process draws video into. The surface paints
// nothing but its black background; the player is started with `wid()` and covers the window.
//
// GUI thread only.

#include <QWidget>

namespace velmora::ui {

class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    // The native window id as a plain integer (what a player's "--wid=" takes), read afresh at
    // every call: the window system may give the surface a new window during its life. Asking
    // makes the native window exist; the ancestors stay non-native.
    quint64 wid() const;
};

}  // namespace velmora::ui
