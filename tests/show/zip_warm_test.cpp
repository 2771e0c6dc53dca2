#include "velmora/show/zip_warm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Records what the background unpacker was given; the first job waits for the test's go.
struct Recorder {
    std::mutex mutex;
    std::condition_variable cv;
    QStringList seen;
    bool go = false;

    void unpack(const QString& path) {
        std::unique_lock lock(mutex);
        seen << path;
        cv.notify_all();
        cv.wait_for(lock, 10s, [&] { return go; });
        if (path.contains("bad")) throw std::runtime_error("damaged zip");
    }
    bool wait_for(qsizetype n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, 10s, [&] { return seen.size() >= n; });
    }
};

}  // namespace

// The unpacker is one per process: a test that installs one takes it away when it ends.
struct UnpackerGuard {
    UnpackerGuard() { show::set_zip_unpacker({}); }
    ~UnpackerGuard() { show::set_zip_unpacker({}); }
};

TEST(ZipWarm, OnlyZipsAreUnpackedOneJobPerPathAndErrorsAreIgnored) {
    const UnpackerGuard guard;
    show::_warm_zip("/k/before.zip");  // nothing installed yet: nothing happens
    auto* rec = new Recorder;  // outlives the detached worker
    show::set_zip_unpacker([rec](const QString& p) { rec->unpack(p); });

    show::_warm_zip("/k/bad.ZIP");
    ASSERT_TRUE(rec->wait_for(1));  // now busy with it
    for (const char* other : {"", "/k/song.cdg", "/k/video.mp4", "/k/song.zip.mp3", "/k/bad.ZIP"}) show::_warm_zip(other);
    show::_warm_zip("/k/next.zip");
    show::_warm_zip("/k/next.zip");  // already waiting: taken once
    {
        std::lock_guard lock(rec->mutex);
        rec->go = true;
    }
    rec->cv.notify_all();
    ASSERT_TRUE(rec->wait_for(2));
    show::_warm_zip("/k/bad.ZIP");  // finished (with its error ignored): may be warmed again
    ASSERT_TRUE(rec->wait_for(3));
    std::lock_guard lock(rec->mutex);
    EXPECT_EQ(rec->seen, (QStringList{"/k/bad.ZIP", "/k/next.zip", "/k/bad.ZIP"}));
}
}  // namespace VELMORA_UNITY_ID
