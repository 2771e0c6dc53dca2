#include "velmora/library/zips.h"

#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/show/zip_warm.h"
#include "velmora/zip/unpack_claims.h"
#include "tests/support/deflate_fixtures.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <future>
#include <thread>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;

namespace {

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compressible but not trivial bytes, so Deflate64 is really used.
QByteArray song_bytes(int size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 0x9E3779B9u * quint32(seed + 1);
    for (int i = 0; i < size; ++i) {
        if (i % 64 == 0) x = x * 1664525u + 1013904223u;
        b[i] = char("karaoke night "[(x >> 24) % 14] + (i % 7 == 0 ? (x & 3) : 0));
    }
    return b;
}

QStringList cache_items() {
    return QDir(config::ZIP_CACHE_DIR()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

std::optional<QString> opt(const char* s) { return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt; }

// The extraction cache is one folder per process: each test starts with it empty.
class Zips : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(config::ZIP_CACHE_DIR()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(config::ZIP_CACHE_DIR()));
    }
};

}  // namespace

TEST_F(Zips, CdgPairFromZipAnd7zDeflate64) {
    const QString src = test::make_temp_dir("src");
    const QByteArray cdg = test::cdg_bytes(4000), mp3 = song_bytes(300000, 1), mp4 = song_bytes(50000, 2);
    test::write_file(src + "/Disc 1/Song.CDG", cdg);
    test::write_file(src + "/Disc 1/Song.MP3", mp3);
    test::write_file(src + "/clip.mp4", mp4);
    const QStringList members{"Disc 1/Song.CDG", "Disc 1/Song.MP3", "clip.mp4"};
    for (const char* method : {"zip", "store", "deflate64"}) {
        const QString zip = test::make_temp_dir("zips") + "/song-" + method + ".zip";
        ASSERT_TRUE(test::make_zip(zip, src, members, method)) << method;
        const ZipMembers m = zip_members(zip);
        EXPECT_EQ(m.cdg, QStringLiteral("Disc 1/Song.CDG"));
        EXPECT_EQ(m.audio, QStringLiteral("Disc 1/Song.MP3"));
        EXPECT_EQ(m.video, QStringLiteral("clip.mp4"));

        const MediaPair got = extract_zip(zip);
        const QString entry = QFileInfo(got.media).absolutePath();
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(QFileInfo(entry).fileName()).hasMatch()) << method;
        EXPECT_EQ(QFileInfo(entry).absolutePath(), QFileInfo(config::ZIP_CACHE_DIR()).absoluteFilePath());
        EXPECT_EQ(QFileInfo(got.media).fileName(), QStringLiteral("track.cdg"));
        ASSERT_TRUE(got.audio);
        EXPECT_EQ(*got.audio, entry + "/track.mp3");
        EXPECT_EQ(bytes_of(got.media), cdg) << method;
        EXPECT_EQ(bytes_of(*got.audio), mp3) << method;
        // Only the pair is written: the video of a CD+G zip is never unpacked.
        EXPECT_EQ(QDir(entry).entryList(QDir::Files, QDir::Name), (QStringList{"track.cdg", "track.mp3"}));

        // A second call finds the entry and marks it used now.
        ASSERT_TRUE(platform::set_path_times(entry, test::now_seconds() - 5 * 86400));
        EXPECT_EQ(extract_zip(zip), got);
        EXPECT_GT(QFileInfo(entry).lastModified().toSecsSinceEpoch(), test::now_seconds() - 60);
    }
    EXPECT_EQ(cache_items().size(), 3);  // one entry per zip, no partial folder left
}

