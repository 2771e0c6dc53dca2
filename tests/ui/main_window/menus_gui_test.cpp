// The host window's menu bar: its entries in order with their keys, the two checkable entries,
// the Song Maker pair and the entries that act on something made later.

#include "tests/support/fake_opener.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/menus.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "tests/support/probes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Every entry of a menu, depth first, as "text|shortcut"; a separator is "-" and a sub-menu's
// entries follow its own title with "> " in front.
void walk(QMenu* menu, QStringList& out, const QString& indent = QString()) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + QStringLiteral("-");
        } else if (QMenu* sub = a->menu()) {
            out << indent + a->text();
            walk(sub, out, indent + QStringLiteral("> "));
        } else {
            out << indent + a->text() + QStringLiteral("|") + a->shortcut().toString();
        }
    }
}

QAction* entry(ui::MainWindow& w, const QString& text) {
    for (QAction* a : w.menuBar()->findChildren<QAction*>())
        if (a->text() == text) return a;
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

TEST(MenuBar, EveryEntryInOrderWithItsKey) {
    test::HostWindow host;
    QMenuBar* bar = host->menuBar();
    QStringList titles;
    QStringList got;
    for (QAction* top : bar->actions()) {
        titles << top->text();
        got << QStringLiteral("[") + top->text() + QStringLiteral("]");
        walk(top->menu(), got);
    }
    EXPECT_EQ(titles, (QStringList{"&Show", "&Library", "&View", "V&ideo", "&Help"}));
    const QStringList want = {
        "[&Show]",
        "New Night (clear rotation && queues)...|",
        "Put Last Song Back in Queue (undo)|",
        "Bring Back Last Rotation (undo New Night)|",
        "📸 Night Recap (picture for Facebook)...|",
        "-",
        "Saved Singers...|",
        "🧹 Singer Cleaner (merge look-alikes, fix capitals)...|",
        "📥 Requests Inbox (Google Form)...|Ctrl+I",
        "Connect Google Form...|",
        "📱 Phone Requests (beta)...|",
        "🎵 Song Maker Jobs (beta)...|",
        "🔗 Connect to Velmora Studio...|",
        "Import Singer History...|",
        "Import Rename List (from Velmora Library)...|",
        "💾 Backups (singers && history)",
        "> Back Up Now|",
        "> Restore From Backup...|",
        "> Export Singer History (CSV)...|",
        "> -",
        "> Choose Backup Folder (USB, OneDrive...)...|",
        "> Open Backups Folder|",
        "🎵 Background Music (beta)...|",
        "-",
        "Settings...|Ctrl+,",
        "-",
        "Exit|",
        "[&Library]",
        "Library Folders && Settings...|",
        "Rescan All Folders Now|",
        "Export Song Book (CSV)...|",
        "-",
        "🩺 Library Health Check...|",
        "📝 Songs We Didn't Have...|",
        "Log a Song We Didn't Have...|",
        "🎵 Make a Song We Don't Have (beta)...|",
        "📖 Online Songbook (for singers' phones)...|",
        "[&View]",
        "Lock Layout (no accidental dragging)|",
        "Reset Layout|",
        "-",
        "Controls|",
        "Singer Rotation|",
        "Video Preview|",
        "Singer Queue|",
        "Waveform|",
        "Soundboard + Memes|",
        "[V&ideo]",
        "Re-place Video Outputs on Monitors|",
        "Show Vid 1 Window (for checking)|",
        "🖵 Singer Screen Full Screen (hide its title bar)|",
        "🖥 Reset Singer Screen Position|",
        "-",
        "Fix Clicks Not Lining Up With Buttons (screens set to 125% or 150%)|",
        "[&Help]",
        "🚀 Getting Started",
        "> Welcome Screen...|",
        "> Hands-on Tour|",
        "> Video Tutorials...|",
        "🎁 Free KJ Tools",
        "> Karaoke Schedule Poster Maker...|",
        "> Printable Request Slips...|",
        "-",
        "💬 Send Feedback / Suggestion...|",
        "Check for Updates...|",
        "-",
        "Hotkeys...|",
        "Open Log Folder|",
        "About|",
    };
    EXPECT_EQ(got, want) << got.join(QLatin1Char('\n')).toStdString();

    // The dock entries are the docks' own show/hide actions; the checkable pair is the window's.
    EXPECT_EQ(entry(host.window(), "Video Preview"),
              test::probe(host.window()).window_layout().docks().value("preview")->toggleViewAction());
    ASSERT_TRUE(test::probe(host.window()).widgets().layout.act_lock && test::probe(host.window()).widgets().menus.act_dpi);
    EXPECT_TRUE(test::probe(host.window()).widgets().layout.act_lock->isCheckable());
    EXPECT_TRUE(test::probe(host.window()).widgets().menus.act_dpi->isCheckable());
    EXPECT_EQ(test::probe(host.window()).widgets().layout.act_lock->parent(), &host.window());
    EXPECT_EQ(test::probe(host.window()).widgets().menus.act_dpi->parent(), &host.window());
}

// The two menu keys are bound once: no application-wide shortcut uses them, and pressing them in
// the active window runs their entries (each opens its box, closed here).
TEST(MenuBar, CtrlIAndCtrlCommaTriggerTheirEntries) {
    test::HostWindow host;
    for (QShortcut* s : host->findChildren<QShortcut*>()) {
        EXPECT_NE(s->key(), QKeySequence(QStringLiteral("Ctrl+I")));
        EXPECT_NE(s->key(), QKeySequence(QStringLiteral("Ctrl+,")));
    }
    host->show();
    const struct {
        const char* text;
        int key;
    } rows[] = {{"📥 Requests Inbox (Google Form)...", Qt::Key_I}, {"Settings...", Qt::Key_Comma}};
    for (const auto& row : rows) {
        QAction* a = entry(host.window(), QString::fromUtf8(row.text));
        ASSERT_NE(a, nullptr) << row.text;
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window())) << row.text;
        QSignalSpy spy(a, &QAction::triggered);
        bool closed = false;
        test::answer_modal_widget(
            [&closed](QWidget* w) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
                else w->close();
                closed = true;
                return true;
            },
            20000);
        QTest::keyClick(&host.window(), Qt::Key(row.key), Qt::ControlModifier);
        EXPECT_EQ(spy.count(), 1) << row.text;
        EXPECT_TRUE(test::wait_until([&] { return closed; }, 20000)) << row.text;
    }
}

