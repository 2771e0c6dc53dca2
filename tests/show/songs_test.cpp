#include "tests/show/show_fixture.h"

#include "velmora/base/errors.h"
#include "velmora/show/zip_warm.h"

#include <QScopeGuard>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using SongsTest = test::ShowTest;

TEST_F(SongsTest, AddSongBringsANewSingerInByThePolicy) {
    const auto ids = rotation_of({"A", "B"});
    const qint64 newcomer = singer("N");
    auto& m = start();
    m.set_new_singer_position("next");
    m.set_current(ids[0]);
    sdb->save_pref(newcomer, db::SongRecord{"/k/x.cdg", "Art", "Song", {}, {}}, 2, 90);

    const qint64 q = m.add_song(newcomer, db::SongRecord{"/k/y.cdg", "art", "SONG", {}, 180.0});
    EXPECT_EQ(m.rotation(), (QList<qint64>{ids[0], newcomer, ids[1]}));
    const auto row = sdb->queue_item(q);
    EXPECT_EQ(row->key, 2);  // remembered for this singer and song
    EXPECT_EQ(row->tempo, 90);
    EXPECT_EQ(changes, 1);

    m.add_song(ids[1], db::SongRecord{"/k/z.cdg", {}, {}, {}, {}});  // already in: nobody moves
    EXPECT_EQ(m.rotation(), (QList<qint64>{ids[0], newcomer, ids[1]}));
    EXPECT_EQ(m.current_singer(), ids[0]);
    EXPECT_EQ(changes, 2);
}

TEST_F(SongsTest, QueueingAZipStartsUnpackingItAhead) {
    struct Seen {
        std::mutex mutex;
        std::condition_variable cv;
        QStringList paths;
    };
    auto* seen = new Seen;  // outlives the detached worker
    // The unpacker is one per process: taken away again when the test ends.
    const auto uninstall = qScopeGuard([] { show::set_zip_unpacker({}); });
    show::set_zip_unpacker([seen](const QString& p) {
        std::lock_guard lock(seen->mutex);
        seen->paths << p;
        seen->cv.notify_all();
    });
    const qint64 a = rotation_of({"A"})[0];
    auto& m = start();
    m.add_song(a, db::SongRecord{"/k/plain.cdg", {}, {}, {}, {}});
    const qint64 q = m.add_song(a, db::SongRecord{"/k/zipped.ZIP", {}, {}, {}, {}});
    EXPECT_EQ(sdb->queue_item(q)->path, QStringLiteral("/k/zipped.ZIP"));  // queued without waiting
    std::unique_lock lock(seen->mutex);
    ASSERT_TRUE(seen->cv.wait_for(lock, std::chrono::seconds(10), [&] { return !seen->paths.isEmpty(); }));
    EXPECT_EQ(seen->paths, QStringList{"/k/zipped.ZIP"});
}

