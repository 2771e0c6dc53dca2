// The tour's construction, its card and navigation, and its end.

#include "velmora/ui/onboarding/tour.h"

#include "velmora/platform/windows/compositing.h"
#include "velmora/ui/onboarding/overlay.h"
#include "velmora/ui/guard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::ui::onboarding {

namespace {

constexpr int CARD_WIDTH = 380;
constexpr int POLL_MS = 400;
constexpr int RESHOW_MS = 150;

// A shortcut that has another key besides Escape does not count, because disabling it would take
// that key away too.
bool is_escape_alone(const QShortcut* s) {
    const QList<QKeySequence> keys = s->keys();
    return keys.size() == 1 && keys.first() == QKeySequence(Qt::Key_Escape);
}

}  // namespace

Tour::Tour(TourTargets* h)
    : QObject(h->services().window), host(h), win(h->services().window), t(_theme(h->services().colours())) {
    _start_singers = int(rotation_ids().size());
    steps = _build_steps();
    // Without a compositor a see-through window is drawn black: the dimming is then drawn inside
    // the window.
    ov = new detail::Overlay(win, t, !platform::translucent_windows());

    // The card is a child of the overlay, so hiding or deleting the overlay does the same to the
    // card.
    card = new QFrame(ov);
    card->setObjectName(QStringLiteral("tourCard"));
    card->setStyleSheet(QStringLiteral("QFrame#tourCard { background:") + t.value(QStringLiteral("panel_bg")) +
                        QStringLiteral("; border:2px solid ") + t.value(QStringLiteral("accent")) +
                        QStringLiteral("; border-radius:10px; } QLabel { background:transparent; }"));
    card->setFixedWidth(CARD_WIDTH);
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(18, 14, 18, 12);
    lay->setSpacing(8);
    lbl_count = new QLabel;
    lbl_count->setStyleSheet(QStringLiteral("color:") + t.value(QStringLiteral("muted_text")) +
                             QStringLiteral("; font-size:9pt;"));
    lbl_title = new QLabel;
    lbl_title->setWordWrap(true);
    lbl_title->setTextFormat(Qt::PlainText);
    lbl_title->setStyleSheet(QStringLiteral("font-size:13pt; font-weight:bold; color:") +
                             t.value(QStringLiteral("accent")) + QStringLiteral(";"));
    lbl_body = new QLabel;
    lbl_body->setWordWrap(true);
    lbl_body->setTextFormat(Qt::RichText);
    btn_action = _accent_btn(QString(), t);
    lbl_ok = new QLabel;
    lbl_ok->setStyleSheet(QStringLiteral("color:#4caf50; font-weight:bold;"));
    btn_skip = _link_btn(QStringLiteral("Skip tour"), t);
    btn_back = new QPushButton(QStringLiteral("Back"));
    btn_next = new QPushButton(QStringLiteral("Next"));
    for (QWidget* x : {static_cast<QWidget*>(lbl_count), static_cast<QWidget*>(lbl_title),
                       static_cast<QWidget*>(lbl_body), static_cast<QWidget*>(btn_action),
                       static_cast<QWidget*>(lbl_ok)})
        lay->addWidget(x);
    // These buttons get the card as their parent only when addLayout joins the row to the card's
    // layout.
    auto* row = new QHBoxLayout;
    row->addWidget(btn_skip);
    row->addStretch(1);
    row->addWidget(btn_back);
    row->addWidget(btn_next);
    lay->addLayout(row);

    poll = new QTimer(this);
    poll->setInterval(POLL_MS);

    window_guard().connect(btn_action, &QPushButton::clicked, this, "do_action", [this] { do_action(); });
    window_guard().connect(btn_skip, &QPushButton::clicked, this, "stop", [this] { stop(false); });
    window_guard().connect(btn_back, &QPushButton::clicked, this, "back", [this] { back(); });
    window_guard().connect(btn_next, &QPushButton::clicked, this, "next", [this] { next(); });
    window_guard().connect(poll, &QTimer::timeout, this, "tick", [this] { tick(); });

    win->installEventFilter(this);

    // Pause the window's own Escape keys (stop sound effects and clips) before ours exists, so
    // only ours fires; exactly these come back at the end.
    for (QShortcut* s : win->findChildren<QShortcut*>())
        if (s->isEnabled() && is_escape_alone(s)) {
            // Only shortcuts enabled now are listed, so one that was already off is not switched
            // on by stop.
            s->setEnabled(false);
            _esc_paused << s;
        }
    esc = new QShortcut(QKeySequence(Qt::Key_Escape), win);
    // Application-wide, so Escape works whichever of the program's windows is active.
    esc->setContext(Qt::ApplicationShortcut);
    window_guard().connect(esc.data(), &QShortcut::activated, this, "_esc_pressed", [this] { _esc_pressed(); });
}

void Tour::start() {
    if (_stopped) return;
    _show_step();
    poll->start();
}

void Tour::next() {
    if (_stopped) return;
    // With five steps i runs from 0 to 4, and next at 4 completes the tour. The size is made
    // signed before the subtraction, so an empty list gives -1 and completes at once.
    if (i >= int(steps.size()) - 1) {
        stop(true);
        return;
    }
    ++i;
    _show_step();
}

void Tour::back() {
    if (_stopped || i <= 0) return;
    --i;
    _show_step();
}

void Tour::do_action() {
    if (_stopped) return;
    const detail::Step& step = steps[std::size_t(i)];
    if (!step.action) return;
    // Takes the card out of sight too, so neither covers what the action opens.
    if (ov) ov->hide();
    // _stopped is tested when the timer fires, since the tour can end during the delay.
    const auto reshow = [this] {
        window_guard().later(RESHOW_MS, this, "do_action", [this] {
            if (!_stopped) _show_step(true);
        });
    };
    // Copied: the action may run a nested event loop during which the tour ends.
    const std::function<void()> run = step.action->second;
    try {
        run();
    } catch (...) {
        reshow();
        throw;
    }
    reshow();
}

void Tour::stop(bool completed) {
    if (_stopped) return;
    // Set first, so a nested call returns at once and running_tour no longer reports this tour
    // while the finished handlers run.
    _stopped = true;
    poll->stop();
    try {
        win->removeEventFilter(this);
        if (esc) {
            // Disabled before the window's own Escape keys return, so ours is not enabled beside
            // them. Deletion is put off because stop may be running inside this shortcut's signal.
            esc->setEnabled(false);
            esc->deleteLater();
        }
        for (const QPointer<QShortcut>& s : _esc_paused)
            if (s) s->setEnabled(true);
    } catch (...) {
        // Whatever could not be restored stays as it is; the tour still ends.
    }
    // Null when the overlay has already been destroyed, for instance together with the window.
    if (ov) {
        ov->hide();
        ov->deleteLater();
    }
    // Directly connected handlers run here in full, a modal finish page included, before the
    // tour's deletion is scheduled.
    Q_EMIT finished(completed);
    deleteLater();
}

Tour* running_tour(QWidget* win) {
    if (!win) return nullptr;
    // Direct children are enough, since the constructor makes the window the tour's parent. A
    // stopped tour stays a child until its deletion, hence the test.
    for (Tour* tour : win->findChildren<Tour*>(Qt::FindDirectChildrenOnly))
        if (!tour->stopped()) return tour;
    return nullptr;
}

}  // namespace velmora::ui::onboarding

#include "moc_tour.cpp"
