/*
 * Checks how the rotation and the singers' queues are written: replacing the whole rotation,
 * appending, reordering, partial updates and putting a copy on top. Places count from 0 within one
 * singer's queue, so two singers can each have a row at the same place. Some queries use literal
 * ids (singer 1, queue rows 2 and 5), which follow from the order in which a test adds its rows;
 * an extra row added earlier would shift them.
 */
#include "tests/db/db_fixture.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using db::QueueItemUpdate;
using db::SongRecord;
using RotationQueueTest = test::ShowDbTest;

namespace {
// An artist or title that is not given stays at the record's default.
SongRecord song(const char* path, const char* artist = nullptr, const char* title = nullptr) {
    SongRecord s;
    s.path = QString::fromUtf8(path);
    if (artist) s.artist = QString::fromUtf8(artist);
    if (title) s.title = QString::fromUtf8(title);
    return s;
}
}  // namespace

TEST_F(RotationQueueTest, RotationIsStoredWholeInOneTransaction) {
    // The order given is what is kept, not the order of the ids: 7 gets place 0, 3 gets 1 and 9
    // gets 2.
    show->set_rotation({7, 3, 9});
    EXPECT_EQ(show->rotation(), (QList<qint64>{7, 3, 9}));
    EXPECT_EQ(column("SELECT pos || ':' || singer_id FROM rotation ORDER BY pos"), (QStringList{"0:7", "1:3", "2:9"}));

    // A repeated singer fails on the unique id; the earlier rotation stays and no transaction
    // is left open on the connection.
    EXPECT_THROW(show->set_rotation({1, 2, 1}), IntegrityError);
    EXPECT_EQ(show->rotation(), (QList<qint64>{7, 3, 9}));
    // An empty list clears the rotation, whereas an empty list given to reorder_queue changes
    // nothing.
    show->set_rotation({});
    EXPECT_TRUE(show->rotation().isEmpty());
}

TEST_F(RotationQueueTest, AddToQueueAppendsWithRememberedSettings) {
    const qint64 ann = add_singer("Ann");
    SongRecord first = song("a.cdg", "Night Owls", "Blue Road");
    first.discid = "SC101";
    first.duration = 201.5;
    const qint64 a = show->add_to_queue(ann, first);
    auto row = show->queue_item(a);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->pos, 0);
    EXPECT_EQ(row->key, 0);
    EXPECT_EQ(row->tempo, 100);
    EXPECT_EQ(row->duration, 201.5);
    EXPECT_EQ(row->discid, QStringLiteral("SC101"));
    // 19 characters is the length of a time such as "2025-01-01 20:00:00".
    EXPECT_EQ(row->added.size(), 19);

    // After the highest place, gaps or not; the remembered key and tempo come with the song.
    db::exec(con(), "UPDATE queue SET pos=5 WHERE id=?", a);
    // The settings are saved under another file, and the next add differs in capitals and a
    // trailing blank, so they can come back only through the song key. The highest place is 5, so
    // the new row gets 6; counting rows would give 1.
    show->save_pref(ann, song("other.zip", "Night Owls", "Blue Road"), -2, 95);
    const qint64 b = show->add_to_queue(ann, song("b.cdg", "night owls ", "BLUE ROAD"));
    row = show->queue_item(b);
    EXPECT_EQ(row->pos, 6);
    EXPECT_EQ(row->key, -2);
    EXPECT_EQ(row->tempo, 95);
    // The artist is stored as typed, trailing blank included. A missing disc id is stored as empty
    // text but a missing duration as NULL, and quote() makes the two distinguishable.
    EXPECT_EQ(column("SELECT quote(artist) || quote(discid) || quote(duration) FROM queue WHERE id=2"),
              QStringList{"'night owls '''NULL"});

    // A record without a path is refused before anything is written.
    EXPECT_THROW(show->add_to_queue(ann, SongRecord{}), ValueError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 2);
}

