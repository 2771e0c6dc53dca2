#pragma once
// The background-music pill of the transport bar: the music button and its volume stepper side
// by side; a wheel turn anywhere over it steps the volume.

#include <QFrame>

class QPushButton;

namespace velmora::ui {

class StepVolume;

class BgmPill : public QFrame {
    Q_OBJECT
public:
    BgmPill(QPushButton* button, StepVolume* volume, QWidget* parent = nullptr);

    StepVolume* volume() const { return _vol; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    StepVolume* _vol;
};

}  // namespace velmora::ui
