#pragma once
// The step volume control of the host window and the wheel filter that steps a minus/value/plus
// group. Both live on the GUI thread.

#include <QLabel>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace velmora::ui {

class StepVolume;

namespace detail {

// The number of a StepVolume with a faint fill behind it that shows the position in the range.
// A double-click opens the owner's typing box.
class Level : public QLabel {
    Q_OBJECT
public:
    explicit Level(StepVolume* owner);

    StepVolume* owner;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Colours of the level, fixed whatever the theme.
inline constexpr QRgb LEVEL_TRACK = qRgba(128, 128, 128, 41);
inline constexpr QRgb LEVEL_FILL = qRgba(240, 180, 41, 70);
inline constexpr QRgb LEVEL_FILL_OVER = qRgba(224, 138, 60, 90);

// A step button's tooltip with its value line ("Now: 64%") replaced: the hint part before
// "\n\nNow: " is kept; a tooltip that is only a value line has no hint part.
QString with_value_line(const QString& tip, int value);

}  // namespace detail

// A volume that moves only in small steps: "−" and "+" buttons (hold to repeat) around the
// number, which a double-click lets the host type. Offers a slider's calls so it can stand
// wherever a slider would; it does not react to the mouse wheel.
class StepVolume : public QWidget {
    Q_OBJECT
public:
    // A fractional `value` is cut to its integer part; the step is taken as given (even 0).
    explicit StepVolume(int minimum = 0, int maximum = 100, double value = 100, int step = 2,
                        QWidget* parent = nullptr);

    int value() const { return _value; }
    // Rounds half to even, then keeps the value within the range (an inverted range pins the
    // minimum). Emits valueChanged only when the value moved; a value that is not a finite
    // number is ignored.
    void setValue(double v);
    void setRange(int minimum, int maximum);
    int minimum() const { return _min; }
    int maximum() const { return _max; }
    // A step below 1 becomes 1.
    void setSingleStep(int step);
    // Compact: the number is hidden and the buttons are 26 px wide; the value stays readable
    // in the buttons' tooltips.
    void set_compact(bool compact);
    // What a screen reader calls the control ("Karaoke volume"); its buttons become "<what>
    // down" and "<what> up".
    void set_name(const QString& what);
    // The tooltip of the whole control (hides QWidget::setToolTip: call it on a StepVolume*).
    // The usage hint is added; the step buttons also carry the current value.
    void setToolTip(const QString& tip);
    // Opens the modal box in which the host types an exact value.
    void type_value();

    // Amount of one click; the background-music pill steps by it per wheel notch.
    int _step;

    QPushButton* btn_down;
    detail::Level* lbl;
    QPushButton* btn_up;

Q_SIGNALS:
    void valueChanged(int value);

private:
    friend class detail::Level;
    QPushButton* _btn(const QString& text, int sign);
    void _show();

    int _min;
    int _max;
    int _value;
};

// One wheel notch over any widget of a minus/value/plus group is one click of minus (towards
// the user) or plus (away from the user). Small touchpad deltas add up to whole notches. Every
// wheel event over the widgets is consumed. Lives as long as `parent`, or without one as long
// as the first widget.
class WheelStep : public QObject {
    Q_OBJECT
public:
    // Throws ValueError when there is neither a parent nor a widget to live with.
    WheelStep(const QList<QWidget*>& widgets, std::function<void()> minus, std::function<void()> plus,
              QObject* parent = nullptr, bool tip = true);

    bool eventFilter(QObject* obj, QEvent* ev) override;
    // Angle not yet turned into clicks (magnitude below one notch).
    int acc() const { return _acc; }

private:
    std::function<void()> _minus;
    std::function<void()> _plus;
    int _acc = 0;
};

// Added to the tooltips of the widgets a WheelStep watches.
inline const QString WHEEL_HINT = QStringLiteral("(mouse wheel works here too)");

}  // namespace velmora::ui
