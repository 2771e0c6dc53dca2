// The owned-copy search: the name likeness score, the cached music listing, the plain walk, and
// the search through the real own-music index with ffmpeg-made tagged files.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/music_index/music_index.h"
#include "velmora/song_maker/files.h"
#include "tests/music_index/fixture.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/special_files.h"
#include "tests/support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

namespace velmora::test::VELMORA_UNITY_ID {
namespace {

using song_maker::_list_music;
using song_maker::name_score;

// Creates missing parent folders and a one-byte file. Enough for the listing and the walk, which
// judge by name and path; tests that need tags use make_tagged.
QString put(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    return path;
}

// Writes 0.2 seconds of silence carrying real artist and title tags; ffmpeg picks the format from
// the path's extension.
QString make_tagged(const QString& path, const QString& artist, const QString& title) {
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=22050:cl=mono", "-t", "0.2", "-metadata",
                            "artist=" + artist, "-metadata", "title=" + title, path}));
    return path;
}

TEST(NameScore, WordsOfTheLastThreeComponents) {
    struct Case {
        const char* path;
        const char* artist;
        const char* title;
        double want;
    };
    // A full match gives 1.0 and a title without its artist 0.75. The fifth row has the artist's
    // folder one level too far up, so it scores the same 0.75 as if the artist were absent.
    // "Trains" does not count as the title, which leaves 0.5 for the artist's folder. Accents make
    // no difference: "Cafe" matches "Café".
    const Case table[] = {
        {"/home/host/Music/Blue Harbor - Night Train.mp3", "Blue Harbor", "Night Train", 1.0},
        {"/home/host/Music/Singles/07 Night Train.m4a", "Blue Harbor", "Night Train", 0.75},
        {"/data/Blue Harbor/Greatest/03 Night Train.flac", "Blue Harbor", "Night Train", 1.0},
        {"/home/host/Music/Blue Harbor/Trains.mp3", "Blue Harbor", "Night Train", 0.5},
        {"/Blue Harbor/x/y/Night Train.mp3", "Blue Harbor", "Night Train", 0.75},  // artist four levels up
        {"/Music/x.mp3", "", "A", 0.0},
        {"/Music/Blue Harbor/I.mp3", "Blue Harbor", "I", 1.0},
        {"/Music/Pop/Bye Bye Baby.mp3", "Blue Harbor", "Bye Bye Baby", 0.75},
        {"/Music/Café/Noël.mp3", "Cafe", "Noel", 1.0},
        {"Night Train.mp3", "", "Night Train", 1.0},
    };
    for (const Case& c : table)
        EXPECT_DOUBLE_EQ(name_score(QString::fromUtf8(c.path), QString::fromUtf8(c.artist), QString::fromUtf8(c.title)),
                         c.want)
            << c.path;
}

// Gives each test an empty listing cache and a clock it can move by changing now. Both the cache
// and the clock are global to the song maker code, so they are reset on the way out too.
class OwnedListing : public ::testing::Test {
protected:
    void SetUp() override {
        song_maker::_clear_owned_cache();
        song_maker::set_files_clock([this] { return now; });
    }
    void TearDown() override {
        // The installed clock reads a member of this fixture, so it must be taken out before the
        // fixture is destroyed.
        song_maker::set_files_clock({});
        song_maker::_clear_owned_cache();
    }
    double now = 1'000'000.0;
};

