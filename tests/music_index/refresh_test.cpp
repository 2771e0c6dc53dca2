/*
 * Runs refreshes over real temporary folders and checks what ends up in the table, in the index
 * file, in the recorded pauses and in the log. Most tests call refresh directly and then compare
 * files(), sleeps() and lines(); the background test holds the worker inside a pause to look at it
 * halfway. The counting test fills the table by hand, since it needs paths and not media. Tests
 * that want a second walk pass true as the third argument or move the clock on by 900 s.
 */
#include "tests/music_index/fixture.h"

#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/files/outside_files.h"
#include "tests/support/media.h"
#include "tests/support/special_files.h"
#include "tests/support/wait.h"

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>


namespace velmora::test::VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::music_index;

namespace {

// Lets ffmpeg encode 0.2 s of silence with the two tags, so the tag reader gets a real media file;
// the extension of `path` picks the container. The folder is made first because ffmpeg doesn't
// create it.
QString make_tagged(const QString& path, const QString& artist, const QString& title) {
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=22050:cl=mono", "-t", "0.2", "-metadata", "artist=" + artist,
                            "-metadata", "title=" + title, path}));
    return path;
}

}  // namespace

TEST_F(MusicIndexTest, RefreshReadsTagsPacesAndFollowsChanges) {
    const QString music = make_temp_dir("music");
    const QString song = make_tagged(music + "/Night Owls/Track 07.mp3", "Night Owls", "Summer Rain");
    make_tagged(music + "/clip.mp4", "Video Artist", "Video Title");
    touch(music + "/film.mkv", 5);
    touch(music + "/Karaoke/skip.mp3");

    // The empty entry must be ignored: if it stood for some folder, songs could go missing from
    // the result.
    const QStringList skip{music + "/Karaoke", ""};
    refresh({music}, skip);
    Files f = files();
    ASSERT_EQ(f.size(), 3);
    EXPECT_FALSE(f.get(music + "/Karaoke/skip.mp3"));
    EXPECT_EQ(f.get(song)->a, "Night Owls");
    EXPECT_EQ(f.get(song)->t, "Summer Rain");
    // The text begins with the words of the temporary folder's name, which the test can't know, so
    // only the end is compared. After the path come artist and title, then both again with their
    // blanks taken out.
    EXPECT_TRUE(f.get(song)->h.endsWith(" night owls track 07 mp3 night owls summer rain nightowls summerrain"))
        << f.get(song)->h.toStdString();
    EXPECT_EQ(f.get(music + "/clip.mp4")->t, "Video Title");
    EXPECT_EQ(f.get(music + "/film.mkv")->t, "");
    EXPECT_EQ(f.get(music + "/film.mkv")->s, 5);
    // One pause for each new file, three in all; the skipped Karaoke song costs none.
    EXPECT_EQ(sleeps(), std::vector<double>(3, 0.0015));  // the .mkv is paced like the rest
    EXPECT_TRUE(lines().contains(QStringLiteral("music index: %1 - 3 songs (3 new/changed, 0 gone)").arg(music)));
    EXPECT_EQ(lines().last(), "music index: refresh took 0.0s");
    EXPECT_TRUE(QFile::exists(INDEX_PATH()));

    // Fresh for 900 s: 899 s later nothing is walked, at 900 s it is.
    touch(music + "/new.mp3");
    set_time(_time + 899);
    refresh({music}, skip);
    EXPECT_EQ(files().size(), 3);
    set_time(_time + 1);
    refresh({music, music}, skip);  // twice in one call: walked once
    EXPECT_EQ(files().size(), 4);
    // One line from the first refresh and one from the walk at 900 s. The call at 899 s adds none,
    // and neither does the repeated folder.
    EXPECT_EQ(lines().filter(" songs (").size(), 2);

    // A time 1.9 s away is unchanged, 2.0 s away is read again; so is another size.
    const double m = *platform::file_mtime(song);
    ASSERT_TRUE(platform::set_path_times(song, m + 1.9));
    clear_sleeps();
    // The third argument forces a walk although the last one is less than 900 s old. Without a
    // show hook unchanged files cause no pause, so an empty list means that no file was read
    // again.
    refresh({music}, skip, true);
    EXPECT_TRUE(sleeps().empty());
    // The stored time stays at m and doesn't creep to m + 1.9. Otherwise the next step to m + 2.0
    // would look only 0.1 s away and be missed.
    EXPECT_EQ(files().get(song)->m, m);
    ASSERT_TRUE(platform::set_path_times(song, m + 2.0));
    refresh({music}, skip, true);
    EXPECT_EQ(files().get(song)->m, m + 2.0);
    touch(music + "/film.mkv", 6);
    refresh({music}, skip, true);
    EXPECT_EQ(files().get(music + "/film.mkv")->s, 6);

    // A moved file is gone under its old path and new under the other; the order keeps.
    const QStringList before = files().paths();
    ASSERT_TRUE(QFile::rename(music + "/new.mp3", music + "/Night Owls/new.mp3"));
    refresh({music + "/"}, skip, true);  // a trailing "/" is the same root
    EXPECT_EQ(lines().filter("(1 new/changed, 1 gone)").size(), 1);
    EXPECT_FALSE(files().get(music + "/new.mp3"));
    EXPECT_TRUE(files().get(music + "/Night Owls/new.mp3"));
    EXPECT_EQ(files().paths().first(), before.first());

    // A folder that vanished keeps its entries; nothing is saved.
    const QString usb = make_temp_dir("usb");
    touch(usb + "/u.mp3");
    refresh({usb});
    QDir(usb).removeRecursively();
    refresh({usb}, std::nullopt, true);
    EXPECT_TRUE(files().get(usb + "/u.mp3"));

    // The index survives a restart of the program.
    const int n = int(files().size());
    // The reset drops the table in memory, so count has to get the entries from the index file.
    _reset_for_tests();
    EXPECT_EQ(count({music, usb}), n);
    QDir(music).removeRecursively();
}

