// The host window's keyboard: its shortcuts and the keys of the search box, the
// library table and both lists.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/db/showdb.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/frame/host_keys.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/music_room.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/widgets/stepper.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/admin/window_launchers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Searches the window and everything below it, and returns the first match. Key sequences are
// compared, not their spelling, so "Escape" finds the shortcut that prints itself as "Esc". A null
// result means the window has no such binding.
QShortcut* shortcut(ui::MainWindow& w, const char* seq) {
    for (QShortcut* s : w.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(QString::fromLatin1(seq))) return s;
    return nullptr;
}

// Hands a key press to the window's filter as the watched widget would, and says whether it
// was used up.
bool press(ui::MainWindow& w, QObject* obj, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The filter is called directly, so the window needs neither focus nor to be shown. The widget
    // itself never gets the event: false only says that the key would have gone on to it.
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    return w.keys().eventFilter(obj, &ev);
}

// Makes a library row in memory, its path taken from the title: "One" becomes /songs/One.mp4. No
// file is created, and the fields not set here keep their defaults.
library::SongRow song(qint64 id, const char* title) {
    library::SongRow r;
    r.id = id;
    r.path = QStringLiteral("/songs/%1.mp4").arg(QString::fromLatin1(title));
    r.artist = QStringLiteral("Band");
    r.title = QString::fromLatin1(title);
    r.ext = QStringLiteral(".mp4");
    return r;
}

}  // namespace

TEST(Shortcuts, ThirtyFiveWithTheSectionTabsApplicationWideButEscapeAndNoneBeyondF9) {
    test::HostWindow host;
    ASSERT_NE(test::probe(host.window()).widgets().sections.section_tabs, nullptr);  // background music is on for the run: Ctrl+B switches
    // Direct children come back in the order they were added to the window, which lets the checks
    // below go by position. Shortcuts that belong to inner widgets are left out of the count.
    const QList<QShortcut*> all = host->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
    QStringList keys;
    for (QShortcut* s : all) {
        keys << s->key().toString();
        const bool escape = s->key() == QKeySequence(Qt::Key_Escape);
        // Escape has to stay bound to its own window, or it would also fire while the music's
        // window is active. The other keys work from whichever window of the program has the
        // focus.
        EXPECT_EQ(s->context(), escape ? Qt::WindowShortcut : Qt::ApplicationShortcut)
            << s->key().toString().toStdString();
    }
    // Sixteen keys come before Escape, then nine function keys, each plain and with Shift: 16 + 1
    // + 18 = 35. The slices below rely on this number.
    ASSERT_EQ(all.size(), 35) << keys.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(keys.mid(0, 10), (QStringList{"Ctrl+Space", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+R", "Ctrl+M", "Ctrl+D",
                                             "Ctrl+N", "Ctrl+E", "Ctrl+F", "Ctrl+B"}));
    EXPECT_EQ(keys.mid(16, 4), (QStringList{"Esc", "F1", "Shift+F1", "F2"}));
    EXPECT_EQ(keys.last(), "Shift+F9");
    EXPECT_EQ(shortcut(host.window(), "F10"), nullptr);
}

TEST(Shortcuts, EscapeStopsEffectsInTheHostWindowAndHidesTheMusicInAWindowOfItsOwn) {
    // Escape was application-wide: in the music's own window it cut the pads and the window stayed.
    test::HostWindow host;
    QShortcut* esc = shortcut(host.window(), "Escape");
    ASSERT_NE(esc, nullptr);
    // Counts how often the host window's Escape fires, over both halves of the test.
    QSignalSpy stops(esc, &QShortcut::activated);
    host->show();
    host->activateWindow();
    // A window shortcut fires only while its window is active, and activation comes later from the
    // platform, so the key press has to wait for it.
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &host.window(); }));
    // A real key press, not an emitted signal, since Qt's choice of the shortcut by active window
    // is what is being tested.
    QTest::keyClick(test::probe(host.window()).widgets().song.vol, Qt::Key_Escape);
    EXPECT_EQ(stops.count(), 1);

    ui::BgmWindow* music = host->sections().ensure_bgm_win();
    ASSERT_NE(music, nullptr);
    test::probe(host->sections()).music_room().pop_out();  // its own window, shown and asked to be active
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == music; }));
    // The same key on a volume control again, this time in the music's window: it must hide that
    // window, and the host's count must stay at 1.
    QTest::keyClick(music->vol, Qt::Key_Escape);
    EXPECT_FALSE(music->isVisible());
    EXPECT_EQ(stops.count(), 1);
}

