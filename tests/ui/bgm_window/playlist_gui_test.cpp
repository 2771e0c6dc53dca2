// The Background Music window's playlist: the list's drops, removals and its own drag on the
// offscreen platform (which ends a drag at once), the rows rebuilt from the engine's list, and
// the pane handing each change to a real engine (made, not started) and to the save callback once.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/playlist_list.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/wait.h"
#include "tests/support/profile.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using bgm::BackgroundMusic;
using json::Json;

namespace {

// The list with its protected drag hooks opened for the tests.
struct OpenList : Playlist {
    using Playlist::mimeData;
    using Playlist::startDrag;
};

// A list of rows "r0".. with paths "/m/r0.mp3"..; shown, so rows have places.
void fill(Playlist& l, int n) {
    for (int i = 0; i < n; ++i) {
        auto* it = new QListWidgetItem(QStringLiteral("r%1").arg(i));
        it->setData(ROLE, QStringLiteral("/m/r%1.mp3").arg(i));
        l.addItem(it);
    }
    l.resize(300, 400);
    l.show();
}

QStringList texts(const QListWidget& l) {
    QStringList out;
    for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
    return out;
}

// Sends a drag of `md` from outside into the list at `at` (viewport point) and, when the list
// takes it, the drop. Returns whether the entering drag was accepted.
bool drop_outside(Playlist& l, const QMimeData& md, QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l.viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    return true;
}

void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

// Real files "s0.mp3".. in a fresh folder.
QStringList songs(int n, const QString& folder = QStringLiteral("songs")) {
    const QString dir = test::make_temp_dir(folder);
    QStringList out;
    for (int i = 0; i < n; ++i) out << test::write_file(dir + QStringLiteral("/s%1.mp3").arg(i), "x");
    return out;
}

// An idle engine and its window; every save is kept. `singer`: a karaoke song counts as on.
struct Rig {
    Rig() {
        reset_palette();
        m = std::make_unique<BackgroundMusic>(&k, QStringLiteral("mpv"), nullptr, nullptr, nullptr, QString(),
                                              [this] { return singer; });
        m->set_clock([] { return 100.0; });
        m->seam()._last_tick = 100.0;
        w = std::make_unique<BgmWindow>(m.get(), nullptr, [this](const Json& o) { saves.push_back(o); });
    }
    // Lyrics requests the refresh made end before the engine goes (their workers outlive it).
    ~Rig() {
        EXPECT_TRUE(test::wait_until([&] { return m->seam()._lyr_busy.isEmpty(); })) << "lyrics requests still running";
        reset_palette();
    }
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // The engine's list as the rows show it after a refresh.
    void show_tracks(const QStringList& t) {
        m->seam().tracks = t;
        w->refresh();
    }

    bgm::KaraokeView k;
    std::unique_ptr<BackgroundMusic> m;
    std::vector<Json> saves;
    bool singer = false;
    std::unique_ptr<BgmWindow> w;
};

}  // namespace

