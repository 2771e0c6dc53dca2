// Song rows: which single files are songs, and what their rows hold.

#include "tests/support/library_fixture.h"
#include "tests/support/song_files.h"
#include "velmora/library/rows.h"
#include "velmora/library/search/search.h"

#include <QDir>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// Gives each test a short way to build one row from a path relative to the library folder.
class RowsTest : public LibraryTest {
protected:
    // The time and size are fixed values handed in, not read from disk, so tests can expect
    // exactly 1700000000.25 and 42. The result is empty when the file is no song.
    std::optional<library::SongFileRow> record(const QString& rel, bool prechecked = false) {
        return mgr->make_record(root + QLatin1Char('/') + rel, root, library::FileStat{1700000000.25, 42}, prechecked);
    }
};

// Builds a folder for each situation first, then asks about single files in it, since the answer
// for a .cdg, an .mp3 or a .zip can depend on its neighbours or contents.
TEST_F(RowsTest, WhatCountsAsASong) {
    touch(root, QStringLiteral("Pair/Song.mp3"));
    touch(root, QStringLiteral("Pair/Song.cdg"));
    touch(root, QStringLiteral("Upper/Tune.mp3"));
    touch(root, QStringLiteral("Upper/Tune.CDG"));
    touch(root, QStringLiteral("Lone/Song.MP3"));
    touch(root, QStringLiteral("Lone/Graphics.cdg"));
    touch(root, QStringLiteral("Lone/Party.kar"));
    touch(root, QStringLiteral("Lone/Kelvin.\u212AAR"));  // lower-cases to ".kar"
    // Full-width letters that look like "mp3" but do not lower-case to the ASCII ones, so the
    // extension is not a known one.
    touch(root, QStringLiteral("Lone/Wide.\uFF4D\uFF50\uFF13"));
    touch(root, QStringLiteral("Lone/.mp3"));
    touch(root, QStringLiteral("Lone/noext"));
    touch(root, QStringLiteral("Lone/readme.txt"));
    touch(root, QStringLiteral("Zips/garbage.zip"), QByteArrayLiteral("not a zip"));
    test::write_zip(root + QStringLiteral("/Zips/audio only.zip"), {{QStringLiteral("a.mp3"), "abc"}});
    test::write_zip(root + QStringLiteral("/Zips/video.zip"), {{QStringLiteral("v.mp4"), "abc"}});
    test::write_zip(root + QStringLiteral("/Zips/pair.zip"),
                    {{QStringLiteral("s.cdg"), test::cdg_bytes(10)}, {QStringLiteral("s.mp3"), "abc"}});

    // One question: the file, the two switches that affect the answer, and whether a row must come
    // back.
    struct Case {
        const char* rel;
        bool prechecked;
        bool skip_plain;
        bool song;
    };
    // A pair gives one row, under its .cdg; the .mp3 beside it gives none. With prechecked set, a
    // .cdg without audio and an unreadable zip are taken as they are, but an unknown extension
    // such as .txt is still refused. Skipping plain audio drops a lone .mp3 and leaves .kar alone.
    const Case cases[] = {
        {"Lone/Song.MP3", false, false, true},     {"Lone/Song.MP3", false, true, false},
        {"Lone/Party.kar", false, true, true},     {"Pair/Song.mp3", false, false, false},
        {"Pair/Song.cdg", false, false, true},     {"Upper/Tune.mp3", false, false, false},
        {"Lone/Graphics.cdg", false, false, false}, {"Lone/Graphics.cdg", true, false, true},
        {"Lone/.mp3", false, false, false},        {"Lone/noext", false, false, false},
        {"Lone/readme.txt", true, false, false},   {"Zips/audio only.zip", false, false, false},
        {"Zips/video.zip", false, false, true},    {"Zips/pair.zip", false, false, true},
        {"Zips/garbage.zip", false, false, false}, {"Zips/garbage.zip", true, false, true},
        {"Lone/Kelvin.\u212AAR", false, false, true}, {"Lone/Wide.\uFF4D\uFF50\uFF13", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        // Set for every case, because the value would otherwise carry over from the case before.
        settings->set("skip_plain_audio", c.skip_plain);
        EXPECT_EQ(record(QString::fromUtf8(c.rel), c.prechecked).has_value(), c.song);
    }
    settings->set("skip_plain_audio", false);
    // The stored extension is lower-cased, whatever the file name uses.
    EXPECT_EQ(record(QStringLiteral("Lone/Song.MP3"))->ext, QStringLiteral(".mp3"));
    EXPECT_EQ(record(QStringLiteral("Lone/Kelvin.\u212AAR"))->ext, QStringLiteral(".kar"));
}

TEST_F(RowsTest, NamesCategoryAndSearchTextOfARow) {
    touch(root, QStringLiteral("Pop/80s/Avery Lane - Blue Sky.MP4"));
    const auto row = record(QStringLiteral("Pop/80s/Avery Lane - Blue Sky.MP4"));
    ASSERT_TRUE(row);
    // Values are matched to fields by position, and several neighbours share a type, so a changed
    // field order could compile and still compare the wrong things. The path keeps its ".MP4"
    // while the extension becomes ".mp4"; the disc id is empty and the length unset.
    const library::SongFileRow expected{
        root + QStringLiteral("/Pop/80s/Avery Lane - Blue Sky.MP4"),
        root,
        QStringLiteral("Avery Lane"),
        QStringLiteral("Blue Sky"),
        QString(),
        QStringLiteral("Pop"),
        std::nullopt,
        1700000000.25,
        42,
        QStringLiteral(".mp4"),
        library::build_search_text(QStringLiteral("Avery Lane"), QStringLiteral("Blue Sky"), QString(),
                                   QStringLiteral("Pop"), QStringLiteral("Avery Lane - Blue Sky"))};
    EXPECT_EQ(*row, expected);

    // The category is the first folder below the root: "b" for /a/b/c/Song.mp4 under /a. A song
    // directly in the root takes the root's own name, and "/" has none to give.
    EXPECT_EQ(library::folder_category(root + QStringLiteral("/Song.mp4"), root), QStringLiteral("Karaoke"));
    EXPECT_EQ(library::folder_category(QStringLiteral("/Song.mp4"), QStringLiteral("/")), QString());
    EXPECT_EQ(library::folder_category(QStringLiteral("/a/b/c/Song.mp4"), QStringLiteral("/a")), QStringLiteral("b"));
}

// Names and category have separate settings, so each is switched on alone to show that it leaves
// the other untouched.
TEST_F(RowsTest, TagsWinOnlyWhenAskedAndNotEmpty) {
    const QString tagged = root + QStringLiteral("/Folder/Name Artist - Name Title.mp3");
    // The file name and the tags disagree on purpose, so each value shows its source. An empty
    // return means the audio file could not be made, and the test stops there.
    ASSERT_FALSE(test::make_audio(tagged, 1.0,
                                  {{QStringLiteral("artist"), QString()},
                                   {QStringLiteral("title"), QStringLiteral("Tag Title")},
                                   {QStringLiteral("genre"), QStringLiteral("Tag Genre")}})
                     .isEmpty());
    const QString cdg = touch(root, QStringLiteral("Folder/Name Artist - Name Title.cdg"));
    const QString rel = QStringLiteral("Folder/Name Artist - Name Title.cdg");

    // No tag reading by default: file-name names, folder category, no length.
    auto row = record(rel);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, QStringLiteral("Name Title"));
    EXPECT_FALSE(row->duration);

    // The .cdg reads the tags of its audio partner; an empty artist tag leaves the name's artist.
    settings->set("prefer_tags", true);
    row = record(rel);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->artist, QStringLiteral("Name Artist"));
    EXPECT_EQ(row->title, QStringLiteral("Tag Title"));
    // The genre tag is ignored here, as prefer_tags does not decide the category.
    EXPECT_EQ(row->category, QStringLiteral("Folder"));
    ASSERT_TRUE(row->duration);
    EXPECT_NEAR(*row->duration, 1.0, 0.1);

    settings->set("prefer_tags", false);
    settings->set("category_source", "tag");
    row = record(rel);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, QStringLiteral("Name Title"));
    EXPECT_EQ(row->category, QStringLiteral("Tag Genre"));
    // The search text follows the category that was chosen, in lower case.
    EXPECT_TRUE(row->search.contains(QStringLiteral("tag genre")));

    // A zip never has its tags read.
    test::write_zip(root + QStringLiteral("/Folder/z.zip"), {{QStringLiteral("v.mp4"), "abc"}});
    // The category source is still set to tags at this point, so getting the folder name shows the
    // fallback for zips.
    row = record(QStringLiteral("Folder/z.zip"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->category, QStringLiteral("Folder"));
    EXPECT_FALSE(row->duration);
    Q_UNUSED(cdg);
}


}  // namespace
}  // namespace VELMORA_UNITY_ID
