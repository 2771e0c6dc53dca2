// Real drags of playlist rows: the drag runs on the platform's own drag loop (this program runs
// on the "minimal" platform, whose drags are driven by mouse events). A move inside the list
// reorders it and is reported once after the drop has returned; a row dropped on a waveform lane
// is lined up there and stays in the playlist.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/playlist_list.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;

namespace {

// A mouse event at a point of `w`, sent to its window as the platform would; `buttons` are those
// held afterwards.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QWindow* win = w->window()->windowHandle();
    const QPoint global = w->mapToGlobal(at);
    QMouseEvent e(type, QPointF(win->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(win, &e);
}

// Presses on `row` of the list (a selected row keeps the selection) and moves until the list
// starts its drag; inside the drag loop `inside` runs, the mouse moves to `to` (a point of
// `target`) and lets go there, and `released` runs.
void drag_row(Playlist* list, int row, QWidget* target, QPoint to, const std::function<void()>& inside = [] {},
              const std::function<void()>& released = [] {}) {
    const QPoint from = list->visualItemRect(list->item(row)).center();
    QTimer::singleShot(0, target, [=] {
        inside();
        mouse(target, QEvent::MouseMove, to - QPoint(0, 3), Qt::LeftButton);
        mouse(target, QEvent::MouseMove, to, Qt::LeftButton);
        mouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
        released();
    });
    QWidget* vp = list->viewport();
    mouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, from + QPoint(0, 2), Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, from + QPoint(0, 30), Qt::LeftButton);  // the drag runs here
}

QStringList texts(const QListWidget& l) {
    QStringList out;
    for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
    return out;
}

}  // namespace

TEST(PlaylistDrag, RowsMovedAboveTheFirstKeepTheirOrderAndAreReportedOnceAfterTheDrop) {
    Playlist list;
    for (const char* t : {"A", "B", "C", "D", "E", "F"}) {
        auto* it = new QListWidgetItem(QString::fromUtf8(t));
        it->setData(ROLE, QStringLiteral("/m/%1.mp3").arg(QString::fromUtf8(t)));
        list.addItem(it);
    }
    list.resize(300, 300);
    list.show();
    QSignalSpy dropped(&list, &Playlist::dropped);
    int at_return = -1;
    int reordered = 0;
    QObject::connect(&list, &Playlist::reordered, &list, [&] { ++reordered; });

    list.item(2)->setSelected(true);
    list.item(4)->setSelected(true);
    bool dragging = false;
    drag_row(&list, 4, list.viewport(), list.visualItemRect(list.item(0)).topLeft() + QPoint(20, 1),
             [&] { dragging = list.dragging; }, [&] { at_return = reordered; });
    EXPECT_TRUE(dragging);
    EXPECT_EQ(texts(list), (QStringList{"C", "E", "A", "B", "D", "F"}));
    EXPECT_FALSE(list.dragging);
    EXPECT_EQ(at_return, 0);  // not from inside the drop
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(reordered, 1);
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(list.paths().first(), QStringLiteral("/m/C.mp3"));
}

TEST(PlaylistDrag, ARowDroppedOnTheUpNextLanePlaysNextAndStaysInTheList) {
    reset_palette();
    bgm::KaraokeView k;
    bgm::BackgroundMusic m(&k, QStringLiteral("mpv"));
    m.set_clock([] { return 100.0; });
    m.seam()._last_tick = 100.0;
    const QString dir = test::make_temp_dir(QStringLiteral("songs"));
    QStringList songs;
    for (int i = 0; i < 3; ++i) songs << test::write_file(dir + QStringLiteral("/s%1.mp3").arg(i), "x");
    m.set_order(songs);
    int saves = 0;
    BgmWindow w(&m, nullptr, [&](const json::Json&) { ++saves; });
    w.show();
    w.refresh();
    ASSERT_EQ(w.list->count(), 3);
    QSignalSpy reordered(w.list, &Playlist::reordered);
    saves = 0;

    drag_row(w.list, 2, w.zoom, QPoint(100, w.zoom->height() - 5));
    EXPECT_FALSE(w.list->dragging);
    EXPECT_EQ(m.seam()._queued, songs[2]);
    EXPECT_EQ(m.upcoming(), songs[2]);
    EXPECT_EQ(saves, 1);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(m.tracks(), songs);
    EXPECT_EQ(w.list->paths(), songs);
    EXPECT_EQ(reordered.count(), 0);
    reset_palette();
    // Lyrics requests the refresh made end before the engine goes (their workers outlive it).
    EXPECT_TRUE(test::wait_until([&] { return m.seam()._lyr_busy.isEmpty(); })) << "lyrics requests still running";
}
}  // namespace VELMORA_UNITY_ID