TEST_F(MusicIndexTest, SpecialFilesNamedLikeSongsNeverStopARefresh) {
    const QString music = make_temp_dir("special");
    const QString song = make_tagged(music + "/Night Owls - Summer Rain.mp3", "Night Owls", "Summer Rain");
    // An ordinary file beside the special ones, which must still be found.
    touch(music + "/deep/film.mkv", 5);
    const test::SpecialFiles special = test::make_special_files(music + "/deep");
    test::make_special_files(music, QStringLiteral(".mp4"));
    // Before the refresh could block on the pipe or read /dev/zero without end.
    refresh({music}, {});
    const Files f = files();
    EXPECT_EQ(f.size(), 4);  // the two songs and the two locked plain files (their names still count)
    EXPECT_TRUE(f.get(music + "/locked.mp4"));
    EXPECT_EQ(f.get(song)->t, "Summer Rain");
    EXPECT_TRUE(f.get(music + "/deep/film.mkv"));
    EXPECT_EQ(lines().last(), "music index: refresh took 0.0s");
    EXPECT_TRUE(QFile::exists(INDEX_PATH()));
    // These are the paths of the first batch only; the size of 4 above also covers the second.
    for (const QString& p : special.never_listed) EXPECT_FALSE(f.get(p)) << p.toStdString();
}

