/*
 * Paints the dimming and shapes the mask that lets clicks through the hole. A new hole, a card
 * moving on or off the hole and a resize each rebuild the mask from the stored rectangles.
 */
#include "velmora/ui/onboarding/overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace velmora::ui::onboarding::detail {

Overlay::Overlay(QWidget* win, const Colours& theme, bool inside)
    : QWidget(win, inside ? Qt::WindowFlags() : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      _theme(theme) {
    if (inside) {
        // Drawn over its siblings in the window's own picture: nothing of it is opaque but the dimming.
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        // Hidden explicitly, so showing the parent does not bring it up too.
        hide();
        return;
    }
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void Overlay::set_hole(const QRect& r) {
    _hole = r;
    _masked = true;
    _apply_mask();
    update();
}

void Overlay::keep_clear(const QRect& r) {
    if (r == _keep) return;
    // The old place counts too: a card leaving the hole must have its patch taken out of the mask
    // again.
    const bool was_in_hole = _keep.intersects(_hole);
    _keep = r;
    if (_masked && (was_in_hole || _keep.intersects(_hole))) _apply_mask();
}

// With a 200x50 hole at (100,100) and a 380x200 card at (250,120), the 50x30 overlap at (250,120)
// goes back into the mask and the rest of the hole stays open. With a null hole the mask covers
// the whole overlay.
void Overlay::_apply_mask() {
    const QRegion whole(QRect(QPoint(0, 0), size()));
    if (_hole.isNull()) {
        setMask(whole);
        return;
    }
    QRegion m = whole.subtracted(QRegion(_hole));
    if (_keep.intersects(_hole)) m = m.united(QRegion(_keep & _hole));
    setMask(m);
}

void Overlay::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (_masked) _apply_mask();
}

void Overlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    dim.addRect(QRectF(rect()));
    if (!_hole.isNull()) {
        QPainterPath cut;
        // Cleared 2 px beyond the hole, with the 3 px frame centred 3 px beyond it, so the mask
        // does not cut into the frame.
        cut.addRoundedRect(QRectF(_hole.adjusted(-2, -2, 2, 2)), 8, 8);
        dim = dim.subtracted(cut);
    }
    p.fillPath(dim, QColor(0, 0, 0, 165));
    if (!_hole.isNull()) {
        p.setPen(QPen(QColor(_theme.value(QStringLiteral("accent"))), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(_hole.adjusted(-3, -3, 3, 3), 8, 8);
    }
}

}  // namespace velmora::ui::onboarding::detail