TEST_F(SongsTest, StartThenFinishSungOrNot) {
    const auto ids = rotation_of({"A", "B"});
    const qint64 a = ids[0], b = ids[1];
    const qint64 first = queue(b, "/k/b1.cdg"), second = queue(b, "/k/b2.cdg");
    sdb->set_state("playing_item", "3");
    auto& m = start();
    ASSERT_EQ(m.interrupted_item(), 3);

    EXPECT_FALSE(m.start_item(999));
    EXPECT_EQ(changes, 0);
    const auto row = m.start_item(second);  // out of turn: the arrow follows the singer
    ASSERT_TRUE(row);
    EXPECT_EQ(row->path, QStringLiteral("/k/b2.cdg"));
    EXPECT_EQ(m.current_singer(), b);
    EXPECT_EQ(m.on_stage(), b);
    EXPECT_EQ(m.playing_item(), second);
    EXPECT_EQ(m.interrupted_item(), std::nullopt);
    EXPECT_EQ(state("playing_item"), QString::number(second));
    EXPECT_EQ(state("playing_pos"), QStringLiteral("0"));
    m.remove_song(second);  // the playing song cannot be removed
    EXPECT_EQ(sdb->queue_count(b), 2);
    EXPECT_EQ(changes, 1);

    // Not sung: the song stays where it was, no history, nothing to undo, the arrow stays.
    m.finish_item(false);
    EXPECT_EQ(m.playing_item(), std::nullopt);
    EXPECT_EQ(m.on_stage(), std::nullopt);
    EXPECT_EQ(state("playing_item"), std::nullopt);
    EXPECT_EQ(state("playing_pos"), std::nullopt);
    EXPECT_EQ(column("SELECT id || ':' || pos FROM queue ORDER BY id"),
              (QStringList{QStringLiteral("%1:0").arg(first), QStringLiteral("%1:1").arg(second)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM history"), 0);
    EXPECT_FALSE(m.last_finished());
    EXPECT_EQ(m.current_singer(), b);
    EXPECT_EQ(m.upcoming(1), QList<qint64>{a});

    // Sung: history written and the queued song gone, in one go; undo can put it back.
    m.start_item(first);
    m.finish_item(true);
    EXPECT_EQ(sdb->queue_count(b), 1);
    EXPECT_EQ(column("SELECT path FROM history"), QStringList{"/k/b1.cdg"});
    ASSERT_TRUE(m.last_finished());
    EXPECT_EQ(m.last_finished()->singer_id, b);
    EXPECT_EQ(m.last_finished()->row.id, first);
    EXPECT_EQ(m.current_singer(), b);

    // Nothing playing: the playing state is saved as none but nothing is announced.
    const int before = changes;
    sdb->set_state("playing_item", "77");
    m.finish_item(true);
    EXPECT_EQ(state("playing_item"), std::nullopt);
    EXPECT_EQ(changes, before);

    // A song deleted while it played: nothing written, still announced.
    m.start_item(second);
    db::exec(con(), "DELETE FROM queue WHERE id=?", second);
    m.finish_item(true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM history"), 1);
    EXPECT_EQ(m.last_finished()->row.id, first);
    EXPECT_EQ(changes, before + 2);
    m.remove_song(12345);  // unknown id: still announced
    EXPECT_EQ(changes, before + 3);
}

TEST(SungRule, PlayedToTheEndOrStoppedAtTheThreshold) {
    struct Case {
        const char* reason;
        double played;
        double threshold;
        bool sung;
    };
    const Case cases[] = {
        {"eof", 3.0, 30.0, true},       {"stopped", 29.9, 30.0, false}, {"stopped", 30.0, 30.0, true},
        {"stopped", 0.0, 0.0, true},    {"error", 200.0, 30.0, false},  {"eof", 0.0, 1000.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show::counts_as_sung(QString::fromLatin1(c.reason), c.played, c.threshold), c.sung)
            << c.reason << " " << c.played;
}

// A run of turns through the show alone: each song's end, as the player reports it, decides
// whether the turn goes to the history or the song stays queued.
TEST_F(SongsTest, ASongsEndDecidesHistoryOrKeptQueued) {
    struct Case {
        const char* reason;
        double played;
        bool sung;
    };
    const Case cases[] = {
        {"eof", 3.0, true},         // played to its end, however short
        {"stopped", 29.9, false},   // stopped before the threshold
        {"stopped", 30.0, true},    // stopped at it
        {"error", 500.0, false},    // a failed song never counts
        {"quit", 500.0, false},
    };
    const qint64 a = rotation_of({"A"})[0];
    auto& m = start();
    EXPECT_FALSE(m.end_turn(QStringLiteral("eof"), 100.0, 30.0));  // nothing playing
    int sung_so_far = 0;
    for (const Case& c : cases) {
        const QString song = QStringLiteral("/k/%1-%2.cdg").arg(QString::fromLatin1(c.reason)).arg(c.played);
        const qint64 q = queue(a, song);
        ASSERT_TRUE(m.start_item(q));
        const std::optional<show::EndedTurn> ended = m.end_turn(QString::fromLatin1(c.reason), c.played, 30.0);
        ASSERT_TRUE(ended) << c.reason;
        ASSERT_TRUE(ended->row) << c.reason;
        EXPECT_EQ(ended->row->id, q) << c.reason;
        EXPECT_EQ(ended->sung, c.sung) << c.reason << " " << c.played;
        EXPECT_EQ(m.playing_item(), std::nullopt);
        EXPECT_EQ(sdb->queue_item(q).has_value(), !c.sung) << c.reason << " " << c.played;
        if (c.sung) ++sung_so_far;
        EXPECT_EQ(count("SELECT COUNT(*) FROM history"), sung_so_far);
        if (!c.sung) m.remove_song(q);
    }

    // A queued song whose file moved plays from where it was found.
    const qint64 q = queue(a, "/k/old.cdg");
    m.relocate_item(q, QStringLiteral("/k/new place/old.cdg"));
    EXPECT_EQ(sdb->queue_item(q)->path, QStringLiteral("/k/new place/old.cdg"));
    m.start_item(q);
    const auto ended = m.end_turn(QStringLiteral("eof"), 200.0, 30.0);
    ASSERT_TRUE(ended && ended->row);
    EXPECT_EQ(ended->row->path, QStringLiteral("/k/new place/old.cdg"));
    EXPECT_EQ(column("SELECT path FROM history ORDER BY id DESC LIMIT 1"), QStringList{"/k/new place/old.cdg"});
}

TEST_F(SongsTest, AFailedHistoryWriteKeepsTheSongQueued) {
    const qint64 a = rotation_of({"A"})[0];
    const qint64 q = queue(a, "/k/a.cdg");
    auto& m = start();
    m.start_item(q);
    db::exec(con(), "CREATE TRIGGER no_room BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(m.finish_item(true), IntegrityError);
    EXPECT_EQ(sdb->queue_count(a), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM history"), 0);
    EXPECT_EQ(m.playing_item(), std::nullopt);  // the playing state was already cleared
    EXPECT_FALSE(m.last_finished());
}

TEST_F(SongsTest, SavePositionRoundsToATenth) {
    const qint64 a = rotation_of({"A"})[0];
    const qint64 q = queue(a, "/k/a.cdg");
    auto& m = start();
    m.save_position(12.3);  // nothing playing: nothing written
    EXPECT_EQ(state("playing_saved_at"), QStringLiteral("<none>"));

    m.start_item(q);
    m.clock = 1734260000.9;
    const std::pair<double, const char*> cases[] = {
        {83.44, "83.4"}, {83.45, "83.5"}, {0.25, "0.2"}, {0.35, "0.3"}, {12, "12.0"}, {0.04, "0.0"}, {1e-9, "0.0"},
    };
    for (const auto& [secs, stored] : cases) {
        m.save_position(secs);
        ASSERT_TRUE(sdb->disk_sync()->flush());  // written on the log's thread
        EXPECT_EQ(state("playing_pos"), QString::fromUtf8(stored)) << secs;
    }
    EXPECT_EQ(state("playing_saved_at"), QStringLiteral("1734260000"));
    EXPECT_EQ(changes, 1);  // only the start
}

TEST_F(SongsTest, AStartedSongIsDatedBeforeItsFirstPositionSave) {
    // A crash in a song's first seconds must still find it recent: its start is the time, not
    // whatever an earlier song last saved (or nothing at all on a fresh profile).
    const qint64 a = rotation_of({"A"})[0];
    const qint64 q = queue(a, "/k/a.cdg");
    sdb->set_state("playing_saved_at", "1600000000");
    auto& m = start();
    m.clock = 1734260007.8;
    m.start_item(q);
    EXPECT_EQ(state("playing_item"), QString::number(q));
    EXPECT_EQ(state("playing_pos"), QStringLiteral("0"));
    EXPECT_EQ(state("playing_saved_at"), QStringLiteral("1734260007"));
}

TEST_F(SongsTest, ItemSettingsAreKeptAndRemembered) {
    const qint64 a = rotation_of({"A"})[0];
    const qint64 q = sdb->add_to_queue(a, db::SongRecord{"/k/a.cdg", "Night Owls", "Blue Road", {}, {}});
    sdb->update_queue_item(q, db::QueueItemUpdate{.key = -2});
    auto& m = start();
    m.set_item_settings(999, 1, 1);
    EXPECT_EQ(changes, 0);

    m.set_item_settings(q, std::nullopt, 110);
    EXPECT_EQ(sdb->queue_item(q)->key, -2);
    EXPECT_EQ(sdb->queue_item(q)->tempo, 110);
    EXPECT_EQ(sdb->get_pref(a, db::SongRecord{"/other.zip", "night owls", "blue road", {}, {}}), (db::KeyTempo{-2, 110}));
    m.set_item_settings(q, 0, 100);  // a key of 0 applies; the song as recorded is not remembered
    EXPECT_EQ(sdb->queue_item(q)->key, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM prefs"), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(SongsTest, UndoPutsTheLastSongBackOnce) {
    const auto ids = rotation_of({"A", "B", "C"});
    const qint64 a = ids[0], b = ids[1], c = ids[2];
    db::exec(con(), "INSERT INTO history(singer_id, path, sung_at) VALUES (?, '/k/b1.cdg', '2020-01-01 20:00:00')", b);
    const qint64 sung = queue(b, "/k/b1.cdg", 200.0);
    const qint64 other = queue(b, "/k/b2.cdg");
    sdb->update_queue_item(sung, db::QueueItemUpdate{.key = 3, .tempo = 95});
    auto& m = start();
    EXPECT_EQ(m.undo_last(), std::nullopt);  // nothing sung since the start
    m.start_item(sung);
    m.finish_item(true);
    m.set_away(b, true);

    // The arrow is on B: it moves to the singer before B, and B stays on break.
    changes = 0;
    EXPECT_EQ(m.undo_last(), QStringLiteral("B"));
    EXPECT_EQ(changes, 1);
    const auto q = sdb->queue(b);
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q[0].path, QStringLiteral("/k/b1.cdg"));
    EXPECT_NE(q[0].id, sung);
    EXPECT_EQ(q[0].pos, 0);
    EXPECT_EQ(q[0].key, 3);
    EXPECT_EQ(q[0].tempo, 95);
    EXPECT_EQ(q[0].duration, 200.0);
    EXPECT_EQ(q[1].id, other);
    EXPECT_EQ(column("SELECT sung_at FROM history"), QStringList{"2020-01-01 20:00:00"});  // the older row stays
    EXPECT_EQ(m.current_singer(), a);
    EXPECT_TRUE(m.away().contains(b));
    EXPECT_EQ(m.undo_last(), std::nullopt);  // once only

    // A singer taken out of the rotation meanwhile comes back at the end and is next.
    m.set_away(b, false);
    m.start_item(q[0].id);
    m.finish_item(true);
    m.set_current(c);
    m.remove_from_rotation(b);
    changes = 0;
    EXPECT_EQ(m.undo_last(), QStringLiteral("B"));
    EXPECT_EQ(changes, 1);  // once, when the whole undo is stored
    EXPECT_EQ(m.rotation(), (QList<qint64>{a, c, b}));
    EXPECT_EQ(m.upcoming(1), QList<qint64>{b});
}

TEST_F(SongsTest, AFailedUndoLosesNothingAndCanBeTriedAgain) {
    const auto ids = rotation_of({"A", "B", "C"});
    const qint64 sung = queue(ids[1], "/k/b.cdg");
    auto& m = start();
    m.start_item(sung);
    m.finish_item(true);
    m.set_current(ids[2]);
    m.set_away(ids[1], true);
    changes = 0;

    // The song cannot go back into the queue: it stays in the history, and stays undoable.
    db::exec(con(), "CREATE TRIGGER no_room BEFORE INSERT ON queue BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(m.undo_last(), IntegrityError);
    EXPECT_EQ(column("SELECT path FROM history"), QStringList{"/k/b.cdg"});
    EXPECT_EQ(sdb->queue_count(ids[1]), 0);
    EXPECT_EQ(m.current_singer(), ids[2]);
    EXPECT_EQ(state("current_singer"), QString::number(ids[2]));
    EXPECT_EQ(m.away(), QSet<qint64>{ids[1]});
    EXPECT_EQ(state("away"), QString::number(ids[1]));
    ASSERT_TRUE(m.last_finished());
    EXPECT_EQ(changes, 0);

    db::exec(con(), "DROP TRIGGER no_room");
    EXPECT_EQ(m.undo_last(), QStringLiteral("B"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM history"), 0);
    EXPECT_EQ(column("SELECT path FROM queue"), QStringList{"/k/b.cdg"});
    EXPECT_EQ(m.upcoming(1), QList<qint64>{ids[1]});
    EXPECT_TRUE(m.away().isEmpty());
    EXPECT_FALSE(m.last_finished());
}

TEST_F(SongsTest, UndoSkipsASingerDeletedSince) {
    const qint64 a = rotation_of({"A", "B"})[0];
    const qint64 q = queue(a, "/k/a.cdg");
    auto& m = start();
    m.start_item(q);
    m.finish_item(true);
    sdb->delete_singer(a);
    const int before = changes;
    EXPECT_EQ(m.undo_last(), std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 0);
    EXPECT_FALSE(m.rotation().contains(a));
    EXPECT_EQ(changes, before);
    EXPECT_FALSE(m.last_finished());
}
}  // namespace VELMORA_UNITY_ID
