// Track analysis requests without players: one worker per track, failures leave nothing behind,
// the cache trim, and nothing handed over once the program is closing.

#include "velmora/bgm/engine.h"
#include "tests/support/wait.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;

namespace {

bgm::Analysis record(double lead, double dur = 10.0) {
    return std::make_shared<const bgm::AnalysisRecord>(bgm::AnalysisRecord{{}, {}, lead, dur, dur});
}

// An analyzer that counts its runs and waits for the test's go.
struct Gate {
    std::atomic<int> runs{0};
    std::atomic<bool> go{false};  // set through release()
    std::atomic<int> mode{0};  // 0: a record, 1: none, 2: throws
    BackgroundMusic::Analyzer fn() {
        return [this](const QString&, const QString&) -> bgm::Analysis {
            runs++;
            go.wait(false);
            if (mode == 2) throw std::runtime_error("decoder blew up");
            return mode == 1 ? nullptr : record(1.0, 42.0);
        };
    }
    void release() {
        go = true;
        go.notify_all();
    }
};

}  // namespace

TEST(BgmRequests, OneWorkerPerTrackAndFailuresLeaveNothing) {
    bgm::CLOSING.store(false);
    Gate g;
    {
        BackgroundMusic none(nullptr, "mpv");  // no ffmpeg: nothing is ever asked
        none.seam()._analyzer = g.fn();
        none.want_analysis("/m/a.mp3");
        EXPECT_TRUE(none.seam()._analyzing.isEmpty());
    }
    BackgroundMusic m(nullptr, "mpv", nullptr, nullptr, nullptr, "ffmpeg");
    m.seam()._analyzer = g.fn();
    QSignalSpy analyzed(&m, &BackgroundMusic::analyzed);
    m.want_analysis(QString());
    EXPECT_TRUE(m.seam()._analyzing.isEmpty());

    m.want_analysis("/m/a.mp3");
    m.want_analysis("/m/a.mp3");
    EXPECT_EQ(m.seam()._analyzing.size(), 1);
    g.release();
    ASSERT_TRUE(test::wait_until([&] { return m.seam()._analyzing.isEmpty(); }));
    EXPECT_EQ(g.runs.load(), 1);
    ASSERT_EQ(analyzed.count(), 1);
    EXPECT_EQ(analyzed.at(0).at(0).toString(), "/m/a.mp3");
    EXPECT_EQ(m.info().get("/m/a.mp3")->lead, 1.0);
    EXPECT_EQ(m.dur_of("/m/a.mp3"), 42.0);
    m.want_analysis("/m/a.mp3");  // known: nothing starts
    EXPECT_TRUE(m.seam()._analyzing.isEmpty());

    // None, then a throwing analyzer: unmarked, nothing stored or announced, asked again later.
    for (int mode : {1, 2}) {
        g.mode = mode;
        const int before = g.runs.load();
        m.want_analysis("/m/b.mp3");
        ASSERT_TRUE(test::wait_until([&] { return m.seam()._analyzing.isEmpty(); })) << mode;
        EXPECT_EQ(g.runs.load(), before + 1);
        EXPECT_FALSE(m.info().contains("/m/b.mp3"));
        EXPECT_EQ(analyzed.count(), 1);
    }
}

TEST(BgmRequests, NothingIsHandedOverOnceClosing) {
    bgm::CLOSING.store(false);
    Gate g;
    auto m = std::make_unique<BackgroundMusic>(nullptr, "mpv", nullptr, nullptr, nullptr, "ffmpeg");
    // Each worker holds its copy of the analyzer until it has handed its result back; the
    // engine holds one more.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> held = token;
    m->seam()._analyzer = [run = g.fn(), token](const QString& program, const QString& path) { return run(program, path); };
    token.reset();
    QSignalSpy analyzed(m.get(), &BackgroundMusic::analyzed);
    m->want_analysis("/m/a.mp3");
    ASSERT_TRUE(test::wait_until([&] { return g.runs.load() == 1; }));
    bgm::CLOSING.store(true);  // set while the analysis runs
    g.release();
    m->want_analysis("/m/late.mp3");  // a worker starting now does not analyse
    ASSERT_TRUE(test::wait_until([&] { return held.use_count() == 1; }));
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(g.runs.load(), 1);
    EXPECT_EQ(analyzed.count(), 0);
    EXPECT_TRUE(m->info().empty());
    m.reset();
    bgm::CLOSING.store(false);
}

TEST(BgmRequests, TrimAt301SparesPlayingAndNext) {
    BackgroundMusic m(nullptr, "mpv");
    auto path = [](int i) { return QStringLiteral("/m/%1.mp3").arg(i); };
    m.seam().deck.path = path(5);
    m.set_order({path(10)});
    ASSERT_EQ(m.upcoming(), path(10));
    for (int i = 0; i < 300; ++i) m.on_analysis(path(i), record(0.0, i + 1));
    EXPECT_EQ(m.info().size(), 300);
    m.on_analysis(path(0), record(0.0));  // a known path keeps its place: no trim
    EXPECT_EQ(m.info().size(), 300);
    m.on_analysis(path(300), record(0.0));
    EXPECT_EQ(m.info().size(), 203);
    EXPECT_TRUE(m.info().contains(path(5)) && m.info().contains(path(10)));
    EXPECT_FALSE(m.info().contains(path(0)) || m.info().contains(path(99)));
    EXPECT_EQ(m.info().keys().first(), path(5));
    EXPECT_EQ(m.dur_of(path(99)), 0.0);
    EXPECT_EQ(m.dur_of(path(150)), 151.0);
    m.on_analysis(path(400), nullptr);
    EXPECT_EQ(m.info().size(), 203);
}
}  // namespace VELMORA_UNITY_ID
