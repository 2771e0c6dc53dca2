// The host's singer and queue actions on a real window over a real show database: adding a
// typed singer, naming one in the singer dialog, the rotation menu's entries and their effects,
// renaming and removing; the queue's key and tempo steps (live on the song playing now), its
// dragged order, its menu and songs dropped on it; a right-click on a row of either list opens
// that row's menu.

#include "tests/support/host_window_test.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "velmora/db/showdb.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "tests/support/probes.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

db::SongRecord record(const QString& title) { return test::song_record(title); }

db::SongRecord dict(const QString& title) { return test::song_record(title); }

QStringList entries(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

void trigger(MainWindow& w, std::optional<qint64> sid, const QString& text) {
    std::unique_ptr<QMenu> menu(test::probe(w).rotation_control().rotation_menu(sid));
    if (QAction* a = entry(menu.get(), text)) a->trigger();
}

// Right-clicks `list` on `row` as the mouse does, picks `pick` in the menu that opens and
// returns that menu's entries (empty when none opened).
QStringList right_click(QListWidget* list, int row, const QString& pick) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QStringList seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        seen = entries(menu);
        if (QAction* a = entry(menu, pick)) a->trigger();
        menu->close();
    });
    poll.start();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &e);
    return seen;
}

class Actions : public test::HostWindowTest {
protected:
    QString status_line() { return w.statusBar()->currentMessage(); }
    QStringList names() {
        QStringList out;
        for (qint64 id : show.rotation()) out << sdb.singer_name(id);
        return out;
    }
    QList<qint64> queue_ids(qint64 sid) {
        QList<qint64> out;
        for (const db::QueueRow& r : sdb.queue(sid)) out << r.id;
        return out;
    }
};

}  // namespace

TEST_F(Actions, AddingATypedSinger) {
    // Blanks add nobody and stay in the edit.
    w.statusBar()->clearMessage();
    test::probe(w).widgets().rotation.add_singer_edit->setText(QStringLiteral("   "));
    QTest::keyClick(test::probe(w).widgets().rotation.add_singer_edit, Qt::Key_Return);
    EXPECT_TRUE(show.rotation().isEmpty());
    EXPECT_EQ(test::probe(w).widgets().rotation.add_singer_edit->text(), "   ");
    EXPECT_TRUE(status_line().isEmpty());

    // A saved singer typed in other capitals is that singer, shown as saved.
    const qint64 saved = sdb.find_or_create_singer(QStringLiteral("Ann Lee"));
    show.add_singer(QStringLiteral("Bob"));
    test::probe(w).widgets().rotation.add_singer_edit->setText(QStringLiteral("  ann   LEE "));
    QTest::keyClick(test::probe(w).widgets().rotation.add_singer_edit, Qt::Key_Return);
    EXPECT_EQ(show.rotation(), (QList<qint64>{*sdb.singer_id_for(QStringLiteral("Bob")), saved}));
    EXPECT_EQ(status_line(), "Added Ann Lee to the rotation");
    EXPECT_EQ(w.selection().singer(), std::optional<qint64>(saved));
    EXPECT_TRUE(test::probe(w).widgets().rotation.add_singer_edit->text().isEmpty());

    // Already in the rotation: the place stays, and the line says so rather than "Added".
    test::probe(w).widgets().rotation.add_singer_edit->setText(QStringLiteral("bob"));
    QTest::keyClick(test::probe(w).widgets().rotation.add_singer_edit, Qt::Key_Return);
    EXPECT_EQ(names(), (QStringList{"Bob", "Ann Lee"}));
    EXPECT_EQ(status_line(), "Bob is already in the rotation");
}

