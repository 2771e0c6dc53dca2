// The Song Maker's folders under a fake home, and the background index refresh over them.

#include "tests/music_index/fixture.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/config/settings.h"
#include "velmora/song_maker/folders.h"

#include <QDir>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::song_maker::library_roots;
using velmora::song_maker::music_folders;
using velmora::song_maker::watch_folders;

namespace {

// Points HOME at a fresh folder for the test's life.
class FakeHome {
public:
    FakeHome() : dir(test::make_temp_dir(QStringLiteral("home"))), _old(qgetenv("HOME")) { qputenv("HOME", dir.toUtf8()); }
    ~FakeHome() { qputenv("HOME", _old); }
    QString make(const QString& name) const {
        QDir(dir).mkpath(name);
        return dir + QLatin1Char('/') + name;
    }
    QString dir;

private:
    QByteArray _old;
};

std::unique_ptr<config::Settings> settings_with(const QString& folder, const QByteArray& json) {
    test::write_file(folder + QStringLiteral("/settings.json"), json);
    return std::make_unique<config::Settings>(folder + QStringLiteral("/settings.json"));
}

QByteArray list_json(const QStringList& items) {
    QByteArray out = "[";
    for (int i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i].toUtf8() + "\"";
    return out + "]";
}

}  // namespace

TEST(SongMakerFolders, FixedFoldersThenExistingExtrasCompareAsWritten) {
    FakeHome home;
    const QString music = home.make(QStringLiteral("Music"));
    const QString extra = home.make(QStringLiteral("Extra"));
    const QString gone = home.dir + QStringLiteral("/Gone");
    const QString file = test::write_file(home.dir + QStringLiteral("/file.mp3"), "x");
    const QString cfg = test::make_temp_dir(QStringLiteral("cfg"));

    // Only "Music" of the fixed three exists; the extras: a repeat of Music as written, the same
    // folder with a trailing slash, a missing folder, a file, an empty entry, a real folder twice.
    auto s = settings_with(cfg, "{\"songmaker_watch\": " +
                                    list_json({music, music + "/", gone, file, "", extra, extra}) +
                                    ", \"songmaker_music\": " + list_json({extra, music}) + "}");
    EXPECT_EQ(watch_folders(*s), (QStringList{music, music + "/", extra}));
    EXPECT_EQ(music_folders(*s), (QStringList{music, extra}));

    // All three fixed folders, in their order; a folder that comes back is watched again.
    const QString downloads = home.make(QStringLiteral("Downloads"));
    const QString songs = home.make(QStringLiteral("Song Downloads"));
    QDir().mkpath(gone);
    EXPECT_EQ(watch_folders(*s), (QStringList{downloads, music, songs, music + "/", gone, extra}));

    // Nothing set: the fixed folders alone; no Music folder: no own music at all.
    auto empty = settings_with(test::make_temp_dir(QStringLiteral("cfg2")), "{\"songmaker_watch\": null}");
    EXPECT_EQ(watch_folders(*empty), (QStringList{downloads, music, songs}));
    QDir(music).removeRecursively();
    EXPECT_TRUE(music_folders(*empty).isEmpty());

    // Library roots: empty entries go, repeats and missing folders stay.
    auto lib = settings_with(test::make_temp_dir(QStringLiteral("cfg3")),
                             "{\"library_folders\": " + list_json({"/k/a", "", "/k/a", gone}) + "}");
    EXPECT_EQ(library_roots(*lib), (QStringList{"/k/a", "/k/a", gone}));
}

class IndexMusicAsync : public test::MusicIndexTest {};

TEST_F(IndexMusicAsync, IndexesOwnMusicWithoutTheLibraryAndRefusesWhileBusy) {
    FakeHome home;
    const QString music = home.make(QStringLiteral("Music"));
    const QString lib = home.make(QStringLiteral("Music/Lib"));
    test::write_file(music + QStringLiteral("/Mine - Song.mp3"), QByteArray(2000, 'a'));
    test::write_file(lib + QStringLiteral("/Theirs - Track.mp3"), QByteArray(2000, 'b'));
    auto s = settings_with(test::make_temp_dir(QStringLiteral("cfg")),
                           "{\"library_folders\": " + list_json({lib}) + "}");

    // The first refresh holds in its pause after the first file until the test lets it go.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> held{0};
    music_index::set_sleeper([&](double) {
        ++held;
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
    });
    std::atomic<int> first_done{0}, second_done{0};
    ASSERT_TRUE(song_maker::index_music_async(*s, false, [&] { ++first_done; }));
    ASSERT_TRUE(test::wait_until([&] { return held.load() > 0; }, 10000));
    EXPECT_TRUE(music_index::busy());
    EXPECT_FALSE(song_maker::index_music_async(*s, true, [&] { ++second_done; }));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(test::wait_until([&] { return first_done.load() == 1; }, 10000));
    EXPECT_EQ(second_done.load(), 0);
    EXPECT_EQ(music_index::count({music}), 1);  // the library's file is not the host's own music
}
}  // namespace VELMORA_UNITY_ID
