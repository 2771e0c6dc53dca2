// Real drags onto the pinned folders (this program runs on the "minimal" platform, whose drags are
// driven by mouse events): a pin dragged to a new place rewrites the stored pins in the new order
// once the drop has returned, without rebuilding the rows; a folder dragged out of the tree is
// pinned where it lands.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/folder_logic.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/pin_list.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;

namespace {

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QWindow* win = w->window()->windowHandle();
    const QPoint global = w->mapToGlobal(at);
    QMouseEvent e(type, QPointF(win->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(win, &e);
}

// Presses at `from` on the view's viewport and moves until the drag starts; inside the drag loop
// the mouse moves to `to` (a point of `target`) and lets go, then `released` runs.
void drag(QAbstractItemView* view, QPoint from, QWidget* target, QPoint to, const std::function<void()>& released) {
    QTimer::singleShot(0, target, [=] {
        mouse(target, QEvent::MouseMove, to - QPoint(0, 3), Qt::LeftButton);
        mouse(target, QEvent::MouseMove, to, Qt::LeftButton);
        mouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
        released();
    });
    QWidget* vp = view->viewport();
    mouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, from + QPoint(0, 2), Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, from + QPoint(0, 30), Qt::LeftButton);
}

}  // namespace

TEST(PinDrag, PinsMovedByDraggingAndFoldersDraggedFromTheTree) {
    reset_palette();
    const QString root = test::make_temp_dir(QStringLiteral("pin-drag"));
    QStringList dirs;
    for (const char* n : {"A", "B", "C", "Tree"}) {
        dirs << root + QStringLiteral("/") + QString::fromLatin1(n);
        QDir().mkpath(dirs.back());
    }
    bgm::KaraokeView k;
    json::Json opt{{"bgm_folder", root.toStdString()},
                   {"bgm_pins", {dirs[0].toStdString(), dirs[1].toStdString(), dirs[2].toStdString()}}};
    bgm::BackgroundMusic m(&k, QStringLiteral("mpv"), opt);
    int saves = 0;
    BgmWindow w(&m, nullptr, [&](const json::Json&) { ++saves; });
    w.resize(1000, 700);
    w.show();
    const auto stored = [&] { return stored_pins(m.opt()["bgm_pins"]); };
    PinList* pins = w.pins;
    QListWidgetItem* a = pins->item(0);

    int at_return = -1;
    drag(pins, pins->visualItemRect(a).center(), pins->viewport(),
         pins->visualItemRect(pins->item(2)).bottomLeft() + QPoint(20, -2), [&] { at_return = saves; });
    EXPECT_EQ(at_return, 0);  // not saved from inside the drop
    ASSERT_TRUE(test::wait_until([&] { return saves == 1; }));
    EXPECT_EQ(stored(), (QStringList{dirs[1], dirs[2], dirs[0]}));
    EXPECT_EQ(pins->item(2), a);  // the rows were not rebuilt

    // A folder from the tree, dropped on the first pin, goes in front of it.
    QModelIndex ix;
    ASSERT_TRUE(test::wait_until([&] {
        ix = w.fs->index(dirs[3]);
        w.tree->scrollTo(ix);
        return ix.isValid() && w.tree->visualRect(ix).isValid();
    }));
    drag(w.tree, w.tree->visualRect(ix).center(), pins->viewport(), pins->visualItemRect(pins->item(0)).center(), [] {});
    EXPECT_EQ(stored(), (QStringList{dirs[3], dirs[1], dirs[2], dirs[0]}));
    reset_palette();
}
}  // namespace VELMORA_UNITY_ID
