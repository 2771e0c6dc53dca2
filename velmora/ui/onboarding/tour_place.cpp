// Keeping the overlay over the host window, the hole over the step's control and the card
// beside it.

#include "velmora/ui/onboarding/tour.h"

#include "velmora/ui/onboarding/overlay.h"
#include "velmora/ui/onboarding/tour_geometry.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>

namespace velmora::ui::onboarding {

namespace {

// A popup, a modal widget or another visible dialog of the program is up.
bool something_else_up(const QWidget* win, const QWidget* ov) {
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != win && w != ov && w->isVisible() && w->isWindow() && qobject_cast<QDialog*>(w)) return true;
    return false;
}

}  // namespace

void Tour::place() {
    if (_stopped || !ov || !card) return;
    if (win->isMinimized() || !win->isVisible()) {
        ov->hide();
        return;
    }
    if (something_else_up(win, ov)) {
        if (ov->isVisible()) ov->hide();
        return;
    }
    // A window of its own lies over the window's inside on the screen; a child widget fills it.
    const QRect want = ov->isWindow() ? QRect(win->mapToGlobal(QPoint(0, 0)), win->size()) : win->rect();
    if (ov->geometry() != want) ov->setGeometry(want);
    const QRect own(QPoint(0, 0), want.size());
    const QRect hole = _target_rect() & own;
    if (hole != ov->hole()) ov->set_hole(hole);
    card->adjustSize();
    card->move(card_position(want.width(), want.height(), card->width(), card->height(), ov->hole(),
                             _rect_of(steps[std::size_t(i)].in_sight) & own));
    ov->keep_clear(card->geometry());
    if (!ov->isVisible()) ov->show();
    ov->raise();
}

}  // namespace velmora::ui::onboarding