TEST_F(OwnedListing, ListsMusicByItsRulesAndKeepsItFor900Seconds) {
    const QString root = make_temp_dir(QStringLiteral("own-list"));
    // Eleven nested folders with one song each. The expected list further down goes to level 10,
    // so at11.mp3 must be missing.
    QString deep = root;
    for (int level = 1; level <= 11; ++level) {
        deep += QStringLiteral("/l%1").arg(level);
        put(deep + QStringLiteral("/at%1.mp3").arg(level));
    }
    // Upper-case extensions, dot files and a folder named Karaoke are kept. A karaoke mark in the
    // file name, the recycle bin, a dot folder, a ".temp." name and the other extensions are left
    // out.
    put(root + "/TRACK.MP3");
    put(root + "/.hidden.mp3");
    put(root + "/Song (Karaoke Version).mp3");
    put(root + "/Karaoke/kept.flac");
    put(root + "/$RECYCLE.BIN/gone.mp3");
    put(root + "/.cache/gone.mp3");
    for (const char* name : {"clip.mp4", "voice.opus", "song.temp.flac", "a.txt"}) put(root + "/" + name);
    // The link leads to a folder that is listed anyway; kept.flac must appear once, under its real
    // path.
    ASSERT_TRUE(QFile::link(root + "/Karaoke", root + "/linked"));

    QStringList got = _list_music(root);
    got.sort();
    QStringList want = {root + "/.hidden.mp3", root + "/Karaoke/kept.flac", root + "/TRACK.MP3"};
    QString w = root;
    for (int level = 1; level <= 10; ++level) {
        w += QStringLiteral("/l%1").arg(level);
        want << w + QStringLiteral("/at%1.mp3").arg(level);
    }
    want.sort();
    EXPECT_EQ(got, want);

    // Within 900 s the disk is not read again; after, a fresh walk sees the new file.
    put(root + "/new.mp3");
    now += 899.9;
    EXPECT_FALSE(_list_music(root).contains(root + "/new.mp3"));
    // The trailing slash makes a separate cache key, so this call reads the disk at once while the
    // entry for the plain spelling is still in use.
    EXPECT_TRUE(_list_music(root + "/").contains(root + "/new.mp3")) << "another spelling is another entry";
    // Brings the age to 900 seconds, the point at which the cached list is no longer used.
    now += 0.1;
    EXPECT_TRUE(_list_music(root).contains(root + "/new.mp3"));
}

TEST_F(OwnedListing, ListsOnlyPlainFilesAmongSpecialOnes) {
    const QString root = make_temp_dir(QStringLiteral("own-special"));
    put(root + "/a.mp3");
    put(root + "/sub/b.flac");
    make_special_files(root);
    make_special_files(root + "/sub", QStringLiteral(".flac"));
    QStringList got = _list_music(root);
    got.sort();
    // The locked files are plain files and are expected in the list; a listing goes by file type
    // and does not need to open them.
    EXPECT_EQ(got, (QStringList{root + "/a.mp3", root + "/locked.mp3", root + "/sub/b.flac", root + "/sub/locked.flac"}));
}

TEST_F(OwnedListing, TheFileLimitIsTestedOnlyBetweenFolders) {
    const QString root = make_temp_dir(QStringLiteral("own-limit"));
    for (int i = 0; i < 5; ++i) put(root + QStringLiteral("/%1.mp3").arg(i));
    put(root + "/sub/x.mp3");
    // With a limit of 1 the root still yields its five files, because the count is compared before
    // the next folder is read and not after each file.
    EXPECT_EQ(_list_music(root, 10, 1).size(), 5) << "the root's files all come, the sub-folder is not read";
    song_maker::_clear_owned_cache();
    // The cache was cleared so that the same root is read again. Five files are below the limit of
    // 6, so the sub-folder is entered and adds the sixth.
    EXPECT_EQ(_list_music(root, 10, 6).size(), 6);
    EXPECT_TRUE(_list_music(root + "/missing").isEmpty());
}

// Walk folder with the Part's three files for Blue Harbor - Night Train.
QString walk_folder() {
    // These names score 0.75, 1.0 and 0.5 for Blue Harbor - Night Train, as in the NameScore
    // table.
    const QString music = make_temp_dir(QStringLiteral("own-walk"));
    put(music + "/Singles/07 Night Train.m4a");
    put(music + "/Blue Harbor - Night Train.mp3");
    put(music + "/Blue Harbor/Trains.mp3");
    return music;
}

TEST_F(OwnedListing, TheWalkAdmitsStrongMatchesAndPenalisesAMissingArtist) {
    const QString music = walk_folder();
    using P = std::pair<double, QString>;
    // The file that scored 0.75 without its artist comes back with 0.45. Trains.mp3 scored 0.5 and
    // is absent although 0.45 is listed, so admission is not decided by the final, penalised
    // score.
    EXPECT_EQ(song_maker::_find_owned_walk({music}, "Blue Harbor", "Night Train"),
              (song_maker::Scored{P{1.0, music + "/Blue Harbor - Night Train.mp3"},
                                  P{0.45, music + "/Singles/07 Night Train.m4a"}}));
    // The single letter "B" does not count as an artist word. Both files then reach 1.0, and the
    // tie goes to the shorter path, 26 characters against 29 below the music folder.
    EXPECT_EQ(song_maker::_find_owned_walk({music}, "B", "Night Train"),
              (song_maker::Scored{P{1.0, music + "/Singles/07 Night Train.m4a"},
                                  P{1.0, music + "/Blue Harbor - Night Train.mp3"}}))
        << "no artist word: no penalty, the shorter path first";
    EXPECT_EQ(song_maker::_find_owned_walk({music}, "Blue Harbor", "Night Train", 1).size(), 1u);
    // A title with no word in it finds nothing, even though the artist alone would match.
    EXPECT_TRUE(song_maker::_find_owned_walk({music}, "Blue Harbor", "?!").empty());
}

