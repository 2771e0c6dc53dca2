// Reordering the rotation and queue lists by a real drag of one of their rows: the drag runs on
// the platform's own drag loop (this program runs on the "minimal" platform, whose drags are
// driven by mouse events), and the list reports one order change once the drop has returned to
// the event loop.

#include "tests/support/gtest_qt.h"
#include "velmora/ui/main_window/show/lists.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The list as the host's mouse sees it: starting a drag of the selected row is the view's own
// step that a press and a move would take.
template <class List>
struct Dragged : List {
    using List::startDrag;
};

// A mouse event at a point of the list's viewport, sent to the list's window as the platform
// would; `buttons` are those held afterwards.
void mouse(QListWidget* list, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QWindow* win = list->window()->windowHandle();
    const QPoint global = list->viewport()->mapToGlobal(at);
    QMouseEvent e(type, QPointF(win->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(win, &e);
}

// Drags the first row onto the third with the real drag loop (it lands after it); returns the
// texts afterwards and how many order changes had arrived when the drag call returned.
template <class List>
std::pair<QStringList, int> drag_first_onto_third(Dragged<List>& list, int& changes) {
    for (const char* t : {"A", "B", "C", "D"}) list.addItem(QString::fromUtf8(t));
    list.resize(300, 200);
    list.show();
    list.setCurrentRow(0);
    const QPoint to = list.visualItemRect(list.item(2)).center();
    // Inside the drag loop: hover the third row, then let go there.
    QTimer::singleShot(0, &list, [&list, to] {
        mouse(&list, QEvent::MouseMove, to - QPoint(0, 3), Qt::LeftButton);
        mouse(&list, QEvent::MouseMove, to, Qt::LeftButton);
        mouse(&list, QEvent::MouseButtonRelease, to, Qt::NoButton);
    });
    list.startDrag(Qt::MoveAction);
    const int at_return = changes;
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return {texts, at_return};
}

}  // namespace

TEST(ListsDrag, RotationReorderGivesOneOrderChangeAfterTheDrop) {
    Dragged<ui::RotationList> list;
    int changes = 0;
    QObject::connect(&list, &ui::RotationList::order_changed, &list, [&] { ++changes; });
    int songs = 0;
    QObject::connect(&list, &ui::RotationList::songs_dropped, &list, [&] { ++songs; });
    QObject::connect(&list, &ui::RotationList::files_dropped, &list, [&] { ++songs; });
    const auto [texts, at_return] = drag_first_onto_third(list, changes);
    EXPECT_EQ(texts, (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(at_return, 0);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(songs, 0);
}

TEST(ListsDrag, QueueReorderGivesOneOrderChangeAfterTheDrop) {
    Dragged<ui::QueueList> list;
    int changes = 0;
    QObject::connect(&list, &ui::QueueList::order_changed, &list, [&] { ++changes; });
    const auto [texts, at_return] = drag_first_onto_third(list, changes);
    EXPECT_EQ(texts, (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(at_return, 0);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(changes, 1);
}
}  // namespace VELMORA_UNITY_ID
