// The browser's listing and search control in a real window (engine made, not started): depth
// from the search box, index entries, only the newest listing kept, the deep listing reused for
// 300 seconds, the one search thread with its stale results and "again", relisting when the depth
// changes, and nothing delivered once the program closes or the window has gone.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/music_index/music_index.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/palette.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using velmora::test::wait_until;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A music folder: a.mp3, B.mp3 and sub/c - Song.mp3.
QString music_folder() {
    const QString root = velmora::test::make_temp_dir(u("music"));
    for (const char* f : {"a.mp3", "B.mp3", "sub/Band - c Song.mp3"}) touch(root + u("/") + u(f));
    return root;
}

struct Rig {
    explicit Rig(const QString& folder) {
        reset_palette();
        m = std::make_unique<bgm::BackgroundMusic>(&k, u("mpv"), json::Json{{"bgm_folder", folder.toStdString()}},
                                                   nullptr, nullptr, QString(), [] { return false; });
        w = std::make_unique<BgmWindow>(m.get(), nullptr, [](const json::Json&) {});
        w->_clock = [this] { return now; };
        // The rows' texts here are the listing's and the index's: the tags of the shown songs
        // (which would replace them whenever they come) are held back until the rig goes.
        w->_tag_reader = [hold = hold_tags](const QString&) {
            hold->wait(false);
            return bgm::TrackTags{};
        };
    }
    ~Rig() {
        *hold_tags = true;
        hold_tags->notify_all();
        reset_palette();
    }
    std::shared_ptr<std::atomic<bool>> hold_tags = std::make_shared<std::atomic<bool>>(false);
    // Types into the search box without waiting for its timer.
    void type(const char* text) {
        w->search->setText(u(text));
        w->_search_t->stop();
    }
    bool settled() const { return w->browse().gen > 0 && !w->_pending && !w->_searching; }

    bgm::KaraokeView k;
    std::unique_ptr<bgm::BackgroundMusic> m;
    std::unique_ptr<BgmWindow> w;
    double now = 1000.0;
};

// A search that runs until released or cancelled.
struct SlowMatch {
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::atomic<int> cancelled{0};
    Matcher matcher() {
        return [this](const Rows& rows, const QString& q, int limit, const std::function<bool()>& cancel) {
            ++started;
            while (!release) {
                if (cancel()) {
                    ++cancelled;
                    throw SearchCancelled();
                }
                // A slice of search work between two looks at the cancel flag, as a real search has.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return smart_match(rows, q, limit);
        };
    }
};

}  // namespace

TEST(BrowserListing, DepthFollowsTheSearchBoxAndIndexEntriesNameSongs) {
    const QString root = music_folder();
    {
        std::lock_guard<std::mutex> lock(music_index::_lock);
        music_index::_load();
        auto e = std::make_shared<music_index::Entry>();
        e->a = u("Indexed Artist");
        e->t = u("Indexed Title");
        music_index::_files.put(root + u("/a.mp3"), e);
    }
    Rig r(root);
    ASSERT_TRUE(wait_until([&] { return r.w->_rows->size() == 2 && r.settled(); }));
    EXPECT_EQ(r.w->found->text(), u("2 songs"));
    EXPECT_EQ(r.w->_rows->at(0)->text()->artist, u("Indexed Artist"));
    EXPECT_EQ(r.w->_rows->at(0)->text()->title, u("Indexed Title"));
    EXPECT_EQ(r.w->_rows->at(1)->path, root + u("/B.mp3"));
    EXPECT_FALSE(r.w->_deep_cache.has_value());

    // Blanks only: still the plain listing, shown at once.
    r.type("   ");
    const int gen = r.w->browse().gen;
    r.w->apply_search(true);
    EXPECT_EQ(r.w->browse().gen, gen);
    EXPECT_EQ(r.w->found->text(), u("2 songs"));

    // Text: the folder with its subfolders, then the search over them.
    r.type("band");
    r.w->apply_search(true);
    EXPECT_EQ(r.w->found->text(), u("reading..."));
    ASSERT_TRUE(wait_until([&] { return r.settled() && r.w->found->text() == u("1 song found"); }));
    EXPECT_EQ(r.w->_rows->size(), 3u);
    ASSERT_TRUE(r.w->_deep_cache.has_value());
    EXPECT_EQ(r.w->_deep_cache->rows, r.w->_rows);

    // Cleared: the folder alone again.
    r.type("");
    r.w->apply_search(true);
    ASSERT_TRUE(wait_until([&] { return r.settled() && r.w->found->text() == u("2 songs"); }));
    EXPECT_EQ(r.w->_rows->size(), 2u);
    music_index::_reset_for_tests();
}