TEST_F(Actions, AskingForASinger) {
    const qint64 zed = sdb.find_or_create_singer(QStringLiteral("zed"));
    sdb.find_or_create_singer(QStringLiteral("Amy"));
    struct Case {
        const char* what;
        QString button;
        QString typed;  // empty: the offered names are checked and "zed" picked
        bool gives;
        bool as_opened = false;  // answered without touching the box
    };
    const Case cases[] = {
        {"picked", "OK", "", true},
        {"typed", "OK", "  New   Person ", true},
        {"cancelled", "Cancel", "Someone", false},
        {"blank", "OK", "   ", false},
        // An editable box makes its first name current: OK (Enter) then queued for "Amy".
        {"as opened", "OK", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList offered;
        test::ModalAnswer answer(c.button, [&](QWidget* box) {
            auto* input = static_cast<QInputDialog*>(box);
            offered = input->comboBoxItems();
            EXPECT_EQ(input->windowTitle(), "Singer");
            EXPECT_EQ(input->labelText(), "Singer name (new or existing):");
            // Nothing current when it opens: no name in the line, no row picked.
            auto* names = input->findChild<QComboBox*>();
            ASSERT_NE(names, nullptr);
            EXPECT_EQ(names->currentIndex(), -1);
            EXPECT_EQ(names->currentText(), QString());
            EXPECT_EQ(input->textValue(), QString());
            if (!c.as_opened) input->setTextValue(c.typed.isEmpty() ? QStringLiteral("zed") : c.typed);
        });
        w.selection().clear();
        const std::optional<qint64> got = test::probe(w).queue_control().ask_singer();
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(got.has_value(), c.gives);
        EXPECT_EQ(w.selection().singer(), got);
        if (c.typed.isEmpty() && !c.as_opened) {
            EXPECT_EQ(offered, (QStringList{"Amy", "zed"}));  // every saved singer, by name without case
            EXPECT_EQ(got, std::optional<qint64>(zed));
        }
        if (got) {
            EXPECT_TRUE(show.rotation().contains(*got));
        }
    }
    EXPECT_EQ(names(), (QStringList{"zed", "New Person"}));
}

TEST_F(Actions, TheRotationMenuAndItsEntries) {
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 bob = *show.add_singer(QStringLiteral("Bob"));
    const qint64 cy = *show.add_singer(QStringLiteral("Cy"));
    show.add_song(cy, record("Playing"));
    show.set_away(bob, true);
    ASSERT_EQ(show.upcoming(1), QList<qint64>{ann});

    const QStringList next_up = {"▶  Make Next Singer", "⏭  Skip Their Turn (this round)",
                                 "Sing Now (start their next song)", "☕  On Break (skip until back)", "|",
                                 "Move to Top", "Move to Bottom", "|", "Rename...", "Song History...", "|",
                                 "Remove from Rotation"};
    std::unique_ptr<QMenu> m(test::probe(w).rotation_control().rotation_menu(ann));
    EXPECT_EQ(entries(m.get()), next_up);
    m.reset(test::probe(w).rotation_control().rotation_menu(bob));
    QStringList on_break = next_up;
    on_break.removeAt(1);
    on_break[2] = "☕  Back From Break";
    EXPECT_EQ(entries(m.get()), on_break);
    m.reset(test::probe(w).rotation_control().rotation_menu(std::nullopt));
    EXPECT_EQ(entries(m.get()), QStringList{"Add singer..."});

    // The singer on stage gets the same entries (they are not next up).
    ASSERT_TRUE(show.start_item(sdb.queue(cy)[0].id));
    m.reset(test::probe(w).rotation_control().rotation_menu(cy));
    QStringList on_stage = next_up;
    on_stage.removeAt(1);
    EXPECT_EQ(entries(m.get()), on_stage);

    // Effects.
    trigger(w, bob, "▶  Make Next Singer");  // back from break and next
    EXPECT_FALSE(show.away().contains(bob));
    EXPECT_EQ(show.upcoming(1), QList<qint64>{bob});
    trigger(w, bob, "⏭  Skip Their Turn (this round)");
    EXPECT_NE(show.upcoming(1), QList<qint64>{bob});
    trigger(w, ann, "☕  On Break (skip until back)");
    EXPECT_TRUE(show.away().contains(ann));
    trigger(w, ann, "☕  Back From Break");
    EXPECT_FALSE(show.away().contains(ann));
    trigger(w, cy, "Move to Top");
    EXPECT_EQ(names(), (QStringList{"Cy", "Ann", "Bob"}));
    trigger(w, cy, "Move to Top");
    EXPECT_EQ(names(), (QStringList{"Cy", "Ann", "Bob"}));
    trigger(w, ann, "Move to Bottom");
    EXPECT_EQ(names(), (QStringList{"Cy", "Bob", "Ann"}));

    // "Sing Now" leaves out the song playing now: with nothing else queued, the line says so.
    w.selection().select(cy);
    trigger(w, cy, "Sing Now (start their next song)");
    EXPECT_EQ(status_line(), "Cy has no songs queued");

    // "Add singer..." below the rows, cancelled: nothing changes.
    {
        test::ModalAnswer cancel(QStringLiteral("Cancel"));
        trigger(w, std::nullopt, "Add singer...");
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_EQ(show.rotation().size(), 3);
}

TEST_F(Actions, RenamingAndRemoving) {
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 bob = *show.add_singer(QStringLiteral("Bob"));
    const auto rename = [&](qint64 sid, const QString& button, const QString& typed) {
        test::ModalAnswers answers({button, QStringLiteral("OK")}, [&](QWidget* box) {
            if (auto* input = qobject_cast<QInputDialog*>(box)) {
                EXPECT_EQ(input->windowTitle(), "Rename singer");
                EXPECT_EQ(input->textValue(), sdb.singer_name(sid));
                input->setTextValue(typed);
            }
        });
        trigger(w, sid, "Rename...");
        return answers.seen();
    };
    EXPECT_EQ(rename(ann, "OK", "ANN").size(), 1);  // own name in other capitals: accepted
    EXPECT_EQ(sdb.singer_name(ann), "ANN");
    EXPECT_EQ(rename(ann, "OK", "<b>bob</b>").size(), 1);
    EXPECT_EQ(sdb.singer_name(ann), "<b>bob</b>");  // a new name, not another's
    const QList<test::ModalSeen> taken = rename(ann, "OK", "BOB");
    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(taken[1].title, "Rename");
    EXPECT_EQ(taken[1].text, "Another saved singer already has that name.");
    EXPECT_EQ(sdb.singer_name(ann), "<b>bob</b>");
    rename(ann, "Cancel", "Other");
    EXPECT_EQ(sdb.singer_name(ann), "<b>bob</b>");

    // Removing: no songs, no question.
    {
        test::ModalAnswer none(QStringLiteral("no box expected"));
        test::probe(w).rotation_control().remove_singer(bob);
        EXPECT_FALSE(none.answered());
    }
    EXPECT_EQ(show.rotation(), QList<qint64>{ann});
    // With songs: the question names the count (and shows a name as plain text).
    for (const char* t : {"One", "Two", "Three"}) show.add_song(ann, record(t));
    QMessageBox* asked = nullptr;
    Qt::TextFormat format = Qt::AutoText;
    test::ModalAnswer no(QStringLiteral("No"), [&](QWidget* box) {
        asked = qobject_cast<QMessageBox*>(box);
        if (asked) format = asked->textFormat();
    });
    trigger(w, ann, "Remove from Rotation");
    ASSERT_TRUE(no.answered());
    EXPECT_EQ(no.seen().title, "Remove singer");
    EXPECT_EQ(no.seen().text, "Remove <b>bob</b> from tonight's rotation?\nTheir 3 queued song(s) stay saved if you "
                              "add them back tonight.");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(show.rotation(), QList<qint64>{ann});
    // On stage: refused.
    ASSERT_TRUE(show.start_item(sdb.queue(ann)[0].id));
    test::ModalAnswer ok(QStringLiteral("OK"));
    test::probe(w).rotation_control().remove_singer(ann);
    EXPECT_EQ(ok.seen().text, "That singer is singing right now. Stop the song first.");
    EXPECT_EQ(show.rotation(), QList<qint64>{ann});
    show.finish_item(false);
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        test::probe(w).rotation_control().remove_singer(ann);
        EXPECT_TRUE(yes.answered());
    }
    EXPECT_TRUE(show.rotation().isEmpty());
    EXPECT_EQ(sdb.queue_count(ann), 3);  // kept for their return
}

TEST_F(Actions, QueueKeyAndTempoSteps) {
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    // No singer selected: nothing to step.
    test::probe(w).queue_control().adjust_item(1, 0);
    EXPECT_EQ(status_line(), "Select a queued song first");

    for (const char* t : {"One", "Two"}) show.add_song(ann, record(t));
    const QList<qint64> ids = queue_ids(ann);
    w.selection().select(ann);
    test::probe(w).refresher().refresh_all();
    // Nothing current: the top song of the selected singer's queue.
    test::probe(w).widgets().queue.queue_list->setCurrentItem(nullptr);
    test::probe(w).queue_control().adjust_item(1, 0);
    EXPECT_EQ(sdb.queue_item(ids[0])->key, 1);

    host.settings().set("max_key_steps", 2);
    db::QueueItemUpdate stored;
    stored.key = 3;
    stored.tempo = 0;
    sdb.update_queue_item(ids[1], stored);
    test::probe(w).refresher().refresh_all();
    test::probe(w).widgets().queue.queue_list->setCurrentRow(1);
    test::probe(w).queue_control().adjust_item(0, -1);
    EXPECT_EQ(sdb.queue_item(ids[1])->key, 2);  // pulled inside the lowered limit
    EXPECT_EQ(sdb.queue_item(ids[1])->tempo, 99);
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_item_key->text(), "+2");
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_item_tempo->text(), "99%");
    // Remembered for the singer and song.
    EXPECT_EQ(sdb.get_pref(ann, record("Two")), std::make_optional(db::KeyTempo{2, 99}));

    // The song playing now changes live only while loaded, and only what was stepped.
    ASSERT_TRUE(show.start_item(ids[1]));
    test::probe(w).refresher().refresh_all();
    test::probe(w).widgets().queue.queue_list->setCurrentRow(1);
    playback::PlaybackEngine& engine = *test::probe(w).playback();
    engine.seam().key = 7;
    engine.seam().tempo = 123;
    test::probe(w).queue_control().adjust_item(-1, 0);
    EXPECT_EQ(sdb.queue_item(ids[1])->key, 1);
    EXPECT_EQ(engine.key(), 7);  // nothing loaded
    engine.seam().loaded = true;
    test::probe(w).queue_control().adjust_item(-1, 0);
    EXPECT_EQ(sdb.queue_item(ids[1])->key, 0);
    EXPECT_EQ(engine.key(), 0);
    EXPECT_EQ(engine.tempo(), 123);  // a tempo step of 0 leaves the engine's tempo alone
    engine.seam().key = 5;
    test::probe(w).queue_control().adjust_item(0, 1);
    EXPECT_EQ(engine.tempo(), 100);
    EXPECT_EQ(engine.key(), 5);  // and a key step of 0 its key
    test::probe(w).queue_control().adjust_item(-1, 0);
    EXPECT_EQ(engine.key(), -1);

    // "Reset Key && Tempo" stores the neutral values and leaves the running song alone.
    std::unique_ptr<QMenu> menu(test::probe(w).queue_control().queue_menu(ids[1]));
    EXPECT_EQ(entries(menu.get()),
              (QStringList{"▶ Play Now", "Move to Top", "Remove from Queue", "|", "Reset Key && Tempo"}));
    entry(menu.get(), "Reset Key && Tempo")->trigger();
    EXPECT_EQ(sdb.queue_item(ids[1])->key, 0);
    EXPECT_EQ(sdb.queue_item(ids[1])->tempo, 100);
    EXPECT_EQ(engine.key(), -1);
    engine.seam().loaded = false;
}

