// The browser's core: names and search words of a music file, the cached views of a row, the
// forgiving search and its file-type patterns, and the folder walk over temporary trees.

#include "velmora/ui/bgm_window/browse.h"
#include "velmora/ui/bgm_window/module.h"
#include "tests/support/profile.h"
#include "tests/support/special_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::bgm_window;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Builds a row as a finished listing would hold it: the folder names and the search text come from
// the same rel and folder, so a test that names a folder gets both. Length stays 0.0 and the row
// counts as untagged. The path is independent of artist and title, which lets the tests below
// choose paths purely to steer tie-breaking.
RowPtr row(const QString& path, const QString& artist, const QString& title, const QString& rel = {},
           const QString& folder = {}) {
    // Subfolders come first, outermost to innermost, and the listed folder's own name goes last.
    // FolderWalk expects the same order from make_rows.
    QStringList dirs = rel_parts(rel);
    if (!folder.isEmpty()) dirs << last_component(folder);
    return std::make_shared<Row>(path, dirs, RowText{title, artist, 0.0, make_hay(artist, title, rel, folder), false});
}

// Keeps the order of the rows, so comparing the result checks ranking as well as membership.
QStringList paths(const Rows& rows) {
    QStringList out;
    for (const RowPtr& r : rows) out << r->path;
    return out;
}

// Parent folders are made as needed, so callers may list files in any order. The ASSERT needs a
// void function, and when it fails it leaves only this helper: the calling test is marked failed
// but runs on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

}  // namespace

// Priority for the artist: the name itself, then the tags, then the first folder of rel. Tags
// replace the title only when they hold both artist and title and the name gave no artist; a tag
// with a title alone changes nothing. A leading number is dropped unless nothing would be left, as
// with "05". The first " - " splits, so "Artist - Title - Live" keeps "Title - Live" as title.
TEST(SplitName, ArtistAndTitleFromNameTagsAndFolders) {
    const struct {
        const char* stem;
        const char* rel;
        std::optional<IndexTags> tags;
        const char* artist;
        const char* title;
    } cases[] = {
        {"01 - Song", "", {}, "", "Song"},
        {"07. Artist - Title", "", {}, "Artist", "Title"},
        {"Track 3 Artist - Title", "", {}, "Artist", "Title"},
        {"TRACK3-Song", "", {}, "", "Song"},
        {"404 - Lost", "", {}, "", "Lost"},
        {"2000 - Song", "", {}, "", "Song"},
        {"2nd Wind - Rise", "", {}, "2nd Wind", "Rise"},
        {"Artist - Title - Live", "", {}, "Artist", "Title - Live"},
        {"Artist_-_Title", "", {}, "Artist", "Title"},
        {"Artist_Name-Song_Name", "", {}, "Artist Name", "Song Name"},
        {"a-b-c_d", "", {}, "", "a-b-c d"},
        {"Hip-Hop Song", "", {}, "", "Hip-Hop Song"},
        {"Artist \u2013 Title", "", {}, "", "Artist \u2013 Title"},
        {"05", "", {}, "", "05"},
        {"___", "", {}, "", "___"},
        {"\u0661\u0662\u0663\u0664 - Song", "", {}, "", "Song"},  // other digits are digits too
        {"01 - Song", "", IndexTags{u("Band"), u("Real Title")}, "Band", "Real Title"},
        {"01 - Song", "", IndexTags{QString(), u("Real Title")}, "", "Song"},
        {"Artist - Title", "", IndexTags{u("Other"), u("Other Title")}, "Artist", "Title"},
        {"Song", "", IndexTags{u("Band"), QString()}, "Band", "Song"},
        {"Song", "Band\\Album", {}, "Band", "Song"},
        {"Song", "Band/Album", {}, "Band", "Song"},
        {"Song", ".", {}, "", "Song"},
        {"Song", "Band/Album", IndexTags{u("Tagged"), u("T")}, "Tagged", "T"},
    };
    for (const auto& c : cases) {
        // The pair is unpacked by position, artist before title; swapping them in split_name would
        // still compile.
        const auto [artist, title] = split_name(u(c.stem), u(c.rel), c.tags);
        EXPECT_EQ(artist, u(c.artist)) << c.stem << " / " << c.rel;
        EXPECT_EQ(title, u(c.title)) << c.stem << " / " << c.rel;
    }
}

