/*
 * A percentage stepper, made of two buttons around a level bar, and a separate wheel filter that
 * calls two given functions. Clicks and typed numbers go through setValue, which bounds the value,
 * refreshes the widgets with _show and only then emits valueChanged, and only for a real change.
 * The level bar keeps no number of its own and reads its owner's when it paints. WheelStep does
 * not depend on the stepper.
 */
#include "velmora/ui/widgets/stepper.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/ui/widgets/number_box.h"
#include "velmora/ui/guard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora::ui {

VELMORA_LOGGER(lcStepper, "velmora.ui.stepper")

namespace {

const QString USAGE_HINT =
    QStringLiteral("Click \u2212 / + for small steps (hold to keep going). Double-click the number to type it.");
// with_value_line finds the old value line by this text, so it must match the line appended there.
const QString VALUE_MARK = QStringLiteral("\n\nNow: ");
constexpr int WHEEL_NOTCH = 120;
constexpr int BUTTON_WIDTH = 30;
constexpr int COMPACT_BUTTON_WIDTH = 26;

// A double kept inside int's range, so that converting it is defined.
double to_int_range(double v) { return std::clamp(v, double(INT_MIN), double(INT_MAX)); }

}  // namespace

namespace detail {

// Replaces the value line of a tip instead of adding another: "Louder", a blank line and "Now:
// 40%" become the same with "Now: 45%".
QString with_value_line(const QString& tip, int value) {
    static const QRegularExpression only_value(QStringLiteral("\\ANow: -?\\d+%\\z"));
    QString hint = tip;
    const qsizetype at = tip.indexOf(VALUE_MARK);
    if (at >= 0) hint = tip.left(at);
    // A tip that is nothing but a value line has no blank line before it, so the mark does not
    // find it.
    if (only_value.match(hint).hasMatch()) hint.clear();
    const QString line = QStringLiteral("Now: %1%").arg(value);
    return hint.isEmpty() ? line : hint + QStringLiteral("\n\n") + line;
}

Level::Level(StepVolume* owner_) : QLabel(), owner(owner_) {
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(52);
}

void Level::paintEvent(QPaintEvent* event) {
    // At least 1, so that equal bounds do not divide by zero.
    const double span = std::max(1, owner->_max - owner->_min);
    const double frac = std::clamp((double(owner->_value) - owner->_min) / span, 0.0, 1.0);
    {
        // This painter must end before QLabel::paintEvent opens its own on the same widget, hence
        // the inner block. The label's text then lands on top of the bar.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r = QRectF(rect()).adjusted(1, 3, -1, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(LEVEL_TRACK));
        p.drawRoundedRect(r, 4, 4);
        p.setBrush(QColor::fromRgba(owner->_value > 100 ? LEVEL_FILL_OVER : LEVEL_FILL));
        p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * frac, r.height()), 4, 4);
    }
    QLabel::paintEvent(event);
}

void Level::mouseDoubleClickEvent(QMouseEvent*) { owner->type_value(); }

}  // namespace detail

