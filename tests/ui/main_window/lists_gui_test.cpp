// What the rotation and queue lists of a real host window make of drags: real drag and drop
// events carrying library songs as the library table writes them, addresses of real files, or
// another list's rows; and the rotation's whole-row wheel.

#include "tests/support/gtest_qt.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

// What a list made of one drag event: accepted or not, and the drop action it left. The events
// offer a copy or a move; with Shift held the proposed action is the move.
struct Outcome {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

Outcome enter(QListWidget* list, QMimeData* md, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QDragEnterEvent e(pos, Qt::CopyAction | Qt::MoveAction, md, Qt::LeftButton, mods);
    QApplication::sendEvent(list->viewport(), &e);
    return {e.isAccepted(), e.dropAction()};
}

Outcome move(QListWidget* list, QMimeData* md, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QDragMoveEvent e(pos, Qt::CopyAction | Qt::MoveAction, md, Qt::LeftButton, mods);
    QApplication::sendEvent(list->viewport(), &e);
    return {e.isAccepted(), e.dropAction()};
}

// A drag that enters at `pos` and is let go there (Qt delivers a drop only within a drag).
Outcome drop(QListWidget* list, QMimeData* md, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    enter(list, md, pos, mods);
    QDropEvent e(QPointF(pos), Qt::CopyAction | Qt::MoveAction, md, Qt::LeftButton, mods);
    QApplication::sendEvent(list->viewport(), &e);
    return {e.isAccepted(), e.dropAction()};
}

QPoint centre_of(QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); }

// A host window with three singers in the rotation, shown so the lists have their sizes.
struct Night {
    test::HostWindow host;
    MainWindow& w = host.window();
    QList<qint64> ids;
    Night() {
        for (const char* name : {"Ann", "Bob", "Cy"}) ids << *host.show().add_singer(QString::fromUtf8(name));
        w.resize(1400, 900);
        w.show();
        test::probe(w).refresher().refresh_all();
    }
};

// The library table's drag data for two songs.
std::unique_ptr<QMimeData> library_drag(MainWindow& w) {
    library::SongRow a;
    a.path = QStringLiteral("/k/one.zip");
    a.artist = QStringLiteral("Abba");
    a.title = QStringLiteral("Waterloo");
    a.duration = 165.0;
    library::SongRow b;
    b.path = QStringLiteral("/k/two.mp4");
    b.artist = QStringLiteral("Queen");
    b.title = QStringLiteral("Bohemian Rhapsody");
    ui::LibraryModel model(test::probe(w).app_settings(), w.theme());
    model.set_rows({a, b});
    return std::unique_ptr<QMimeData>(model.mimeData({model.index(0, 0), model.index(1, 2)}));
}

QStringList paths_of(const ui::SongList& songs) {
    QStringList out;
    for (const db::SongRecord& s : songs) out << s.path;
    return out;
}

}  // namespace

