// Folder watching and changed-path updates: single batches applied to the table, and real file
// operations under a watched library folder reaching it through the quiet period.

#include "tests/support/hang_share.h"
#include "tests/support/special_files.h"
#include "tests/support/library_fixture.h"
#include "tests/support/profile.h"
#include "velmora/db/sql.h"
#include "velmora/library/names.h"
#include "velmora/library/durations.h"
#include "velmora/library/watch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::LibraryTest;

namespace {

class PathsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        set_roots({root});
    }
    QString at(const QString& rel) { return root + QLatin1Char('/') + rel; }
    // Applies one batch of changed paths (relative to the root unless absolute).
    void apply(const QStringList& rels) {
        QSet<QString> batch;
        for (const QString& r : rels) batch.insert(r.startsWith(QLatin1Char('/')) ? r : at(r));
        mgr->process_paths(*con, batch);
    }
    QStringList rel_paths() {
        QStringList out;
        for (const QString& p : paths()) out << p.mid(root.size() + 1);
        return out;
    }
    QStringList drain() {
        QStringList out;
        while (auto t = mgr->tasks.get(std::chrono::milliseconds(0))) out << t->kind;
        return out;
    }
};

TEST_F(PathsTest, NewSongThenSignalsAndALengthFill) {
    touch(root, QStringLiteral("picture.jpg"));
    apply({QStringLiteral("picture.jpg")});
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(drain().isEmpty());

    touch(root, QStringLiteral("Pop/Singer - Song.mp4"));
    apply({QStringLiteral("Pop/Singer - Song.mp4"), QStringLiteral("/elsewhere/x.mp4")});
    EXPECT_EQ(rel_paths(), QStringList{QStringLiteral("Pop/Singer - Song.mp4")});
    EXPECT_EQ(column(at(QStringLiteral("Pop/Singer - Song.mp4")), "category"), QStringLiteral("Pop"));
    EXPECT_EQ(changed_count, 1);
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Library updated with new/changed songs")});
    EXPECT_EQ(drain(), QStringList{QStringLiteral("durations")});
}

TEST_F(PathsTest, PairsStayOneSongWhicheverHalfChanges) {
    // The audio file first stood alone, then its graphics arrived.
    touch(root, QStringLiteral("Song.mp3"));
    apply({QStringLiteral("Song.mp3")});
    EXPECT_EQ(rel_paths(), QStringList{QStringLiteral("Song.mp3")});
    touch(root, QStringLiteral("Song.cdg"));
    apply({QStringLiteral("Song.cdg"), QStringLiteral("Song.mp3")});
    EXPECT_EQ(rel_paths(), QStringList{QStringLiteral("Song.cdg")});

    // The audio changes: the pair's row is written again.
    exec("UPDATE songs SET artist='stale'");
    touch(root, QStringLiteral("Song.mp3"), "changed");
    apply({QStringLiteral("Song.mp3")});
    EXPECT_EQ(rel_paths(), QStringList{QStringLiteral("Song.cdg")});
    EXPECT_NE(column(at(QStringLiteral("Song.cdg")), "artist"), QStringLiteral("stale"));

    // One of two audio partners goes: the pair stays; the last one goes: the pair goes.
    touch(root, QStringLiteral("Song.ogg"));
    QFile::remove(at(QStringLiteral("Song.mp3")));
    apply({QStringLiteral("Song.mp3")});
    EXPECT_EQ(rel_paths(), QStringList{QStringLiteral("Song.cdg")});
    QFile::remove(at(QStringLiteral("Song.ogg")));
    apply({QStringLiteral("Song.ogg")});
    EXPECT_TRUE(rel_paths().isEmpty());
}

TEST_F(PathsTest, AudioOfADeletedPairBecomesItsOwnSongWhenAllowed) {
    for (const bool skip_plain : {false, true}) {
        SCOPED_TRACE(skip_plain);
        settings->set("skip_plain_audio", skip_plain);
        touch(root, QStringLiteral("Pair.mp3"));
        touch(root, QStringLiteral("Pair.cdg"));
        apply({QStringLiteral("Pair.cdg")});
        ASSERT_EQ(rel_paths(), QStringList{QStringLiteral("Pair.cdg")});
        QFile::remove(at(QStringLiteral("Pair.cdg")));
        apply({QStringLiteral("Pair.cdg")});
        EXPECT_EQ(rel_paths(), skip_plain ? QStringList() : QStringList{QStringLiteral("Pair.mp3")});
        exec("DELETE FROM songs");
    }
}