StepVolume::StepVolume(int minimum, int maximum, double value, int step, QWidget* parent)
    : QWidget(parent), _step(step), _min(minimum), _max(maximum) {
    // The start value is cut, not rounded: 49.9 gives 49. NaN and infinity start at the minimum.
    const double whole = std::isfinite(value) ? std::trunc(to_int_range(value)) : double(minimum);
    _value = std::max(minimum, std::min(maximum, int(whole)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    btn_down = _btn(QStringLiteral("\u2212"), -1);
    lbl = new detail::Level(this);
    btn_up = _btn(QStringLiteral("+"), +1);
    row->addWidget(btn_down);
    row->addWidget(lbl);
    row->addWidget(btn_up);
    // Needs both buttons and the label, so it comes last.
    _show();
}

QPushButton* StepVolume::_btn(const QString& text, int sign) {
    auto* b = new QPushButton(text);
    b->setFixedWidth(BUTTON_WIDTH);
    // A held button sends clicked again and again, first after 400 ms and then every 90 ms, and
    // each one is a full step.
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(400);
    b->setAutoRepeatInterval(90);
    b->setFocusPolicy(Qt::NoFocus);
    // The sheet's side padding of push buttons would leave a 26 px button no room for its sign;
    // everything else about the look still comes from the application's sheet.
    b->setStyleSheet(QStringLiteral("QPushButton { padding-left: 0px; padding-right: 0px; }"));
    // The sum is made in double, so a value near the end of int's range cannot overflow before
    // setValue bounds it.
    window_guard().connect(b, &QPushButton::clicked, this, "setValue",
                           [this, sign] { setValue(double(_value) + double(sign) * _step); });
    return b;
}

void StepVolume::setValue(double v) {
    if (!std::isfinite(v)) return;
    const int rounded = int(text::round_half_even_int(to_int_range(v)));
    const int clamped = std::max(_min, std::min(_max, rounded));
    // An unchanged value sends no signal, so a slot that sets the same value back does not start a
    // loop.
    if (clamped == _value) return;
    _value = clamped;
    _show();
    Q_EMIT valueChanged(clamped);
}

void StepVolume::setRange(int minimum, int maximum) {
    _min = minimum;
    _max = maximum;
    setValue(_value);
    // Needed even when the value stays: at 100, raising the maximum from 100 to 150 must enable
    // the plus button.
    _show();
}

// A step of 0 or less becomes 1, so plus goes on raising the value.
void StepVolume::setSingleStep(int step) { _step = std::max(1, step); }

void StepVolume::set_compact(bool compact) {
    // Without the label there is no number to see or double-click; the buttons' tips still tell
    // the value.
    lbl->setVisible(!compact);
    const int w = compact ? COMPACT_BUTTON_WIDTH : BUTTON_WIDTH;
    btn_down->setFixedWidth(w);
    btn_up->setFixedWidth(w);
}

void StepVolume::set_name(const QString& what) {
    setAccessibleName(what);
    btn_down->setAccessibleName(what + QStringLiteral(" down"));
    btn_up->setAccessibleName(what + QStringLiteral(" up"));
}

// QWidget's setToolTip is not virtual, so a call through a QWidget pointer does not come here and
// leaves the buttons and the label as they were.
void StepVolume::setToolTip(const QString& tip) {
    const QString full = tip.isEmpty() ? USAGE_HINT : tip + QStringLiteral("\n\n") + USAGE_HINT;
    QWidget::setToolTip(full);
    btn_down->setToolTip(full);
    lbl->setToolTip(full);
    btn_up->setToolTip(full);
    // The new tips have just overwritten the buttons' value lines; this puts them back.
    _show();
}

void StepVolume::_show() {
    lbl->setText(QStringLiteral("%1%").arg(_value));
    for (QPushButton* b : {btn_down, btn_up}) b->setToolTip(detail::with_value_line(b->toolTip(), _value));
    btn_down->setEnabled(_value > _min);
    btn_up->setEnabled(_value < _max);
    lbl->update();
}

void StepVolume::type_value() {
    const QString label = QStringLiteral("Volume (") + QString::number(_min) + QLatin1Char('-') +
                          QString::number(_max) + QStringLiteral("%):");
    // Cancelling leaves the value and sends no signal.
    if (const std::optional<int> typed = ask_whole(window(), QStringLiteral("Volume"), label, _value, _min, _max))
        setValue(*typed);
}

// Without a given parent the filter belongs to the first widget and goes with it, which ends the
// wheel steps on the others too.
WheelStep::WheelStep(const QList<QWidget*>& widgets, std::function<void()> minus, std::function<void()> plus,
                     QObject* parent, bool tip)
    : QObject(parent ? parent : (widgets.isEmpty() ? nullptr : widgets.first())),
      _minus(std::move(minus)),
      _plus(std::move(plus)) {
    if (!QObject::parent()) throw ValueError(QStringLiteral("a wheel step filter needs a parent or a widget"));
    for (QWidget* w : widgets) {
        w->installEventFilter(this);
        if (!tip) continue;
        const QString current = w->toolTip();
        // A widget that already carries the hint does not get it twice.
        if (current.endsWith(WHEEL_HINT)) continue;
        w->setToolTip(current.isEmpty() ? WHEEL_HINT : current + QLatin1Char('\n') + WHEEL_HINT);
    }
}

bool WheelStep::eventFilter(QObject*, QEvent* ev) {
    if (ev->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(ev);
    // Gathered in a wide integer: one event's delta can be anything an int holds.
    long long acc = (long long)_acc + wheel->angleDelta().y();
    // What is left below a notch waits for the next event: 90 and then 60 call plus once and keep
    // 30. A turn of -240 calls minus twice.
    while (acc >= WHEEL_NOTCH || acc <= -WHEEL_NOTCH) {
        const int step = acc > 0 ? 1 : -1;
        acc -= step * WHEEL_NOTCH;
        // Caught for each step, so one failure neither stops the remaining steps nor reaches Qt's
        // event dispatch.
        try {
            (step > 0 ? _plus : _minus)();
        } catch (...) {
            log::exception(lcStepper(), QStringLiteral("wheel step failed"));
        }
    }
    _acc = int(acc);
    // Accepted and consumed, so neither the widget nor a scroll area around it scrolls as well.
    wheel->accept();
    return true;
}

}  // namespace velmora::ui

#include "moc_stepper.cpp"
