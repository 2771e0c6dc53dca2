/*
 * Paints the renderer's image in layers: first the border colour over the whole widget, then the
 * scaled picture, then a black veil for the fade. The renderer is told of the view on
 * construction.
 */
#include "velmora/ui/cdg_view.h"

#include <QPainter>

#include <algorithm>

namespace velmora::ui {

CdgView::CdgView(cdg::CdgRenderer& renderer, QWidget* parent) : QWidget(parent), r(&renderer) {
    renderer.add_view(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A 900 by 432 view allows scales 3 and 2; the smaller wins, giving a 600 by 432 picture at x =
// 150, y = 0.
QRectF CdgView::picture_rect(QSize view) {
    const double w = view.width();
    const double h = view.height();
    const double s = std::min(w / cdg::W, h / cdg::H);
    const double dw = cdg::W * s;
    const double dh = cdg::H * s;
    return QRectF((w - dw) / 2.0, (h - dh) / 2.0, dw, dh);
}

// The cast cuts downward: fade 0.5 gives 127.
int CdgView::veil_alpha(double fade) { return fade < 1.0 ? int(255 * (1.0 - fade)) : 0; }

void CdgView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A renderer gone before its view leaves the view black.
    const bool has_picture = r && !r->img().isNull();
    // The opaque paint attribute stops Qt from clearing the background, so this fill must cover
    // the whole widget.
    p.fillRect(rect(), has_picture ? r->border() : QColor(Qt::black));
    if (has_picture) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(picture_rect(size()), r->img(), QRectF(0, 0, cdg::W, cdg::H));
    }
    const double fade = r ? r->fade() : 1.0;
    if (fade < 1.0) p.fillRect(rect(), QColor(0, 0, 0, veil_alpha(fade)));
}

}  // namespace velmora::ui

#include "moc_cdg_view.cpp"