TEST(PlaylistList, OutsideDropsGiveLocalPathsAndTheRowTheyGoInBefore) {
    const QList<QUrl> three = {QUrl::fromLocalFile("/a/x.mp3"), QUrl::fromLocalFile("/a/y.mp3"),
                               QUrl::fromLocalFile("/a/dir")};
    const struct {
        const char* name;
        int rows;
        int onto;  // the row dropped on; -1: the empty space below the rows
        QList<QUrl> urls;
        QStringList paths;
        int row;
    } cases[] = {
        {"onto the second row", 5, 1, three, {"/a/x.mp3", "/a/y.mp3", "/a/dir"}, 1},
        {"below five rows", 5, -1, three, {"/a/x.mp3", "/a/y.mp3", "/a/dir"}, 5},
        {"onto an empty list", 0, -1, {QUrl::fromLocalFile("/a/x.mp3")}, {"/a/x.mp3"}, 0},
        {"remote only", 2, 0, {QUrl("https://example.com/x.mp3"), QUrl("ftp://h/y.mp3")}, {}, 0},
        {"remote mixed in", 2, -1, {QUrl("https://h/x.mp3"), QUrl::fromLocalFile("/a/z.ogg")}, {"/a/z.ogg"}, 2},
    };
    for (const auto& c : cases) {
        Playlist l;
        fill(l, c.rows);
        QSignalSpy dropped(&l, &Playlist::dropped);
        QSignalSpy reordered(&l, &Playlist::reordered);
        QMimeData md;
        md.setUrls(c.urls);
        const QPoint at = c.onto >= 0 ? l.visualItemRect(l.item(c.onto)).bottomLeft() + QPoint(5, -1)
                                      : QPoint(5, l.viewport()->height() - 3);
        ASSERT_TRUE(drop_outside(l, md, at)) << c.name;
        ASSERT_EQ(dropped.count(), 1) << c.name;
        EXPECT_EQ(dropped[0][0].toStringList(), c.paths) << c.name;
        EXPECT_EQ(dropped[0][1].toInt(), c.row) << c.name;
        QApplication::processEvents();
        EXPECT_EQ(reordered.count(), 0) << c.name;
        EXPECT_EQ(l.count(), c.rows) << c.name;  // nothing is inserted by the list itself
        EXPECT_FALSE(l.dragging) << c.name;
    }

    // A drag without URLs that isn't the list's own is refused.
    Playlist l;
    fill(l, 3);
    QSignalSpy dropped(&l, &Playlist::dropped);
    QMimeData text;
    text.setText(QStringLiteral("/a/x.mp3"));
    EXPECT_FALSE(drop_outside(l, text, QPoint(5, 5)));
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_FALSE(l.dragging);
}

TEST(PlaylistList, DeleteBackspaceAndShiftDeleteRemoveTheSelectionAndKeepAPlace) {
    const struct {
        QList<int> selected;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QStringList left;
        int current;  // -1: none selected
        int signals_;
    } cases[] = {
        {{1, 3}, Qt::Key_Delete, Qt::NoModifier, {"r0", "r2", "r4"}, 1, 1},
        {{3, 4}, Qt::Key_Backspace, Qt::NoModifier, {"r0", "r1", "r2"}, 2, 1},
        {{0, 1, 2, 3, 4}, Qt::Key_Delete, Qt::ShiftModifier, {}, -1, 1},
        {{2}, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, {"r0", "r1", "r3", "r4"}, 2, 1},
        {{}, Qt::Key_Delete, Qt::NoModifier, {"r0", "r1", "r2", "r3", "r4"}, -1, 0},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("%1 selected, key %2").arg(c.selected.size()).arg(int(c.key));
        QWidget top;
        auto* l = new Playlist(&top);
        fill(*l, 5);
        top.show();
        for (int r : c.selected) l->item(r)->setSelected(true);
        l->clearFocus();
        QSignalSpy reordered(l, &Playlist::reordered);
        key(l, c.key, c.mods);
        EXPECT_EQ(texts(*l), c.left) << name.toStdString();
        EXPECT_EQ(reordered.count(), c.signals_) << name.toStdString();
        if (c.current >= 0) {
            EXPECT_EQ(l->currentRow(), c.current) << name.toStdString();
            EXPECT_EQ(l->selectedItems(), QList<QListWidgetItem*>{l->item(c.current)}) << name.toStdString();
            EXPECT_EQ(top.focusWidget(), l) << name.toStdString();
        } else {
            EXPECT_TRUE(l->selectedItems().isEmpty()) << name.toStdString();
        }
    }
}