TEST_F(MusicIndexTest, AHangingTagReadIsSkippedAndTheWalkGoesOn) {
    const QString music = make_temp_dir("hung");
    const QString stuck = make_tagged(music + "/a/Stuck.mp3", "Hung", "Drive");
    const QString song = make_tagged(music + "/b/Night Owls.mp3", "Night Owls", "Summer Rain");
    touch(music + "/c/film.mkv", 5);
    // The read of one file hangs as on a network drive that stopped answering, until the end.
    std::promise<void> release;
    // The hook below gets its own copy of the future and of the path, because the hung read may
    // still be using them after refresh has given up on it.
    std::shared_future<void> released = release.get_future().share();
    platform::set_read_limit_for_tests(std::chrono::milliseconds(300), [stuck, released](const QString& path) {
        if (path == stuck) released.wait();
    });
    // A sink of its own without a logger filter, since the fixture keeps only the lines of one
    // logger.
    QStringList warnings;
    std::mutex m;
    const int sink = log::add_sink([&](const log::Record& r) {
        std::lock_guard lock(m);
        warnings.append(r.text);
    });

    refresh({music}, {});
    // The sink refers to `warnings` and `m`, so it is taken out before they go out of scope.
    log::remove_sink(sink);
    platform::set_read_limit_for_tests({}, {});
    // Only now may the hung read end; it was stuck during the whole refresh, so the walk can't
    // have waited for it.
    release.set_value();

    const Files f = files();
    EXPECT_EQ(f.size(), 3);
    ASSERT_TRUE(f.get(stuck));  // listed by its name, without tags
    EXPECT_EQ(f.get(stuck)->t, "");
    EXPECT_EQ(f.get(song)->t, "Summer Rain");
    EXPECT_TRUE(f.get(music + "/c/film.mkv"));
    std::lock_guard lock(m);
    // Exactly one such line: the limit hit the stuck file alone, and the read of the next song
    // worked as usual.
    EXPECT_EQ(warnings.filter("reading took over").size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral("skipped %1: reading took over 0.3 s").arg(stuck)))
        << warnings.join('\n').toStdString();
}

TEST_F(MusicIndexTest, PausesFollowTheShowHook) {
    const QString music = make_temp_dir("paced");
    // 400 files, so that a pause after each 200th comes up exactly twice.
    for (int i = 0; i < 400; ++i) touch(music + QStringLiteral("/%1.mkv").arg(i));
    struct Case {
        const char* what;
        std::function<bool()> hook;
        double rebuilt;    // pause after each new file
        double unchanged;  // pause after each 200th unchanged file, 0 for none
    };
    const Case cases[] = {
        {"no hook", {}, 0.0015, 0.0},
        {"show off", [] { return false; }, 0.0015, 0.0},
        {"show on", [] { return true; }, 0.04, 0.001},
        {"hook throws", []() -> bool { throw std::runtime_error("gone"); }, 0.0015, 0.0},
    };
    auto pauses = [this] {  // the refresh's own pauses, without those of the save
        std::vector<double> out;
        // Saving 400 entries pauses 0.0005 s after each 200th, which would put two more values in
        // the list.
        for (double s : sleeps())
            if (s != 0.0005) out.push_back(s);
        return out;
    };
    for (const Case& c : cases) {
        // Without the file and the loaded table, all 400 files count as new again for the next
        // case.
        QFile::remove(INDEX_PATH());
        _reset_for_tests();
        set_show_running(c.hook);
        clear_sleeps();
        refresh({music}, std::nullopt, true);
        EXPECT_EQ(pauses(), std::vector<double>(400, c.rebuilt)) << c.what;
        // The second pass finds nothing changed. With the show on that leaves 400 / 200 = 2 pauses
        // of 0.001 s, in the other cases none.
        clear_sleeps();
        refresh({music}, std::nullopt, true);
        EXPECT_EQ(pauses(), c.unchanged ? std::vector<double>(2, c.unchanged) : std::vector<double>()) << c.what;
    }
    QDir(music).removeRecursively();
}

TEST_F(MusicIndexTest, ProgressLineEveryTwoThousandFiles) {
    const QString music = make_temp_dir("many");
    for (int i = 0; i < 4000; ++i) touch(music + QStringLiteral("/%1.mkv").arg(i));
    refresh({music});
    // One line at 2000 files and one at 4000.
    EXPECT_EQ(lines().filter("files read so far").size(), 2);
    EXPECT_TRUE(lines().contains(QStringLiteral("music index: %1 - 2000 files read so far").arg(music)));
    QDir(music).removeRecursively();
}