TEST_F(Zips, MemberChoiceAndWhatPlays) {
    const QString dir = test::make_temp_dir();
    const QByteArray x("data");
    struct Case {
        const char* name;
        QList<QPair<QString, QByteArray>> members;
        const char *cdg, *audio, *video;
        const char *play, *audio_file;  // unpacked file names; play null: no song
    };
    const Case cases[] = {
        {"junk first",
         {{"__MACOSX/", {}}, {"__MACOSX/._a.cdg", x}, {"sub/._b.mp3", x}, {"folder/", {}}, {"empty.mp3", {}},
          {"dir/a.cdg", x}, {"a.mp3", x}},
         "dir/a.cdg", "a.mp3", nullptr, "track.cdg", "track.mp3"},
        {"two songs", {{"1.cdg", x}, {"2.cdg", x}, {"1.MP3", x}, {"2.mp3", x}}, "1.cdg", "1.MP3", nullptr, "track.cdg",
         "track.mp3"},
        {"video and audio", {{"v.MKV", x}, {"a.ogg", x}}, nullptr, "a.ogg", "v.MKV", "track.mkv", nullptr},
        {"audio only", {{"a.flac", x}, {"notes.txt", x}}, nullptr, "a.flac", nullptr, "track.flac", nullptr},
        {"dot names", {{".mp3", x}, {"d/.x.wav", x}}, nullptr, "d/.x.wav", nullptr, "track.wav", nullptr},
        {"cdg only", {{"a.cdg", x}}, "a.cdg", nullptr, nullptr, nullptr, nullptr},
        {"empty zip", {}, nullptr, nullptr, nullptr, nullptr, nullptr},
        // A hostile name never becomes a path: the file is unpacked as "track.mp3" in the entry.
        {"escaping name", {{"../../../evil.mp3", x}}, nullptr, "../../../evil.mp3", nullptr, "track.mp3", nullptr},
    };
    for (const auto& c : cases) {
        const QString zip = dir + "/" + c.name + ".zip";
        ASSERT_TRUE(test::write_zip(zip, c.members)) << c.name;
        const ZipMembers m = zip_members(zip);
        EXPECT_EQ(m.cdg, opt(c.cdg)) << c.name;
        EXPECT_EQ(m.audio, opt(c.audio)) << c.name;
        EXPECT_EQ(m.video, opt(c.video)) << c.name;
        if (!c.play) {
            try {
                extract_zip(zip);
                ADD_FAILURE() << c.name;
            } catch (const UserError& e) {
                EXPECT_EQ(e.message(), "Zip file has no playable karaoke content (needs .cdg + .mp3, or a video)");
            }
            continue;
        }
        const MediaPair got = extract_zip(zip);
        EXPECT_EQ(QFileInfo(got.media).fileName(), QString::fromUtf8(c.play)) << c.name;
        EXPECT_EQ(got.audio.has_value(), c.audio_file != nullptr) << c.name;
        if (got.audio) {
            EXPECT_EQ(QFileInfo(*got.audio).fileName(), QString::fromUtf8(c.audio_file)) << c.name;
        }
        EXPECT_EQ(QDir(QFileInfo(got.media).absolutePath()).entryList(QDir::Files).size(), c.audio_file ? 2 : 1);
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "/evil.mp3"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(config::ZIP_CACHE_DIR()).absolutePath() + "/evil.mp3"));
}

TEST_F(Zips, UnreadableZips) {
    const QString dir = test::make_temp_dir();
    const QString text = test::write_file(dir + "/text.zip", "this is not a zip");
    EXPECT_FALSE(zip_members(text).audio);
    EXPECT_FALSE(zip_members(dir + "/missing.zip").audio);
    EXPECT_THROW(extract_zip(text), UserError);
    EXPECT_THROW(extract_zip(dir + "/missing.zip"), OSError);

    // A damaged Deflate64 member: the host's message names the decoder's reason; no entry is made.
    const QString src = test::make_temp_dir("src");
    test::write_file(src + "/a.cdg", song_bytes(200000, 3));
    test::write_file(src + "/a.mp3", song_bytes(200000, 4));
    const QString d64 = dir + "/d64.zip";
    ASSERT_TRUE(test::make_zip(d64, src, {"a.cdg", "a.mp3"}, "deflate64"));
    ASSERT_TRUE(test::spoil_zip_crcs(d64));
    try {
        extract_zip(d64);
        ADD_FAILURE() << "a damaged zip unpacked";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), "This zip looks damaged (CRC check failed). Try re-zipping the song.");
    }
    // A damaged Deflate member fails with the zip reader's own reason.
    const QString deflated = dir + "/deflated.zip";
    ASSERT_TRUE(test::make_zip(deflated, src, {"a.cdg", "a.mp3"}, "zip"));
    ASSERT_TRUE(test::spoil_zip_crcs(deflated));
    EXPECT_THROW(extract_zip(deflated), OSError);
    // A member holding more than it declares is cut off at its declared size.
    QByteArray content = song_bytes(300000, 5);
    test::ZipMember lying = test::deflate64_member(
        test::BitWriter().stored(false, content.left(60000)).stored(true, content.mid(60000, 60000)).finish(),
        content.left(120000));
    lying.name = "clip.mp4";
    lying.size = 100000;
    try {
        extract_zip(test::write_zip(dir + "/lying.zip", {lying}));
        ADD_FAILURE() << "a lying zip unpacked";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), "This zip looks damaged (size mismatch (120000 vs 100000)). Try re-zipping the song.");
    }
    // A failed unpack leaves nothing behind, not even its partial folder.
    EXPECT_EQ(cache_items(), QStringList{});
}