// Both ends clamp instead of refusing the step: 98 + 5 stops at 100, and 3 - 5 stops at 0.
TEST(Shortcuts, VolumeKeysStepByFiveWithinTheRange) {
    test::HostWindow host;
    QShortcut* up = shortcut(host.window(), "Ctrl+Shift+Up");
    QShortcut* down = shortcut(host.window(), "Ctrl+Shift+Down");
    ASSERT_TRUE(up && down);
    ui::StepVolume* vol = test::probe(host.window()).widgets().song.vol;
    // Set before the spy exists, so that the spy counts only what the keys cause.
    vol->setValue(98);
    QSignalSpy changed(vol, &ui::StepVolume::valueChanged);
    // Emitting the signal runs the connected handler without a key press, so the window need not
    // be shown or active.
    Q_EMIT up->activated();
    EXPECT_EQ(vol->value(), 100);
    Q_EMIT up->activated();
    EXPECT_EQ(vol->value(), 100);
    EXPECT_EQ(changed.count(), 1);  // no change reported at the top
    vol->setValue(3);
    Q_EMIT down->activated();
    EXPECT_EQ(vol->value(), 0);
}

TEST(Shortcuts, SyncAndMuteKeysReachTheSongControls) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    // Taken as the starting point instead of assuming zero. Two steps up must add 50 ms, so one
    // step is 25 ms, and a step down takes off the same amount.
    const int start = test::probe(w).playback()->audio_delay_ms();
    Q_EMIT shortcut(w, "Ctrl+]")->activated();
    Q_EMIT shortcut(w, "Ctrl+]")->activated();
    EXPECT_EQ(test::probe(w).playback()->audio_delay_ms(), start + 50);
    Q_EMIT shortcut(w, "Ctrl+[")->activated();
    EXPECT_EQ(test::probe(w).playback()->audio_delay_ms(), start + 25);
    // Read first because the key toggles: the button and the saved setting must both end up as the
    // opposite of this.
    const bool muted = test::probe(w).widgets().song.btn_mute->isChecked();
    Q_EMIT shortcut(w, "Ctrl+M")->activated();
    EXPECT_EQ(test::probe(w).widgets().song.btn_mute->isChecked(), !muted);
    EXPECT_EQ(host.settings()["muted"], !muted);  // the button's own signal ran the mute handler
}

TEST(Shortcuts, CtrlFPutsTheCursorInTheSearchWithItsTextSelected) {
    test::HostWindow host;
    host->show();
    test::probe(host.window()).widgets().library.search->setText(QStringLiteral("queen"));
    // Clears any selection first, so the selected text found below can only come from the
    // shortcut.
    test::probe(host.window()).widgets().library.search->deselect();
    Q_EMIT shortcut(host.window(), "Ctrl+F")->activated();
    EXPECT_EQ(test::probe(host.window()).widgets().library.search->selectedText(), "queen");
}

TEST(Shortcuts, HotkeysBoxShowsTheList) {
    test::HostWindow host;
    // Has to be set up before the box opens, because show_hotkeys does not return until the box is
    // answered.
    test::ModalAnswer ok(QStringLiteral("OK"));
    test::probe(host.window()).launchers().show_hotkeys();
    // Fatal, as the title and text seen mean nothing if no box was answered.
    ASSERT_TRUE(ok.answered());
    EXPECT_EQ(ok.seen().title, "Hotkeys");
    EXPECT_TRUE(ok.seen().text.startsWith(QLatin1String("Ctrl+Space   Play / Pause")));
}