TEST_F(RotationQueueTest, ReorderTouchesOnlyTheSingersListedRows) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob");
    const qint64 a = add_queue(ann, "a", 0), b = add_queue(ann, "b", 1), c = add_queue(ann, "c", 2);
    const qint64 x = add_queue(bob, "x", 7);
    // A row's new place is its index in the list, even after a skipped id: c gets 0, x uses up 1
    // without being written, and a gets 2. The unlisted b keeps its 1.
    show->reorder_queue(ann, {c, x, a});  // Bob's row is not Ann's: left as it was, a gap remains
    EXPECT_EQ(column("SELECT path || pos FROM queue ORDER BY id"), (QStringList{"a2", "b1", "c0", "x7"}));
    show->reorder_queue(ann, {});
    EXPECT_EQ(column("SELECT path || pos FROM queue ORDER BY id"), (QStringList{"a2", "b1", "c0", "x7"}));

    // A failing statement rolls back the whole reorder.
    db::exec(con(), "CREATE TRIGGER no_b BEFORE UPDATE ON queue WHEN NEW.path='b' BEGIN SELECT RAISE(ABORT, 'no'); END");
    // Row a is listed first and would move from 2 to 0; once the trigger stops b, a has to be at 2
    // again.
    EXPECT_THROW(show->reorder_queue(ann, {a, b, c}), IntegrityError);
    EXPECT_EQ(column("SELECT path || pos FROM queue ORDER BY id"), (QStringList{"a2", "b1", "c0", "x7"}));
}

TEST_F(RotationQueueTest, UpdateQueueItemWritesOnlyTheGivenValues) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob");
    const qint64 a = add_queue(ann, "song.cdg", 0), b = add_queue(bob, "song.cdg", 0), c = add_queue(bob, "other", 1);
    // Gives key/tempo/duration as one text, with "-" for a NULL duration. The id must belong to an
    // existing row.
    auto row_text = [&](qint64 id) {
        auto r = show->queue_item(id);
        return QStringLiteral("%1/%2/%3").arg(r->key).arg(r->tempo).arg(r->duration ? QString::number(*r->duration) : "-");
    };
    int statements = 0;
    // SQLite calls the lambda when a statement starts on this connection; the comma expression
    // counts it and returns 0.
    sqlite3_trace_v2(con().getHandle(), SQLITE_TRACE_STMT,
                     [](unsigned, void* n, void*, void*) { return ++*static_cast<int*>(n), 0; }, &statements);
    show->update_queue_item(a, QueueItemUpdate{});
    EXPECT_EQ(statements, 0);  // nothing to write: nothing runs
    // The callback holds a pointer to the local counter, so it must be gone before the counter is.
    sqlite3_trace_v2(con().getHandle(), 0, nullptr, nullptr);

    show->update_queue_item(a, QueueItemUpdate{.key = -3});
    EXPECT_EQ(row_text(a), QStringLiteral("-3/100/-"));
    // Key 0 is a value like any other and replaces the -3; what counts is whether a value was
    // given.
    show->update_queue_item(a, QueueItemUpdate{.key = 0, .tempo = 110, .duration = 187.25});
    EXPECT_EQ(row_text(a), QStringLiteral("0/110/187.25"));
    show->update_queue_item(999, QueueItemUpdate{.key = 4});  // no such row: no error

    // The path decides, not the singer: Ann's 187.25 is overwritten and Bob's empty duration is
    // filled.
    show->update_durations_for_path("song.cdg", 200.0);
    EXPECT_EQ(row_text(a), QStringLiteral("0/110/200"));
    EXPECT_EQ(row_text(b), QStringLiteral("0/100/200"));
    EXPECT_EQ(row_text(c), QStringLiteral("0/100/-"));
}

TEST_F(RotationQueueTest, InsertQueueTopPutsACopyFirst) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob");
    add_queue(ann, "a", 0);
    add_queue(ann, "b", 1);
    add_queue(ann, "c", 2);
    const qint64 x = add_queue(bob, "x", 0);
    db::exec(con(), "UPDATE queue SET artist='Art', title=NULL, duration=180.5, key=2, tempo=90, added='old' WHERE id=?", x);
    const auto copy = show->queue_item(x);
    const qint64 top = show->insert_queue_top(ann, *copy);
    EXPECT_NE(top, x);
    EXPECT_EQ(column("SELECT path || pos FROM queue WHERE singer_id=1 ORDER BY pos"), (QStringList{"x0", "a1", "b2", "c3"}));
    // Row 5 is the copy, added after a, b, c and x. The text is 'Art', NULL, 180.5, 2 and 90 run
    // together, so the missing title stays NULL.
    EXPECT_EQ(column("SELECT quote(artist) || quote(title) || duration || key || tempo FROM queue WHERE id=5"),
              QStringList{"'Art'NULL180.5290"});
    EXPECT_NE(show->queue_item(top)->added, QStringLiteral("old"));

    const qint64 carl = add_singer("Carl");
    EXPECT_EQ(show->queue_item(show->insert_queue_top(carl, *copy))->pos, 0);
}
}  // namespace VELMORA_UNITY_ID
