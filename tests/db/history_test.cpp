/*
 * Checks the settings remembered for each singer and song, the history of songs sung, and two
 * sorted listings. The tests write rows through `show` or with plain SQL on the same connection,
 * then compare what the ShowDB methods return. Remembered settings are looked up by exact song key
 * first and by a looser key after that, and `SavedKeys` has to agree with that lookup. Each test
 * starts with an empty database, so the first singer added has id 1.
 */
#include "tests/db/db_fixture.h"
#include "velmora/db/song_keys.h"

#include <iterator>
#include <random>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using db::KeyTempo;
using db::SongRecord;
using HistoryTest = test::ShowDbTest;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

// The arguments run artist, title, path, while the record starts with the path. The default path
// is shared by many songs here, so artist and title tell them apart.
SongRecord song(const char* artist, const char* title, const char* path = "/k/song.cdg") {
    return SongRecord{u(path), u(artist), u(title), QString(), std::nullopt};
}
}  // namespace

TEST_F(HistoryTest, RememberedSettingsByExactThenLooseKey) {
    const qint64 ann = add_singer("Ann"), bob = add_singer("Bob");
    show->save_pref(ann, song("The Night Owls", "Blue Road (Karaoke Version)"), -2, 95);
    // With neither artist nor title, the song is known by its path, and capitals in the path don't
    // matter.
    show->save_pref(ann, song("", "", "/K/Path Only.cdg"), 3, 100);

    struct Case {
        const char* what;
        SongRecord song;
        std::optional<KeyTempo> found;
    };
    const Case cases[] = {
        {"exact key", song("the night owls ", "BLUE ROAD (KARAOKE VERSION)"), KeyTempo{-2, 95}},
        {"loose: artist words in any order, no karaoke tail", song("Night Owls, The", "Blue Road"), KeyTempo{-2, 95}},
        {"another title", song("Night Owls", "Blue Road Live"), std::nullopt},
        {"path key found exactly", song("", "", "/k/path only.cdg"), KeyTempo{3, 100}},
        {"path key never matches loosely", song("", "Path Only.cdg", "/x"), std::nullopt},
        {"title only a karaoke tail", song("The Night Owls", "(Karaoke)"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(show->get_pref(ann, c.song), c.found) << c.what;
    // The same song is known for Ann, but settings belong to one singer.
    EXPECT_EQ(show->get_pref(bob, song("The Night Owls", "Blue Road")), std::nullopt);

    // Several loose matches: the smallest song key wins, whatever order the rows were written in.
    show->save_pref(bob, song("Owls Night", "Blue Road"), 5, 100);
    // Neither row is an exact match for the question below. "night owls" sorts before "owls
    // night", so this row wins with key 4 although it was written second.
    show->save_pref(bob, song("Night Owls", "Blue Road!"), 4, 100);
    EXPECT_EQ(show->get_pref(bob, song("The Night Owls", "blue road")), (KeyTempo{4, 100}));

    // Saving again replaces; key 0 with tempo 100 forgets the exact row only.
    show->save_pref(ann, song("The Night Owls", "Blue Road (Karaoke Version)"), 1, 90);
    // Two rows: the song, now with 1 and 90 in place of -2 and 95, and the one stored by path.
    EXPECT_EQ(count("SELECT COUNT(*) FROM prefs WHERE singer_id=1"), 2);
    // Saving goes by the exact key, so this adds a row even though the lookup would have matched
    // the older one loosely.
    show->save_pref(ann, song("Night Owls, The", "Blue Road"), 2, 100);  // a second, exact row
    EXPECT_EQ(show->get_pref(ann, song("Night Owls, The", "Blue Road")), (KeyTempo{2, 100}));
    // Forgetting can bring an older setting back: the exact row is gone, the loose match answers 1
    // and 90, and that row has to be forgotten under its own key.
    show->save_pref(ann, song("Night Owls, The", "Blue Road"), 0, 100);
    EXPECT_EQ(show->get_pref(ann, song("Night Owls, The", "Blue Road")), (KeyTempo{1, 90}));  // loosely again
    show->save_pref(ann, song("The Night Owls", "Blue Road (Karaoke Version)"), 0, 100);
    EXPECT_EQ(show->get_pref(ann, song("Night Owls, The", "Blue Road")), std::nullopt);
}

// The import's read-once view of the saved keys answers as get_pref does, for keys stored before
// it was made and keys added since (before and after a singer's loose keys were made).
TEST_F(HistoryTest, SavedKeysAnswerAsGetPref) {
    const char* artists[] = {"The Night Owls", "night owls", "Owls, Night", "Night Owls & Friends", "\u00c9mile Br\u00fccke",
                             "emile brucke", "a|b", ""};
    const char* titles[] = {"Blue Road", "blue road (Karaoke Version)", "Blue Road [MP3+G]", "Blue Road (Live)",
                            "Road Blue", "Don't Stop", "Dont Stop", "c|d", "(Karaoke)", ""};
    const char* paths[] = {"/k/x.cdg", "/K/X.CDG", ""};
    const qint64 singers[] = {add_singer("Ann"), add_singer("Bob")};
    // The fixed seed makes a failure repeatable with the same build. The compiler may choose the
    // order of the three picks inside song(...), so another one can give other songs.
    std::mt19937 rng(7);
    auto any = [&](const auto& list) { return list[rng() % std::size(list)]; };
    // `keys` is null for saves made before the view exists. After that each save goes to both the
    // database and the view, as the view doesn't see later rows by itself.
    auto save_some = [&](db::SavedKeys* keys, int n) {
        for (int i = 0; i < n; ++i) {
            const qint64 sid = any(singers);
            const SongRecord s = song(any(artists), any(titles), any(paths));
            // The key must not be 0 here: 0 with tempo 100 would delete the row, while the view
            // would still be told of it.
            show->save_pref(sid, s, 1, 100);
            if (keys) keys->add(sid, db::song_key(s.artist, s.title, s.path));
        }
    };
    // Asks about 2 singers, 8 artists, 10 titles and 3 paths, 480 questions in all, so songs that
    // were never saved are covered too.
    auto compare_all = [&](db::SavedKeys& keys) {
        for (qint64 sid : singers)
            for (const char* a : artists)
                for (const char* t : titles)
                    for (const char* p : paths) {
                        const SongRecord s = song(a, t, p);
                        ASSERT_EQ(keys.has(sid, s.artist, s.title, s.path), show->get_pref(sid, s).has_value())
                            << sid << " " << a << " | " << t << " | " << p;
                    }
    };
    save_some(nullptr, 12);
    db::SavedKeys keys(con());
    save_some(&keys, 4);  // before any loose key is made
    compare_all(keys);
    save_some(&keys, 12);  // after
    compare_all(keys);
}

TEST_F(HistoryTest, HistoryRowsAndSummaries) {
    const qint64 ann = add_singer("Ann");
    EXPECT_TRUE(show->history(ann).isEmpty());
    EXPECT_EQ(show->singer_stats(ann).sung, 0);
    // Writes the row directly because the test has to choose the time; the rows are deliberately
    // not added in order of time.
    auto sang = [&](const char* file, const char* artist, const char* title, int key, const char* at) {
        db::exec(con(), "INSERT INTO history(singer_id, path, artist, title, discid, key, tempo, sung_at) VALUES (?,?,?,?,'',?,100,?)",
                 ann, u(file), u(artist), u(title), key, u(at));
    };
    sang("/old/owls.cdg", "Night Owls ", "Blue Road", 1, "2025-03-01 20:00:00");
    sang("/new/owls.zip", "night owls", "Blue Road", 2, "2025-03-01 22:00:00");
    sang("/new/owls.zip", "Night Owls", "blue road", 3, "2025-03-01 21:00:00");
    sang("/a/Plain.mp4", "", "", 0, "2025-03-01 21:30:00");
    sang("/b/plain.mp4", "", "", 0, "2025-03-01 21:30:00");  // same time, higher id: newer

    const auto songs = show->history(ann);
    // Five rows make three songs. The first three differ only in capitals and an outer space, so
    // they count as one, described by its 22:00 row though the 21:00 row was added last. The two
    // files without artist and title stay apart by path.
    ASSERT_EQ(songs.size(), 3);
    EXPECT_EQ(songs[0].path, QStringLiteral("/new/owls.zip"));
    EXPECT_EQ(songs[0].artist, QStringLiteral("night owls"));
    EXPECT_EQ(songs[0].key, 2);
    EXPECT_EQ(songs[0].last_sung, QStringLiteral("2025-03-01 22:00:00"));
    EXPECT_EQ(songs[0].times, 3);
    EXPECT_EQ(songs[1].path, QStringLiteral("/b/plain.mp4"));
    EXPECT_EQ(songs[2].path, QStringLiteral("/a/Plain.mp4"));
    EXPECT_EQ(songs[2].times, 1);

    EXPECT_EQ(show->last_sung(ann, "/new/owls.zip"), QStringLiteral("2025-03-01 22:00:00"));
    EXPECT_EQ(show->last_sung(ann, "/never"), std::nullopt);
    // The start time itself counts: 22:00 and the two rows at 21:30 make 3. Without a start time
    // the answer is 0.
    EXPECT_EQ(show->sung_tonight(ann, QStringLiteral("2025-03-01 21:30:00")), 3);
    EXPECT_EQ(show->sung_tonight(ann, std::nullopt), 0);

    // Undo takes back only the newest row of exactly that path.
    show->remove_last_history(ann, "/never");
    // The 22:00 row with key 2 goes, although the 21:00 row has the higher id, so key 3 is left.
    // Five rows less this one gives the 4 checked below.
    show->remove_last_history(ann, "/new/owls.zip");
    EXPECT_EQ(column("SELECT key FROM history WHERE path='/new/owls.zip'"), QStringList{"3"});
    show->remove_last_history(ann, "/a/plain.mp4");  // other capitals: nothing
    EXPECT_EQ(count("SELECT COUNT(*) FROM history"), 4);
}

TEST_F(HistoryTest, AddHistoryAndMoveToHistory) {
    const qint64 ann = add_singer("Ann");
    const qint64 q = add_queue(ann, "/k/a.cdg", 0);
    db::exec(con(), "UPDATE queue SET artist='Art', title='Tit', discid='D1', key=-1, tempo=105 WHERE id=?", q);
    // Read after the UPDATE, so the copy carries the artist, key and tempo that the history row
    // should receive.
    const auto row = show->queue_item(q);
    show->add_history(ann, *row);
    // The fields run together: key -1, tempo 105 and the 19 characters of the time end the text as
    // "-110519".
    EXPECT_EQ(column("SELECT path||artist||title||discid||key||tempo||length(sung_at) FROM history"),
              QStringList{"/k/a.cdgArtTitD1-110519"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 1);

    // Both or neither: a history write that fails leaves the queued song where it was.
    db::exec(con(), "CREATE TRIGGER no_room BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(show->move_to_history(ann, *row), IntegrityError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 1);
    db::exec(con(), "DROP TRIGGER no_room");
    show->move_to_history(ann, *row);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM history"), 2);
}

TEST_F(HistoryTest, PlainListings) {
    for (const char* name : {"Carl", "bob", "Alice", "\u00c9mile", "zed"}) add_singer(u(name));
    // Sorting ignores ASCII case, so bob stands before Carl. The accented capital starts with a
    // byte above 'z' in UTF-8 and comes last.
    EXPECT_EQ(show->singer_names(), (QStringList{"Alice", "bob", "Carl", "zed", u("\u00c9mile")}));

    db::exec(con(), "INSERT INTO songs(path, root, artist, title, discid, category, duration) VALUES "
                    "('/r/2', '/r', 'beta', 'One', 'D2', 'Pop', 180.5), ('/r/1', '/r', 'Alpha', 'zed', '', '', NULL), "
                    "('/r/3', '/r', 'alpha', 'Ann', '', '', NULL)");
    QStringList listed;
    for (const auto& r : show->all_songs_csv_rows())
        listed << r.artist + "|" + r.title + "|" + r.path + "|" + (r.duration ? QString::number(*r.duration) : "-");
    // Artist, then title, both without regard to case: by plain bytes "Alpha" would come before
    // "alpha". A NULL duration arrives as an empty optional, shown here as "-".
    EXPECT_EQ(listed, (QStringList{"alpha|Ann|/r/3|-", "Alpha|zed|/r/1|-", "beta|One|/r/2|180.5"}));
}
}  // namespace VELMORA_UNITY_ID