TEST_F(Actions, QueueOrderMenuAndDrops) {
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    for (const char* t : {"A", "B", "C", "D"}) show.add_song(ann, record(t));
    const QList<qint64> ids = queue_ids(ann);
    w.selection().select(ann);
    ASSERT_TRUE(show.start_item(ids[2]));  // Play Now from the middle
    test::probe(w).refresher().refresh_all();

    // "Move to Top" puts the song right after the song playing now.
    std::unique_ptr<QMenu>(test::probe(w).queue_control().queue_menu(ids[3]))->actions()[1]->trigger();
    EXPECT_EQ(queue_ids(ann), (QList<qint64>{ids[2], ids[3], ids[0], ids[1]}));

    // A drag to the very top: the playing song is first again, the dragged one second.
    test::probe(w).refresher().refresh_all();
    QListWidgetItem* dragged = test::probe(w).widgets().queue.queue_list->takeItem(3);
    test::probe(w).widgets().queue.queue_list->insertItem(0, dragged);
    test::probe(w).queue_control().on_queue_reordered();
    EXPECT_EQ(queue_ids(ann), (QList<qint64>{ids[2], ids[1], ids[3], ids[0]}));

    // "Remove from Queue": not the song playing now.
    std::unique_ptr<QMenu>(test::probe(w).queue_control().queue_menu(ids[2]))->actions()[2]->trigger();
    EXPECT_EQ(sdb.queue_count(ann), 4);
    std::unique_ptr<QMenu>(test::probe(w).queue_control().queue_menu(ids[0]))->actions()[2]->trigger();
    EXPECT_EQ(queue_ids(ann), (QList<qint64>{ids[2], ids[1], ids[3]}));

    // Drops on the queue: an empty list asks nothing; with no singer selected the host names one.
    w.selection().clear();
    {
        test::ModalAnswer none(QStringLiteral("no box expected"));
        test::probe(w).queue_control().on_songs_dropped_on_queue({});
        EXPECT_FALSE(none.answered());
    }
    {
        test::ModalAnswer cancel(QStringLiteral("Cancel"));
        test::probe(w).queue_control().on_songs_dropped_on_queue({dict("E")});
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_EQ(sdb.queue_count(ann), 3);
    test::ModalAnswer named(QStringLiteral("OK"), [](QWidget* box) {
        static_cast<QInputDialog*>(box)->setTextValue(QStringLiteral("Ann"));
    });
    test::probe(w).queue_control().on_songs_dropped_on_queue({dict("E")});
    EXPECT_TRUE(named.answered());
    EXPECT_EQ(sdb.queue_count(ann), 4);

    // Songs dropped below the last rotation row: the host names the singer.
    test::ModalAnswer dropped(QStringLiteral("OK"), [](QWidget* box) {
        static_cast<QInputDialog*>(box)->setTextValue(QStringLiteral("Zoe"));
    });
    Q_EMIT test::probe(w).widgets().rotation.rotation_list->songs_dropped(-1, {dict("F")});
    EXPECT_TRUE(dropped.answered());
    EXPECT_EQ(sdb.queue_count(*sdb.singer_id_for(QStringLiteral("Zoe"))), 1);
}

TEST_F(Actions, RightClickOpensTheMenuOfTheRowUnderIt) {
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 bob = *show.add_singer(QStringLiteral("Bob"));
    for (const char* t : {"A", "B", "C"}) show.add_song(bob, record(t));
    show.set_away(bob, true);
    w.selection().select(ann);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    test::probe(w).refresher().refresh_all();
    ASSERT_EQ(test::probe(w).widgets().rotation.rotation_list->count(), 2);

    // Bob's row, not the current one: his menu (he is on break), acting on him.
    const QStringList menu = right_click(test::probe(w).widgets().rotation.rotation_list, 1, QStringLiteral("Move to Top"));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_TRUE(menu.contains(QStringLiteral("☕  Back From Break")));
    EXPECT_EQ(names(), (QStringList{"Bob", "Ann"}));
    EXPECT_EQ(w.selection().singer(), bob);

    // The queue's third row: removed is that song.
    test::probe(w).refresher().refresh_all();
    const QList<qint64> ids = queue_ids(bob);
    ASSERT_EQ(test::probe(w).widgets().queue.queue_list->count(), 3);
    EXPECT_EQ(right_click(test::probe(w).widgets().queue.queue_list, 2, QStringLiteral("Remove from Queue")),
              (QStringList{"▶ Play Now", "Move to Top", "Remove from Queue", "|", "Reset Key && Tempo"}));
    EXPECT_EQ(queue_ids(bob), (QList<qint64>{ids[0], ids[1]}));
}
}  // namespace VELMORA_UNITY_ID