// The search text is the normalized artist, title and folder names, then the artist with its
// blanks removed, then each folder name with its blanks removed. That is why "rock" stands twice
// in the first case. The title gets no joined form: "Long Song Name" adds nothing after
// "someband".
TEST(MakeHay, WorkedExampleAndRowViews) {
    EXPECT_EQ(make_hay(u("My Chemical Romance"), u("Welcome Home"), QString(), u("D:\\Music\\Rock\\")),
              u("my chemical romance welcome home rock mychemicalromance rock"));
    EXPECT_EQ(make_hay(u("Some Band"), u("Long Song Name"), QString()), u("some band long song name someband"));
    EXPECT_EQ(make_hay(QString(), QString(), QString()), QString());
    EXPECT_EQ(make_hay(QString(), u("Song"), u("."), QString()), u("song"));
    // Here rel gives two folders and folder a third. Each gets its own joined word at the end, so
    // "R&B" is normalized and closed up on its own, apart from "hits" and "music".
    EXPECT_EQ(make_hay(u("Beyoncé"), u("Halo"), u("R&B/Hits"), u("/music/")),
              normalize_text(u("Beyoncé Halo R&B Hits music")) + u(" ") + normalize_text(u("Beyoncé")) + u(" ") +
                  normalize_text(u("R&B")).remove(u' ') + u(" hits music"));

    // The search text is written by hand, because the words and first letters are cut from it and
    // not from artist and title.
    Row r(u("/m/x.mp3"), {}, RowText{u("Welcome Home"), u("My Chemical Romance"), 0.0,
                                      u("my chemical romance welcome home rock mychemicalromance rock"), false});
    // Repeated words stay, in order. Dropping the second "rock" would also shorten the letters
    // checked next.
    EXPECT_EQ(_row_words(r), (QStringList{u("my"), u("chemical"), u("romance"), u("welcome"), u("home"), u("rock"),
                                         u("mychemicalromance"), u("rock")}));
    EXPECT_EQ(_first_letters(r), u("mcrwhrmr"));
    // With an empty search text, the initials can only come from artist, title and folder names,
    // in that order. "Rock" is a single word and adds no entry.
    Row n(u("/m/y.mp3"), {u("Greatest Hits"), u("Rock")},
          RowText{u("Walk Into The Night"), u("My Chemical Romance"), 0.0, QString(), false});
    EXPECT_EQ(_name_inits(n), (QStringList{u("mcr"), u("witn"), u("gh")}));
}

// Each cache is an optional: unset means not computed yet, while set but empty is a finished
// answer. Testing for emptiness instead would recompute such rows on each search.
TEST(RowCaches, AbsentDiffersFromEmptyAndCachesSurviveNewTexts) {
    Row r(u("/m/a.mp3"), {}, RowText{u("Song"), QString(), 0.0, QString(), false});
    EXPECT_FALSE(r._hw.has_value());
    // Asking for the first letters also fills the row's word cache, which the next lines check.
    EXPECT_TRUE(_first_letters(r).isEmpty());
    ASSERT_TRUE(r._hw.has_value());
    EXPECT_TRUE(r._hw->isEmpty());
    EXPECT_TRUE(_name_inits(r).isEmpty());  // one-word names give no initials
    ASSERT_TRUE(r._inits.has_value());

    // Tags arrive: the texts change whole, the caches stay as they are.
    r.set_text(RowText{u("Walk Into The Night"), u("Some Band"), 200.0, u("some band walk into the night"), true});
    // The new search text has six words, yet the empty list from the first call is returned. Code
    // that needs views of new texts has to start from a new row.
    EXPECT_TRUE(_row_words(r).isEmpty());
    EXPECT_TRUE(_name_inits(r).isEmpty());
    EXPECT_EQ(r.text()->len, 200.0);

    // The search fills the artist's words once, also when empty.
    auto plain = row(u("/m/b.mp3"), QString(), u("Song"));
    smart_match({plain}, u("song"));
    ASSERT_TRUE(plain->_aw.has_value());
    EXPECT_TRUE(plain->_aw->isEmpty());
    plain->set_text(RowText{u("Song"), u("Band"), 0.0, u("band song"), true});
    // The artist's cached words are still empty, so this hit has to come from the row's current
    // text.
    EXPECT_TRUE(smart_match({plain}, u("band")).size() == 1);
    EXPECT_TRUE(plain->_aw->isEmpty());  // not computed again
}

