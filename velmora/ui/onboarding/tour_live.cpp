// A step on the card, the poll that notices it is done, the Next button's look, the target's
// place, the window watch and the Esc key.

#include "velmora/ui/onboarding/tour.h"

#include "velmora/ui/onboarding/overlay.h"
#include "velmora/ui/guard.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace velmora::ui::onboarding {

namespace {

constexpr int AUTO_NEXT_MS = 1400;

}  // namespace

// Fills the card for step `i`. `after_action` leaves out the check on arrival: a step that is
// already done then shows no "Already done", `_done_shown` stays false, and the next tick()
// announces it and may move on by itself.
void Tour::_show_step(bool after_action) {
    if (_stopped || !card) return;
    const detail::Step& step = steps[std::size_t(i)];
    _done_shown = false;
    lbl_count->setText(QStringLiteral("Getting started  \u2022  %1 of %2").arg(i + 1).arg(steps.size()));
    lbl_title->setText(step.title);
    lbl_body->setText(step.body);
    btn_action->setVisible(step.action.has_value());
    if (step.action) btn_action->setText(step.action->first);
    const bool already = step.done && !after_action && step.done();
    lbl_ok->setVisible(already);
    lbl_ok->setText(already ? QStringLiteral("\u2713 Already done.") : QString());
    _done_shown = already;
    btn_back->setEnabled(i > 0);
    btn_next->setText(i == int(steps.size()) - 1 ? QStringLiteral("Finish") : QStringLiteral("Next"));
    // A step without a check has nothing to wait for, so its Next is strong from the start.
    _style_next(already || !step.done);
    card->adjustSize();
    place();
}

// `_done_shown` works as a latch: once the check has returned true it is not called again for this
// showing, so the message and the timer come once. place() runs on every tick, which lets the hole
// follow a target that moved without any event of the window.
void Tour::tick() {
    if (_stopped) return;
    const detail::Step& step = steps[std::size_t(i)];
    if (step.done && !_done_shown && step.done()) {
        _done_shown = true;
        lbl_ok->setText(QStringLiteral("\u2713 Nice, that's done."));
        lbl_ok->show();
        _style_next(true);
        if (step.auto_next) {
            // The index is kept so that a late timer cannot skip a step: if the user presses Next
            // on step 0 within the 1400 ms, `i` is 1 and `at` is 0, and nothing happens.
            const int at = i;
            window_guard().later(AUTO_NEXT_MS, this, "tick", [this, at] {
                if (!_stopped && i == at) next();
            });
        }
    }
    place();
}

void Tour::_style_next(bool strong) {
    if (_stopped) return;
    btn_next->setStyleSheet(strong ? QStringLiteral("QPushButton { background:") + t.value(QStringLiteral("accent")) +
                                         QStringLiteral("; color:") + t.value(QStringLiteral("accent_text")) +
                                         QStringLiteral("; font-weight:bold; border:none; border-radius:5px; "
                                                        "padding:6px 16px; }")
                                   : QStringLiteral("padding:6px 16px;"));
}

QRect Tour::_target_rect() const { return _rect_of(steps[std::size_t(i)].target); }

// An empty rectangle means no spotlight, and a widget function that throws counts as one without a
// widget. The window() test also rules out a dock floating in a window of its own, and mapTo()
// needs it because `win` must be an ancestor. A 200 x 30 widget at (100, 50) gives 212 x 42 at
// (94, 44).
QRect Tour::_rect_of(const std::function<QWidget*()>& widget) const {
    if (!widget) return {};
    QWidget* w = nullptr;
    try {
        w = widget();
    } catch (...) {
        return {};
    }
    if (!w || !w->isVisible() || w->width() < 4 || w->window() != win) return {};
    // The overlay's origin is the window's inner top-left corner.
    return QRect(w->mapTo(win, QPoint(0, 0)), w->size()).adjusted(-6, -6, 6, 6);
}

bool Tour::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == win && !_stopped) {
        switch (ev->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            // A filter sees the event before the window handles it, so the placing is put off
            // until the window has its new state. Returning false below lets the event through.
            window_guard().later(0, this, "place", [this] { place(); });
            break;
        default:
            break;
        }
    }
    return false;
}

void Tour::_esc_pressed() {
    if (_stopped) return;
    // While a modal widget is up, Esc is left to it and the tour goes on.
    if (!QApplication::activeModalWidget()) stop(false);
}

}  // namespace velmora::ui::onboarding
