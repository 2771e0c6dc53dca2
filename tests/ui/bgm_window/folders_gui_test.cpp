// The folder side in a real window (engine made, not started) over temporary folders and a
// temporary home folder: the pin list's rows, drops, pinning and menus; the folder tree's
// settings, menu and clicks; going to a folder, leading the tree there and opening folders.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/folder_logic.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/pin_list.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using velmora::test::wait_until;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

QString mkdir(const QString& path) {
    QDir().mkpath(path);
    return path;
}

// HOME pointed at a fresh folder for the test's life.
struct TempHome {
    TempHome() : old(qgetenv("HOME")), path(velmora::test::make_temp_dir(u("home"))) { qputenv("HOME", path.toUtf8()); }
    ~TempHome() { qputenv("HOME", old); }
    QByteArray old;
    QString path;
};

// A window whose _reveal runs are counted.
class CountingWindow : public BgmWindow {
public:
    using BgmWindow::BgmWindow;
    void reveal() override {
        ++reveals;
        BgmWindow::reveal();
    }
    int reveals = 0;
};

struct Rig {
    // `opt` without "bgm_folder" starts at ~/Music (HOME is the test's own).
    explicit Rig(json::Json opt = json::Json::object(), bool show = true) {
        reset_palette();
        m = std::make_unique<bgm::BackgroundMusic>(&k, u("mpv"), opt, nullptr, nullptr, QString(), [] { return false; });
        w = std::make_unique<CountingWindow>(m.get(), nullptr, [this](const json::Json& o) { saved.push_back(o); });
        if (show) {
            w->resize(1000, 700);
            w->show();
        }
        // The start folder has been opened.
        EXPECT_TRUE(wait_until([this] { return w->browse().gen > 0; }));
    }
    ~Rig() { reset_palette(); }
    QStringList stored() const { return stored_pins(m->opt().value("bgm_pins", json::Json())); }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < w->pins->count(); ++i) out << w->pins->item(i)->data(ROLE).toString();
        return out;
    }
    // A drag of URLs entering the pin list at `at` (viewport coordinates); whether it was taken.
    bool enter(const QMimeData& data, QPoint at) {
        QDragEnterEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->pins->viewport(), &e);
        return e.isAccepted();
    }
    bool enter(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        return enter(data, QPoint(5, 5));
    }
    // Drags URLs in and drops them at `at`; whether the list took them as a copy. (Qt delivers
    // the drop only to a widget that took the drag's entry.)
    bool drop(const QList<QUrl>& urls, QPoint at) {
        QMimeData data;
        data.setUrls(urls);
        enter(data, at);
        QDropEvent e(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        QApplication::sendEvent(w->pins->viewport(), &e);
        return e.isAccepted() && e.dropAction() == Qt::CopyAction;
    }
    QPoint row_at(int i) const { return w->pins->visualItemRect(w->pins->item(i)).center(); }
    // Just below the last row (the list is sized to its rows, with a few pixels to spare).
    QPoint below_rows() const {
        const QPoint at(5, w->pins->visualItemRect(w->pins->item(w->pins->count() - 1)).bottom() + 2);
        EXPECT_LT(at.y(), w->pins->viewport()->height());
        return at;
    }

    bgm::KaraokeView k;
    std::unique_ptr<bgm::BackgroundMusic> m;
    std::vector<json::Json> saved;
    std::unique_ptr<CountingWindow> w;
};

QList<QUrl> urls_of(const QStringList& paths) {
    QList<QUrl> out;
    for (const QString& p : paths) out << QUrl::fromLocalFile(p);
    return out;
}

QStringList action_texts(const QMenu* m) {
    QStringList out;
    if (m)
        for (const QAction* a : m->actions()) out << a->text();
    return out;
}

// Where the tree shows `ix` now (scrolled to it), or a null point when it isn't on screen.
QPoint place_in_tree(BgmWindow& w, const QModelIndex& ix) {
    w.tree->scrollTo(ix);
    const QRect r = w.tree->visualRect(ix);
    const bool there = r.isValid() && w.tree->viewport()->rect().contains(r.center()) && w.tree->indexAt(r.center()) == ix;
    return there ? r.center() : QPoint();
}

// Waits until the tree holds `path` and shows it on screen. The model
// reads its folders in the background, and rows read later may push it down: a place taken
// from it is taken in the same turn of the event loop as its use (place_in_tree).
void shown_in_tree(BgmWindow& w, const QString& path) {
    EXPECT_TRUE(wait_until([&] {
        const QModelIndex ix = w.fs->index(path);
        return ix.isValid() && !place_in_tree(w, ix).isNull();
    })) << "the tree never held " << path.toStdString();
}

}  // namespace

