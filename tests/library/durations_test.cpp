#include "velmora/library/durations.h"

#include "velmora/config/paths.h"
#include "velmora/library/zips.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;

namespace {

const QStringList CBR_NO_HEADER{"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"};
const QStringList CBR_INFO{"-c:a", "libmp3lame", "-b:a", "128k"};
const QStringList VBR{"-c:a", "libmp3lame", "-q:a", "4"};

int cache_items() { return QDir(config::ZIP_CACHE_DIR()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); }

const std::optional<QString> NO_FFPROBE;

}  // namespace

TEST(Durations, AudioFilesAndZippedMp3sMatchFfprobe) {
    const QString dir = test::make_temp_dir();
    struct Case {
        const char* name;
        QStringList options;
        int cover;  // bytes of cover art in an ID3v2 tag
    };
    const Case cases[] = {
        {"cbr.mp3", CBR_NO_HEADER, 0},      {"cbr-info.mp3", CBR_INFO, 0},  {"vbr.mp3", VBR, 0},
        {"cbr-cover.mp3", CBR_NO_HEADER, 200000}, {"vbr-cover.mp3", VBR, 200000}, {"song.m4a", {}, 0},
        {"song.ogg", {}, 0},                {"song.flac", {}, 0},           {"song.wav", {}, 0},
    };
    for (const auto& c : cases) {
        const QString path = test::make_audio(dir + "/" + c.name, 31.0, {}, c.options);
        ASSERT_FALSE(path.isEmpty()) << c.name;
        if (c.cover) {
            ASSERT_TRUE(test::add_cover(path, c.cover)) << c.name;
        }
        const double want = test::ffprobe_duration(path);
        ASSERT_GT(want, 30.0) << c.name;
        const auto got = probe_duration(path, NO_FFPROBE);  // the tag reader alone
        ASSERT_TRUE(got) << c.name;
        EXPECT_NEAR(*got, want, 0.1) << c.name;
        if (!QString(c.name).endsWith(".mp3")) continue;

        // Zipped, an MP3 is measured from its first 256 KiB without being unpacked.
        for (const char* method : {"zip", "deflate64"}) {
            const QString zip = dir + "/" + c.name + "." + method + ".zip";
            ASSERT_TRUE(test::make_zip(zip, dir, {c.name}, method));
            const auto zipped = probe_duration(zip, NO_FFPROBE);
            ASSERT_TRUE(zipped) << c.name << " " << method;
            EXPECT_NEAR(*zipped, want, 0.15) << c.name << " " << method;
        }
    }
    EXPECT_EQ(cache_items(), 0);
}

TEST(Durations, CdgZipsAndTheLastResort) {
    const QString dir = test::make_temp_dir();
    const QString ogg = test::make_audio(dir + "/Song.ogg", 4.0);
    test::write_file(dir + "/Song.CDG", test::cdg_bytes());
    test::write_file(dir + "/Alone.cdg", test::cdg_bytes());
    const QString mkv = test::make_video(dir + "/clip.mkv", 3.0);
    const QString mp4 = test::make_video(dir + "/clip.mp4", 3.0);
    ASSERT_FALSE(ogg.isEmpty() || mkv.isEmpty() || mp4.isEmpty());
    // A stand-in ffprobe that leaves a mark when it runs.
    const QString marker = dir + "/ffprobe-ran";
    const QString fake = test::write_script(dir + "/fake-ffprobe", "touch '" + marker.toUtf8() + "'; echo N/A");

    // A CD+G file is measured by its partner; without one, by nothing at all.
    EXPECT_NEAR(probe_duration(dir + "/Song.CDG", NO_FFPROBE).value_or(0), 4.0, 0.1);
    EXPECT_FALSE(probe_duration(dir + "/Alone.cdg", fake));
    EXPECT_FALSE(QFileInfo::exists(marker));

    // A format the tag reader does not know goes to ffprobe, which must then answer a number.
    EXPECT_NEAR(probe_duration(mkv, QStringLiteral("ffprobe")).value_or(0), test::ffprobe_duration(mkv), 0.01);
    EXPECT_FALSE(probe_duration(mkv, NO_FFPROBE));
    EXPECT_FALSE(probe_duration(mkv, QString()));
    EXPECT_FALSE(probe_duration(mkv, fake));
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_FALSE(probe_duration(dir + "/missing.mp3", QStringLiteral("ffprobe")));

    // A song whose name reads like an option or a protocol is still the file.
    ASSERT_TRUE(QFile::copy(mkv, dir + "/-i.mkv"));
    ASSERT_TRUE(QFile::copy(mkv, dir + "/subfile:x.mkv"));
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir);
    EXPECT_NEAR(probe_duration("-i.mkv", QStringLiteral("ffprobe")).value_or(0), 3.0, 0.1);
    EXPECT_NEAR(probe_duration("subfile:x.mkv", QStringLiteral("ffprobe")).value_or(0), 3.0, 0.1);
    QDir::setCurrent(old);

    // Zips: audio read in memory (nothing unpacked), a CD+G alone has no length, a video is
    // unpacked, measured and not kept, unless the cache already had it.
    const QString zips = test::make_temp_dir("zips");
    ASSERT_TRUE(test::make_zip(zips + "/pair.zip", dir, {"Song.CDG", "Song.ogg"}, "deflate64"));
    ASSERT_TRUE(test::make_zip(zips + "/cdg.zip", dir, {"Alone.cdg"}));
    ASSERT_TRUE(test::make_zip(zips + "/video.zip", dir, {"clip.mkv"}));
    EXPECT_NEAR(probe_duration(zips + "/pair.zip", NO_FFPROBE).value_or(0), 4.0, 0.1);
    EXPECT_EQ(cache_items(), 0);
    EXPECT_FALSE(probe_duration(zips + "/cdg.zip", QStringLiteral("ffprobe")));
    EXPECT_NEAR(probe_duration(zips + "/video.zip", QStringLiteral("ffprobe")).value_or(0), 3.0, 0.1);
    EXPECT_EQ(cache_items(), 0);
    const library::MediaPair played = library::extract_zip(zips + "/video.zip");
    EXPECT_NEAR(probe_duration(zips + "/video.zip", QStringLiteral("ffprobe")).value_or(0), 3.0, 0.1);
    EXPECT_EQ(cache_items(), 1);
    EXPECT_TRUE(QFileInfo::exists(played.media));
}
}  // namespace VELMORA_UNITY_ID