// One row for each score, and one that fits nowhere and must be left out. "Rokc" fits "rock"
// because two swapped neighbours count as a single edit.
TEST(SmartMatch, ScoreLadderOrdersRowsBestFirst) {
    // Paths run against the scores, so only the scores can give this order.
    const Rows rows = {
        row(u("/m/a.mp3"), u("Band"), u("Rokc Song")),           // typo: 2
        row(u("/m/b.mp3"), u("Band"), u("Shamrock")),            // inside a word: 3
        row(u("/m/c.mp3"), u("Band"), u("Rockets")),             // start of a word: 4
        row(u("/m/d.mp3"), u("Band"), u("Tune"), u("Rock")),     // a folder word: 5
        row(u("/m/e.mp3"), u("Band"), u("Rock On")),             // a title word: 6
        row(u("/m/f.mp3"), u("Rock"), u("Song")),                // an artist word: 7
        row(u("/m/g.mp3"), u("Band"), u("Jazz")),                // no fit
    };
    EXPECT_EQ(paths(smart_match(rows, u("rock"))),
              (QStringList{u("/m/f.mp3"), u("/m/e.mp3"), u("/m/d.mp3"), u("/m/c.mp3"), u("/m/b.mp3"), u("/m/a.mp3")}));
    // Nickname (7) beats initials (5) beats first letters and shorthand (2).
    const Rows more = {
        row(u("/m/a.mp3"), u("Band"), u("My Cool Rider Hello")),            // in the first letters
        row(u("/m/b.mp3"), u("Mike Chris Ron"), u("Song")),                  // initials
        row(u("/m/c.mp3"), u("My Chemical Romance"), u("Helena")),           // nickname words
    };
    // The best way a word fits decides its score. "My Chemical Romance" also has the initials mcr,
    // but ranks by its nickname. "My Cool Rider Hello" has the initials mcrh, not mcr, so only the
    // run inside the first letters is left for it.
    EXPECT_EQ(paths(smart_match(more, u("mcr"))), (QStringList{u("/m/c.mp3"), u("/m/b.mp3"), u("/m/a.mp3")}));
}

// Typos allowed grow with the length of the query word: none at 3 letters, one at 4 and 6, two
// from 7. A longer word in the row is compared by its beginning, one letter longer than the query.
// So "abcdefgxi" reaches "abcdefghij" in two edits, while "abcdefgxy" needs three, though it would
// reach the nine-letter "abcdefghi" in two. Each query word has to fit somewhere, or the row is
// out.
TEST(SmartMatch, WaysAWordFits) {
    const struct {
        const char* query;
        const char* artist;
        const char* title;
        bool fits;
    } cases[] = {
        {"gnr", "Guns N' Roses", "Patience", true},             // nickname, "gnr" itself nowhere
        {"gnr", "Guns Of Navarone", "Theme", false},
        {"blk", "Black Sabbath", "Paranoid", true},              // shorthand under 4 letters
        {"blk sbth", "Black Sabbath", "Paranoid", true},
        {"metalica", "Metallica", "One", true},                  // 8 letters: two edits
        {"mtalica", "Metallica", "One", true},
        {"beatls", "The Beatles", "Help", true},                 // one edit at 6
        {"baetles", "The Beatles", "Help", true},                // a swap is one edit
        {"bxatlxs", "The Beatles", "Help", true},                // two edits at 7
        {"bxxtlxs", "The Beatles", "Help", false},               // three
        {"rok", "Band", "Rick", false},                          // 3 letters: no typos
        {"abcdefgxi", "Band", "Abcdefghijk", true},              // 9 letters, prefix of 10 within 2
        {"abcdefgxy", "Band", "Abcdefghijk", false},
        {"crwh", "My Chemical Romance", "Welcome Home", true},   // in the first letters
        {"123", "1x", "2y 3z", false},                           // digits never in first letters
        {"witn", "Band", "Walk Into The Night", true},           // title initials
        {"rock jazz", "Rock", "Song", false},                    // one word fitting nowhere
    };
    for (const auto& c : cases) {
        // A listing of one row turns the search into a yes or no: the result holds that row or
        // nothing.
        const Rows got = smart_match({row(u("/m/a.mp3"), u(c.artist), u(c.title))}, u(c.query));
        EXPECT_EQ(got.size() == 1, c.fits) << c.query << " / " << c.artist << " - " << c.title;
    }
}

