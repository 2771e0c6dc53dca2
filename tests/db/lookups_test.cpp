/*
 * Checks the lookups that tell who has a song queued or has already sung it, against rows written
 * straight into the queue and history tables. A song is matched by a key of trimmed, lowercased
 * artist and title, the expression key_sql builds, or by its exact path. The queue lookups also
 * depend on the rotation: a singer outside it is left out unless their id is passed along.
 */
#include "tests/db/db_fixture.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using db::SingerRef;
using db::SongRecord;
using LookupsTest = test::ShowDbTest;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

SongRecord song(const char* path, const char* artist = "", const char* title = "") {
    return SongRecord{u(path), u(artist), u(title), QString(), std::nullopt};
}
}  // namespace

TEST_F(LookupsTest, KeyExpressionTakesOnlyTheAlias) {
    // The alias goes in front of both columns. COALESCE matters because NULL joined to text gives
    // NULL in SQL, so a row without a title would have no key at all.
    EXPECT_EQ(db::ShowDB::key_sql("q"),
              QStringLiteral("LOWER(TRIM(COALESCE(q.artist,'')))||'|'||LOWER(TRIM(COALESCE(q.title,'')))"));
    EXPECT_EQ(db::ShowDB::key_sql(), QStringLiteral("LOWER(TRIM(COALESCE(artist,'')))||'|'||LOWER(TRIM(COALESCE(title,'')))"));
}

TEST_F(LookupsTest, QueuedDoublesByKeyAndByPath) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob"), out = add_singer("Out");
    show->set_rotation({ann, bob});
    auto queue_song = [&](qint64 sid, const char* file, const char* artist, const char* title) {
        db::exec(con(), "INSERT INTO queue(singer_id, path, artist, title, pos) VALUES (?,?,?,?,0)", sid, u(file),
                 u(artist), u(title));
    };
    queue_song(ann, "/k/owls-1.cdg", "Night Owls", "Blue Road");
    queue_song(ann, "/k/owls-2.zip", "Night Owls", "Blue Road");  // twice: named once
    queue_song(bob, "/k/Plain.mp4", "", "");
    queue_song(out, "/k/owls-3.cdg", "Night Owls", "Blue Road");  // out of the rotation
    queue_song(bob, "/k/eclair.cdg", "\u00c9clair", "Song");

    struct Case {
        const char* what;
        SongRecord song;
        QStringList names;
        QList<SingerRef> with_out;  // queued_with_ids with also = Out
    };
    // Ann's two rows and the first case all come to the key "night owls|blue road". SQLite's LOWER
    // changes A to Z only, so the stored É stays a capital and even the identical text finds
    // nothing by key.
    const Case cases[] = {
        {"same artist and title in another file", song("/x/other.cdg", "night owls ", "BLUE ROAD"), {"Ann"},
         {{ann, "Ann"}, {out, "Out"}}},
        {"no artist or title: by exact path", song("/k/Plain.mp4"), {"Bob"}, {{bob, "Bob"}}},
        {"path in other capitals", song("/k/plain.mp4"), {}, {}},
        {"capital beyond A-Z: only the path finds it", song("/k/elsewhere.cdg", "\u00c9clair", "Song"), {}, {}},
        {"... and the path does", song("/k/eclair.cdg", "\u00c9clair", "Song"), {"Bob"}, {{bob, "Bob"}}},
        {"no path: empty path matches no row", SongRecord{QString(), u("Nobody"), u("Else"), {}, {}}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show->queued_by(c.song), c.names) << c.what;
        // Without the extra id the expected answer is the same list minus Out.
        QList<SingerRef> in_rotation;
        for (const auto& r : c.with_out)
            if (r.id != out) in_rotation << r;
        EXPECT_EQ(show->queued_with_ids(c.song), in_rotation) << c.what;
        EXPECT_EQ(show->queued_with_ids(c.song, out), c.with_out) << c.what;
    }
}

TEST_F(LookupsTest, SungSinceCountsEverySingerFromTheGivenTime) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob");
    db::exec(con(), "INSERT INTO history(singer_id, path, artist, title, sung_at) VALUES (?,?,?,?,?)", ann, "/a.cdg",
             "Night Owls", "Blue Road", "2025-03-01 20:00:00");
    // One second before the limit used below, so Bob falls just outside it.
    db::exec(con(), "INSERT INTO history(singer_id, path, artist, title, sung_at) VALUES (?,?,?,?,?)", bob, "/b.cdg",
             "Night Owls", "Blue Road", "2025-03-01 19:59:59");
    const SongRecord s = song("/c.cdg", "NIGHT OWLS", "blue road");
    EXPECT_EQ(show->sung_since(s, QStringLiteral("2025-03-01 20:00:00")), QStringList{"Ann"});  // equal counts
    // Ann comes first although Bob sang a second earlier, so the list does not follow the time
    // sung.
    EXPECT_EQ(show->sung_since(s, QStringLiteral("2025-03-01 00:00:00")), (QStringList{"Ann", "Bob"}));
    // No start time means no answer, not the whole history.
    EXPECT_EQ(show->sung_since(s, std::nullopt), QStringList{});
    // With neither artist nor title given, the path alone finds Bob's row.
    EXPECT_EQ(show->sung_since(song("/b.cdg"), QStringLiteral("2025-01-01 00:00:00")), QStringList{"Bob"});
}
}  // namespace VELMORA_UNITY_ID