TEST(ListKeys, SearchBoxDownMovesToTheFirstRowOnlyWhenThereIsOne) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    // Without this, the search's late answer could replace the rows set below.
    QCoreApplication::processEvents();  // the start-up search has answered
    test::probe(w).widgets().library.lib_model->set_rows({});
    // With no row to go to, the key is left to the search box.
    EXPECT_FALSE(press(w, test::probe(w).widgets().library.search, Qt::Key_Down));
    test::probe(w).widgets().library.lib_model->set_rows({song(1, "One"), song(2, "Two"), song(3, "Three")});
    // Starts on the last row, so that ending on row 0 proves the key moved the selection.
    test::probe(w).widgets().library.lib_view->selectRow(2);
    EXPECT_TRUE(press(w, test::probe(w).widgets().library.search, Qt::Key_Down));
    const QModelIndexList rows = test::probe(w).widgets().library.lib_view->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 0);
    // Other keys go on to the box.
    EXPECT_FALSE(press(w, test::probe(w).widgets().library.search, Qt::Key_A));
}

TEST(ListKeys, ReturnAndEnterInTheLibraryQueueOnTheSingerOrAsk) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    QCoreApplication::processEvents();
    test::probe(w).widgets().library.lib_model->set_rows({song(1, "One"), song(2, "Two")});
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));

    // Nothing selected: used up, nothing asked.
    test::probe(w).widgets().library.lib_view->clearSelection();
    // A singer is selected on purpose: the missing song is then the only reason why nothing gets
    // queued.
    w.selection().select(ann);
    EXPECT_TRUE(press(w, test::probe(w).widgets().library.lib_view, Qt::Key_Return));
    EXPECT_TRUE(host.db().queue(ann).isEmpty());

    // The counts build up over the cases, since all share one singer and one queue: 1, then 2, and
    // still 2 after the cancelled question. Moving or adding a case changes the numbers of those
    // after it.
    const struct {
        const char* name;
        int key;
        bool with_singer;
        qsizetype queued_after;
    } cases[] = {
        {"Return with a singer", Qt::Key_Return, true, 1},
        {"keypad Enter with a singer", Qt::Key_Enter, true, 2},
        {"Return without a singer: the question is cancelled", Qt::Key_Return, false, 2},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alternates between the two rows: 0, 1, then 0 again.
        test::probe(w).widgets().library.lib_view->selectRow(row++ % 2);
        if (c.with_singer) {
            w.selection().select(ann);
        } else {
            w.selection().clear();
            // The answer is arranged before the key press, because the question opens inside
            // press() and would block there. Rejecting it must leave the queue as it was.
            test::answer_modal<QInputDialog>([](QInputDialog* d) { d->reject(); });
        }
        // The key is used up even when the question is cancelled, so it never goes on to the
        // table.
        EXPECT_TRUE(press(w, test::probe(w).widgets().library.lib_view, c.key));
        EXPECT_EQ(host.db().queue(ann).size(), c.queued_after);
    }
}

