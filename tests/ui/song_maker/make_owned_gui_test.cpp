// The make-a-song dialog's check for a copy the host already owns: when a search starts, stale
// answers, what the line and the button show, taking a match by itself or through the menu, and
// a search that fails or outlives the dialog.

#include "tests/ui/song_maker/make_fixture.h"
#include "velmora/base/log.h"
#include "velmora/music_index/music_index.h"

#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <condition_variable>
#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::song_maker::Scored;

namespace {

// Tests of the owned-music check against an index that starts out empty. Some let the dialog start
// the search itself through type_song or open, others hand owned_found an answer directly, which
// fixes the scores without a worker.
class MakeDialogOwned : public test::MakeDialogTest {
protected:
    void SetUp() override {
        test::MakeDialogTest::SetUp();
        // The index file goes before the memory is reset, so a later load finds no entries left by
        // an earlier test.
        QFile::remove(music_index::INDEX_PATH());
        music_index::_reset_for_tests();
    }
    void TearDown() override {
        // A test's sleeper may refer to that test's local variables, which are gone by now, so it
        // is dropped before anything else is torn down.
        music_index::set_sleeper({});
        music_index::_reset_for_tests();
        test::MakeDialogTest::TearDown();
    }
    // Sets the song fields and lets the 700 ms delay run out.
    void type_song(const QString& artist, const QString& title) {
        dlg().ed_artist->setText(artist);
        dlg().ed_title->setText(title);
        // Asked for outright, so the check is requested even when setText gives a field the text
        // it already has and Qt sends no change signal.
        dlg().search_owned();
        settle();
    }
    // Answers the next popup menu with the entry at `index` (-1: dismiss it); returns its entries.
    QStringList answer_menu(int index) {
        QStringList seen;
        // use_owned() stays inside the menu's event loop until the menu closes, so a timer started
        // beforehand has to find the menu and answer it. `seen` can be captured by reference
        // because this function is still running at that point.
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, index, &seen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // Stopped before the menu is touched, so a later tick cannot answer it twice.
            // deleteLater is used because the timer is still inside its own signal.
            poll->stop();
            poll->deleteLater();
            for (QAction* a : menu->actions()) seen << a->text();
            if (index < 0) {
                menu->close();
                return;
            }
            // The entry is made active first, since Return triggers the active one. The menu then
            // closes as it would from the keyboard.
            menu->setActiveAction(menu->actions().at(index));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        });
        poll->start();
        dlg().use_owned();
        return seen;
    }
};

}  // namespace