TEST(PinList, PlaceholderPinsMissingFoldersAndHeight) {
    TempHome home;
    const QString root = velmora::test::make_temp_dir(u("pins"));
    Rig r(json::Json{{"bgm_folder", root.toStdString()}}, true);
    EXPECT_EQ(r.w->pins_label->text(), u("📌 PINNED"));
    ASSERT_EQ(r.w->pins->count(), 1);
    const QListWidgetItem* ph = r.w->pins->item(0);
    EXPECT_EQ(ph->text(), u("Right-click a folder below → Pin"));
    EXPECT_EQ(ph->flags(), Qt::NoItemFlags);
    EXPECT_FALSE(ph->data(ROLE).isValid());
    EXPECT_EQ(r.w->pins->height(), std::max(18, r.w->pins->sizeHintForRow(0)) + 6);
    EXPECT_EQ(r.w->pin_menu_at(r.row_at(0)), nullptr);
    EXPECT_EQ(r.w->pin_menu_at(r.below_rows()), nullptr);

    // A stored list with a missing folder and entries that are not text.
    const QString rock = mkdir(root + u("/Rock")), gone = root + u("/Gone");
    r.m->seam().opt["bgm_pins"] = json::Json::array({rock.toStdString(), 7, gone.toStdString(), nullptr});
    r.w->fill_pins();
    ASSERT_EQ(r.rows(), (QStringList{rock, gone}));
    EXPECT_EQ(r.w->pins->item(0)->text(), u("📁  Rock"));
    EXPECT_EQ(r.w->pins->item(1)->toolTip(), gone + u("\n(not found right now - is the drive plugged in?)"));
    EXPECT_EQ(r.w->pins->item(1)->foreground().color(), QColor(palette().MUTED));
    EXPECT_NE(r.w->pins->item(0)->foreground().color(), QColor(palette().MUTED));
    EXPECT_TRUE(r.w->pins->item(1)->flags() & Qt::ItemIsDragEnabled);

    // The next change drops the entries that are not text; the missing one stays.
    r.w->pin(root + u("/Rock/../Jazz//"), -1);
    EXPECT_EQ(r.stored(), (QStringList{rock, gone, root + u("/Jazz")}));
    EXPECT_EQ(r.m->opt()["bgm_pins"].size(), 3u);
    ASSERT_FALSE(r.saved.empty());
    EXPECT_EQ(r.saved.back()["bgm_pins"].size(), 3u);

    // Nine pins: eight rows tall, plus 6.
    json::Json nine = json::Json::array();
    for (int i = 0; i < 9; ++i) nine.push_back(mkdir(root + u("/p%1").arg(i)).toStdString());
    r.m->seam().opt["bgm_pins"] = nine;
    r.w->fill_pins();
    EXPECT_EQ(r.w->pins->count(), 9);
    EXPECT_EQ(r.w->pins->height(), 8 * std::max(18, r.w->pins->sizeHintForRow(0)) + 6);

    // A click on the missing pin goes home.
    r.m->seam().opt["bgm_pins"] = json::Json::array({gone.toStdString()});
    r.w->fill_pins();
    QTest::mouseClick(r.w->pins->viewport(), Qt::LeftButton, {}, r.row_at(0));
    EXPECT_EQ(r.w->_folder, home.path);
    EXPECT_EQ(json::to_qstring(r.m->opt()["bgm_folder"]), home.path);
    EXPECT_EQ(r.stored(), QStringList{gone});
}