TEST_F(Zips, TheCacheKeepsToItsCapOldestFirstNeverOneInUse) {
    const QString cache = config::ZIP_CACHE_DIR();
    const double now = test::now_seconds();
    // Entries of 1.5 GiB each, sparse: they take no disk.
    auto entry = [&](const char* name, double age_minutes) {
        const QString folder = cache + "/" + name;
        QFile f(test::write_file(folder + "/track.mp4", ""));
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(qint64(3) << 29));
        f.close();
        EXPECT_TRUE(platform::set_path_times(folder, now - age_minutes * 60));
    };
    entry("00000000000000a1", 60 * 24);
    entry("00000000000000a2", 60 * 5);
    entry("00000000000000a3", 60 * 2);
    entry("00000000000000a4", 1);  // may be playing
    test::write_file(cache + "/00000000000000a5.1.2.partial/track.mp4", "another unpack at work");

    const QString src = test::make_temp_dir("src");
    test::write_file(src + "/clip.mp4", song_bytes(100000, 6));
    ASSERT_TRUE(test::make_zip(src + "/clip.zip", src, {"clip.mp4"}, "deflate64"));
    const MediaPair got = extract_zip(src + "/clip.zip");
    EXPECT_EQ(bytes_of(got.media), song_bytes(100000, 6));

    // 6 GiB went down to 3 GiB: the two least recently used went, the one in use stayed.
    QStringList want{"00000000000000a3", "00000000000000a4", "00000000000000a5.1.2.partial",
                     QFileInfo(got.media).dir().dirName()};
    QStringList left = cache_items();
    left.sort();
    want.sort();
    EXPECT_EQ(left, want);
}

TEST_F(Zips, ChangedZipsAndSpoiledEntries) {
    const QString dir = test::make_temp_dir();
    const QString zip = dir + "/v.zip";
    ASSERT_TRUE(test::write_zip(zip, {{"v.mp4", song_bytes(10000, 5)}}));
    const MediaPair first = extract_zip(zip);
    // A file deleted from the entry by hand is unpacked again.
    ASSERT_TRUE(QFile::remove(first.media));
    EXPECT_EQ(extract_zip(zip), first);
    EXPECT_EQ(bytes_of(first.media), song_bytes(10000, 5));
    // A touched zip, or the same zip under another path, gets another entry; the old one stays.
    ASSERT_TRUE(platform::set_path_times(zip, test::now_seconds() - 100));
    const MediaPair touched = extract_zip(zip);
    EXPECT_NE(touched.media, first.media);
    ASSERT_TRUE(QFile::copy(zip, dir + "/copy.zip"));
    EXPECT_NE(extract_zip(dir + "/copy.zip").media, touched.media);
    EXPECT_TRUE(QFileInfo::exists(first.media));
    EXPECT_EQ(cache_items().size(), 3);
    // The zip's time goes into the key with the nanoseconds the file system keeps.
    const struct timespec when[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(zip).constData(), when, 0), 0);
    EXPECT_EQ(QFileInfo(QFileInfo(extract_zip(zip).media).absolutePath()).fileName(),
              _cache_key(zip, 1700000000 + 123456789 * 1e-9, QFileInfo(zip).size()));
    // The key: 16 hex digits of the SHA-1 of "path|time|size", the time in its shortest form.
    EXPECT_EQ(_cache_key("/songs/a.zip", 1700000000.0, 123),
              QString::fromLatin1(QCryptographicHash::hash("/songs/a.zip|1700000000.0|123", QCryptographicHash::Sha1)
                                      .toHex()
                                      .left(16)));
}

TEST_F(Zips, ThreadsUnpackingOneZip) {
    const QString src = test::make_temp_dir("src");
    test::write_file(src + "/s.cdg", song_bytes(3000000, 6));
    test::write_file(src + "/s.mp3", song_bytes(6000000, 7));
    for (const char* method : {"zip", "deflate64"}) {
        const QString zip = test::make_temp_dir("zips") + "/song-" + method + ".zip";
        ASSERT_TRUE(test::make_zip(zip, src, {"s.cdg", "s.mp3"}, method));
        std::vector<std::optional<MediaPair>> results(6);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&, i] { results[i] = extract_zip(zip); });
        for (auto& t : threads) t.join();
        for (const auto& r : results) {
            ASSERT_TRUE(r) << method;
            EXPECT_EQ(*r, *results[0]);
            EXPECT_EQ(QFileInfo(r->media).size(), 3000000);
            EXPECT_EQ(QFileInfo(*r->audio).size(), 6000000);
        }
    }
    const QStringList items = cache_items();
    EXPECT_EQ(items.size(), 2) << qPrintable(items.join(", "));
    for (const QString& item : items) EXPECT_FALSE(item.endsWith(".partial"));
}

