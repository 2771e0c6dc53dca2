/*
 * Fades push buttons into and out of a hover highlight across the application. The event filter
 * turns pointer, enabled and hide events of buttons into a target level, go records it, and tick,
 * on a 25 ms timer, walks the button's "hl" property towards it one level at a time. A second
 * timer runs check_lit every 150 ms while a button is lit, to catch those the pointer left without
 * a Leave event. Each timer stops itself once its table is empty.
 */
#include "velmora/ui/widgets/hoverfx.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/ui/guard.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace velmora::ui::hoverfx {

VELMORA_LOGGER(lcHover, "velmora.ui.hoverfx")

namespace {

const QString FILTER_NAME = QStringLiteral("_vlm_hoverfade");
constexpr char HL[] = "hl";

// Sets the level and re-evaluates the style sheet's property selectors for the button; a
// size that the restyle changed is put back.
void restyle(QPushButton* button, int level) {
    // Setting the property or polishing can run other code that deletes the button, so the guarded
    // pointer is tested after each step.
    QPointer<QPushButton> b(button);
    const QSize min = b->minimumSize();
    const QSize max = b->maximumSize();
    // An invalid QVariant removes the dynamic property, so at level 0 no "hl" selector matches and
    // _level reads 0.
    b->setProperty(HL, level ? QVariant(level) : QVariant());
    if (!b) return;
    b->style()->unpolish(b);
    if (!b) return;
    b->style()->polish(b);
    if (!b) return;
    if (b->minimumSize() != min || b->maximumSize() != max) {
        b->setMinimumSize(min);
        b->setMaximumSize(max);
    }
    b->update();
}

}  // namespace

HoverFade::HoverFade(QCoreApplication* app) : QObject(app) {
    _timer = new QTimer(this);
    _timer->setInterval(25);
    window_guard().connect(_timer, &QTimer::timeout, this, "tick", [this](auto&&...) { tick(); });
    _watch = new QTimer(this);
    _watch->setInterval(150);
    window_guard().connect(_watch, &QTimer::timeout, this, "check_lit", [this](auto&&...) { check_lit(); });
    app->installEventFilter(this);
    if (auto* gui = qobject_cast<QGuiApplication*>(app))
        window_guard().connect(gui, &QGuiApplication::applicationStateChanged, this, "_state_changed",
                               [this](auto&&...) { _state_changed(); });
}

bool HoverFade::eventFilter(QObject* obj, QEvent* ev) {
    const QEvent::Type type = ev->type();
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::EnabledChange && type != QEvent::Hide)
        return false;
    auto* button = qobject_cast<QPushButton*>(obj);
    if (!button) return false;
    try {
        int want = (type == QEvent::Enter && button->isEnabled()) ? STEPS : 0;
        // A button enabled under a resting pointer gets no new Enter, so the cursor's place
        // decides here.
        if (type == QEvent::EnabledChange) want = (button->isEnabled() && cursor_on(button)) ? STEPS : 0;
        go(button, want);
    } catch (...) {
        // An exception must not pass through Qt's event dispatch.
        log::exception(lcHover(), QStringLiteral("hover highlight"));
    }
    return false;
}

// A fade starts from the level now shown, so a reversal turns back from there: a Leave at level 2
// gives 1, then 0.
void HoverFade::go(QPushButton* button, int want) {
    if (want != 0) {
        _lit.insert(button, button);
        if (!_watch->isActive()) _watch->start();
    } else {
        _lit.remove(button);
    }
    const int cur = _level(button);
    // An entry in motion is replaced even when the level already fits; a Leave before the first
    // tick would otherwise leave the target at STEPS and light the button.
    if (cur != want || _moving.contains(button)) {
        _moving.insert(button, Fade{button, cur, want});
        if (!_timer->isActive()) _timer->start();
    }
}

void HoverFade::tick() {
    // The keys are copied because a restyle may add or remove entries during the walk. They serve
    // for lookup and are not dereferenced, so the key of a deleted button does no harm.
    const QList<const QObject*> keys = _moving.keys();
    for (const QObject* key : keys) {
        auto it = _moving.find(key);
        if (it == _moving.end()) continue;
        QPointer<QPushButton> button = it->button;
        if (!button) {
            _moving.erase(it);
            continue;
        }
        const int want = it->want;
        const int level = it->cur + (want > it->cur ? 1 : want < it->cur ? -1 : 0);
        it->cur = level;
        restyle(button, level);
        // The restyle may have run other code: find the entry again.
        it = _moving.find(key);
        if (it == _moving.end()) continue;
        // Read from the entry as it is now: if the restyle led to a new target, the fade goes on
        // towards it.
        if (!button || it->cur == it->want) _moving.erase(it);
    }
    if (_moving.isEmpty()) _timer->stop();
}

void HoverFade::check_lit() {
    const QList<const QObject*> keys = _lit.keys();
    for (const QObject* key : keys) {
        const QPointer<QPushButton> button = _lit.value(key);
        if (!button) {
            _lit.remove(key);
            continue;
        }
        // go with 0 also takes the button out of _lit, which is why this loop too walks a copy of
        // the keys.
        if (!cursor_on(button)) go(button, 0);
    }
    if (_lit.isEmpty()) _watch->stop();
}

// In an inactive application cursor_on is false for every button, so the lit ones start to fade
// without waiting for the watch timer.
void HoverFade::_state_changed() { check_lit(); }

bool HoverFade::cursor_on(QPushButton* button) {
    QPointer<QPushButton> b(button);
    if (!b || !b->isVisible()) return false;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
    // widgetAt gives the topmost widget, so a button covered by another one does not count as
    // under the pointer.
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (!under || !b) return false;
    return under == b || b->isAncestorOf(under);
}

int HoverFade::_level(const QPushButton* button) {
    bool ok = false;
    const int level = button->property(HL).toInt(&ok);
    return ok ? level : 0;
}

bool HoverFade::is_lit(const QPushButton* button) const { return _lit.contains(button); }

HoverFade* install(QCoreApplication* app) {
    if (!app) return nullptr;
    if (auto* found = app->findChild<HoverFade*>(FILTER_NAME, Qt::FindDirectChildrenOnly)) return found;
    try {
        auto* fade = new HoverFade(app);
        fade->setObjectName(FILTER_NAME);
        return fade;
    } catch (...) {
        log::exception(lcHover(), QStringLiteral("couldn't set up the hover highlight"));
        return nullptr;
    }
}

}  // namespace velmora::ui::hoverfx

#include "moc_hoverfx.cpp"