TEST_F(PathsTest, FoldersMovedAndDeletedByPrefix) {
    for (const char* rel : {"Karaoke/a.mp4", "Karaoke/Sub/b.mp4", "Karaoke2/c.mp4"}) touch(root, QString::fromUtf8(rel));
    apply({QStringLiteral("Karaoke"), QStringLiteral("Karaoke2")});
    EXPECT_EQ(rel_paths().size(), 3);

    // A folder moved: its old rows go through the prefix, its files come in at the new place.
    QDir().rename(at(QStringLiteral("Karaoke")), at(QStringLiteral("Moved")));
    apply({QStringLiteral("Karaoke"), QStringLiteral("Moved")});
    EXPECT_EQ(rel_paths(), (QStringList{QStringLiteral("Karaoke2/c.mp4"), QStringLiteral("Moved/Sub/b.mp4"),
                                        QStringLiteral("Moved/a.mp4")}));

    // A file renamed: one batch deletes the old row and writes the new one.
    QFile::rename(at(QStringLiteral("Moved/a.mp4")), at(QStringLiteral("Moved/z.mp4")));
    apply({QStringLiteral("Moved/a.mp4"), QStringLiteral("Moved/z.mp4")});
    EXPECT_TRUE(rel_paths().contains(QStringLiteral("Moved/z.mp4")));
    EXPECT_FALSE(rel_paths().contains(QStringLiteral("Moved/a.mp4")));

    // Nothing is deleted while the library folder itself is away.
    const QString away = dir + QStringLiteral("/Away");
    QDir().rename(root, away);
    apply({QStringLiteral("Moved")});
    EXPECT_EQ(paths().size(), 3);
    QDir().rename(away, root);
}

TEST_F(PathsTest, SpecialFilesSeenByTheWatcherAreNeverSongs) {
    touch(root, QStringLiteral("New/Singer - Song.mp4"));
    const test::SpecialFiles special = test::make_special_files(at(QStringLiteral("New")), QStringLiteral(".mp4"));
    // A new folder as a whole, and each entry as a changed path of its own.
    apply({QStringLiteral("New")});
    apply(special.made);
    EXPECT_EQ(rel_paths(), (QStringList{QStringLiteral("New/Singer - Song.mp4"), QStringLiteral("New/locked.mp4")}));
}

TEST_F(PathsTest, FilesOfANestedLibraryFolderKeepTheirOwnRoot) {
    const QString inner = at(QStringLiteral("New/Inner"));
    set_roots({root, inner});
    touch(root, QStringLiteral("New/Inner/x.mp4"));
    touch(root, QStringLiteral("New/y.mp4"));
    apply({QStringLiteral("New")});
    EXPECT_EQ(column(inner + QStringLiteral("/x.mp4"), "root"), inner);
    EXPECT_EQ(column(at(QStringLiteral("New/y.mp4")), "root"), root);
}

TEST(WatchedFolders, NestedAndRepeatedFoldersShareOneObserver) {
    EXPECT_EQ(library::watched_folders({QStringLiteral("/k"), QStringLiteral("/k/New"), QStringLiteral("/k"),
                                        QStringLiteral("/k2"), QStringLiteral("/K")}),
              (QStringList{QStringLiteral("/k"), QStringLiteral("/k2"), QStringLiteral("/K")}));
    EXPECT_TRUE(library::polls(QStringLiteral("//server/share")));
    EXPECT_TRUE(library::polls(QStringLiteral("\\\\server\\share")));
    EXPECT_FALSE(library::polls(test::profile_dir()));
}

