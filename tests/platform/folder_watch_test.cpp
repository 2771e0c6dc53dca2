// Recursive folder watching with real file operations: the native (inotify) watcher and the
// polling watcher report the same kinds of change for a whole tree.

#include "tests/support/profile.h"
#include "velmora/base/errors.h"
#include "velmora/platform/files/folder_watch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace VELMORA_UNITY_ID {
using velmora::platform::FolderWatch;
using velmora::platform::WatchEvent;

namespace {

class Recorder {
public:
    FolderWatch::Handler handler() {
        return [this](const WatchEvent& e) {
            {
                std::lock_guard lock(_mutex);
                _events.push_back(e);
            }
            _arrived.notify_all();
        };
    }
    // Waits until an event of the kind with these paths arrives (paths relative to base).
    // Generous by default so that a loaded machine does not fail it; it returns as soon as the
    // event is there.
    bool wait_for(const QString& kind, const QString& src, const QString& dest = {}, int ms = 20000) {
        std::unique_lock lock(_mutex);
        return _arrived.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            return std::any_of(_events.begin(), _events.end(), [&](const WatchEvent& e) {
                return e.event_type == kind && e.src_path == src && e.dest_path == dest;
            });
        });
    }
    int count(const QString& kind, const QString& src) {
        std::lock_guard lock(_mutex);
        return int(std::count_if(_events.begin(), _events.end(),
                                 [&](const WatchEvent& e) { return e.event_type == kind && e.src_path == src; }));
    }

private:
    std::mutex _mutex;
    std::condition_variable _arrived;
    std::vector<WatchEvent> _events;
};

void write(const QString& path) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("data");
}

class FolderWatchTest : public ::testing::TestWithParam<FolderWatch::Mode> {};