// Adds to the index fixture a log sink that keeps the song maker's own lines, so a test can tell
// whether the fallback walk was reported. Both the sink and maker_lines take the lock _m, because
// records may arrive from another thread.
class FindOwned : public MusicIndexTest {
protected:
    void SetUp() override {
        MusicIndexTest::SetUp();
        song_maker::_clear_owned_cache();
        _own_sink = log::add_sink([this](const log::Record& r) {
            if (r.logger != QLatin1String("velmora.ui.song_maker")) return;
            std::lock_guard lock(_m);
            _maker_lines.append(r.text);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is removed first. The clock is reset before the
        // base class tears down, as one test leaves a throwing clock behind.
        log::remove_sink(_own_sink);
        music_index::set_clock({});
        MusicIndexTest::TearDown();
        song_maker::_clear_owned_cache();
    }
    QStringList maker_lines() {
        std::lock_guard lock(_m);
        return _maker_lines;
    }
    int _own_sink = 0;
    QStringList _maker_lines;
};

TEST_F(FindOwned, RefreshesFirstThenAsksTheIndex) {
    const QString music = make_temp_dir(QStringLiteral("own-index"));
    // Neither folder nor file name holds a word of the song, so a hit can come only from the tags
    // read into the index.
    const QString song = make_tagged(music + "/misc/track01.mp3", "Blue Harbor", "Night Train");
    music_index::set_show_running([]() -> bool { throw ValueError(QStringLiteral("player gone")); });
    const auto hits = song_maker::find_owned({music}, "Blue Harbor", "Night Train");
    ASSERT_EQ(hits.size(), 1u) << "a failing hook counts as nothing playing, so the index was filled";
    EXPECT_EQ(hits[0].second, song);
    EXPECT_EQ(music_index::count_quick({music}), 1);
    EXPECT_TRUE(maker_lines().isEmpty());
}

TEST_F(FindOwned, NoRefreshWhileASongPlaysAndAnEmptyAnswerIsFinal) {
    const QString music = walk_folder();
    music_index::set_show_running([] { return true; });
    // The folder holds two files the plain walk would return. An index that answers without
    // failing is believed even when it has nothing, so no walk follows.
    EXPECT_TRUE(song_maker::find_owned({music}, "Blue Harbor", "Night Train").empty());
    EXPECT_EQ(files().size(), 0) << "nothing was indexed";
    EXPECT_EQ(music_index::count_quick({music}), 0);
}

TEST_F(FindOwned, NoRefreshWhileABackgroundRefreshRuns) {
    const QString other = make_temp_dir(QStringLiteral("own-other"));
    make_tagged(other + "/a.mp3", "A", "B");
    const QString music = walk_folder();
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    // Holds the background refresh in its pause. wait_for gives up the lock while waiting, which
    // lets the test see entered and later set release; the 30 seconds keep a failed test from
    // hanging.
    music_index::set_sleeper([&](double) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
    });
    ASSERT_TRUE(music_index::refresh_async({other}));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
    }
    EXPECT_TRUE(song_maker::find_owned({music}, "Blue Harbor", "Night Train").empty());
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // The sleeper refers to local variables of this test, so the refresh has to be over before
    // they go out of scope.
    ASSERT_TRUE(test::wait_until([] { return !music_index::busy(); }));
    EXPECT_FALSE(files().paths().contains(music + "/Blue Harbor - Night Train.mp3"));
}

TEST_F(FindOwned, AnIndexThatFailsGivesTheWalk) {
    const QString music = walk_folder();
    // Here the index throws, unlike in the tests where it is merely empty, so the plain walk
    // supplies the answer with its own scores.
    music_index::set_clock([]() -> double { throw OSError(QStringLiteral("clock stopped")); });
    const auto hits = song_maker::find_owned({music}, "Blue Harbor", "Night Train");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], std::make_pair(1.0, music + "/Blue Harbor - Night Train.mp3"));
    EXPECT_EQ(hits[1].first, 0.45);
    // One line for the whole fallback, and it carries the text of the original error.
    ASSERT_EQ(maker_lines().size(), 1);
    EXPECT_TRUE(maker_lines()[0].startsWith("music index search - falling back to a plain folder walk"));
    EXPECT_TRUE(maker_lines()[0].contains("clock stopped"));
}

}  // namespace
}  // namespace velmora::test::VELMORA_UNITY_ID
