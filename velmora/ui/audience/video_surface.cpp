#include "velmora/ui/audience/video_surface.h"

#include <QColor>
#include <QPalette>

namespace velmora::ui {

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
}

quint64 VideoSurface::wid() const { return quint64(winId()); }

}  // namespace velmora::ui

#include "moc_video_surface.cpp"
