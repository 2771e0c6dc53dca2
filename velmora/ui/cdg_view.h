#pragma once
// The widget that shows the CD+G renderer's current frame: scaled to fit with its shape kept,
// centred on the border colour, under the renderer's fade. It keeps no picture of its own and
// repaints when the renderer asks (or when Qt needs it).
//
// GUI thread only.

#include "velmora/cdg/renderer.h"

#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QWidget>

namespace velmora::ui {

class CdgView : public QWidget, public cdg::CdgSurface {
    Q_OBJECT
public:
    // Registers the view with the renderer; the renderer does not own it.
    explicit CdgView(cdg::CdgRenderer& renderer, QWidget* parent = nullptr);

    // Where the 300 x 216 picture lands in a view of the given size: the largest scale that
    // fits (not limited to whole multiples), centred between the free sides.
    static QRectF picture_rect(QSize view);
    // Alpha of the black veil over the view at a fade level (0 at 1.0, 255 at 0.0).
    static int veil_alpha(double fade);

    bool shown() const override { return isVisible(); }
    void repaint_later() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<cdg::CdgRenderer> r;
};

}  // namespace velmora::ui
