#include "velmora/library/tags.h"

#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;

TEST(Tags, ReadsTagsAndLengthOfEachFormat) {
    const QString dir = test::make_temp_dir();
    const QMap<QString, QString> tags{{"artist", "  Glass Orchard "}, {"title", "Lantern Road"}, {"genre", "Pop"}};
    for (const char* ext : {".mp3", ".ogg", ".flac", ".m4a"}) {
        const QString path = test::make_audio(dir + "/song" + ext, 3.0, tags);
        ASSERT_FALSE(path.isEmpty()) << ext;
        const TagRecord rec = read_tags(path);
        EXPECT_EQ(rec.artist, QStringLiteral("Glass Orchard")) << ext;
        EXPECT_EQ(rec.title, QStringLiteral("Lantern Road")) << ext;
        EXPECT_EQ(rec.genre, QStringLiteral("Pop")) << ext;
        ASSERT_TRUE(rec.duration.has_value()) << ext;
        EXPECT_NEAR(*rec.duration, test::ffprobe_duration(path), 0.1) << ext;

        // The same bytes held in memory read the same, without the path being opened.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const TagRecord mem = read_tags(QStringLiteral("member/") + "song" + ext, f.readAll());
        EXPECT_EQ(mem.title, rec.title) << ext;
        EXPECT_EQ(mem.duration, rec.duration) << ext;
    }
}

TEST(Tags, MissingBlankAndUnreadable) {
    const QString dir = test::make_temp_dir();
    // No tags at all: only the length.
    const QString bare = test::make_audio(dir + "/bare.wav", 2.0);
    TagRecord rec = read_tags(bare);
    EXPECT_FALSE(rec.artist || rec.title || rec.genre);
    ASSERT_TRUE(rec.duration);
    EXPECT_NEAR(*rec.duration, 2.0, 0.05);
    // A tag of blanks is present with empty text.
    const QString blank = test::make_audio(dir + "/blank.ogg", 1.0, {{"title", "   "}, {"artist", "X"}});
    rec = read_tags(blank);
    EXPECT_EQ(rec.title, QString());
    EXPECT_EQ(rec.artist, QStringLiteral("X"));
    EXPECT_FALSE(rec.genre);
    // Files the reader does not know, and missing files, give the empty record.
    for (const QString& p : {test::write_file(dir + "/x.cdg", test::cdg_bytes()),
                             test::write_file(dir + "/x.zip", "PK\x05\x06 not really"),
                             test::write_file(dir + "/x.txt", "hello"), dir + "/missing.mp3"}) {
        rec = read_tags(p);
        EXPECT_FALSE(rec.duration || rec.artist || rec.title || rec.genre) << qPrintable(p);
    }
    EXPECT_FALSE(read_tags("x.mp3", QByteArray("garbage")).duration);
}

TEST(Tags, AudioPartnerOfCdg) {
    const QString dir = test::make_temp_dir();
    auto touch = [&](const QString& name) { test::write_file(dir + "/" + name, "x"); };
    struct Case {
        QStringList files;
        QString cdg;
        std::optional<QString> partner;
    };
    const Case cases[] = {
        {{"a.cdg", "a.ogg", "a.mp3"}, "a.cdg", "a.mp3"},   // .mp3 comes first in the list
        {{"b.cdg", "b.MP3"}, "b.cdg", "b.mp3"},            // upper-case extension, exact-name pass
        {{"c.CDG", "c.flac"}, "c.CDG", "c.flac"},
        {{"Song.Cdg", "song.MP3"}, "Song.Cdg", "song.MP3"},  // only a listing finds it
        {{"d.cdg", "d.Mp3"}, "d.cdg", "d.Mp3"},
        {{"e.cdg", "e.txt", "e.mp4"}, "e.cdg", std::nullopt},
        {{"f.cdg"}, "f.cdg", std::nullopt},
    };
    for (const auto& c : cases) {
        for (const QString& f : c.files) touch(f);
        const auto got = sibling_audio(dir + "/" + c.cdg);
        if (c.partner) {
            ASSERT_TRUE(got) << qPrintable(c.cdg);
            // The exact pass returns the tested name; on this case-sensitive file system it
            // matches the stored name, so compare case-insensitively only for the lower-case ask.
            EXPECT_EQ(QFileInfo(*got).fileName().toLower(), c.partner->toLower()) << qPrintable(c.cdg);
            EXPECT_TRUE(QFileInfo(*got).isFile()) << qPrintable(*got);
        } else {
            EXPECT_FALSE(got) << qPrintable(c.cdg) << " -> " << qPrintable(got.value_or(""));
        }
    }
    // A folder named like a partner is no partner.
    QDir().mkpath(dir + "/g.MP3");
    touch("g.cdg");
    EXPECT_FALSE(sibling_audio(dir + "/g.cdg"));
    // A missing folder gives nothing, without failing.
    EXPECT_FALSE(sibling_audio(dir + "/nowhere/h.cdg"));
    // A bare name lists the current folder and answers the bare name.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir);
    EXPECT_EQ(sibling_audio("Song.Cdg"), QStringLiteral("song.MP3"));
    EXPECT_EQ(sibling_audio("a.cdg"), QStringLiteral("a.mp3"));
    QDir::setCurrent(old);
}
}  // namespace VELMORA_UNITY_ID