// Words that are file-type patterns filter by name, ignoring case, and several of them widen the
// choice. Only the remaining words score and sort. The rows are deliberately out of path order, so
// an unwanted sort of a pattern-only result would show.
TEST(SmartMatch, PatternsBlanksRepeatsTiesAndLimits) {
    const Rows rows = {
        row(u("/m/b love.mp4"), QString(), u("b love")), row(u("/m/a.MP4"), QString(), u("a")),
        row(u("/m/c.avi"), QString(), u("c")),           row(u("/m/d.mp3"), QString(), u("d")),
        row(u("/m/a love.mp4"), QString(), u("a love")),
    };
    const struct {
        const char* query;
        QStringList want;
    } cases[] = {
        {"*.mp4", {u("/m/b love.mp4"), u("/m/a.MP4"), u("/m/a love.mp4")}},  // listing order, unsorted
        {"*.MP4", {u("/m/b love.mp4"), u("/m/a.MP4"), u("/m/a love.mp4")}},
        {".mp4 .avi", {u("/m/b love.mp4"), u("/m/a.MP4"), u("/m/c.avi"), u("/m/a love.mp4")}},
        {"*", paths(rows)},
        {".", paths(rows)},
        {"   ", paths(rows)},
        {"*.mp4 love", {u("/m/a love.mp4"), u("/m/b love.mp4")}},  // narrowed, then scored (tie: path)
        {"*.ogg", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(paths(smart_match(rows, u(c.query))), c.want) << c.query;
    EXPECT_TRUE(smart_match(rows, u("love"), 0).empty());
    // The limit also holds on the path without scoring, where rows are passed through in listing
    // order.
    EXPECT_TRUE(smart_match(rows, u("*"), 0).empty());
    EXPECT_EQ(smart_match(rows, u("love"), 1).size(), 1u);

    // A repeated word counts twice: here it breaks a tie the other way.
    const Rows two = {row(u("/m/a.mp3"), u("Pop"), u("Rock")), row(u("/m/b.mp3"), u("Rock"), u("Pop"))};
    // Artist words score 7 and title words 6, so "rock pop" gives both rows 13 and the path
    // decides. With "rock rock pop" the first row gets 6+6+7=19 and the second 7+7+6=20.
    EXPECT_EQ(paths(smart_match(two, u("rock pop"))), (QStringList{u("/m/a.mp3"), u("/m/b.mp3")}));
    EXPECT_EQ(paths(smart_match(two, u("rock rock pop"))), (QStringList{u("/m/b.mp3"), u("/m/a.mp3")}));
    // Ties go by lower-cased path; the same path twice keeps its listing order.
    const RowPtr first = row(u("/m/X.mp3"), QString(), u("song")), second = row(u("/m/x.mp3"), QString(), u("song"));
    const Rows same = {row(u("/m/y.mp3"), QString(), u("song")), first, second};
    const Rows got = smart_match(same, u("song"));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], first);
    EXPECT_EQ(got[1], second);
}

// The cancel callback is asked only when the search runs off the main thread, and a true answer
// ends it with SearchCancelled, not with a partial result.
TEST(SmartMatch, CancelOffTheMainThreadOnly) {
    Rows rows;
    for (int i = 0; i < 1000; ++i) rows.push_back(row(u("/m/%1.mp3").arg(i), u("Band"), u("Song")));
    std::atomic<int> asked{0};
    bool cancelled = false;
    // The exception is caught inside the thread, since one that leaves a thread function ends the
    // program. The join comes before any result is read, so a plain bool is enough for cancelled.
    std::thread([&] {
        try {
            smart_match(rows, u("song"), 1000, [&] { return ++asked > 0; });
        } catch (const SearchCancelled&) {
            cancelled = true;
        }
    }).join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(asked.load(), 1);
    // Scoring a row sets its artist words, even to an empty list, so an unset cache on the first
    // row shows the search stopped before it.
    EXPECT_FALSE(rows[0]->_aw.has_value());  // nothing was scored

    // Asked before rows 0, 400 and 800 when it goes on.
    asked = 0;
    size_t n = 0;
    std::thread([&] { n = smart_match(rows, u("song"), 5000, [&] { ++asked; return false; }).size(); }).join();
    EXPECT_EQ(n, 1000u);
    EXPECT_EQ(asked.load(), 3);

    asked = 0;
    // Run on the test's own thread with a callback that would cancel at once: the full result and
    // a count of zero show it was not called.
    EXPECT_EQ(smart_match(rows, u("song"), 5000, [&] { ++asked; return true; }).size(), 1000u);
    EXPECT_EQ(asked.load(), 0);
}

