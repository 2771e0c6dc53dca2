#pragma once
// The hands-on spotlight tour over the live host window: an overlay dims everything but the
// control a step is about, a card beside it explains the step, notices when it is done and
// moves on; Esc or "Skip tour" ends it.

#include "velmora/ui/onboarding/style.h"
#include "velmora/ui/onboarding/tour_targets.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QShortcut;
class QTimer;
class QWidget;

namespace velmora::ui::onboarding {

namespace detail {

class Overlay;

// One step of the tour. Targets, actions and done tests look at the live window each time.
struct Step {
    QString title;
    QString body;  // rich text: <b>, </b> and <br> only
    // The widget to spotlight; may return null or throw (both: no spotlight).
    std::function<QWidget*()> target = {};
    // The card's action button: its label and what it runs.
    std::optional<std::pair<QString, std::function<void()>>> action = std::nullopt;
    // True once the host has done the step.
    std::function<bool()> done = {};
    // Move on by itself 1400 ms after the poll first finds `done` true.
    bool auto_next = false;
    // The widget the step's text sends the host to, when it is not the spotlighted one: the card
    // is laid where it leaves this in sight too.
    std::function<QWidget*()> in_sight = {};
};

}  // namespace detail

class Tour : public QObject {
    Q_OBJECT
public:
    // Builds the card, overlay and keys over the host's window; shows nothing and starts no
    // timer. The window's enabled Escape shortcuts are paused until `stop`.
    explicit Tour(TourTargets* host);

    void start();
    void next();
    void back();
    // Runs the current step's action with the overlay hidden; the step comes back 150 ms later,
    // also when the action throws (the exception then goes on to the caller).
    void do_action();
    // Ends the tour: everything it paused comes back, the overlay and card go, `finished` is
    // emitted and the tour is deleted later. Late timers and calls do nothing afterwards.
    void stop(bool completed);
    bool stopped() const { return _stopped; }

    // Tonight's rotation (singer ids); empty when it cannot be read.
    QList<qint64> rotation_ids() const;
private:
    std::vector<detail::Step> _build_steps();

    void _show_step(bool after_action = false);
public:
    void tick();
private:
    void _style_next(bool strong);
    // The current target in overlay coordinates grown by 6 px; null when there is none, it
    // failed, or it is hidden, under 4 px wide or in another top-level window.
    QRect _target_rect() const;
    // The same for any widget of the window, as a step names it.
    QRect _rect_of(const std::function<QWidget*()>& widget) const;
public:
    // Lays the overlay over the window, cuts the hole, puts the card beside it; steps aside while
    // the window is out of sight or a popup, modal or other dialog is up.
    void place();
private:
    void _esc_pressed();

public:
    bool eventFilter(QObject* obj, QEvent* ev) override;

    TourTargets* host;
    // The window the tour lies over (its parent).
    QWidget* win;
    Colours t;
    int i = 0;
    bool _done_shown = false;
private:
    int _start_singers = 0;
public:
    std::vector<detail::Step> steps;
    QPointer<detail::Overlay> ov;
    QPointer<QFrame> card;
    QLabel* lbl_count = nullptr;
    QLabel* lbl_title = nullptr;
    QLabel* lbl_body = nullptr;
    QPushButton* btn_action = nullptr;
    QLabel* lbl_ok = nullptr;
    QPushButton* btn_skip = nullptr;
    QPushButton* btn_back = nullptr;
    QPushButton* btn_next = nullptr;
    QTimer* poll = nullptr;
private:
    QList<QPointer<QShortcut>> _esc_paused;
public:
    QPointer<QShortcut> esc;

Q_SIGNALS:
    // True when the host went past the last step, false when the tour was skipped.
    void finished(bool completed);

private:
    bool _stopped = false;
};

// The tour running over `win`, or null.
Tour* running_tour(QWidget* win);

}  // namespace velmora::ui::onboarding