TEST(BrowserListing, OnlyTheNewestListingIsKept) {
    const QString one = velmora::test::make_temp_dir(u("one"));
    touch(one + u("/x.mp3"));
    const QString two = music_folder();
    Rig r(one);
    ASSERT_TRUE(wait_until([&] { return r.w->_rows->size() == 1 && r.settled(); }));
    const RowsPtr old = r.w->_rows;
    const int first = r.w->browse().gen;

    r.w->_folder = two;
    r.w->list_folder();
    r.w->_folder = one;
    r.w->list_folder();
    r.w->_folder = two;
    r.w->list_folder();
    ASSERT_TRUE(wait_until([&] { return r.settled(); }));
    EXPECT_EQ(r.w->_rows->size(), 2u);
    EXPECT_EQ(r.w->browse().gen, first + 3);
    // A listing of an older generation (the first one, and the two overtaken here) is dropped
    // whenever it comes.
    for (int gen = first; gen < first + 3; ++gen) {
        r.w->on_listed(gen, QVariant::fromValue(Listing{old, false}));
        EXPECT_EQ(r.w->_rows->size(), 2u) << gen;
    }
}

TEST(BrowserListing, DeepListingReusedForUnderThreeHundredSeconds) {
    const QString root = music_folder();
    Rig r(root);
    ASSERT_TRUE(wait_until([&] { return r.settled() && r.w->_rows->size() == 2; }));
    r.type("zzz");
    r.w->list_folder();
    ASSERT_TRUE(wait_until([&] { return r.settled() && r.w->_rows->size() == 3; }));
    ASSERT_TRUE(r.w->_deep_cache.has_value());
    EXPECT_EQ(r.w->_deep_cache->at, 1000.0);
    const RowsPtr cached = r.w->_rows;

    r.now = 1299.0;
    r.w->found->setText(u("marker"));
    r.w->list_folder();
    EXPECT_EQ(r.w->found->text(), u("marker"));  // no walk started
    ASSERT_TRUE(wait_until([&] { return r.settled(); }));
    EXPECT_EQ(r.w->_rows, cached);
    EXPECT_EQ(r.w->_deep_cache->at, 1299.0);  // renewed

    r.now = 1599.0;
    r.w->list_folder();
    EXPECT_EQ(r.w->found->text(), u("reading..."));
    ASSERT_TRUE(wait_until([&] { return r.settled(); }));
    EXPECT_NE(r.w->_rows, cached);

    // Another folder is walked even with a young cache, and then owns the cache.
    const QString other = velmora::test::make_temp_dir(u("other"));
    touch(other + u("/o.mp3"));
    r.w->_folder = other;
    r.w->list_folder();
    EXPECT_EQ(r.w->found->text(), u("reading..."));
    ASSERT_TRUE(wait_until([&] { return r.settled() && r.w->_rows->size() == 1; }));
    EXPECT_EQ(r.w->_deep_cache->folder, other);
}

TEST(BrowserSearch, OneSearchAtATimeStaleResultsAndAgain) {
    const QString root = music_folder();
    Rig r(root);
    SlowMatch slow;
    r.w->_matcher = slow.matcher();
    ASSERT_TRUE(wait_until([&] { return r.settled(); }));

    // idle -> running: the deep listing first, then one search over it.
    r.type("song");
    r.w->apply_search(true);
    ASSERT_TRUE(wait_until([&] { return slow.started == 1; }));
    EXPECT_TRUE(r.w->_searching);
    EXPECT_FALSE(r.w->_search_again);

    // running -> again wanted; the running search is cancelled and its result dropped.
    r.w->apply_search(false);
    EXPECT_TRUE(r.w->_search_again);
    r.w->apply_search(false);  // again wanted: nothing more
    EXPECT_EQ(slow.started, 1);
    ASSERT_TRUE(wait_until([&] { return !r.w->_searching; }));
    EXPECT_EQ(slow.cancelled, 1);
    EXPECT_FALSE(r.w->_search_again);
    EXPECT_TRUE(r.w->_search_t->isActive());  // searched anew 250 ms later
    EXPECT_EQ(r.w->found->text(), u("reading..."));

    // The timer's search runs to the end and is shown.
    slow.release = true;
    ASSERT_TRUE(wait_until([&] { return slow.started == 2 && !r.w->_searching; }));
    EXPECT_EQ(r.w->found->text(), u("1 song found"));

    // A result of an older generation is dropped and asks for the search again.
    r.w->_search_t->stop();
    r.w->on_matched(r.w->browse().sgen - 1, QVariant::fromValue(Matched{Rows{}, u("old")}));
    EXPECT_EQ(r.w->found->text(), u("1 song found"));
    EXPECT_TRUE(r.w->_search_t->isActive());
    r.w->_search_t->stop();
    // A cancelled one of the newest generation shows nothing.
    r.w->on_matched(r.w->browse().sgen, QVariant::fromValue(Matched{std::nullopt, u("song")}));
    EXPECT_EQ(r.w->found->text(), u("1 song found"));
    // An error inside the search is an empty result.
    r.w->_matcher = [](const Rows&, const QString&, int, const std::function<bool()>&) -> Rows {
        throw std::runtime_error("broken");
    };
    r.w->apply_search(false);
    ASSERT_TRUE(wait_until([&] { return !r.w->_searching; }));
    EXPECT_EQ(r.w->found->text(), u("0 songs found"));
}