// The pattern has to cover the whole name, so "*.mp4" rejects "song.mp4.mp3". A bracket without
// its end is plain text, and a "]" placed first in a set is a member of it. "?" takes one code
// point, even one that fills two UTF-16 units in a QString.
TEST(WildMatch, FileNameRules) {
    const struct {
        const char* pattern;
        const char* name;
        bool fits;
    } cases[] = {
        {"*.mp4", "song.mp4", true},     {"*.mp4", "song.mp4.mp3", false}, {"*", "", true},
        {"?.mp3", "a.mp3", true},        {"?.mp3", "ab.mp3", false},        {"*[ab].mp3", "xa.mp3", true},
        {"*[!ab].mp3", "xa.mp3", false}, {"*[!ab].mp3", "xc.mp3", true},    {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},         {"*[abc", "x[abc", true},          {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},      {"*é*", "caf\u00e9.mp3", true},    {"[]]x", "]x", true},
        {"*.mp3", "\U0001F3B5.mp3", true},  {"?.mp3", "\U0001F3B5.mp3", true},
    };
    for (const auto& c : cases) EXPECT_EQ(wild_match(u(c.pattern), u(c.name)), c.fits) << c.pattern << " " << c.name;
}

TEST(CodePointOrder, SurrogatesSortAfterTheRestOfThePlane) {
    // U+1F3B5 is stored as the units D83C DFB5. Compared unit by unit, D83C would sort before
    // FF5E; by code point, 1F3B5 comes after it.
    EXPECT_TRUE(code_point_less(u("\uFF5E"), u("\U0001F3B5")));
    EXPECT_FALSE(code_point_less(u("\U0001F3B5"), u("\uFF5E")));
    EXPECT_TRUE(code_point_less(u("a"), u("ab")));
    // Equal strings are not less than each other, as a standard sort requires of its comparison.
    EXPECT_FALSE(code_point_less(u("ab"), u("ab")));
}

// A dot hides a folder from the walk but not a file: .cache is passed over while .hidden.mp3 is
// listed. The bare name ".mp3" does not count as music.
TEST(FolderWalk, WhatCountsAndWhereTheWalkGoes) {
    const QString root = velmora::test::make_temp_dir(u("walk"));
    const QString own = QFileInfo(root).fileName();
    for (const char* f : {"Song.MP3", ".hidden.mp3", ".mp3", "cover.jpg", "notes.txt", "b.flac", "A.ogg",
                          ".cache/in_cache.mp3", "_cache/c.mp3", "Rock/Live/z.mp3", "Rock/y.mp4"})
        touch(root + u("/") + u(f));
    // One link leads back to its own folder and the other to the root of the file system. The deep
    // listing below holds nothing from either, so a walk that followed links would fail there or
    // run on without end.
    std::filesystem::create_directory_symlink(".", (root + u("/Rock/loop")).toStdString());
    std::filesystem::create_directory_symlink("/", (root + u("/Rock/.up")).toStdString());

    // Collects and builds rows without tags or a stale check. A missing result becomes an empty
    // list, so the stale case at the end calls make_rows directly to tell the two apart.
    auto listed = [&](const QString& folder, bool deep) {
        std::optional<Rows> rows = make_rows(collect_music(folder, deep, {}), folder, {}, {});
        return rows ? *rows : Rows{};
    };
    const Rows shallow = listed(root, false);
    EXPECT_EQ(paths(shallow), (QStringList{root + u("/.hidden.mp3"), root + u("/A.ogg"), root + u("/b.flac"),
                                          root + u("/Song.MP3")}));
    for (const RowPtr& r : shallow) {
        EXPECT_EQ(r->dirs, QStringList{own});
        EXPECT_EQ(r->text()->len, 0.0);
        EXPECT_FALSE(r->text()->tagged);
    }

    // Order ignores case: "_" comes after "A" in plain character order, but before "a", so _cache
    // precedes A.ogg here.
    const Rows deep = listed(root + u("//"), true);  // trailing separators
    QStringList want = {u("/.hidden.mp3"), u("/_cache/c.mp3"), u("/A.ogg"), u("/b.flac"),
                        u("/Rock/Live/z.mp3"), u("/Rock/y.mp4"), u("/Song.MP3")};
    // The folder's spelling is kept as passed in, both slashes included and no third one added.
    // The folder's own name is still found behind them, as the dirs checks below show.
    for (QString& w : want) w = root + u("//") + w.mid(1);
    EXPECT_EQ(paths(deep), want);
    const RowPtr& z = deep[4];
    EXPECT_EQ(z->dirs, (QStringList{u("Rock"), u("Live"), own}));
    EXPECT_EQ(z->text()->artist, u("Rock"));  // the folder below the listed one
    EXPECT_EQ(z->text()->title, u("z"));
    EXPECT_EQ(deep[3]->dirs, QStringList{own});

    // A folder that does not exist and an empty folder name both list as nothing, without an
    // error.
    EXPECT_TRUE(listed(root + u("/missing"), true).empty());
    EXPECT_TRUE(listed(QString(), false).empty());
    // A stale listing makes no rows.
    EXPECT_FALSE(make_rows(collect_music(root, false, {}), root, {}, [] { return true; }).has_value());
}