TEST(PlaylistList, OwnDragCarriesTheFilesAndNeverRemovesARow) {
    OpenList l;
    fill(l, 4);
    l.item(3)->setData(ROLE, QString());  // a row without a path adds no URL
    QSignalSpy reordered(&l, &Playlist::reordered);

    std::unique_ptr<QMimeData> md(l.mimeData({l.item(2), l.item(0), l.item(3)}));
    ASSERT_TRUE(md);
    EXPECT_EQ(md->urls(), (QList<QUrl>{QUrl::fromLocalFile("/m/r2.mp3"), QUrl::fromLocalFile("/m/r0.mp3")}));
    EXPECT_TRUE(md->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")));
    EXPECT_EQ(l.mimeData({}), nullptr);

    l.startDrag(Qt::MoveAction);  // nothing selected: no drag
    EXPECT_FALSE(l.dragging);
    l.item(1)->setSelected(true);
    l.startDrag(Qt::MoveAction);  // this platform ends the drag at once, with no target
    EXPECT_FALSE(l.dragging);
    EXPECT_EQ(texts(l), (QStringList{"r0", "r1", "r2", "r3"}));
    QApplication::processEvents();
    EXPECT_EQ(reordered.count(), 0);
    EXPECT_EQ(l.paths(), (QStringList{"/m/r0.mp3", "/m/r1.mp3", "/m/r2.mp3", ""}));
}

TEST(PlaylistRows, RebuildKeepsTheHostsRowOrTheRowLeftAfterARemoval) {
    const QStringList six = {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3", "/m/e.mp3", "/m/f.mp3"};
    const struct {
        const char* name;
        int current;
        int keep;
        QStringList next;
        int want;  // current row afterwards; -1: none
        bool selected;  // a current row is also selected
    } cases[] = {
        {"reordered, same size", 2, -1, {"/m/f.mp3", "/m/e.mp3", "/m/d.mp3", "/m/c.mp3", "/m/b.mp3", "/m/a.mp3"}, 2,
         true},
        {"shrunk under the current row", 5, -1, six.mid(0, 3), -1, false},
        {"emptied", 1, -1, {}, -1, false},
        {"kept row after a removal", 0, 2, six.mid(0, 4), 2, true},
        {"kept row beyond the new list", 4, 2, six.mid(0, 2), -1, false},
    };
    for (const auto& c : cases) {
        Rig r;
        r.w->show();
        r.show_tracks(six);
        ASSERT_EQ(r.w->list->count(), 6) << c.name;
        r.w->list->setCurrentRow(c.current);
        r.w->list->clearSelection();
        r.w->list->keep_row = c.keep;
        r.w->setFocus();
        r.show_tracks(c.next);
        EXPECT_EQ(r.w->list->count(), c.next.size()) << c.name;
        EXPECT_EQ(r.w->list->currentRow(), c.want) << c.name;
        EXPECT_EQ(r.w->list->keep_row, -1) << c.name;
        EXPECT_EQ(!r.w->list->selectedItems().isEmpty(), c.selected) << c.name;
        if (c.keep >= 0 && c.selected) {
            EXPECT_EQ(r.w->focusWidget(), r.w->list) << c.name;
        }
        ASSERT_TRUE(r.w->_shown) << c.name;
        EXPECT_EQ(*r.w->_shown, c.next) << c.name;
        EXPECT_EQ(r.w->empty->isHidden(), !c.next.isEmpty()) << c.name;
    }
}

TEST(PlaylistRows, RowsShowTheBareNameAndThePathAndFollowOnlyAChangedList) {
    Rig r;
    const QStringList t = {"/m/a.b.mp3", "/m/a.b.mp3", "C:\\Music\\Song.flac", "/m/noext", "/m/.hidden"};
    r.show_tracks(t);
    ASSERT_EQ(r.w->list->count(), 5);
    // The first song is next, so both of its rows carry the next mark.
    const QStringList names = {"⏭  a.b", "⏭  a.b", "Song", "noext", ".hidden"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.w->list->item(i)->text(), names[i]);
        EXPECT_EQ(r.w->list->item(i)->data(ROLE).toString(), t[i]);
        EXPECT_EQ(r.w->list->item(i)->toolTip(), t[i]);
    }
    EXPECT_EQ(r.w->count_lbl->text(), QStringLiteral("PLAYLIST · 5 SONGS"));

    // The same list again keeps the very rows; a change made in place to the engine's list
    // still counts as a change.
    QListWidgetItem* first = r.w->list->item(0);
    r.w->refresh();
    EXPECT_EQ(r.w->list->item(0), first);
    r.m->seam().tracks.removeLast();
    r.w->refresh();
    EXPECT_EQ(r.w->list->count(), 4);
    r.m->seam().tracks = {"/m/one.mp3"};
    r.w->refresh();
    EXPECT_EQ(r.w->count_lbl->text(), QStringLiteral("PLAYLIST · 1 SONG"));

    // The list's own drag holds the rows as they are.
    r.w->list->dragging = true;
    r.m->seam().tracks = {};
    r.w->refresh();
    EXPECT_EQ(r.w->list->count(), 1);
    r.w->list->dragging = false;
    r.w->refresh();
    EXPECT_EQ(r.w->list->count(), 0);
    EXPECT_EQ(r.w->count_lbl->text(), QStringLiteral("PLAYLIST · 0 SONGS"));
}

TEST(PlaylistRows, SaveHandsACopyAndAWindowWithoutCallbackSavesNothing) {
    Rig r;
    r.m->seam().opt["bgm_list_name"] = "Gig";
    r.w->save_options();
    ASSERT_EQ(r.saves.size(), 1u);
    r.m->seam().opt["bgm_list_name"] = "Other";
    EXPECT_EQ(r.saves[0]["bgm_list_name"], "Gig");

    bgm::KaraokeView k;
    BackgroundMusic m(&k, QStringLiteral("mpv"));
    BgmWindow w(&m);
    EXPECT_NO_THROW(w.save_options());
}

TEST(PlaylistPanel, EachChangeReachesTheEngineAndIsSavedOnce) {
    Rig r;
    const QStringList s = songs(7);
    r.show_tracks(s.mid(0, 5));

    // The pane as the host sees it.
    EXPECT_EQ(r.w->lists->toolTip(), QStringLiteral("Your saved background playlists: pick one to load it"));
    EXPECT_EQ(r.w->count_lbl->objectName(), QStringLiteral("cap"));
    EXPECT_EQ(r.w->empty->text(), QStringLiteral("Drag songs or folders here"));
    EXPECT_EQ(r.w->list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(r.w->list->textElideMode(), Qt::ElideRight);
    for (const char* b : {"Save", "Open...", "Clear"}) {
        ASSERT_TRUE(r.button(QString::fromUtf8(b))) << b;
        EXPECT_EQ(r.button(QString::fromUtf8(b))->styleSheet(), QStringLiteral("padding: 2px 8px;")) << b;
    }

    // Two songs dropped on row 3.
    QMimeData md;
    md.setUrls({QUrl::fromLocalFile(s[5]), QUrl::fromLocalFile(s[6])});
    r.w->list->show();
    ASSERT_TRUE(drop_outside(*r.w->list, md, r.w->list->visualItemRect(r.w->list->item(3)).center()));
    EXPECT_EQ(r.m->tracks(), (QStringList{s[0], s[1], s[2], s[5], s[6], s[3], s[4]}));
    ASSERT_EQ(r.saves.size(), 1u);
    EXPECT_EQ(r.saves.back()["bgm_playlist"].size(), 7u);
    r.w->refresh();

    // Two rows removed with Delete: one new order.
    r.w->list->item(1)->setSelected(true);
    r.w->list->item(2)->setSelected(true);
    key(r.w->list, Qt::Key_Delete);
    EXPECT_EQ(r.m->tracks(), (QStringList{s[0], s[5], s[6], s[3], s[4]}));
    EXPECT_EQ(r.saves.size(), 2u);
    r.w->refresh();
    EXPECT_EQ(r.w->list->currentRow(), 1);

    // A move inside the list.
    r.w->list->insertItem(0, r.w->list->takeItem(4));
    Q_EMIT r.w->list->reordered();
    EXPECT_EQ(r.m->tracks(), (QStringList{s[4], s[0], s[5], s[6], s[3]}));
    EXPECT_EQ(r.saves.size(), 3u);
    r.w->refresh();

    // A double-click plays the row (here: lined up behind the singer) and saves nothing.
    r.singer = true;
    Q_EMIT r.w->list->itemDoubleClicked(r.w->list->item(2));
    EXPECT_EQ(r.m->seam()._queued, s[5]);
    EXPECT_EQ(r.w->state->text(), QStringLiteral("Plays when the singer finishes: s5"));
    EXPECT_EQ(r.saves.size(), 3u);

    // Clear empties the list; the hint shows after the refresh.
    r.button(QStringLiteral("Clear"))->click();
    EXPECT_TRUE(r.m->tracks().isEmpty());
    ASSERT_EQ(r.saves.size(), 4u);
    EXPECT_EQ(r.saves.back()["bgm_playlist"], Json::array());
    r.w->refresh();
    EXPECT_EQ(r.w->list->count(), 0);
    EXPECT_FALSE(r.w->empty->isHidden());
}
}  // namespace VELMORA_UNITY_ID