TEST(BrowserSearch, RelistsWhenTheWantedDepthDiffersFromTheListings) {
    const QString root = music_folder();
    Rig r(root);
    ASSERT_TRUE(wait_until([&] { return r.settled(); }));

    // Typing while a shallow listing is on its way: a deep listing replaces it.
    r.w->list_folder();
    ASSERT_TRUE(r.w->_pending.has_value());
    EXPECT_FALSE(r.w->_pending->second);
    r.type("song");
    const int gen = r.w->browse().gen;
    r.w->apply_search(true);
    EXPECT_EQ(r.w->browse().gen, gen + 1);
    EXPECT_TRUE(r.w->_pending->second);
    // With the deep listing on its way, the next request waits for it.
    r.w->apply_search(true);
    EXPECT_EQ(r.w->browse().gen, gen + 1);
    EXPECT_FALSE(r.w->_searching);
    ASSERT_TRUE(wait_until([&] { return r.settled() && r.w->found->text() == u("1 song found"); }));
    EXPECT_EQ(r.w->_rows->size(), 3u);

    // A folder listing arriving shallow while the box holds text is never kept as the deep one.
    r.w->_deep_cache.reset();
    const QString other = velmora::test::make_temp_dir(u("other"));
    r.w->_folder = other;
    r.type("");
    r.w->list_folder();
    r.type("song");
    r.w->_deep = true;
    ASSERT_TRUE(wait_until([&] { return r.settled(); }));
    EXPECT_FALSE(r.w->_rows_deep);
    EXPECT_FALSE(r.w->_deep_cache.has_value());
    // ...and the next keystroke lists the folder with its subfolders.
    r.w->apply_search(true);
    EXPECT_TRUE(r.w->_pending && r.w->_pending->second);
    ASSERT_TRUE(wait_until([&] { return r.settled(); }));
    EXPECT_TRUE(r.w->_rows_deep);
}

TEST(BrowserListing, NothingArrivesOnceClosingOrAfterTheWindowWent) {
    const QString root = music_folder();
    {
        Rig r(root);
        ASSERT_TRUE(wait_until([&] { return r.settled(); }));
        // The workers hold the window's shared state while they run. The listing's tags are let
        // through first, so that only the search's workers run below.
        *r.hold_tags = true;
        r.hold_tags->notify_all();
        ASSERT_TRUE(wait_until([&] { return r.w->_shared.use_count() == 1; }));
        const RowsPtr before = r.w->_rows;
        bgm::CLOSING = true;
        r.type("song");
        r.w->apply_search(true);
        // Once the shared state is the window's alone they have ended, and what they sent is
        // delivered now.
        ASSERT_TRUE(wait_until([&] { return r.w->_shared.use_count() == 1; }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        bgm::CLOSING = false;
        EXPECT_EQ(r.w->_rows, before);
        EXPECT_TRUE(r.w->_pending.has_value());
    }
    // A window closed while its workers run: they end without reaching it.
    std::weak_ptr<BrowseShared> shared;
    {
        Rig r(root);
        r.type("song");
        r.w->apply_search(true);
        shared = r.w->_shared;
    }
    ASSERT_TRUE(wait_until([&] { return shared.expired(); }));
}
}  // namespace VELMORA_UNITY_ID