// The count is checked between folders, never inside one. With three files in each, a limit of 4
// lets the second folder start at 3 and stops at 6; a limit of 6 is not passed by 6, so the third
// is read too. In the stale case the top folder is still read, but it has no files of its own.
TEST(FolderWalk, StopsAfterTheFolderThatPassesTheLimit) {
    const QString root = velmora::test::make_temp_dir(u("limit"));
    for (int d = 0; d < 3; ++d)
        for (int f = 0; f < 3; ++f) touch(root + u("/d%1/%2.mp3").arg(d).arg(f));
    EXPECT_EQ(collect_music(root, true, {}, 6).size(), 9u);  // exactly at the limit goes on
    EXPECT_EQ(collect_music(root, true, {}, 4).size(), 6u);  // whole folders
    EXPECT_EQ(collect_music(root, true, [] { return true; }).size(), 0u);  // stale: only the top folder
}

TEST(FolderWalk, SixtyThousandFilesInOneFolder) {
    const QString root = velmora::test::make_temp_dir(u("big"));
    // The system call takes bytes, so the folder's path is encoded once here and each name is
    // appended to it.
    const QByteArray base = QFile::encodeName(root);
    for (int i = 0; i < 60000; ++i) {
        const QByteArray p = base + "/" + QByteArray::number(i) + " - Song.mp3";
        const int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const std::optional<Rows> rows = make_rows(collect_music(root, false, {}), root, {}, {});
    ASSERT_TRUE(rows.has_value());
    // Each file comes back as a row: a single large folder is not cut short, and equal titles are
    // not merged.
    EXPECT_EQ(rows->size(), 60000u);
    std::filesystem::remove_all(root.toStdString());
}

TEST(FolderWalk, ListsOnlyPlainFilesAmongSpecialOnes) {
    const QString root = velmora::test::make_temp_dir(u("special"));
    touch(root + u("/a.mp3"));
    touch(root + u("/sub/b.ogg"));
    velmora::test::make_special_files(root);
    velmora::test::make_special_files(root + u("/sub"), u(".ogg"));
    // Looks at collect_music alone, without make_rows, and sorts because the order of the walk is
    // not the point here.
    auto listed = [&](bool deep) {
        QStringList out;
        for (const Found& f : collect_music(root, deep, {})) out << f.path;
        out.sort();
        return out;
    };
    // Of all that make_special_files puts into a folder, only the "locked" file counts as a song.
    // The deep listing repeats the check in a subfolder, with another file type.
    EXPECT_EQ(listed(false), (QStringList{root + u("/a.mp3"), root + u("/locked.mp3")}));
    EXPECT_EQ(listed(true), (QStringList{root + u("/a.mp3"), root + u("/locked.mp3"), root + u("/sub/b.ogg"),
                                         root + u("/sub/locked.ogg")}));
}
}  // namespace VELMORA_UNITY_ID