TEST(ListKeys, RotationAndQueueKeys) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    // Delete in the rotation with no current row: used up, nothing removed.
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    // The singer was added through the show itself, so the list widget is refreshed to hold her
    // row before the current one is cleared.
    test::probe(w).refresher().refresh_all();
    test::probe(w).widgets().rotation.rotation_list->setCurrentItem(nullptr);
    EXPECT_TRUE(press(w, test::probe(w).widgets().rotation.rotation_list, Qt::Key_Delete));
    EXPECT_TRUE(press(w, test::probe(w).widgets().rotation.rotation_list, Qt::Key_Backspace));
    EXPECT_EQ(host.show().rotation().size(), 1);

    db::SongRecord a{QStringLiteral("/songs/a.mp4"), QStringLiteral("X"), QStringLiteral("A"), {}, {}};
    db::SongRecord b{QStringLiteral("/songs/b.mp4"), QStringLiteral("X"), QStringLiteral("B"), {}, {}};
    // add_song returns the id of the queue item, which the steps below use to tell the two songs
    // apart.
    const qint64 qa = host.show().add_song(ann, a);
    const qint64 qb = host.show().add_song(ann, b);
    // Makes the first song the one that is playing, which is what later protects it from Delete.
    ASSERT_TRUE(host.show().start_item(qa));
    w.selection().select(ann);
    test::probe(w).refresher().refresh_all();

    // Finds the row by the queue id stored in its UserRole data, so the test does not depend on
    // how the list orders its items. The closing check makes sure the window's own idea of the
    // current item agrees. A failed ASSERT in here leaves only the lambda, not the test.
    const auto select_item = [&](qint64 qid) {
        for (int i = 0; i < test::probe(w).widgets().queue.queue_list->count(); ++i)
            if (test::probe(w).widgets().queue.queue_list->item(i)->data(Qt::UserRole).toLongLong() == qid) test::probe(w).widgets().queue.queue_list->setCurrentRow(i);
        ASSERT_EQ(test::probe(w).queue_control().current_item_id(), qid);
    };
    select_item(qa);
    // Refusing still uses up the key: the status bar gives the reason and both songs stay.
    EXPECT_TRUE(press(w, test::probe(w).widgets().queue.queue_list, Qt::Key_Delete));
    EXPECT_EQ(w.statusBar()->currentMessage(), "That song is playing now - stop it first");
    EXPECT_EQ(host.db().queue(ann).size(), 2);

    select_item(qb);
    // Backspace is used up in the rotation but not in the queue, where only Delete removes a song.
    // It is tried on the waiting song, which Delete then does remove.
    EXPECT_FALSE(press(w, test::probe(w).widgets().queue.queue_list, Qt::Key_Backspace));
    EXPECT_EQ(host.db().queue(ann).size(), 2);
    EXPECT_TRUE(press(w, test::probe(w).widgets().queue.queue_list, Qt::Key_Delete));
    EXPECT_EQ(host.db().queue(ann).size(), 1);
}

TEST(ListKeys, AFailingKeyIsLoggedAndPassedOn) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    QStringList lines;
    // Keeps only the key handler's own lines, so other logging during the run cannot change the
    // count.
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.text.startsWith(QLatin1String("key handler"))) lines << r.text;
    });
    // The queue's selected row points at a queue item whose database is closed under it.
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    db::SongRecord a{QStringLiteral("/songs/a.mp4"), QStringLiteral("X"), QStringLiteral("A"), {}, {}};
    host.show().add_song(ann, a);
    w.selection().select(ann);
    test::probe(w).refresher().refresh_all();
    // Gives Delete an item to act on; without a current row the failing removal might never be
    // reached.
    test::probe(w).widgets().queue.queue_list->setCurrentRow(0);
    // Only the table goes while the connection stays open. The list still shows the row, so the
    // failure comes when the key handler touches the queue.
    db::exec(host.db().con(), "DROP TABLE queue");
    // A failure inside the handler does not escape the filter. It is logged once and the key
    // counts as not used, so it passes on to the list.
    EXPECT_FALSE(press(w, test::probe(w).widgets().queue.queue_list, Qt::Key_Delete));
    // The sink writes to the local list by reference, so it must be gone before the test returns.
    log::remove_sink(sink);
    EXPECT_EQ(lines.size(), 1);
}

// Takes the first and last function key, each with and without Shift, to catch a shifted key that
// lands on the plain pad or an index that is off by one.
TEST(Shortcuts, FunctionKeysFireTheirOwnPads) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    // Empty pads answer with their own key's name, which shows which pad each key reached.
    const struct {
        const char* seq;
        const char* pad;
    } cases[] = {{"F1", "F1"}, {"F9", "F9"}, {"Shift+F1", "Shift+F1"}, {"Shift+F9", "Shift+F9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seq);
        QShortcut* s = shortcut(w, c.seq);
        ASSERT_NE(s, nullptr);
        Q_EMIT s->activated();
        // The message begins with the pad's own key: Shift+F1 must report "Shift+F1 is empty", not
        // "F1 is empty". The full text is compared, so the pads must be empty at the start.
        EXPECT_EQ(w.statusBar()->currentMessage(),
                  QString::fromLatin1(c.pad) +
                      QStringLiteral(" is empty - right-click the pad to assign a sound or video clip"));
    }
}
}  // namespace VELMORA_UNITY_ID