TEST_F(Zips, CacheCleanup) {
    const QString cache = config::ZIP_CACHE_DIR();
    const double now = test::now_seconds();
    auto folder = [&](const QString& name, double age_days) {
        test::write_file(cache + "/" + name + "/track.mp4", "x");
        EXPECT_TRUE(platform::set_path_times(cache + "/" + name, now - age_days * 86400));
    };
    folder("00000000000000aa", 11);
    folder("00000000000000bb", 9);
    folder("00000000000000cc.999999999.2.partial", 0);  // its process is gone
    test::write_file(cache + "/stray.txt", "x");
    platform::set_path_times(cache + "/stray.txt", now - 30 * 86400);
    // An old link into a folder outside the cache: neither it nor what it points at is touched.
    const QString outside = test::make_temp_dir("outside");
    test::write_file(outside + "/keep.mp3", "x");
    ASSERT_TRUE(QFile::link(outside, cache + "/00000000000000dd"));
    platform::set_path_times(outside, now - 30 * 86400);

    cleanup_zip_cache();
    QStringList left = cache_items();
    left.sort();
    EXPECT_EQ(left, (QStringList{"00000000000000bb", "00000000000000dd", "stray.txt"}));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.mp3"));

    cleanup_zip_cache(0);  // everything older than now
    EXPECT_FALSE(QFileInfo::exists(cache + "/00000000000000bb"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.mp3"));

    ASSERT_TRUE(QDir(cache).removeRecursively());
    cleanup_zip_cache();  // a missing cache folder is no failure
}

TEST_F(Zips, CacheCleanupLeavesUnpacksThatRunOrWaitAlone) {
    const QString cache = config::ZIP_CACHE_DIR();
    const double now = test::now_seconds();
    const auto folder = [&](const QString& name, double age_days) {
        test::write_file(cache + "/" + name + "/track.mp4", "x");
        EXPECT_TRUE(platform::set_path_times(cache + "/" + name, now - age_days * 86400));
    };
    const auto key = [](const QString& zip) { return _cache_key(zip, *platform::file_mtime(zip), QFileInfo(zip).size()); };
    // Two zipped songs: one being unpacked ahead of its turn, one waiting in the queue behind it.
    const QString songs = test::make_temp_dir("warm");
    const QString running = test::write_file(songs + "/running.zip", "not unpacked here");
    const QString waiting = test::write_file(songs + "/waiting.zip", "nor here");
    const QString own = QString::number(QCoreApplication::applicationPid());
    QProcess other;  // another program unpacking into the same cache
    other.start("sleep", {"120"});
    ASSERT_TRUE(other.waitForStarted());
    const QString theirs = QString::number(other.processId());

    const QString in_progress = key(running) + "." + own + ".7.partial";
    const QString their_unpack = "00000000000000ff." + theirs + ".1.partial";
    folder(in_progress, 0);
    folder(key(waiting), 11);                             // an old entry about to be used again
    folder("00000000000000ee." + own + ".7.partial", 0);  // an unpack of ours that ended badly
    folder(their_unpack, 0);
    folder("0000000000000011." + theirs + ".1.partial", 11);  // older than any unpack runs

    std::promise<void> started;
    std::promise<void> go;
    const std::shared_future<void> gate = go.get_future().share();
    show::set_zip_unpacker([&started, gate, running](const QString& zip) {
        if (zip != running) return;
        started.set_value();
        gate.wait();
    });
    show::_warm_zip(running);
    show::_warm_zip(waiting);
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    cleanup_zip_cache();
    QStringList left = cache_items();
    left.sort();
    QStringList kept{in_progress, key(waiting), their_unpack};
    kept.sort();
    EXPECT_EQ(left, kept);

    // Once the unpacks are over and the other program has ended, their folders go.
    go.set_value();
    ASSERT_TRUE(test::wait_until([] { return zip::claimed_zips().isEmpty(); }));
    show::set_zip_unpacker({});
    other.kill();
    other.waitForFinished();
    cleanup_zip_cache();
    for (const QString& name : kept) EXPECT_FALSE(QFileInfo::exists(cache + "/" + name)) << name.toStdString();
}
}  // namespace VELMORA_UNITY_ID
