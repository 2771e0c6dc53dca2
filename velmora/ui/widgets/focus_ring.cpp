#include "velmora/ui/widgets/focus_ring.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/ui/guard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QSplitter>

namespace velmora::ui::focus_ring {

VELMORA_LOGGER(lcFocusRing, "velmora.ui.focus_ring")

namespace {

const QString RING_NAME = QStringLiteral("focusRing");
const QString FOLLOWER_NAME = QStringLiteral("_vlm_focusring");
constexpr qreal CORNER = 6.0;

// Where the ring of `w` lives: the nearest of its window, a parent with a native window of its
// own (a dock beside the video surfaces: a ring drawn by the window would stand under it) and the
// view of a scroll area around it (the ring scrolls with the control and is cut where the view
// ends). A splitter takes every child for a pane of its own: never a splitter, but the pane that
// holds the control (a control that is a pane itself is marked from further up).
QWidget* frame_of(QWidget* w) {
    QWidget* child = w;
    for (QWidget* p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        if (qobject_cast<QSplitter*>(p)) {
            if (child != w && (p->internalWinId() || p->testAttribute(Qt::WA_NativeWindow))) return child;
            continue;
        }
        if (p->isWindow() || p->internalWinId() || p->testAttribute(Qt::WA_NativeWindow)) return p;
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p) return p;
    }
    return nullptr;
}

// A control the ring marks: one in a window of its own kind (menus, lists that drop down and
// the completer's list are popups with their own highlight).
bool marked(const QWidget* w) {
    if (!w || w->isWindow()) return false;
    const QWidget* win = w->window();
    return win && win->windowType() != Qt::Popup && win->windowType() != Qt::ToolTip;
}

}  // namespace

Ring::Ring(QWidget* parent) : QWidget(parent) {
    setObjectName(RING_NAME);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void Ring::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(palette().color(QPalette::WindowText), RING_WIDTH);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal half = RING_WIDTH / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), CORNER, CORNER);
}

void Ring::changeEvent(QEvent* event) {
    // A new style sheet (another theme) gives the ring its colour through the palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
    QWidget::changeEvent(event);
}

FocusRing::FocusRing(QApplication* app) : QObject(app) {
    window_guard().connect(app, &QApplication::focusChanged, this, "_follow",
                           [this](QWidget*, QWidget* now) { _follow(now); });
    _follow(QApplication::focusWidget());
}

void FocusRing::_unwatch() {
    for (const QPointer<QWidget>& w : _watched)
        if (w) w->removeEventFilter(this);
    _watched.clear();
}

void FocusRing::_follow(QWidget* now) {
    _unwatch();
    _target = nullptr;
    QWidget* frame = marked(now) ? frame_of(now) : nullptr;
    if (_ring && _ring->parentWidget() != frame) _ring->hide();
    if (!frame) return;
    _target = now;
    _frame = frame;
    // The ring moves with the control and with every parent between it and the frame.
    for (QWidget* w = now; w && w != frame; w = w->parentWidget()) {
        w->installEventFilter(this);
        _watched.emplace_back(w);
    }
    // One ring per frame, never moved to another (a ring among native windows is one itself, and
    // a native window is not carried from one window to another).
    _rings.removeIf([](const auto& entry) { return entry.value().isNull(); });  // frames gone
    QPointer<Ring>& ring = _rings[frame];
    if (!ring) ring = new Ring(frame);
    _ring = ring;
    _place();
}

void FocusRing::_place() {
    if (!_ring) return;
    if (!_target || !_frame || !_target->isVisible() || !_frame->isAncestorOf(_target)) {
        _ring->hide();
        return;
    }
    const QRect around = QRect(_target->mapTo(_frame, QPoint(0, 0)), _target->size())
                             .adjusted(-RING_MARGIN, -RING_MARGIN, RING_MARGIN, RING_MARGIN);
    if (_ring->geometry() != around) {
        _ring->setGeometry(around);
        const QRect all = _ring->rect();
        _ring->setMask(QRegion(all).subtracted(
            QRegion(all.adjusted(RING_WIDTH, RING_WIDTH, -RING_WIDTH, -RING_WIDTH))));
    }
    _ring->raise();
    _ring->show();
    _ring->update();
}

bool FocusRing::eventFilter(QObject* obj, QEvent* ev) {
    switch (ev->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        break;
    case QEvent::ParentChange:
        // The control or a parent went elsewhere: the ring finds its new frame.
        try {
            if (_target) _follow(_target);
        } catch (...) {
            log::exception(lcFocusRing(), QStringLiteral("focus mark"));
        }
        return false;
    default:
        return false;
    }
    // (A parent raised among its siblings may have gone over the ring: it is raised again.)
    (void)obj;
    try {
        _place();
    } catch (...) {
        log::exception(lcFocusRing(), QStringLiteral("focus mark"));
    }
    return false;
}

FocusRing* install(QApplication* app) {
    if (!app) return nullptr;
    if (auto* found = app->findChild<FocusRing*>(FOLLOWER_NAME, Qt::FindDirectChildrenOnly)) return found;
    try {
        auto* follower = new FocusRing(app);
        follower->setObjectName(FOLLOWER_NAME);
        return follower;
    } catch (...) {
        log::exception(lcFocusRing(), QStringLiteral("couldn't set up the focus mark"));
        return nullptr;
    }
}

}  // namespace velmora::ui::focus_ring

#include "moc_focus_ring.cpp"
