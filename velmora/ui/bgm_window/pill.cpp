/*
 * Puts a button and a volume stepper into one framed row and turns vertical wheel movement over
 * the frame into changes of the stepper's value.
 */
#include "velmora/ui/bgm_window/pill.h"

#include "velmora/base/threads.h"
#include "velmora/ui/widgets/stepper.h"

#include <QHBoxLayout>
#include <QWheelEvent>

namespace velmora::ui::bgm_window {

BgmPill::BgmPill(QWidget* button, StepVolume* stepper_, QWidget* parent) : QFrame(parent), stepper(stepper_) {
    setObjectName(QStringLiteral("bgmPill"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(3);
    row->addWidget(button);
    row->addWidget(stepper);
}

void BgmPill::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy != 0) {
        threads::run_guarded([this, dy] {
            // Only the sign of dy counts: 120 and 8 both add _step once, and -120 takes it off
            // once.
            stepper->setValue(stepper->value() + (dy > 0 ? stepper->_step : -stepper->_step));
        });
    }
    e->accept();
}

}  // namespace velmora::ui::bgm_window

#include "moc_pill.cpp"