TEST(Lists, LibrarySongsDroppedOnARowOrBelowTheRows) {
    Night n;
    ui::RotationList* rot = test::probe(n.w).widgets().rotation.rotation_list;
    ASSERT_EQ(rot->count(), 3);
    // What the list signals, without the window's queueing (which would ask for singers).
    QObject::disconnect(rot, &ui::RotationList::songs_dropped, &n.w, nullptr);
    QObject::disconnect(rot, &ui::RotationList::files_dropped, &n.w, nullptr);
    QList<std::pair<qint64, QStringList>> got;
    QObject::connect(rot, &ui::RotationList::songs_dropped, &n.w,
                     [&](qint64 sid, const ui::SongList& songs) { got.append({sid, paths_of(songs)}); });
    int files = 0;
    QObject::connect(rot, &ui::RotationList::files_dropped, &n.w, [&] { ++files; });
    const auto md = library_drag(n.w);
    const QStringList both = {QStringLiteral("/k/one.zip"), QStringLiteral("/k/two.mp4")};

    // Entering and hovering copy; each row passed becomes current, empty space changes nothing.
    int current_changes = 0;
    QObject::connect(rot, &QListWidget::currentItemChanged, &n.w, [&] { ++current_changes; });
    const Outcome in = enter(rot, md.get(), centre_of(rot, 0), Qt::ShiftModifier);
    EXPECT_TRUE(in.accepted);
    EXPECT_EQ(in.action, Qt::CopyAction);
    const Outcome over = move(rot, md.get(), centre_of(rot, 1), Qt::ShiftModifier);
    EXPECT_TRUE(over.accepted);
    EXPECT_EQ(over.action, Qt::CopyAction);
    EXPECT_EQ(rot->currentRow(), 1);
    move(rot, md.get(), centre_of(rot, 2));
    EXPECT_EQ(rot->currentRow(), 2);
    const QPoint below(centre_of(rot, 2).x(), rot->visualItemRect(rot->item(2)).bottom() + 10);
    ASSERT_LT(below.y(), rot->viewport()->height());
    ASSERT_EQ(rot->itemAt(below), nullptr);
    move(rot, md.get(), below);
    EXPECT_EQ(rot->currentRow(), 2);
    EXPECT_EQ(current_changes, 2);

    // Dropped below the last row after hovering Cy: no singer, not the last one hovered.
    EXPECT_TRUE(drop(rot, md.get(), below).accepted);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].first, -1);
    EXPECT_EQ(got[0].second, both);
    // Dropped on Bob.
    drop(rot, md.get(), centre_of(rot, 1));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1].first, n.ids[1]);
    EXPECT_EQ(got[1].second, both);

    // Song data that does not decode is still taken, as no songs.
    QMimeData broken;
    broken.setData(ui::SONG_MIME, QByteArray("[{\"path\": \"/k/x\""));
    EXPECT_TRUE(enter(rot, &broken, centre_of(rot, 0)).accepted);
    EXPECT_TRUE(drop(rot, &broken, centre_of(rot, 0)).accepted);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[2].first, n.ids[0]);
    EXPECT_TRUE(got[2].second.isEmpty());

    // Songs and file addresses in one drag are songs only.
    const QString dir = test::make_temp_dir(QStringLiteral("lists-mixed"));
    test::write_file(dir + QStringLiteral("/a.mp3"), QByteArray("x"));
    md->setUrls({QUrl::fromLocalFile(dir + QStringLiteral("/a.mp3"))});
    drop(rot, md.get(), centre_of(rot, 2));
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[3].first, n.ids[2]);
    EXPECT_EQ(files, 0);

}

TEST(Lists, QueueTakesSongsWithTheDragsOwnActionAndKeepsItsCurrentRow) {
    Night n;
    n.host.show().add_song(n.ids[0], db::SongRecord{QStringLiteral("/k/a.mp3"), QStringLiteral("A"), QStringLiteral("T"),
                                                    QString(), 200.0});
    n.host.show().add_song(n.ids[0], db::SongRecord{QStringLiteral("/k/b.mp3"), QStringLiteral("B"), QStringLiteral("T"),
                                                    QString(), 200.0});
    n.w.selection().select(n.ids[0]);
    test::probe(n.w).refresher().refresh_all();
    ui::QueueList* queue = test::probe(n.w).widgets().queue.queue_list;
    ASSERT_EQ(queue->count(), 2);
    queue->setCurrentRow(0);
    QList<QStringList> got;
    // What the list signals, without the window's queueing.
    QObject::disconnect(queue, &ui::QueueList::songs_dropped, &test::probe(n.w).queue_control(), nullptr);
    QObject::connect(queue, &ui::QueueList::songs_dropped, &n.w,
                     [&](const ui::SongList& songs) { got << paths_of(songs); });
    const auto md = library_drag(n.w);

    const Outcome in = enter(queue, md.get(), centre_of(queue, 1), Qt::ShiftModifier);
    EXPECT_TRUE(in.accepted);
    EXPECT_EQ(in.action, Qt::MoveAction);  // the drag proposes a move; the queue keeps it
    const Outcome over = move(queue, md.get(), centre_of(queue, 1), Qt::ShiftModifier);
    EXPECT_TRUE(over.accepted);
    EXPECT_EQ(over.action, Qt::MoveAction);
    EXPECT_EQ(queue->currentRow(), 0);
    EXPECT_TRUE(drop(queue, md.get(), centre_of(queue, 1), Qt::ShiftModifier).accepted);
    EXPECT_EQ(got, (QList<QStringList>{{QStringLiteral("/k/one.zip"), QStringLiteral("/k/two.mp4")}}));
    EXPECT_EQ(queue->count(), 2);  // the list itself is left to the redraw
}