TEST(PinList, DropsPinFoldersWhereTheyLand) {
    TempHome home;
    const QString root = velmora::test::make_temp_dir(u("drops"));
    QString a = mkdir(root + u("/A")), b = mkdir(root + u("/B")), c = mkdir(root + u("/C")), d = mkdir(root + u("/D"));
    const QString file = velmora::test::write_file(root + u("/song.mp3"), "x");
    Rig r(json::Json{{"bgm_folder", root.toStdString()}}, true);

    // Onto the placeholder: index 0.
    EXPECT_TRUE(r.enter(urls_of({a})));
    EXPECT_TRUE(r.drop(urls_of({a}), r.row_at(0)));
    EXPECT_EQ(r.stored(), QStringList{a});
    // Three below the rows: appended in drop order.
    EXPECT_TRUE(r.drop(urls_of({b, c, d}), r.below_rows()));
    EXPECT_EQ(r.stored(), (QStringList{a, b, c, d}));
    EXPECT_EQ(r.rows(), r.stored());

    // A then B onto C: B, A, C at that place.
    r.w->unpin(a);
    r.w->unpin(b);
    r.w->unpin(d);
    ASSERT_EQ(r.stored(), QStringList{c});
    EXPECT_TRUE(r.drop(urls_of({a, b}), r.row_at(0)));
    EXPECT_EQ(r.stored(), (QStringList{b, a, c}));

    // A pinned one moves, its index counted without it: A onto C's row of A, B, C gives B, C, A.
    r.m->seam().opt["bgm_pins"] = json::Json::array({a.toStdString(), b.toStdString(), c.toStdString()});
    r.w->fill_pins();
    EXPECT_TRUE(r.drop(urls_of({a}), r.row_at(2)));
    EXPECT_EQ(r.stored(), (QStringList{b, c, a}));

    // Files only, a web link or a folder that is gone: refused; files with folders: the folders.
    const size_t saves = r.saved.size();
    for (const QList<QUrl>& refused : {urls_of({file}), QList<QUrl>{QUrl(u("https://example.com/Music"))},
                                       urls_of({root + u("/Nowhere")})}) {
        EXPECT_FALSE(r.enter(refused));
        EXPECT_FALSE(r.drop(refused, r.below_rows()));
    }
    QApplication::processEvents();
    EXPECT_EQ(r.stored(), (QStringList{b, c, a}));
    EXPECT_EQ(r.rows(), r.stored());
    r.saved.resize(saves);
    EXPECT_TRUE(r.drop(urls_of({file, d}), r.below_rows()));
    EXPECT_EQ(r.stored(), (QStringList{b, c, a, d}));

    // _pin's row outside the list appends; its path is brought to the normal form.
    r.w->pin(a + u("/"), 99);
    r.w->pin(root + u("//B/."), -1);
    EXPECT_EQ(r.stored(), (QStringList{c, d, a, b}));
    r.w->pin(b, 0);
    EXPECT_EQ(r.stored(), (QStringList{b, c, d, a}));
}

