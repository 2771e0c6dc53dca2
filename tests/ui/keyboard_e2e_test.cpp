// A show run from the keyboard, on a real X server under a window manager (openbox), every key
// pressed as a keyboard does (xdotool): Tab goes through the host window in reading order and
// back; Tab and Shift+Tab leave every table and list with its selection as it was; Esc and the
// window manager's close answer each box with more than one button as its safe answer; and the
// mark around the control that holds the keyboard stands out at 3:1 or better in every theme,
// measured on screenshots, and is gone once the keyboard moves on. The test program runs itself
// again on a private X server for this.

#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/config/defaults.h"
#include "velmora/config/paths.h"
#include "velmora/config/theme.h"
#include "velmora/db/connection.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/dialogs/history_dialog.h"
#include "velmora/ui/dialogs/singers_dialog.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/onboarding/videos.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/singers/singer_cleaner.h"
#include "velmora/ui/song_maker/notice.h"
#include "velmora/ui/widgets/focus_ring.h"
#include "tests/support/probes.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_KEYBOARD_ON_SCREEN";

// What a screen reader calls the widget.
QString name_of(QWidget* w) {
    if (!w) return QStringLiteral("(nothing)");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

class Keys {
public:
    explicit Keys(QString display) : _display(std::move(display)) {}
    void press(const char* key) const { test::xdotool(_display, {QStringLiteral("key"), QString::fromLatin1(key)}); }
    // Presses `key` and waits for the keyboard to leave `from`; the widget that has it then.
    QWidget* move(const char* key, QWidget* from) const {
        press(key);
        test::wait_until([from] { return QApplication::focusWidget() != from; }, 20000);
        return QApplication::focusWidget();
    }

private:
    QString _display;
};

bool gets_keyboard(QWidget* w) {
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    return test::wait_until([w] { return w->hasFocus(); }, 20000);
}

QList<int> selected_rows(QAbstractItemView* view) {
    QList<int> rows;
    for (const QModelIndex& i : view->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// What is selected, by the text of each selected row's first cell, and the current row's text
// (a folder list may sort its rows again as it fills in: the texts stay with their rows).
QStringList selected_texts(QAbstractItemView* view) {
    QStringList out;
    for (const QModelIndex& i : view->selectionModel()->selectedIndexes())
        if (i.column() == 0) out << i.data().toString();
    out.sort();
    return out << QStringLiteral("current: ") + view->currentIndex().siblingAtColumn(0).data().toString();
}

// Selects the second row of `view` (under `parent` in a tree) and checks that Tab, then Shift+Tab
// from it, each take the keyboard elsewhere and leave the selection and the current row as they
// were.
void tab_leaves(const Keys& keys, QAbstractItemView* view, const char* what, const QModelIndex& parent = {},
                int min_rows = 2) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(test::wait_until([&] { return view->model() && view->model()->rowCount(parent) >= min_rows; }, 30000))
        << "no rows to select";
    view->window()->activateWindow();
    ASSERT_TRUE(test::wait_until([view] { return view->window()->isActiveWindow(); }, 20000));
    const QModelIndex second = view->model()->index(1, 0, parent);
    view->setCurrentIndex(second);
    view->selectionModel()->select(second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QStringList chosen = selected_texts(view);
    ASSERT_EQ(chosen.size(), 2) << chosen.join(QStringLiteral(", ")).toStdString();
    for (const char* key : {"Tab", "shift+Tab"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(gets_keyboard(view));
        QWidget* now = keys.move(key, view);
        EXPECT_NE(now, view) << "the keyboard stayed in the list";
        EXPECT_TRUE(now && !view->isAncestorOf(now));
        EXPECT_EQ(selected_texts(view), chosen);
    }
}

// What a message box showed and how it ended.
struct BoxEnd {
    QString title;
    QString escape;   // the caption of the button it has for Esc and the close button, if set
    QString clicked;  // the caption of the button pressed (Esc presses the escape button)
    bool closed = false;
    bool left_open = false;  // the key did nothing: the test closed it to go on
};

// Answers the next modal message box with `key` once it has the keyboard.
void answer_box_with(const QString& display, const char* key, BoxEnd* end) {
    *end = BoxEnd{};
    test::answer_modal<QMessageBox>([display, key, end](QMessageBox* box) {
        end->title = box->windowTitle();
        if (box->escapeButton()) end->escape = test::caption(box->escapeButton()->text());
        QObject::connect(box, &QMessageBox::buttonClicked, box,
                         [end](QAbstractButton* b) { end->clicked = test::caption(b->text()); });
        QObject::connect(box, &QDialog::finished, box, [end](int) { end->closed = true; });
        // The window manager gives the new box the keyboard; the key waits for that.
        test::wait_until([box] { return box->isActiveWindow(); }, 20000);
        test::xdotool(display, {QStringLiteral("key"), QString::fromLatin1(key)});
        // A box the key left open is closed after a while, so that the test fails, not hangs.
        QTimer::singleShot(20000, box, [box, end] {
            end->left_open = true;
            box->done(0);
        });
    });
}

// The least contrast, along the top and left edges of the ring around `target` on `shot`, between
// the ring and the ground on either side of it (the 1 px gap inside, the first pixel outside).
double ring_contrast(const QImage& shot, QWidget* target, QString* where) {
    const QRect r(target->mapToGlobal(QPoint(0, 0)), target->size());
    const int m = ui::focus_ring::RING_MARGIN;
    double least = 21.0;
    const auto look = [&](QPoint ring, QPoint gap, QPoint out) {
        const QString c = QColor(shot.pixel(ring)).name();
        for (const QPoint& p : {gap, out}) {
            const double ratio = config::contrast_ratio(c, QColor(shot.pixel(p)).name());
            if (ratio < least) {
                least = ratio;
                *where = QStringLiteral("ring %1 at (%2,%3) on %4").arg(c).arg(ring.x()).arg(ring.y())
                             .arg(QColor(shot.pixel(p)).name());
            }
        }
    };
    for (int x = r.left() + 8; x < r.right() - 8; x += 7)
        look({x, r.top() - m + 1}, {x, r.top() - 1}, {x, r.top() - m - 1});
    for (int y = r.top() + 6; y < r.bottom() - 6; y += 5)
        look({r.left() - m + 1, y}, {r.left() - 1, y}, {r.left() - m - 1, y});
    return least;
}

// The pixels of the ring's place around `target`, in reading order.
QList<QRgb> ring_place(const QImage& shot, QWidget* target) {
    const QRect r = QRect(target->mapToGlobal(QPoint(0, 0)), target->size())
                        .adjusted(-ui::focus_ring::RING_MARGIN, -ui::focus_ring::RING_MARGIN,
                                  ui::focus_ring::RING_MARGIN, ui::focus_ring::RING_MARGIN);
    QList<QRgb> out;
    for (int x = r.left(); x <= r.right(); ++x) out << shot.pixel(x, r.top()) << shot.pixel(x, r.top() + 1);
    for (int y = r.top(); y <= r.bottom(); ++y) out << shot.pixel(r.left(), y) << shot.pixel(r.left() + 1, y);
    return out;
}

}  // namespace

TEST(KeyboardInXServer, AShowRunFromTheKeyboard) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside KeyboardOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString display = qEnvironmentVariable("DISPLAY");
    const Keys keys(display);
    // The screenshots go to VELMORA_TEST_SHOT_DIR (or a temporary folder) to look at.
    const QString shots = qEnvironmentVariableIsEmpty("VELMORA_TEST_SHOT_DIR")
                              ? test::make_temp_dir(QStringLiteral("keyboard-shots"))
                              : qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString folders = test::make_temp_dir(QStringLiteral("keyboard-folders"));
    QDir(folders).mkpath(QStringLiteral("Karaoke A"));
    QDir(folders).mkpath(QStringLiteral("Karaoke B"));
    QDir(folders).mkpath(QStringLiteral("backups"));
    const QByteArray settings = QStringLiteral(R"({"crash_reports": false, "backup_folder": "%1/backups",
                                                   "library_folders": ["%1/Karaoke A", "%1/Karaoke B"]})")
                                    .arg(folders)
                                    .toUtf8();
    test::HostWindow host(settings);
    test::open_show_db(config::DB_PATH());  // the show a backup copies
    ui::MainWindow& w = host.window();
    const ui::HostWidgets& ui = test::probe(w).widgets();
    // The library, the rotation with a queue, and the history behind them.
    test::Song aurelia, brass, cobalt;
    aurelia.artist = QStringLiteral("Aurelia Stone"), aurelia.title = QStringLiteral("Ember"),
    aurelia.path = folders + QStringLiteral("/Karaoke A/aurelia.zip");
    brass.artist = QStringLiteral("Brass Lantern"), brass.title = QStringLiteral("Harbour Lights"),
    brass.path = folders + QStringLiteral("/Karaoke A/brass.zip");
    cobalt.artist = QStringLiteral("Cobalt Sky"), cobalt.title = QStringLiteral("Night Train"),
    cobalt.path = folders + QStringLiteral("/Karaoke B/cobalt.zip");
    test::insert_songs(*db::connect(host.folder() + QStringLiteral("/velmorahost.db")), {aurelia, brass, cobalt});
    const qint64 nadia = *host.show().add_singer(QStringLiteral("Nadia"));
    const qint64 omar = *host.show().add_singer(QStringLiteral("Omar"));
    for (const char* title : {"Blue Velvet Road", "Paper Moons"})
        host.show().add_song(nadia, db::SongRecord{folders + QStringLiteral("/") + QLatin1String(title),
                                                   QStringLiteral("Someone"), QString::fromLatin1(title), {}, {}});
    for (const char* title : {"First Light", "Second Wind"}) {
        host.show().add_song(omar, db::SongRecord{aurelia.path, aurelia.artist, QString::fromLatin1(title), {}, {}});
        test::add_song(host.db().con(), omar, QString::fromLatin1(title));
    }
    // Saved singers who never sang, for the Singer Cleaner.
    for (const char* name : {"Priya", "Quinn"}) test::add_singer(host.db().con(), QString::fromLatin1(name));
    w.setGeometry(40, 40, 1600, 980);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    ASSERT_TRUE(test::wait_until([&] { return w.frameGeometry() != w.geometry(); }, 20000)) << "no window manager";
    w.activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &w; }, 20000));
    w.library_panel().refresh_library();
    ASSERT_TRUE(test::wait_until([&] { return ui.library.lib_model->rowCount() == 3 && ui.rotation.rotation_list->count() == 2; }));
    w.select_singer(nadia, std::nullopt);
    ASSERT_TRUE(test::wait_until([&] { return ui.queue.queue_list->count() == 2; }));

    // ---- Tab through the host window, from its first control, and back -------------------------
    QStringList table = {
        "🎚 EQ", "🎵 BGM", "⏮ Start Over", "▶ Play", "■ Stop", "🔊 Mute",                 // transport bar
        "Key down", "Key up", "Tempo down", "Tempo up", "Lyric sync down", "Lyric sync up",  // song controls
        "Next Singer ⏭", "Singer Display: OFF",                                               //
        "Search the library", "Library songs",                                                // library
        "📥 Requests", "Singer rotation", "Add singer", "Add", "Saved Singers...",             // rotation
        "History", "Singer queue", "Queued song key down", "Queued song key up",              // queue
        "Queued song slower", "Queued song faster",                                           //
    };
    for (int n = 1; n <= 9; ++n) table << QStringLiteral("F%1  (empty)").arg(n);              // soundboard
    table << QStringLiteral("■ Stop\n(Esc)");
    for (int n = 1; n <= 9; ++n) table << QStringLiteral("Shift+F%1  (empty)").arg(n);
    ASSERT_TRUE(gets_keyboard(ui.song.btn_eq));
    // A walk ends where the keyboard stays put (a trap), or after as many steps as the table has.
    const auto walk = [&](const char* key, QWidget* from) {
        QStringList names;
        for (qsizetype i = 0; i < table.size(); ++i) {
            QWidget* to = keys.move(key, from);
            names << name_of(to);
            if (to == from) break;
            from = to;
        }
        return names;
    };
    const QStringList forth = QStringList{name_of(ui.song.btn_eq)} + walk("Tab", ui.song.btn_eq);
    QStringList back = walk("shift+Tab", QApplication::focusWidget());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(forth, table + QStringList{table.first()}) << "Tab goes round to the first control again";
    EXPECT_EQ(back, table);

    // ---- Tab and Shift+Tab leave every table and list, its selection kept ----------------------
    // The library table as a host uses it: Ctrl+F, Down to a song, Tab away and back, Enter.
    keys.press("ctrl+f");
    ASSERT_TRUE(test::wait_until([&] { return ui.library.search->hasFocus(); }));
    keys.move("Down", ui.library.search);
    keys.press("Down");
    ASSERT_TRUE(test::wait_until([&] { return selected_rows(ui.library.lib_view) == QList<int>{1}; }));
    const QString chosen = ui.library.lib_model->rows()[1].artist;
    EXPECT_EQ(chosen, QStringLiteral("Brass Lantern"));
    EXPECT_EQ(name_of(keys.move("Tab", ui.library.lib_view)), QStringLiteral("📥 Requests"));
    EXPECT_EQ(keys.move("shift+Tab", QApplication::focusWidget()), ui.library.lib_view);
    EXPECT_EQ(name_of(keys.move("shift+Tab", ui.library.lib_view)), QStringLiteral("Search the library"));
    EXPECT_EQ(keys.move("Tab", ui.library.search), ui.library.lib_view);
    EXPECT_EQ(selected_rows(ui.library.lib_view), QList<int>{1});
    keys.press("Return");
    ASSERT_TRUE(test::wait_until([&] { return host.db().queue(nadia).size() == 3; }));
    EXPECT_EQ(host.db().queue(nadia).last().artist, chosen);

    tab_leaves(keys, ui.library.lib_view, "the library table");
    tab_leaves(keys, ui.rotation.rotation_list, "the rotation");
    tab_leaves(keys, ui.queue.queue_list, "the queue");
    {
        ui::dialogs::SingersDialog saved(host.db(), &w);
        saved.show();
        tab_leaves(keys, saved.table, "Saved Singers");
    }
    {
        ui::dialogs::HistoryDialog history(host.db(), omar, &w);
        history.show();
        tab_leaves(keys, history.table, "History");
    }
    {
        auto* cleaner = new ui::singers::SingerCleanerDialog(w.services());
        cleaner->show();
        cleaner->show_at(1);
        tab_leaves(keys, cleaner->t_unsung, "the Singer Cleaner");
        delete cleaner;
    }
    {
        ui::dialogs::SettingsDialog dialog(host.settings(), &host.library(), &w);
        dialog.show();
        tab_leaves(keys, dialog.folder_list, "Settings: the library folders");
    }
    {
        ui::onboarding::VideoTutorialsDialog videos(&w);
        videos.show();
        tab_leaves(keys, videos.list, "the video tutorials");
    }
    {
        ui::bgm_window::BgmWindow music(nullptr, &w);
        music.show();
        // The test's folders, opened in the tree.
        const QModelIndex mine = music.fs->index(folders);
        music.tree->expand(mine);
        tab_leaves(keys, music.tree, "the music window's folders", mine, 3);
    }

    // ---- Esc and the window manager's close answer the boxes with more than one button ---------
    BoxEnd end;
    // Back Up Now's "Backup saved" (Open Folder and OK): Esc is OK, and the close button closes it
    // with OK too.
    for (const char* key : {"Escape", "alt+F4"}) {
        SCOPED_TRACE(key);
        answer_box_with(display, key, &end);
        test::probe(w).show_backups().backup_now();
        ASSERT_TRUE(test::wait_until([&] { return end.closed; }, 60000));
        EXPECT_FALSE(end.left_open) << "the box stayed";
        EXPECT_EQ(end.title, QStringLiteral("Backup saved"));
        EXPECT_EQ(end.escape, QStringLiteral("OK"));
        EXPECT_EQ(end.clicked, key == std::string("Escape") ? QStringLiteral("OK") : QString());
    }
    // The same song again for Nadia: the question about doubles, which Esc answers "Don't add".
    ASSERT_TRUE(gets_keyboard(ui.library.lib_view));
    answer_box_with(display, "Escape", &end);
    keys.press("Return");
    ASSERT_TRUE(test::wait_until([&] { return end.closed; }, 30000)) << "no question";
    EXPECT_FALSE(end.left_open) << "the question stayed";
    EXPECT_EQ(end.clicked, QStringLiteral("Don't add")) << end.title.toStdString();
    EXPECT_EQ(host.db().queue(nadia).size(), 3);
    // Delete on a singer with songs asks first; Esc answers No.
    ASSERT_TRUE(gets_keyboard(ui.rotation.rotation_list));
    ui.rotation.rotation_list->setCurrentRow(0);
    answer_box_with(display, "Escape", &end);
    keys.press("Delete");
    ASSERT_TRUE(test::wait_until([&] { return end.closed; }, 30000));
    EXPECT_FALSE(end.left_open) << "the question stayed";
    EXPECT_EQ(end.title, QStringLiteral("Remove singer"));
    EXPECT_EQ(end.clicked, QStringLiteral("No"));
    EXPECT_EQ(host.show().rotation().size(), 2);
    // A made song's notice (Add to Nadia's queue, Not now): Esc is Not now.
    bool taken = false;
    QPointer<QMessageBox> notice = ui::song_maker::show_ready_notice(&w, QStringLiteral("Ember"), QString(),
                                                                     QStringLiteral("Nadia"), [&taken] { taken = true; });
    ASSERT_TRUE(test::wait_until([&] { return notice && notice->isActiveWindow(); }, 20000));
    keys.press("Escape");
    ASSERT_TRUE(test::wait_until([&] { return notice.isNull(); }, 20000)) << "the notice stayed";
    EXPECT_FALSE(taken);

    // ---- the focus mark in every theme ---------------------------------------------------------
    w.activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &w; }, 20000));
    // Next Singer stands on the window's ground, Add on a panel's.
    struct Spot {
        QWidget* target;
        const char* ground;
    };
    const Spot spots[] = {{ui.transport.btn_next, "window"}, {ui.rotation.btn_add_singer, "panel"}};
    QStringList weak;
    QStringList figures;
    for (const auto& [name, colours] : config::THEME_PRESETS().items()) {
        host.settings().set("theme", colours);
        w.apply_theme();
        for (const Spot& spot : spots) {
            ASSERT_TRUE(gets_keyboard(spot.target));
            // The picture that shows the theme's ground around the control, and the mark drawn.
            QImage shot;
            const QString ground = config::theme_colour(colours, spot.ground == std::string("window") ? "window_bg" : "panel_bg");
            const QString png = QDir(shots).filePath(QString::fromStdString(name) + QLatin1Char('-') +
                                                     QLatin1String(spot.ground) + QStringLiteral(".png"));
            const QPoint outside = spot.target->mapToGlobal(QPoint(spot.target->width() / 2, -ui::focus_ring::RING_MARGIN - 1));
            const QPoint on_ring = spot.target->mapToGlobal(QPoint(spot.target->width() / 2, -ui::focus_ring::RING_MARGIN + 1));
            ASSERT_TRUE(test::wait_until(
                [&] {
                    shot = test::screen_shot(png);
                    return !shot.isNull() && QColor(shot.pixel(outside)).name() == ground &&
                           shot.pixel(on_ring) != shot.pixel(outside);
                },
                60000))
                << name << ": no mark on the screen";
            QString where;
            const double least = ring_contrast(shot, spot.target, &where);
            figures << QStringLiteral("%1 (%2): %3").arg(QString::fromStdString(name), QLatin1String(spot.ground))
                           .arg(least, 0, 'f', 2);
            if (least < config::FOCUS_CONTRAST) weak << QString::fromStdString(name) + QStringLiteral(": ") + where;
        }
    }
    EXPECT_TRUE(weak.isEmpty()) << weak.join(QLatin1Char('\n')).toStdString();
    std::printf("focus mark contrast:\n%s\n", qPrintable(figures.join(QLatin1Char('\n'))));
    // Once the keyboard moves on, the control looks as it did before it had it.
    QWidget* next = ui.transport.btn_next;
    ASSERT_TRUE(gets_keyboard(ui.library.search));
    const QString before_png = QDir(shots).filePath(QStringLiteral("unfocused.png"));
    QImage before;
    ASSERT_TRUE(test::wait_until([&] { return !(before = test::screen_shot(before_png)).isNull(); }, 60000));
    ASSERT_TRUE(gets_keyboard(next));
    QImage marked;
    ASSERT_TRUE(test::wait_until(
        [&] { return !(marked = test::screen_shot(before_png)).isNull() && ring_place(marked, next) != ring_place(before, next); },
        60000));
    keys.move("Tab", next);
    QImage after;
    ASSERT_TRUE(test::wait_until(
        [&] { return !(after = test::screen_shot(before_png)).isNull() && ring_place(after, next) == ring_place(before, next); },
        60000))
        << "the mark stayed";
}

TEST(KeyboardOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    for (const char* tool : {"xdotool", "openbox", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    const test::WindowManager wm(xvfb.display());
    ASSERT_TRUE(wm.ok());
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("KeyboardInXServer.AShowRunFromTheKeyboard"),
                                   240000);
}

}  // namespace VELMORA_UNITY_ID