TEST(Lists, FilesFromOutsideAreCopiedFoldersAreNot) {
    Night n;
    const QString dir = test::make_temp_dir(QStringLiteral("lists-files"));
    test::write_file(dir + QStringLiteral("/a.mp3"), QByteArray("x"));
    test::write_file(dir + QStringLiteral("/b.cdg"), QByteArray("y"));
    QDir(dir).mkdir(QStringLiteral("sub"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir + QStringLiteral("/a.mp3")), QUrl::fromLocalFile(dir + QStringLiteral("/sub")),
                   QUrl(QStringLiteral("https://example.com/c.mp3")), QUrl::fromLocalFile(dir + QStringLiteral("/b.cdg"))});
    const QStringList wanted = {dir + QStringLiteral("/a.mp3"), dir + QStringLiteral("/b.cdg")};
    QMimeData folder_only;
    folder_only.setUrls({QUrl::fromLocalFile(dir + QStringLiteral("/sub"))});

    // What the lists signal, without the window reading and queueing the files.
    ui::RotationList* rot = test::probe(n.w).widgets().rotation.rotation_list;
    QObject::disconnect(rot, &ui::RotationList::files_dropped, &n.w, nullptr);
    QObject::disconnect(test::probe(n.w).widgets().queue.queue_list, &ui::QueueList::files_dropped, &test::probe(n.w).queue_control(), nullptr);
    QList<std::pair<qint64, QStringList>> on_rot;
    QObject::connect(rot, &ui::RotationList::files_dropped, &n.w,
                     [&](qint64 sid, const QStringList& paths) { on_rot.append({sid, paths}); });
    const Outcome in = enter(rot, &files, centre_of(rot, 0), Qt::ShiftModifier);
    EXPECT_TRUE(in.accepted);
    EXPECT_EQ(in.action, Qt::CopyAction);
    move(rot, &files, centre_of(rot, 2));
    EXPECT_EQ(rot->currentRow(), 2);
    const Outcome dropped = drop(rot, &files, centre_of(rot, 1), Qt::ShiftModifier);
    EXPECT_TRUE(dropped.accepted);
    EXPECT_EQ(dropped.action, Qt::CopyAction);
    ASSERT_EQ(on_rot.size(), 1);
    EXPECT_EQ(on_rot[0].first, n.ids[1]);
    EXPECT_EQ(on_rot[0].second, wanted);
    EXPECT_FALSE(enter(rot, &folder_only, centre_of(rot, 0)).accepted);
    EXPECT_FALSE(drop(rot, &folder_only, centre_of(rot, 0)).accepted);
    EXPECT_EQ(on_rot.size(), 1);

    ui::QueueList* queue = test::probe(n.w).widgets().queue.queue_list;
    QList<QStringList> on_queue;
    QObject::connect(queue, &ui::QueueList::files_dropped, &n.w, [&](const QStringList& paths) { on_queue << paths; });
    const Outcome q_in = enter(queue, &files, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_TRUE(q_in.accepted);
    EXPECT_EQ(q_in.action, Qt::CopyAction);
    const Outcome q_drop = drop(queue, &files, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_TRUE(q_drop.accepted);
    EXPECT_EQ(q_drop.action, Qt::CopyAction);
    EXPECT_EQ(on_queue, QList<QStringList>{wanted});
    EXPECT_FALSE(enter(queue, &folder_only, QPoint(5, 5)).accepted);
    EXPECT_FALSE(drop(queue, &folder_only, QPoint(5, 5)).accepted);
    EXPECT_EQ(on_queue.size(), 1);
}

TEST(Lists, ARowOfOneListIsRefusedByTheOther) {
    Night n;
    n.host.show().add_song(n.ids[0], db::SongRecord{QStringLiteral("/k/a.mp3"), QStringLiteral("A"), QStringLiteral("T"),
                                                    QString(), 200.0});
    n.w.selection().select(n.ids[0]);
    test::probe(n.w).refresher().refresh_all();
    ui::RotationList* rot = test::probe(n.w).widgets().rotation.rotation_list;
    ui::QueueList* queue = test::probe(n.w).widgets().queue.queue_list;
    int signals_given = 0;
    QObject::connect(rot, &ui::RotationList::order_changed, &n.w, [&] { ++signals_given; });
    QObject::connect(queue, &ui::QueueList::order_changed, &n.w, [&] { ++signals_given; });
    QObject::connect(rot, &ui::RotationList::songs_dropped, &n.w, [&] { ++signals_given; });
    QObject::connect(queue, &ui::QueueList::songs_dropped, &n.w, [&] { ++signals_given; });

    // The drag data each list writes for one of its own rows.
    std::unique_ptr<QMimeData> singer_row(rot->model()->mimeData({rot->model()->index(1, 0)}));
    std::unique_ptr<QMimeData> song_row(queue->model()->mimeData({queue->model()->index(0, 0)}));
    ASSERT_FALSE(singer_row->formats().isEmpty());

    EXPECT_FALSE(enter(queue, singer_row.get(), centre_of(queue, 0)).accepted);
    EXPECT_FALSE(drop(queue, singer_row.get(), centre_of(queue, 0)).accepted);
    EXPECT_FALSE(enter(rot, song_row.get(), centre_of(rot, 0)).accepted);
    EXPECT_FALSE(drop(rot, song_row.get(), centre_of(rot, 0)).accepted);
    QApplication::processEvents();
    EXPECT_EQ(signals_given, 0);
    EXPECT_EQ(rot->count(), 3);
    EXPECT_EQ(queue->count(), 1);
}

TEST(Lists, RotationWheelMovesWholeRows) {
    Night n;
    for (int i = 0; i < 40; ++i) n.host.show().add_singer(QStringLiteral("Singer %1").arg(i));
    test::probe(n.w).refresher().refresh_all();
    ui::RotationList* rot = test::probe(n.w).widgets().rotation.rotation_list;
    rot->doItemsLayout();
    QScrollBar* bar = rot->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    auto wheel = [&](int dy) {
        QWheelEvent e(QPointF(10, 10), QPointF(rot->viewport()->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rot->viewport(), &e);
        EXPECT_TRUE(e.isAccepted());
    };
    bar->setValue(10);
    rot->_wheel_accum = 0;

    wheel(-360);  // three notches towards the user: three rows down
    EXPECT_EQ(bar->value(), 13);
    EXPECT_EQ(rot->_wheel_accum, 0);
    // A touchpad's 40-unit steps: one row every third event.
    const int after[] = {13, 13, 14, 14, 14, 15};
    for (int want : after) {
        wheel(-40);
        EXPECT_EQ(bar->value(), want);
    }
    // Half a notch, then back: the remainder is used up before the list moves the other way.
    wheel(-60);
    EXPECT_EQ(bar->value(), 15);
    EXPECT_EQ(rot->_wheel_accum, -60);
    wheel(120);
    EXPECT_EQ(bar->value(), 15);
    EXPECT_EQ(rot->_wheel_accum, 60);
    wheel(60);
    EXPECT_EQ(bar->value(), 14);
    EXPECT_EQ(rot->_wheel_accum, 0);
    // Sideways turns do nothing; the ends clamp.
    QWheelEvent side(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(240, 0), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(rot->viewport(), &side);
    EXPECT_EQ(bar->value(), 14);
    wheel(120 * 50);
    EXPECT_EQ(bar->value(), 0);
}
}  // namespace VELMORA_UNITY_ID