// A running manager watching its library folder, with a short quiet period.
class WatchTest : public LibraryTest {
protected:
    // Watches `folders` (the library folder when none) with the quiet period `quiet`.
    void start(bool poll, QStringList folders = {}, std::chrono::milliseconds quiet = std::chrono::milliseconds(150)) {
        db::exec(*con, "INSERT INTO state(k, v) VALUES ('parser_version', ?), ('duration_version', ?)",
                 library::PARSER_VERSION, library::DURATION_VERSION);
        if (folders.isEmpty()) folders << root;
        set_roots(folders);
        mgr->debounce_interval = quiet;
        mgr->poll_interval = std::chrono::milliseconds(200);
        if (poll) mgr->is_network = [](const QString&) { return true; };
        mgr->start(std::nullopt);
        // The first scans have finished and the folders are watched: files made from here on
        // reach the library through the watcher alone.
        ASSERT_TRUE(test::wait_until([&] {
            const QString log = test::read_log();
            return mgr->tasks.empty() &&
                   statuses.filter(QStringLiteral("Library ready: ")).size() >= folders.size() &&
                   std::all_of(folders.begin(), folders.end(), [&](const QString& f) {
                       return log.contains(QStringLiteral("Watching %1 for new songs").arg(f));
                   });
        }));
    }
    bool rows_become(const QStringList& rels) {
        QStringList want;
        for (const QString& r : rels) want << root + QLatin1Char('/') + r;
        want.sort();
        return test::wait_until([&] { return paths() == want; });
    }
};

TEST_F(WatchTest, CopyMoveDeleteAndBurstsReachTheLibrary) {
    start(false);
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("Watching %1 for new songs").arg(root)));
    const QString outside = dir + QStringLiteral("/Outside");
    touch(outside, QStringLiteral("Copied.mp4"));

    QFile::copy(outside + QStringLiteral("/Copied.mp4"), root + QStringLiteral("/Copied.mp4"));
    EXPECT_TRUE(rows_become({QStringLiteral("Copied.mp4")}));

    QDir().mkpath(root + QStringLiteral("/Sub"));
    QFile::rename(root + QStringLiteral("/Copied.mp4"), root + QStringLiteral("/Sub/Moved.mp4"));
    EXPECT_TRUE(rows_become({QStringLiteral("Sub/Moved.mp4")}));

    QFile::rename(root + QStringLiteral("/Sub/Moved.mp4"), outside + QStringLiteral("/Out.mp4"));
    EXPECT_TRUE(rows_become({}));

    // A folder made with songs already in it (as a copy of a folder does).
    touch(outside, QStringLiteral("Album/One.mp4"));
    touch(outside, QStringLiteral("Album/Two.mp4"));
    QDir().rename(outside + QStringLiteral("/Album"), root + QStringLiteral("/Album"));
    EXPECT_TRUE(rows_become({QStringLiteral("Album/One.mp4"), QStringLiteral("Album/Two.mp4")}));

    QFile::remove(root + QStringLiteral("/Album/One.mp4"));
    EXPECT_TRUE(rows_become({QStringLiteral("Album/Two.mp4")}));

    // Only the modification time is set (as a copy that keeps times does): the row follows.
    const QString two = root + QStringLiteral("/Album/Two.mp4");
    set_mtime(two, 1000000000.5);
    EXPECT_TRUE(test::wait_until([&] { return column(two, "mtime").toDouble() == 1000000000.5; }));

    // A burst of 300 files: a handful of updates at most (a stalled test thread may split the
    // burst), never one per file.
    const int updates_before = int(statuses.count(QStringLiteral("Library updated with new/changed songs")));
    QStringList burst{QStringLiteral("Album/Two.mp4")};
    for (int i = 0; i < 300; ++i) {
        touch(root, QStringLiteral("Burst/Song %1.mp4").arg(i));
        burst << QStringLiteral("Burst/Song %1.mp4").arg(i);
    }
    EXPECT_TRUE(rows_become(burst));
    ASSERT_TRUE(test::wait_until([&] { return mgr->tasks.empty(); }));
    EXPECT_LE(statuses.count(QStringLiteral("Library updated with new/changed songs")) - updates_before, 10);
}