// Each menu has a mnemonic of its own: Alt+V opens the View menu every time (with "&Video"
// beside it, each press opened the other of the two).
TEST(MenuBar, EachMenuHasItsOwnMnemonicAndAltVOpensViewEachTime) {
    test::HostWindow host;
    QMenuBar* bar = host->menuBar();
    QList<QChar> marks;
    for (QAction* top : bar->actions()) {
        const qsizetype at = top->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(at, 0) << top->text().toStdString();
        const QChar mark = top->text().at(at + 1).toLower();
        EXPECT_FALSE(marks.contains(mark)) << top->text().toStdString();
        marks << mark;
    }
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window()));
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        QTest::keyClick(&host.window(), Qt::Key_V, Qt::AltModifier);
        ASSERT_TRUE(test::wait_until([] { return QApplication::activePopupWidget() != nullptr; }, 20000));
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->title(), QStringLiteral("&View"));
        open->close();
        ASSERT_TRUE(test::wait_until([] { return QApplication::activePopupWidget() == nullptr; }, 20000));
    }
}

TEST(MenuBar, LockEntryFollowsTheLayoutLockBothWays) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    test::probe(w).window_layout().set_layout_locked(true);
    EXPECT_TRUE(test::probe(w).widgets().layout.act_lock->isChecked());
    test::probe(w).window_layout().set_layout_locked(false);
    EXPECT_FALSE(test::probe(w).widgets().layout.act_lock->isChecked());
    EXPECT_FALSE(host.settings().get("layout_locked").get<bool>());

    test::probe(w).widgets().layout.act_lock->trigger();
    EXPECT_TRUE(test::probe(w).widgets().layout.act_lock->isChecked());
    EXPECT_TRUE(host.settings().get("layout_locked").get<bool>());
    EXPECT_EQ(test::probe(w).window_layout().docks().value("queue")->features(), QDockWidget::NoDockWidgetFeatures);
}

// Starting with the setting on ticks the entry without the restart message; a click then shows it
// once and stores the new state.
TEST(MenuBar, ScalingEntryStartsFromTheSettingSilently) {
    test::HostWindow host(R"({"dpi_whole_steps": true})");
    ui::MainWindow& w = host.window();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::probe(w).widgets().menus.act_dpi->isChecked());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(host.settings().get("dpi_whole_steps").get<bool>());

    test::ModalAnswer ok(QStringLiteral("OK"));
    test::probe(w).widgets().menus.act_dpi->trigger();
    EXPECT_TRUE(ok.answered());
    EXPECT_FALSE(test::probe(w).widgets().menus.act_dpi->isChecked());
    EXPECT_FALSE(host.settings().get("dpi_whole_steps").get<bool>());

    test::HostWindow plain;
    EXPECT_FALSE(test::probe(plain.window()).widgets().menus.act_dpi->isChecked());
}

// Both Song Maker entries are the refresh's list, in menu order; the studio link stays out of it.
TEST(MenuBar, SongMakerEntriesShowAndHideTogether) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    ASSERT_EQ(test::probe(w).song_maker_link().songmaker_actions().size(), 2);
    EXPECT_EQ(test::probe(w).song_maker_link().songmaker_actions()[0], entry(w, "🎵 Song Maker Jobs (beta)..."));
    EXPECT_EQ(test::probe(w).song_maker_link().songmaker_actions()[1], entry(w, "🎵 Make a Song We Don't Have (beta)..."));
    QAction* studio = entry(w, "🔗 Connect to Velmora Studio...");
    ASSERT_NE(studio, nullptr);
    EXPECT_FALSE(test::probe(w).song_maker_link().songmaker_actions().contains(studio));
    for (QAction* a : test::probe(w).song_maker_link().songmaker_actions()) a->setVisible(false);
    test::probe(w).song_maker_link().refresh_songmaker_menu();
    for (QAction* a : test::probe(w).song_maker_link().songmaker_actions()) EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(studio->isVisible());
}