TEST(PinList, OwnRowsMovedRewriteThePinsWithoutARebuild) {
    TempHome home;
    const QString root = velmora::test::make_temp_dir(u("order"));
    const QString a = mkdir(root + u("/A")), b = mkdir(root + u("/B")), c = mkdir(root + u("/C"));
    Rig r(json::Json{{"bgm_folder", root.toStdString()}, {"bgm_pins", {a.toStdString(), b.toStdString(), c.toStdString()}}});
    QListWidgetItem* first = r.w->pins->takeItem(0);
    r.w->pins->addItem(first);  // as a drag leaves the rows: B, C, A
    r.saved.clear();
    Q_EMIT r.w->pins->reordered();
    EXPECT_EQ(r.stored(), (QStringList{b, c, a}));
    ASSERT_EQ(r.saved.size(), 1u);
    EXPECT_EQ(r.w->pins->item(2), first);  // the same row: nothing rebuilt

    // The pin menu: Open goes there, Unpin removes it.
    QMenu* menu = r.w->pin_menu_at(r.row_at(0));
    ASSERT_EQ(action_texts(menu), (QStringList{u("Open"), u("Unpin")}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(r.w->_folder, b);
    menu->actions()[1]->trigger();
    EXPECT_EQ(r.stored(), (QStringList{c, a}));
    delete menu;
}

TEST(FolderTree, ShowsFoldersOnlyAndItsMenuPinsOrUnpins) {
    TempHome home;
    const QString root = velmora::test::make_temp_dir(u("tree"));
    const QString sub = mkdir(root + u("/Sub")), other = mkdir(root + u("/Other"));
    velmora::test::write_file(root + u("/song.mp3"), "x");
    Rig r(json::Json{{"bgm_folder", root.toStdString()}}, true);
    EXPECT_TRUE(r.w->tree->isHeaderHidden());
    for (int c = 1; c <= 3; ++c) EXPECT_TRUE(r.w->tree->isColumnHidden(c));
    EXPECT_FALSE(r.w->tree->isColumnHidden(0));
    EXPECT_EQ(r.w->tree->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_TRUE(r.w->tree->toolTip().isEmpty());
    shown_in_tree(*r.w, sub);
    const QModelIndex top = r.w->fs->index(root);
    ASSERT_TRUE(wait_until([&] { return r.w->fs->rowCount(top) == 2; }));
    QStringList names;
    for (int i = 0; i < 2; ++i) names << r.w->fs->fileName(r.w->fs->index(i, 0, top));
    names.sort();
    EXPECT_EQ(names, (QStringList{u("Other"), u("Sub")}));

    std::unique_ptr<QMenu> pin(r.w->tree_menu_at(place_in_tree(*r.w, r.w->fs->index(sub))));
    ASSERT_EQ(action_texts(pin.get()), QStringList{u("📌  Pin to the top")});
    r.w->pin(other);
    pin->actions()[0]->trigger();
    EXPECT_EQ(r.stored(), (QStringList{other, sub}));  // at the end
    std::unique_ptr<QMenu> unpin(r.w->tree_menu_at(place_in_tree(*r.w, r.w->fs->index(sub))));
    ASSERT_EQ(action_texts(unpin.get()), QStringList{u("Unpin from the top")});
    unpin->actions()[0]->trigger();
    EXPECT_EQ(r.stored(), QStringList{other});

    // No menu for empty space, nor for a folder removed since the tree read it.
    const QPoint at = place_in_tree(*r.w, r.w->fs->index(sub));
    ASSERT_TRUE(QDir(sub).removeRecursively());
    EXPECT_EQ(r.w->tree_menu_at(at), nullptr);
    r.w->tree->collapseAll();
    EXPECT_EQ(r.w->tree_menu_at(QPoint(5, r.w->tree->viewport()->height() - 2)), nullptr);
}

TEST(FolderNavigation, StartFolderFallsBackToMusicThenHome) {
    {
        TempHome home;
        const QString music = mkdir(home.path + u("/Music"));
        velmora::test::write_file(music + u("/a.mp3"), "x");
        Rig r;
        ASSERT_TRUE(wait_until([&] { return r.w->_folder == music && !r.w->_pending; }));
        EXPECT_EQ(json::to_qstring(r.m->opt()["bgm_folder"]), music);
        EXPECT_EQ(r.w->_rows->size(), 1u);
        EXPECT_EQ(r.w->fs->filePath(r.w->tree->currentIndex()), music);
        EXPECT_TRUE(r.w->_reveal_path.isEmpty());
    }
    for (const bool remembered : {false, true}) {
        TempHome home;
        json::Json opt = json::Json::object();
        if (remembered) opt["bgm_folder"] = "/media/no-such-drive/Music";
        Rig r(opt);
        ASSERT_TRUE(wait_until([&] { return r.w->_folder == home.path; })) << remembered;
        EXPECT_EQ(json::to_qstring(r.m->opt()["bgm_folder"]), home.path);
    }
}

TEST(FolderNavigation, OpeningAndLeadingTheTree) {
    TempHome home;
    const QString root = velmora::test::make_temp_dir(u("nav"));
    const QString one = mkdir(root + u("/One")), two = mkdir(root + u("/Two"));
    const QString file = velmora::test::write_file(one + u("/song.mp3"), "x");
    Rig r(json::Json{{"bgm_folder", one.toStdString()}}, true);
    ASSERT_TRUE(wait_until([&] { return r.w->_folder == one; }));

    // A file, or a folder that is gone: nothing changes, the leading stays.
    r.w->_reveal_path = two;
    for (const QString& bad : {file, root + u("/Gone"), QString()}) {
        r.w->open_folder(bad);
        EXPECT_EQ(r.w->_folder, one);
        EXPECT_EQ(json::to_qstring(r.m->opt()["bgm_folder"]), one);
        EXPECT_EQ(r.w->_reveal_path, two);
    }
    // Opening the very folder being led to keeps the leading; another ends it.
    r.w->open_folder(two);
    EXPECT_EQ(r.w->_reveal_path, two);
    r.w->open_folder(one);
    EXPECT_TRUE(r.w->_reveal_path.isEmpty());

    // A trailing separator still ends the leading once the tree stands there.
    r.w->goto_folder(two + u("/"));
    EXPECT_TRUE(r.w->_reveal_path.isEmpty());
    EXPECT_EQ(r.w->fs->filePath(r.w->tree->currentIndex()), two);
    EXPECT_EQ(r.w->_folder, two + u("/"));

    // A click in the tree opens that folder and stops the leading; arrow keys open nothing.
    shown_in_tree(*r.w, one);
    r.w->_reveal_path = two;
    // The folder model may still add rows: the index and its place are taken just before the
    // click, in the same turn of the event loop, so no row can move in between.
    const QModelIndex ix = r.w->fs->index(one);
    r.w->tree->scrollTo(ix);
    QTest::mouseClick(r.w->tree->viewport(), Qt::LeftButton, {}, r.w->tree->visualRect(ix).center());
    EXPECT_EQ(r.w->_folder, one);
    EXPECT_TRUE(r.w->_reveal_path.isEmpty());
    Q_EMIT r.w->fs->directoryLoaded(root);
    EXPECT_EQ(r.w->tree->currentIndex(), ix);
    QTest::keyClick(r.w->tree, Qt::Key_Down);
    EXPECT_NE(r.w->tree->currentIndex(), ix);
    EXPECT_EQ(r.w->_folder, one);

    // However often the host goes somewhere, one folder load leads the tree once.
    r.m->seam().opt["bgm_pins"] = json::Json::array({two.toStdString()});
    r.w->fill_pins();
    for (int i = 0; i < 20; ++i) Q_EMIT r.w->pins->itemClicked(r.w->pins->item(0));
    EXPECT_EQ(r.w->_folder, two);
    r.w->reveals = 0;
    Q_EMIT r.w->fs->directoryLoaded(root);
    EXPECT_EQ(r.w->reveals, 1);
}
}  // namespace VELMORA_UNITY_ID