TEST_P(FolderWatchTest, ReportsCreationsMovesAndDeletionsAnywhereInTheTree) {
    const QString base = velmora::test::make_temp_dir(QStringLiteral("watch"));
    const QString root = base + QStringLiteral("/Songs");
    const QString outside = base + QStringLiteral("/Outside");
    QDir().mkpath(root + QStringLiteral("/Old"));
    QDir().mkpath(outside);
    write(root + QStringLiteral("/Old/keep.mp3"));
    write(outside + QStringLiteral("/in.mp3"));
    write(root + QStringLiteral("/leaving.mp3"));

    Recorder rec;
    auto watch = FolderWatch::start(root, rec.handler(), GetParam(), std::chrono::milliseconds(200));

    write(root + QStringLiteral("/new.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("created"), root + QStringLiteral("/new.mp3")));

    // A new folder is watched from then on (the event comes once its watch is in place).
    QDir().mkpath(root + QStringLiteral("/New"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("created"), root + QStringLiteral("/New")));
    QDir().mkpath(root + QStringLiteral("/New/Deeper"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("created"), root + QStringLiteral("/New/Deeper")));
    write(root + QStringLiteral("/New/Deeper/deep.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("created"), root + QStringLiteral("/New/Deeper/deep.mp3")));

    // A rename inside the tree is one event; a folder moved keeps being watched at its new place.
    QFile::rename(root + QStringLiteral("/new.mp3"), root + QStringLiteral("/renamed.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("moved"), root + QStringLiteral("/new.mp3"), root + QStringLiteral("/renamed.mp3")));
    QDir().rename(root + QStringLiteral("/Old"), root + QStringLiteral("/Moved"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("moved"), root + QStringLiteral("/Old"), root + QStringLiteral("/Moved")));
    write(root + QStringLiteral("/Moved/later.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("created"), root + QStringLiteral("/Moved/later.mp3")));

    // Moving out of the tree reads as a deletion, moving in as a creation.
    QFile::rename(root + QStringLiteral("/leaving.mp3"), outside + QStringLiteral("/left.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("deleted"), root + QStringLiteral("/leaving.mp3")));
    QFile::rename(outside + QStringLiteral("/in.mp3"), root + QStringLiteral("/in.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("created"), root + QStringLiteral("/in.mp3")));

    QFile::remove(root + QStringLiteral("/renamed.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("deleted"), root + QStringLiteral("/renamed.mp3")));
    EXPECT_EQ(rec.count(QStringLiteral("deleted"), root + QStringLiteral("/new.mp3")), 0);

    watch->stop();
    watch.reset();  // the thread ends
    write(root + QStringLiteral("/after stop.mp3"));
    EXPECT_FALSE(rec.wait_for(QStringLiteral("created"), root + QStringLiteral("/after stop.mp3"), {}, 400));
}

INSTANTIATE_TEST_SUITE_P(Modes, FolderWatchTest,
                         ::testing::Values(FolderWatch::Mode::Native, FolderWatch::Mode::Polling),
                         [](const auto& p) {
                             return std::string(p.param == FolderWatch::Mode::Native ? "Native" : "Polling");
                         });

// The watched folder itself deleted and made again: "gone" once, then, once it is back, a
// "rescan" and the changes in the new folder as before.
TEST(FolderWatch, AWatchedFolderThatGoesIsWatchedAgainWhenItReturns) {
    const QString base = velmora::test::make_temp_dir(QStringLiteral("watch-return"));
    const QString top = base + QStringLiteral("/Stick");
    write(top + QStringLiteral("/Sub/Old.mp3"));
    Recorder rec;
    auto watch = FolderWatch::start(top, rec.handler(), FolderWatch::Mode::Native, std::chrono::seconds(20),
                                    std::chrono::milliseconds(50));
    // The top folder is watched once start returns (the folders below a moment later).
    write(top + QStringLiteral("/First.mp3"));
    ASSERT_TRUE(rec.wait_for(QStringLiteral("created"), top + QStringLiteral("/First.mp3")));
    ASSERT_FALSE(watch->away());

    ASSERT_TRUE(QDir(top).removeRecursively());
    ASSERT_TRUE(rec.wait_for(QStringLiteral("gone"), top));
    write(top + QStringLiteral("/Sub/Back.mp3"));
    ASSERT_TRUE(rec.wait_for(QStringLiteral("rescan"), top));
    EXPECT_FALSE(watch->away());
    write(top + QStringLiteral("/Later.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("created"), top + QStringLiteral("/Later.mp3")));
    EXPECT_EQ(rec.count(QStringLiteral("gone"), top), 1);
    watch->stop();
}

// A folder not there yet (a stick plugged in after the start) is waited for natively: no "gone",
// and once it is made it is watched and read whole. Polling needs the folder there.
TEST(FolderWatch, AMissingFolderIsWaitedForAndLocalFoldersAreNotNetworkFolders) {
    const QString top = velmora::test::make_temp_dir(QStringLiteral("watch-arrival")) + QStringLiteral("/Stick");
    Recorder rec;
    auto watch = FolderWatch::start(top, rec.handler(), FolderWatch::Mode::Native, std::chrono::seconds(20),
                                    std::chrono::milliseconds(50));
    EXPECT_TRUE(watch->away());
    write(top + QStringLiteral("/Sub/Arrived.mp3"));
    ASSERT_TRUE(rec.wait_for(QStringLiteral("rescan"), top));
    EXPECT_FALSE(watch->away());
    write(top + QStringLiteral("/Sub/Later.mp3"));
    EXPECT_TRUE(rec.wait_for(QStringLiteral("created"), top + QStringLiteral("/Sub/Later.mp3")));
    EXPECT_EQ(rec.count(QStringLiteral("gone"), top), 0);
    watch->stop();

    EXPECT_THROW(FolderWatch::start(QStringLiteral("/no/such/folder"), [](const WatchEvent&) {}, FolderWatch::Mode::Polling),
                 velmora::OSError);
    EXPECT_FALSE(velmora::platform::is_network_folder(velmora::test::profile_dir()));
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
