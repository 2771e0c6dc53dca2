// The focus mark: a ring outside the control that holds the keyboard, in the colour the style
// sheet gives it, moving with the control, inside the view of a scroll area or a native parent
// it stands in, and gone with the keyboard. (Its contrast in every theme, on screenshots:
// tests/ui/keyboard_e2e_test.cpp.)

#include "tests/support/wait.h"
#include "velmora/ui/widgets/focus_ring.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::focus_ring::RING_MARGIN;
using ui::focus_ring::RING_WIDTH;

namespace {

// Where the ring around `w` stands, in the coordinates of `frame`.
QRect around(QWidget* w, QWidget* frame) {
    return QRect(w->mapTo(frame, QPoint(0, 0)), w->size()).adjusted(-RING_MARGIN, -RING_MARGIN, RING_MARGIN, RING_MARGIN);
}

bool focus_on(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    return test::wait_until([w] { return w->hasFocus(); }, 10000);
}

}  // namespace

TEST(FocusRing, FollowsTheKeyboardAndCoversNothingOfTheControl) {
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QWidget#focusRing { color: #ff0000; }"));
    ui::focus_ring::FocusRing* follower = ui::focus_ring::install(qApp);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(ui::focus_ring::install(qApp), follower);

    QWidget win;
    auto* lay = new QVBoxLayout(&win);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(8);
    auto* first = new QPushButton(QStringLiteral("First"));
    auto* second = new QPushButton(QStringLiteral("Second"));
    lay->addWidget(first);
    lay->addWidget(second);
    // A tall page in a short scroll area.
    auto* area = new QScrollArea;
    auto* page = new QWidget;
    auto* page_lay = new QVBoxLayout(page);
    page_lay->addSpacing(400);
    auto* deep = new QPushButton(QStringLiteral("Deep"));
    page_lay->addWidget(deep);
    area->setWidget(page);
    area->setFixedHeight(120);
    lay->addWidget(area);
    // A parent with a native window of its own (a dock beside a video surface).
    auto* native = new QWidget;
    native->setAttribute(Qt::WA_NativeWindow);
    auto* native_lay = new QVBoxLayout(native);
    auto* inside = new QPushButton(QStringLiteral("Inside"));
    native_lay->addWidget(inside);
    lay->addWidget(native);
    // A splitter with a native window takes every child for a pane: the ring stands in the pane
    // that holds the control, or further up for a control that is a pane itself.
    auto* split = new QSplitter;
    split->setAttribute(Qt::WA_NativeWindow);
    auto* pane = new QWidget;
    auto* pane_lay = new QVBoxLayout(pane);
    auto* in_pane = new QPushButton(QStringLiteral("In a pane"));
    pane_lay->addWidget(in_pane);
    auto* as_pane = new QPushButton(QStringLiteral("A pane"));
    split->addWidget(pane);
    split->addWidget(as_pane);
    lay->addWidget(split);
    win.resize(320, 520);
    win.show();
    win.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win));

    ASSERT_TRUE(focus_on(first));
    ui::focus_ring::Ring* ring = follower->ring();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(follower->target(), first);
    EXPECT_EQ(ring->parentWidget(), &win);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->geometry(), around(first, &win));
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Only the band: the control under it shows through, and a click goes to it.
    const QRect band = ring->rect();
    EXPECT_TRUE(ring->mask().contains(QPoint(0, band.height() / 2)));
    EXPECT_TRUE(ring->mask().contains(QPoint(RING_WIDTH - 1, band.height() / 2)));
    EXPECT_FALSE(ring->mask().contains(QPoint(RING_WIDTH, band.height() / 2)));
    EXPECT_FALSE(ring->mask().contains(band.center()));
    EXPECT_EQ(ring->palette().color(QPalette::WindowText), QColor(QStringLiteral("#ff0000")));
    const QImage drawn = win.grab().toImage();
    const QPoint on_band = around(first, &win).topLeft() + QPoint(band.width() / 2, 0);
    EXPECT_EQ(QColor(drawn.pixel(on_band)), QColor(QStringLiteral("#ff0000")));

    // It moves and grows with the control; hidden, the control hands the keyboard on, the ring with it.
    first->setMinimumHeight(60);
    ASSERT_TRUE(test::wait_until([&] { return ring->geometry() == around(first, &win); }));
    first->hide();
    ASSERT_NE(QApplication::focusWidget(), first);
    EXPECT_EQ(follower->target(), QApplication::focusWidget());
    first->show();

    // The next control takes it.
    ASSERT_TRUE(focus_on(second));
    EXPECT_EQ(follower->target(), second);
    EXPECT_EQ(ring->geometry(), around(second, &win));

    // In a scroll area it stands in the view and scrolls with the control.
    area->ensureWidgetVisible(deep);
    ASSERT_TRUE(focus_on(deep));
    ui::focus_ring::Ring* in_view = follower->ring();
    EXPECT_EQ(in_view->parentWidget(), area->viewport());
    EXPECT_EQ(in_view->geometry(), around(deep, area->viewport()));
    EXPECT_FALSE(ring->isVisible()) << "the window's ring stayed";
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() - 30);
    ASSERT_TRUE(test::wait_until([&] { return in_view->geometry() == around(deep, area->viewport()); }));

    // Beside native windows it stands in the native parent.
    ASSERT_TRUE(focus_on(inside));
    EXPECT_EQ(follower->ring()->parentWidget(), native);
    EXPECT_EQ(follower->ring()->geometry(), around(inside, native));

    ASSERT_TRUE(focus_on(in_pane));
    EXPECT_EQ(follower->ring()->parentWidget(), pane);
    ASSERT_TRUE(focus_on(as_pane));
    EXPECT_EQ(follower->ring()->parentWidget(), &win);
    EXPECT_EQ(split->count(), 2) << "the ring became a pane";

    // Back in the window: the window's own ring again, the others hidden.
    ASSERT_TRUE(focus_on(first));
    EXPECT_EQ(follower->ring(), ring);
    EXPECT_FALSE(in_view->isVisible());

    // A menu keeps its own highlight, and the ring goes with the keyboard.
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    menu.popup(win.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(test::wait_until([&] { return menu.isVisible(); }));
    menu.setFocus();
    EXPECT_NE(follower->target(), &menu);
    menu.close();
    first->clearFocus();
    EXPECT_EQ(follower->target(), nullptr);
    EXPECT_FALSE(ring->isVisible());
    qApp->setStyleSheet(sheet);
}

}  // namespace VELMORA_UNITY_ID