TEST_F(MusicIndexTest, BackgroundRefreshRunsOneAtATime) {
    const QString music = make_temp_dir("bg");
    touch(music + "/a.mkv");
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> held{false};
    // The worker stops in its first pause until the gate opens, so it's certain to be busy while
    // the checks below run.
    set_sleeper([&](double) {
        held = true;
        gate.wait();
    });
    std::atomic<int> calls{0};
    // Starts as true, so that the check further down fails unless the callback has seen busy()
    // return false. The flag must be cleared before the callback runs.
    std::atomic<bool> busy_inside{true};
    ASSERT_TRUE(refresh_async({music}, std::nullopt, false, [&] {
        busy_inside = busy();
        ++calls;
    }));
    EXPECT_TRUE(busy());
    ASSERT_TRUE(wait_until([&] { return held.load(); }, 10000));
    bool second_called = false;
    // A call made while a refresh runs is refused, not queued: it returns false and its callback
    // is dropped.
    EXPECT_FALSE(refresh_async({music}, std::nullopt, false, [&] { second_called = true; }));

    // count_quick answers while another thread holds _lock.
    std::unique_lock lock(_lock);
    auto quick = std::async(std::launch::async, [] { return count_quick({"/nowhere"}); });
    ASSERT_EQ(quick.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // -1 means that there is no answer at once; it differs from 0, which is a real count.
    EXPECT_EQ(quick.get(), -1);
    lock.unlock();
    release.set_value();
    ASSERT_TRUE(wait_until([&] { return calls.load() == 1; }, 10000));
    EXPECT_FALSE(busy_inside);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(second_called);

    // A failing refresh still clears the flag and calls back.
    set_clock([]() -> double { throw std::runtime_error("clock broke"); });
    std::atomic<bool> called{false};
    ASSERT_TRUE(refresh_async({music}, std::nullopt, false, [&] { called = true; }));
    ASSERT_TRUE(wait_until([&] { return called.load(); }, 10000));
    EXPECT_FALSE(busy());
    // The line may be written after the callback, hence the wait. The filter has no colon after
    // "index", so it doesn't match the usual "music index: refresh took" lines.
    EXPECT_TRUE(wait_until([&] { return lines().filter("music index refresh").size() == 1; }, 10000));
    QDir(music).removeRecursively();
}

TEST_F(MusicIndexTest, CountsTable) {
    const QString base = make_temp_dir("counts");
    {
        std::lock_guard lock(_lock);
        // Loading comes first because it happens only once; a later call then leaves the entries
        // put in here alone.
        _load();
        for (const char* p : {"/Music/a.mp3", "/Music/sub/b.mp3", "/Music2/c.mp3", "/music/d.mp3"}) {
            auto e = std::make_shared<Entry>();
            // An entry marked empty still counts: /Music has a.mp3 and this one, which makes 2.
            if (QString(p) == "/Music/sub/b.mp3") e->empty = true;
            _files.put(base + p, e);
        }
    }
    struct Case {
        QStringList folders;
        int n;
    };
    // Folders match as whole names and by case, so /Music takes in neither /Music2 nor /music.
    const Case cases[] = {
        {{base + "/Music"}, 2},
        {{base + "/Music", base + "/Music/sub"}, 2},  // a file under two folders counts once
        {{base + "/Music/sub"}, 1},
        {{base + "/Music2"}, 1},
        {{base + "/music"}, 1},
        {{}, 0},
        {{""}, 0},
        {{base + "/empty"}, 0},
    };
    // Nothing has been counted yet, so there is no result to hand out.
    EXPECT_EQ(count_quick({base + "/Music"}), -1);
    // count leaves its result behind for each list of folders, and the loop after this one reads
    // them all back. The two loops can't be swapped or joined without changing what is tested.
    for (const Case& c : cases) EXPECT_EQ(count(c.folders), c.n) << c.folders.join('|').toStdString();
    for (const Case& c : cases) EXPECT_EQ(count_quick(c.folders), c.n) << c.folders.join('|').toStdString();
    EXPECT_EQ(count_quick({base + "/Music/sub", base + "/Music"}), -1);  // another order
    EXPECT_EQ(count_quick({base + "/Music/"}), -1);                      // another form
    {
        std::lock_guard lock(_lock);
        _files.put(base + "/Music/e.mp3", std::make_shared<Entry>());
    }
    // The quick answer is the remembered 2, although the table now holds a third song; count looks
    // at the table again and gives 3.
    EXPECT_EQ(count_quick({base + "/Music"}), 2);
    EXPECT_EQ(count({base + "/Music"}), 3);
}

}  // namespace velmora::test::VELMORA_UNITY_ID
