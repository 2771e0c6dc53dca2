// The queue on its own, over a real show database file, a real song library manager, the queue
// panel's widgets and no host window: files dropped on either list come back from the
// "drop-files" worker to the list dropped on (the singer of the row, else the one the host
// names; the selected singer's queue), and key and tempo steps reach the selected row or the singer's first
// song, held at the settings' limit, and show on the pills.

#include "tests/support/host_context.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/show_concerns.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/host_hooks.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show_selection.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <utility>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::QueueControl;
using ui::SongList;

// A queue control over real parts (show_concerns.h) with a real show database file and song
// library manager; `said` collects the status lines and `failures` the names of guarded bodies
// that threw.
struct Alone {
    QString dir = test::make_temp_dir(QStringLiteral("queue-alone"));
    QString db_file = dir + QStringLiteral("/velmorahost.db");
    config::Settings settings{test::write_file(dir + QStringLiteral("/settings.json"), R"({"max_key_steps": 2})")};
    std::unique_ptr<db::ShowDB> sdb = [this] {
        db::init_db(db_file);
        return std::make_unique<db::ShowDB>(db_file);
    }();
    show::ShowManager show{*sdb};
    library::LibraryManager library{settings, db_file};
    test::ContextParts parts{{.settings = &settings, .sdb = sdb.get(), .show = &show, .library = &library}};
    ui::HostContext& ctx = parts.ctx();
    QStringList& said = parts.said;
    QStringList& failures = parts.failures;
    test::ShowConcerns concerns{parts};
    ui::ShowSelection& selection = concerns.selection;
    QueueControl& queue = concerns.queue;
    ui::QueueList& list_obj = concerns.queue_list;
    QLabel& header_obj = concerns.queue_header;
    QLabel& key_obj = concerns.item_key;
    QLabel& tempo_obj = concerns.item_tempo;

    QString file(const QString& name) { return test::write_file(dir + QLatin1Char('/') + name, QByteArray(64, 'x')); }
    Alone() {
        QObject::connect(&ctx, &ui::HostContext::refresh_wanted, [this] { queue.refresh_queue(); });
    }

    // Drops `paths` on a list and runs the event loop until the worker's answer has been handled.
    bool drop(const QStringList& paths, QueueControl::FileDrop target, qint64 sid = -1) {
        queue.read_dropped_files(paths, target, sid);
        // Made after the call, so it hears the answer after the control's own handler.
        QSignalSpy back(&queue, &QueueControl::files_read);
        return back.wait(60000);
    }
    QList<qint64> shown_ids() const {
        QList<qint64> ids;
        for (int i = 0; i < list_obj.count(); ++i) ids << list_obj.item(i)->data(Qt::UserRole).toLongLong();
        return ids;
    }
};

