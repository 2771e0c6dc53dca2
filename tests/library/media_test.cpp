/*
 * Checks which files prepare_media chooses for a song path, and the message it fails with when it
 * finds nothing to play. One temporary folder holds the loose files and both zips. The last check
 * empties a file that an earlier call returned, so that call has to run first.
 */
#include "velmora/library/media.h"

#include "velmora/base/errors.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;

namespace {
// Turns the outcome into text, so each failure is a single comparison. Only Error is caught;
// another exception type fails the test by itself.
QString failure_of(const QString& path) {
    try {
        prepare_media(path);
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}
}  // namespace

TEST(Media, WhatThePlayerOpens) {
    const QString dir = test::make_temp_dir();
    test::write_file(dir + "/Song.CDG", test::cdg_bytes());
    test::write_file(dir + "/song.mp3", "mp3");
    test::write_file(dir + "/Alone.cdg", test::cdg_bytes());
    test::write_file(dir + "/clip.mp4", "not even a video: it is not opened");
    ASSERT_TRUE(test::write_zip(dir + "/pair.zip", {{"a.cdg", test::cdg_bytes()}, {"a.mp3", "sound"}}));
    ASSERT_TRUE(test::write_zip(dir + "/cdg-only.ZIP", {{"a.cdg", test::cdg_bytes()}}));

    // The audio is found although Song and song differ in case, and it is returned as spelled on
    // disk.
    EXPECT_EQ(prepare_media(dir + "/Song.CDG"), (MediaPair{dir + "/Song.CDG", dir + "/song.mp3"}));
    EXPECT_EQ(prepare_media(dir + "/clip.mp4"), (MediaPair{dir + "/clip.mp4", std::nullopt}));
    const MediaPair zipped = prepare_media(dir + "/pair.zip");
    EXPECT_TRUE(zipped.media.endsWith("/track.cdg"));
    ASSERT_TRUE(zipped.audio);
    EXPECT_TRUE(zipped.audio->endsWith("/track.mp3"));

    EXPECT_EQ(failure_of(dir + "/gone.mp4"), "File not found (moved, deleted, or drive unplugged)");
    EXPECT_EQ(failure_of(dir + "/Alone.cdg"), "The .cdg file has no matching .mp3 next to it");
    EXPECT_EQ(failure_of(dir + "/cdg-only.ZIP"),
              "Zip file has no playable karaoke content (needs .cdg + .mp3, or a video)");
    // A cached file that lost its bytes is a damaged song, not silence.
    ASSERT_TRUE(QFile::resize(*zipped.audio, 0));
    // pair.zip itself is unchanged, so the failure shows that the file extracted earlier is used
    // again and its size checked.
    EXPECT_EQ(failure_of(dir + "/pair.zip"), "Zip contains an empty (0 byte) file - the song file is damaged");
}
}  // namespace VELMORA_UNITY_ID
