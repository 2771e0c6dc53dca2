/*
 * Puts the music button and the volume stepper in one frame and turns vertical wheel movement over
 * it into volume steps.
 */
#include "velmora/ui/bgm/pill.h"

#include "velmora/ui/widgets/stepper.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWheelEvent>

namespace velmora::ui {

BgmPill::BgmPill(QPushButton* button, StepVolume* volume, QWidget* parent) : QFrame(parent), _vol(volume) {
    setObjectName(QStringLiteral("bgmPill"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(3);
    row->addWidget(button);
    row->addWidget(volume);
}

void BgmPill::wheelEvent(QWheelEvent* event) {
    // The size of the turn is ignored: each event moves one step, and a purely sideways one moves
    // none but is still accepted.
    const int dy = event->angleDelta().y();
    if (dy != 0) _vol->setValue(_vol->value() + (dy > 0 ? _vol->_step : -_vol->_step));
    event->accept();
}

}  // namespace velmora::ui