// A pack downloading into a library folder (a file growing every 100 ms, for as long as the test
// wants): a song pair copied beside it and one copied into another library folder are listed
// while it grows, and the growing file is listed once it is left alone, whole.
TEST_F(WatchTest, AFileStillGrowingHoldsBackNoOtherSongAndIsReadWhole) {
    const QString other = dir + QStringLiteral("/Other");
    QDir().mkpath(other);
    // The quiet period as the program has it (a writer's pause is shorter by far), a short cap.
    mgr->debounce_cap = std::chrono::milliseconds(2000);
    start(false, {root, other}, std::chrono::milliseconds(1500));
    const QString pack = root + QStringLiteral("/Pack - Download.mp4");
    std::atomic<bool> growing{true};
    std::thread writer([&] {
        QFile f(pack);
        if (!f.open(QIODevice::WriteOnly)) return;
        while (growing) {
            f.write(QByteArray(64 * 1024, 'x'));
            f.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    struct Stop {
        std::atomic<bool>& growing;
        std::thread& writer;
        ~Stop() {
            growing = false;
            if (writer.joinable()) writer.join();
        }
    } stop{growing, writer};

    const QString beside = root + QStringLiteral("/Beside - Song.cdg");
    const QString elsewhere = other + QStringLiteral("/Elsewhere - Song.cdg");
    for (const QString& cdg : {beside, elsewhere}) {
        touch(QFileInfo(cdg).path(), QFileInfo(cdg).completeBaseName() + QStringLiteral(".mp3"));
        touch(QFileInfo(cdg).path(), QFileInfo(cdg).fileName());
    }
    ASSERT_TRUE(test::wait_until([&] { return paths().contains(beside) && paths().contains(elsewhere); }));
    EXPECT_FALSE(paths().contains(pack)) << "read while still being written";
    EXPECT_TRUE(growing);

    growing = false;
    writer.join();
    const QString whole = QString::number(QFileInfo(pack).size());
    EXPECT_TRUE(test::wait_until([&] { return column(pack, "size") == whole; })) << column(pack, "size").toStdString();
    EXPECT_EQ(paths(), (QStringList{beside, pack, elsewhere}));
}

TEST_F(WatchTest, PollingWatcherServesFoldersForcedToPoll) {
    touch(root, QStringLiteral("Keep.mp4"));
    start(true);
    touch(root, QStringLiteral("Polled.mp4"));
    EXPECT_TRUE(rows_become({QStringLiteral("Keep.mp4"), QStringLiteral("Polled.mp4")}));
    QFile::rename(root + QStringLiteral("/Polled.mp4"), root + QStringLiteral("/Renamed.mp4"));
    EXPECT_TRUE(rows_become({QStringLiteral("Keep.mp4"), QStringLiteral("Renamed.mp4")}));
    QFile::remove(root + QStringLiteral("/Renamed.mp4"));
    EXPECT_TRUE(rows_become({QStringLiteral("Keep.mp4")}));
}

// A library folder that isn't there at the start (a stick plugged in later) is watched for: the
// songs on it when it arrives are read, and a song copied there afterwards is listed.
TEST_F(WatchTest, AMissingFolderIsWatchedOnceItArrives) {
    const QString later = dir + QStringLiteral("/Later");
    settings->set("library_folders", json::Json::array({root.toStdString(), later.toStdString()}));
    mgr->debounce_interval = std::chrono::milliseconds(150);
    mgr->return_interval = std::chrono::milliseconds(100);
    mgr->start(std::nullopt);
    ASSERT_TRUE(test::wait_until([&] {
        return test::read_log().contains(QStringLiteral("Library folder %1 isn't there: watching for it").arg(later));
    }));
    EXPECT_FALSE(test::read_log().contains(QStringLiteral("Watching %1 ").arg(later)));
    ASSERT_TRUE(test::wait_until([&] { return mgr->tasks.empty(); }));
    touch(later, QStringLiteral("Arrived.mp4"));
    ASSERT_TRUE(test::wait_until([&] { return paths() == QStringList{later + QStringLiteral("/Arrived.mp4")}; }));
    ASSERT_TRUE(test::wait_until([&] { return mgr->tasks.empty(); }));
    touch(later, QStringLiteral("Copied.mp4"));
    EXPECT_TRUE(test::wait_until([&] { return paths().contains(later + QStringLiteral("/Copied.mp4")); }));

    // Added again by the host: nothing changes, its watcher stays.
    mgr->add_root(later);
    EXPECT_EQ(test::read_log().count(QStringLiteral("Watching %1 for new songs").arg(later)), 0);
}

// A drive pulled and plugged back in: a tmpfs mounted on the library folder, unmounted while the
// library runs and mounted again. The host is told at once that the folder went, and a song
// copied onto the drive after its return is listed through the watcher (not a manual rescan).
TEST_F(WatchTest, AFolderWhoseDriveWasUnmountedIsWatchedAgainWhenItIsBack) {
    const QByteArray at = QFile::encodeName(root);
    if (::mount("velmora-test", at.constData(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() {
            while (::umount2(at.constData(), MNT_DETACH) == 0) {
            }
        }
    } unmount{at};
    QStringList gone;
    QObject::connect(mgr.get(), &library::LibraryManager::folder_gone, mgr.get(),
                     [&](const QString& folder) { gone << folder; });
    mgr->return_interval = std::chrono::milliseconds(100);
    start(false);
    touch(root, QStringLiteral("Before.mp4"));
    ASSERT_TRUE(rows_become({QStringLiteral("Before.mp4")}));

    // Pulled: a worker may still hold the new song open, so the drive goes as a pulled one does,
    // at once from the folder tree and whole once nothing holds it.
    ASSERT_TRUE(test::wait_until([&] { return mgr->tasks.empty(); }));
    ASSERT_EQ(::umount2(at.constData(), MNT_DETACH), 0) << std::strerror(errno);
    ASSERT_TRUE(test::wait_until([&] { return !gone.isEmpty(); }));
    EXPECT_EQ(gone, QStringList{root});

    ASSERT_EQ(::mount("velmora-test", at.constData(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
    ASSERT_TRUE(test::wait_until([&] {
        return test::read_log().contains(QStringLiteral("Watched folder is back: %1").arg(root)) && mgr->tasks.empty();
    }));
    touch(root, QStringLiteral("After.mp4"));
    EXPECT_TRUE(test::wait_until([&] { return paths().contains(root + QStringLiteral("/After.mp4")); }));
}

// A library folder on a share that stopped answering: the start and Rescan All Folders Now
// return at once (the folder is looked at on LibraryWatch, and read on the worker), and once the
// share answers the folder is watched for.
TEST_F(WatchTest, AFolderOnAShareThatHangsHoldsNeitherTheStartNorARescan) {
    test::HangShare share(dir + QStringLiteral("/share"));
    if (!share.why_not.isEmpty()) GTEST_SKIP() << share.why_not.toStdString();
    const QString hung = share.mount + QStringLiteral("/Sub");  // each look at it waits on the share
    settings->set("library_folders", json::Json::array({hung.toStdString()}));
    ASSERT_TRUE(share.hang());
    QElapsedTimer calls;
    calls.start();
    mgr->start(std::nullopt);
    mgr->rescan_all();
    EXPECT_LT(calls.elapsed(), 2000);  // the share hangs for up to 30 s
    share.answer();
    EXPECT_TRUE(test::wait_until([&] {
        return test::read_log().contains(QStringLiteral("Library folder %1 isn't there: watching for it").arg(hung));
    }));
}

// Rescan All Folders Now sets every watch anew, and observers replaced that way do not pile up.
TEST_F(WatchTest, ARescanSetsTheWatchesAgain) {
    start(false);
    const QString watching = QStringLiteral("Watching %1 for new songs").arg(root);
    for (int i = 0; i < 3; ++i) {
        mgr->rescan_all();
        ASSERT_TRUE(test::wait_until([&] { return test::read_log().count(watching) == i + 2; }));
    }
    ASSERT_TRUE(test::wait_until([&] { return mgr->tasks.empty(); }));
    EXPECT_EQ(test::read_log().count(watching), 4);
    touch(root, QStringLiteral("Seen.mp4"));
    EXPECT_TRUE(rows_become({QStringLiteral("Seen.mp4")}));
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