TEST_F(MakeDialogOwned, ASearchStartsOnlyWhenTheSongOrTheFoldersChange) {
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    ASSERT_EQ(searches(), 1);  // the one after opening
    EXPECT_EQ(asked_list().front(), music + QStringLiteral("|Tom Waits|Hold On"));
    type_song(QStringLiteral("  tom   WAITS "), QStringLiteral("hold\ton"));
    EXPECT_EQ(searches(), 1);  // same key: case and spacing do not count
    const QString dj = mkdir(QStringLiteral("DJ"));
    // The song stays the same here; the added folder alone makes the key a new one.
    host.settings().set("songmaker_music", json::Json::array({dj.toStdString()}));
    d.search_owned();
    settle();
    EXPECT_EQ(searches(), 2);
    // The search gets the typed letters with the spacing cleaned up but the case kept: "  tom
    // WAITS " becomes "tom WAITS" and the tab in "hold\ton" becomes one space. Case is ignored
    // just for comparing keys.
    EXPECT_EQ(asked_list().back(), music + QLatin1Char(';') + dj + QStringLiteral("|tom WAITS|hold on"));

    // An empty title never searches; the line is empty while there are folders.
    type_song(QStringLiteral("Tom Waits"), QStringLiteral("  "));
    // Still the two searches from above; the blank title added none.
    EXPECT_EQ(searches(), 2);
    EXPECT_EQ(d.lbl_owned->text(), QString());
    EXPECT_TRUE(d.btn_use_owned->isHidden());
    EXPECT_TRUE(d._owned.empty());
    // With no music folder at all the hint shows, whatever the song.
    QDir(music).removeRecursively();
    // Both have to go, as the fixture's folder is searched next to the stored one. The stored
    // setting still names this path, so a folder that no longer exists does not count as one.
    QDir(dj).removeRecursively();
    type_song(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    EXPECT_EQ(searches(), 2);
    EXPECT_TRUE(d.lbl_owned->text().contains(QStringLiteral("Already have it? Click Music folders...")));
}

TEST_F(MakeDialogOwned, TheLineWhileSearchingAndWhenNothingIsFound) {
    // Never counted: "Checking"; counted as empty: "for the first time"; 1,234 songs counted.
    auto& d = open();
    d.ed_title->setText(QStringLiteral("Hold On"));
    // Forgetting the last key makes the next request count as new. The artist is left empty here:
    // a title is enough for a search.
    d._owned_key.reset();
    d.search_owned();
    // Checked before settle(), because this text is set by the request itself and is replaced once
    // the answer arrives.
    EXPECT_TRUE(d.lbl_owned->text().contains(QStringLiteral("🔎 Checking your music (Music)...")));
    settle();
    EXPECT_TRUE(d.lbl_owned->text().contains(QStringLiteral("Not in your music folders (0 songs checked")));
    // Has the empty folder counted, so the known number goes from "not counted" to 0, the value
    // that brings up the first-time text.
    music_index::count({music});
    const int answered = answers();
    // Song and folders are unchanged, so without this reset the request would be taken as a repeat
    // and start nothing.
    d._owned_key.reset();
    d.search_owned();
    EXPECT_TRUE(d.lbl_owned->text().contains(QStringLiteral("🔎 Indexing your music for the first time (Music, every subfolder)")));
    {
        // The table is filled under the index's own lock and after a load, so the entries go into
        // a loaded table. The block ends before count() is called, so the lock is not held across
        // that call.
        std::lock_guard lock(music_index::_lock);
        music_index::_load();
        for (int i = 0; i < 1234; ++i)
            music_index::_files.put(music + QStringLiteral("/song %1.mp3").arg(i), std::make_shared<music_index::Entry>());
    }
    // Counted again after the 1234 entries went in; otherwise the line could still use the 0 from
    // the earlier count.
    music_index::count({music});
    settle(answered + 1);
    EXPECT_TRUE(d.lbl_owned->text().contains(QStringLiteral("Not in your music folders (1,234 songs checked, names and tags).")))
        << d.lbl_owned->text().toStdString();
}

TEST_F(MakeDialogOwned, TakesASureMatchByItselfAndIgnoresStaleAnswers) {
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    // A copy of the key the dialog waits for, so the answers handed in below are accepted as
    // current.
    const ui::song_maker::OwnedKey key = *d._owned_key;
    struct Case {
        double best;
        // The limit includes its own value: 0.75 is taken without a click, while 0.749 just offers
        // the button.
        bool taken;
    } cases[] = {{0.75, true}, {0.749, false}};
    for (const Case& c : cases) {
        d.file.clear();
        // The first case sets the file and this flag. Both are cleared for each round, so the
        // second case starts from an empty form.
        d._picked_by_hand = false;
        d.owned_found(key, {{c.best, music + QStringLiteral("/R&B <live>/Hold On.mp3")}});
        EXPECT_EQ(d.file.isEmpty(), !c.taken) << c.best;
        EXPECT_EQ(d._picked_by_hand, c.taken) << c.best;
        EXPECT_EQ(d.btn_use_owned->isHidden(), c.taken) << c.best;
        if (!c.taken) {
            EXPECT_EQ(d.btn_use_owned->text(), QStringLiteral("Use this one"));
        }
        // The line is rich text, so the folder's '&' and angle brackets must come out escaped,
        // while the path kept for use stays as it is on disk.
        EXPECT_EQ(d.lbl_owned->text(), QStringLiteral("🎶 <b>You already have it:</b> Hold On.mp3<br><span "
                                                      "style='color:#9aa3b2'>") +
                                           music + QStringLiteral("/R&amp;B &lt;live&gt;</span>"));
    }
    // An answer for another key changes nothing.
    const QString line = d.lbl_owned->text();
    ui::song_maker::OwnedKey old = key;
    // One differing part is enough to make the key another one, and then even a score of 0.99 is
    // ignored.
    old.title = QStringLiteral("other");
    d.owned_found(old, {{0.99, QStringLiteral("/x/other.mp3")}});
    EXPECT_EQ(d.lbl_owned->text(), line);
    // Still the match from the 0.749 round, so the late answer did not replace the list behind the
    // button either.
    EXPECT_EQ(d._owned.front().second, music + QStringLiteral("/R&B <live>/Hold On.mp3"));
    EXPECT_TRUE(d.file.isEmpty());
}

TEST_F(MakeDialogOwned, SeveralMatchesOfferTheOthersAndAKeyChangeDropsAFileTakenByItself) {
    const QString a = music + QStringLiteral("/a/Hold On.mp3"), b = music + QStringLiteral("/b/Hold On.flac"),
                  c = music + QStringLiteral("/c/Hold On live.mp3");
    // Set before opening, since the search that follows opening is the one that receives it. 0.9
    // is over the limit and taken at once; the other two become the choices.
    answer_owned({{0.9, a}, {0.8, b}, {0.5, c}});
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    EXPECT_EQ(d.file, a);
    // The dialog remembers which path it took by itself. That is how it can later tell such a file
    // from one chosen by the host.
    EXPECT_EQ(d._owned_auto, a);
    EXPECT_FALSE(d.btn_use_owned->isHidden());
    EXPECT_EQ(d.btn_use_owned->text(), QStringLiteral("Pick another..."));
    EXPECT_EQ(d.btn_use_owned->toolTip(), QStringLiteral("Other matches:\n") + b + QLatin1Char('\n') + c);
    EXPECT_TRUE(d.lbl_owned->text().contains(QStringLiteral("(+2 more)")));

    EXPECT_EQ(answer_menu(-1), (QStringList{"Hold On.mp3   —   " + music + "/a", "Hold On.flac   —   " + music + "/b",
                                            "Hold On live.mp3   —   " + music + "/c"}));
    EXPECT_EQ(d.file, a);  // dismissed: nothing changes
    EXPECT_FALSE(d.btn_use_owned->isHidden());
    // Entry 1 is b, so the file now differs from a, the one taken automatically.
    answer_menu(1);
    EXPECT_EQ(d.file, b);
    EXPECT_TRUE(d._picked_by_hand);
    EXPECT_TRUE(d.btn_use_owned->isHidden());

    // A file chosen through the menu stays when the key changes; one taken by itself does not.
    answer_owned({{0.6, c}});
    // The answer for the new title scores 0.6, too low to be taken without a click, so c is
    // offered by the button and b stays in the form.
    type_song(QStringLiteral("Tom Waits"), QStringLiteral("Hold On Live"));
    EXPECT_EQ(d.file, b);
    EXPECT_EQ(d.btn_use_owned->toolTip(), QString());  // one match: no tool tip
    EXPECT_EQ(d.btn_use_owned->text(), QStringLiteral("Use this one"));
    // The path is a again, the one remembered as taken automatically, so the key change below
    // drops it where it kept b.
    d.file = a;  // as the check took it by itself
    answer_owned({});
    d.ed_title->setText(QStringLiteral("Hold"));
    // No settle() here: the file has to be gone as soon as the new search is requested, before the
    // delay has run out.
    d.search_owned();
    EXPECT_EQ(d.file, QString());  // emptied before the answer comes
    EXPECT_FALSE(d._picked_by_hand);
}

TEST_F(MakeDialogOwned, AFailingSearchIsLoggedAndShownAsNotFound) {
    QStringList logged;
    // Added before the dialog opens, so the message from the very first search is caught. Records
    // from other loggers are passed over.
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.logger == QLatin1String("velmora.ui.song_maker")) logged << r.text;
    });
    owned_throws = true;
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    EXPECT_TRUE(test::wait_until([&] { return d.lbl_owned->text().contains(QStringLiteral("Not in your music folders")); }));
    // The sink writes to a local list, so it is removed before that list is read and before the
    // test ends.
    log::remove_sink(sink);
    EXPECT_TRUE(d.lbl_owned->text().contains(QStringLiteral("Not in your music folders (0 songs checked")));
    // Stops the test here if nothing was logged, because front() needs at least one entry.
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.front().startsWith(QStringLiteral("music folder search")));
    EXPECT_TRUE(logged.front().contains(QStringLiteral("the music folder went away")));
}