TEST(MenuBar, OpenBackupsFolderOpensTheFolderChosenLater) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    QTemporaryDir first;
    QTemporaryDir later;
    test::FakeOpener opener;
    QAction* open = entry(w, "Open Backups Folder");
    ASSERT_NE(open, nullptr);
    host.settings().set("backup_folder", first.path().toStdString());
    open->trigger();
    EXPECT_EQ(opener.next_run(), QStringList{first.path()});
    host.settings().set("backup_folder", later.path().toStdString());
    open->trigger();
    EXPECT_EQ(opener.next_run(), QStringList{later.path()});
}

// Every command the window's table answers is reachable: by a menu entry, a key or both.
// The check the command table compiles with: a table that misses a command, the last one
// included (a command added at the end of HostCommand, above its Count), has a row left empty
// and fails to compile.
namespace {

struct ProbeRow {
    ui::HostCommand command;
    void (*answer)();
    const char* name;
};

constexpr void probe_answer() {}

// Every command's row but `missing`'s (none: -1), the rest of the table left empty as a
// forgotten row leaves it.
constexpr std::array<ProbeRow, ui::HOST_COMMAND_COUNT> rows_without(int missing) {
    std::array<ProbeRow, ui::HOST_COMMAND_COUNT> rows{};
    std::size_t n = 0;
    for (int i = 0; i < ui::HOST_COMMAND_COUNT; ++i)
        if (i != missing) rows[n++] = ProbeRow{ui::HostCommand(i), &probe_answer, "probe"};
    return rows;
}

static_assert(ui::each_command_once(rows_without(-1)));
static_assert(!ui::each_command_once(rows_without(ui::HOST_COMMAND_COUNT - 1)), "the last command without a row");
static_assert(!ui::each_command_once(rows_without(0)), "the first command without a row");

}  // namespace

TEST(MenuBar, EveryCommandHasAnEntryOrAKey) {
    test::HostWindow host;
    ui::HostMenus& menus = host->menus();
    for (int i = 0; i < ui::HOST_COMMAND_COUNT; ++i) {
        const auto command = static_cast<ui::HostCommand>(i);
        EXPECT_TRUE(menus.entry(command) || menus.key(command)) << "command " << i;
    }
    EXPECT_EQ(menus.entry(ui::HostCommand::Settings), entry(host.window(), "Settings..."));
    EXPECT_EQ(menus.key(ui::HostCommand::FindSong)->key(), QKeySequence(QStringLiteral("Ctrl+F")));
    // The sentinel is no command: asking for its entry or key is refused, never read past the tables.
    EXPECT_THROW(menus.entry(ui::HostCommand::Count), ValueError);
    EXPECT_THROW(menus.key(ui::HostCommand::Count), ValueError);
}

// A command's failure reads the same whichever way it came, by an entry or by a key: the one
// guard, "Error in <name>", never the last net's "Unhandled error".
TEST(MenuBar, AFailingCommandReadsTheSameByItsEntryAndByItsKey) {
    log::setup_logging(config::LOG_DIR());
    test::HostWindow host;
    ui::HostMenus& menus = host->menus();
    const qsizetype start = test::read_log().size();
    const auto fail = [] { throw ValueError(QStringLiteral("gone")); };
    menus.answer(ui::HostCommand::PlaceOutputs, "place_outputs", fail);  // an entry only
    menus.answer(ui::HostCommand::KeyUp, "adjust_live_key", fail);       // a key only
    menus.entry(ui::HostCommand::PlaceOutputs)->trigger();
    EXPECT_NO_THROW(Q_EMIT menus.key(ui::HostCommand::KeyUp)->activated());
    const QString log = test::read_log().mid(start);
    EXPECT_EQ(log.count(QStringLiteral("Error in place_outputs\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Error in adjust_live_key\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Unhandled error")), 0);
    EXPECT_EQ(host->statusBar()->currentMessage(),
              QStringLiteral("Something went wrong (adjust_live_key): gone - logged, still running"));
}

TEST(MenuBar, ShowVid1BeforeTheScreensExistDoesNothing) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    ASSERT_EQ(screens.outputs()[0], nullptr);
    QAction* a = entry(w, "Show Vid 1 Window (for checking)");
    ASSERT_NE(a, nullptr);
    a->trigger();
    EXPECT_EQ(screens.outputs()[0], nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
}  // namespace VELMORA_UNITY_ID