TEST(QueueControlAlone, DroppedFilesComeBackFromTheWorkerToTheListDroppedOn) {
    Alone a;
    const QString song = a.file(QStringLiteral("Band - Song.mp3"));
    const QString notes = a.file(QStringLiteral("notes.txt"));
    const qint64 ann = *a.show.add_singer(QStringLiteral("Ann"));

    const QString other = a.file(QStringLiteral("Band - Other.mp3"));
    const qint64 bob = *a.show.add_singer(QStringLiteral("Bob"));

    // On a singer row: queued for the row's singer, who is selected; nobody is asked.
    {
        test::ModalAnswer cancel(QStringLiteral("Cancel"));
        ASSERT_TRUE(a.drop({song, notes}, QueueControl::FileDrop::Rotation, bob));
        EXPECT_FALSE(cancel.answered());
    }
    ASSERT_EQ(a.sdb->queue_count(bob), 1);
    const db::QueueRow row = a.sdb->queue(bob)[0];
    EXPECT_EQ((db::SongRecord{row.path, row.artist, row.title, "", std::nullopt}),
              (db::SongRecord{song, "Band", "Song", "", std::nullopt}));
    EXPECT_EQ(a.selection.singer(), bob);
    EXPECT_EQ(a.said, QStringList{QStringLiteral("Added 1 song(s) to Bob's queue")});

    // On the queue: queued for the selected singer and drawn in the list under their name.
    a.selection.select(ann);
    ASSERT_TRUE(a.drop({other}, QueueControl::FileDrop::Queue));
    ASSERT_EQ(a.sdb->queue_count(ann), 1);
    EXPECT_EQ(a.shown_ids(), QList<qint64>{a.sdb->queue(ann)[0].id});
    EXPECT_EQ(a.header_obj.text(), QStringLiteral("QUEUE • Ann"));

    // Below the singer rows: the host is asked which singer first, and nothing is queued when
    // they cancel.
    {
        test::ModalAnswer cancel(QStringLiteral("Cancel"));
        ASSERT_TRUE(a.drop({other}, QueueControl::FileDrop::Rotation));
        EXPECT_TRUE(cancel.answered());
        EXPECT_EQ(cancel.seen().title, QStringLiteral("Singer"));
    }
    EXPECT_EQ(a.sdb->queue_count(ann) + a.sdb->queue_count(bob), 2);

    // Nothing usable: the host is told, nobody is asked which singer, nothing is queued.
    a.selection.clear();
    a.said.clear();
    {
        test::ModalAnswer cancel(QStringLiteral("Cancel"));
        ASSERT_TRUE(a.drop({notes}, QueueControl::FileDrop::Queue));
        EXPECT_FALSE(cancel.answered());
    }
    EXPECT_EQ(a.said, QStringList{QStringLiteral(
                          "Those files aren't karaoke songs Host can play (a .cdg needs its .mp3 beside it).")});
    EXPECT_EQ(a.sdb->queue_count(ann) + a.sdb->queue_count(bob), 2);
    EXPECT_TRUE(a.failures.isEmpty());
}

TEST(QueueControlAlone, KeyAndTempoStepsReachTheRowAndItsPills) {
    Alone a;
    const qint64 ann = *a.show.add_singer(QStringLiteral("Ann"));
    db::SongRecord first{QStringLiteral("/k/A - One.cdg"), "A", "One", "", 200.0};
    db::SongRecord second{QStringLiteral("/k/A - Two.cdg"), "A", "Two", "", 200.0};
    const qint64 one = a.show.add_song(ann, first);
    const qint64 two = a.show.add_song(ann, second);

    // No singer selected and no row: the host is asked to select one first.
    a.queue.adjust_item(1, 0);
    EXPECT_EQ(a.said, QStringList{QStringLiteral("Select a queued song first")});

    // A singer without a selected row: the step goes to their first song.
    a.selection.select(ann);
    a.queue.refresh_queue();
    ASSERT_EQ(a.shown_ids(), (QList<qint64>{one, two}));
    a.queue.adjust_item(1, 0);
    EXPECT_EQ(a.sdb->queue_item(one)->key, 1);
    EXPECT_EQ(a.sdb->queue_item(two)->key, 0);

    // The selected row takes the steps; the key stops at the limit, the pills show the row.
    a.list_obj.setCurrentRow(1);
    for (int i = 0; i < 4; ++i) a.queue.adjust_item(-1, 0);
    a.queue.adjust_item(0, -1);
    EXPECT_EQ(a.sdb->queue_item(two)->key, -2);
    EXPECT_EQ(a.sdb->queue_item(two)->tempo, 99);
    EXPECT_EQ(a.queue.current_item_id(), two);
    EXPECT_EQ(a.key_obj.text(), QStringLiteral("-2"));
    EXPECT_EQ(a.tempo_obj.text(), QStringLiteral("99%"));
    EXPECT_EQ(a.sdb->queue_item(one)->key, 1);
    EXPECT_TRUE(a.failures.isEmpty());
}

}  // namespace VELMORA_UNITY_ID
