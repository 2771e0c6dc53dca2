#pragma once
// The host window's background-music control: the music button and the music volume stepper
// side by side in one small frame, so they read as one control. The host window makes the frame
// glow while music plays through a style sheet on "QFrame#bgmPill"; the pill draws nothing
// itself. The mouse wheel anywhere over it turns the music volume. GUI thread only.

#include <QFrame>

class QWheelEvent;

namespace velmora::ui {
class StepVolume;
}

namespace velmora::ui::bgm_window {

class BgmPill : public QFrame {
    Q_OBJECT
public:
    // Takes `button` and then `stepper` into a row of its own (they become its children).
    BgmPill(QWidget* button, StepVolume* stepper, QWidget* parent = nullptr);

    // The volume stepper the wheel turns.
    StepVolume* stepper;

protected:
    // One step of the stepper per wheel event, whatever its size (a wheel notch and one small
    // touchpad event alike): up when turned away from the user, down toward; a sideways scroll
    // changes nothing. The event is always taken, so it never scrolls what lies behind.
    void wheelEvent(QWheelEvent* e) override;
};

}  // namespace velmora::ui::bgm_window