TEST_F(MakeDialogOwned, ASearchThatEndsAfterTheDialogClosedHasNoEffect) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false, entered = false, returned = false;
    // Holds the worker inside the search until `release` is set. It refers to local variables, so
    // the test must not end before the worker has.
    ui::song_maker::set_owned_finder([&](const QStringList&, const QString&, const QString&, const config::Settings*) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        returned = true;
        return Scored{{0.9, QStringLiteral("/x/Hold On.mp3")}};
    });
    // Tells the fixture not to expect an answer on opening; the finder is held and could not give
    // one.
    answer_on_open = false;
    open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    {
        std::unique_lock lock(m);
        // Makes sure the search is really under way before the dialog closes. The condition is
        // tested as well as the signal, so a worker that got there first is not missed.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    close_dialog();
    {
        std::lock_guard lock(m);
        // Changed under the lock, so the worker cannot test the flag and then miss the signal that
        // follows.
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE(test::wait_until([&] {
        std::lock_guard lock(m);
        return returned;
    }));
    // The worker has ended and its late answer, posted before, is delivered.
    ASSERT_TRUE(test::wait_until([] { return ui::song_maker::running_workers() == 0; }));
    // Comes after the workers have ended, because by then the late answer has been posted and the
    // event loop can deliver it to whatever is left of the dialog.
    ASSERT_TRUE(test::wait_for_zero_timers());
    std::lock_guard lock(m);
    EXPECT_TRUE(returned);
}

TEST_F(MakeDialogOwned, FindsAndTakesARealCopyInTheMusicFolder) {
    // An empty finder takes the fixture's scripted answers out, so the dialog searches the files
    // on disk.
    ui::song_maker::set_owned_finder({});
    // Written before the dialog opens, as the search follows at once. The song sits one level
    // down, so subfolders have to be searched too.
    const QString owned = write_song(mkdir(QStringLiteral("Music/Tom Waits")) + QStringLiteral("/Tom Waits - Hold On.mp3"), 4000);
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    ASSERT_TRUE(test::wait_until([&] { return !d.file.isEmpty(); }, 20000)) << d.lbl_owned->text().toStdString();
    EXPECT_EQ(d.file, owned);
    EXPECT_TRUE(d._picked_by_hand);
    EXPECT_TRUE(d.btn_use_owned->isHidden());
}

TEST_F(MakeDialogOwned, NothingFoundWhileTheIndexIsStillBeingBuilt) {
    auto& d = open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    // A background refresh held inside its pause after the first file.
    std::mutex m;
    std::condition_variable cv;
    bool paused = false, go_on = false;
    // Stands in for the refresh's pause: it reports that the pause was reached, then waits, which
    // keeps the index busy for as long as the test needs.
    music_index::set_sleeper([&](double) {
        std::unique_lock lock(m);
        paused = true;
        cv.notify_all();
        cv.wait(lock, [&] { return go_on; });
    });
    // Lets the refresh go on and waits for it to finish. A second call does no harm: the flag is
    // already set and the index is idle.
    auto release = [&] {
        {
            std::lock_guard lock(m);
            go_on = true;
        }
        cv.notify_all();
        EXPECT_TRUE(test::wait_until([] { return !music_index::busy(); })) << "the index refresh did not end";
    };
    // Declared after the mutex, the condition variable and the flags, so it is destroyed before
    // them, while a running refresh may still use them.
    struct AtEnd {
        std::function<void()> f;
        ~AtEnd() { f(); }
    } at_end{release};  // the refresh never outlives this test, even when an assertion ends it
    write_song(music + QStringLiteral("/any.mp3"), 1000);
    ASSERT_TRUE(music_index::refresh_async({music}));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return paused; }));
    }
    ASSERT_TRUE(music_index::busy());
    // Handed in directly with the current key and no matches, so the text depends just on the
    // index being busy.
    d.owned_found(*d._owned_key, {});
    EXPECT_EQ(d.lbl_owned->text(), QStringLiteral("<span style='color:#9aa3b2'>Not found in the 0 songs indexed so far (still "
                                                  "indexing your music in the background).</span>"));
    release();
    ASSERT_FALSE(music_index::busy());
    // Taken out after the refresh has ended, so no thread is inside the sleeper when it goes.
    music_index::set_sleeper({});
    d.owned_found(*d._owned_key, {});
    EXPECT_TRUE(d.lbl_owned->text().contains(QStringLiteral("Not in your music folders (")));
}
}  // namespace VELMORA_UNITY_ID
