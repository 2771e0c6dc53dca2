// The renderer: loading, its clock and offset, the frame tick, fades and the views it serves.
// Time is driven by the test through an injected monotonic clock.

#include "velmora/config/paths.h"
#include "velmora/cdg/renderer.h"
#include "velmora/base/log.h"
#include "tests/support/cdg_stream.h"
#include "tests/support/profile.h"
#include "tests/support/special_files.h"
#include "tests/support/wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using cdg::CdgRenderer;
using test::CdgStream;

namespace {

// A stand-in for a view: counts the repaints asked of it; shown or hidden as the test says.
class CountingView : public QObject, public cdg::CdgSurface {
public:
    // The view starts out shown or hidden as given; visible is public so that a test can also
    // change it later.
    explicit CountingView(bool on_screen) : visible(on_screen) {}
    bool shown() const override { return visible; }
    // Counts requests at the moment they are made, so the tests can check them without running an
    // event loop or painting anything.
    void repaint_later() override { ++repaints; }
    bool visible;
    int repaints = 0;
};

// Packet 0 loads colours, packet 1 fills the screen with 1, 450 with 2; idle between; from
// 900 on every packet draws a tile.
QByteArray stream() {
    CdgStream s;
    // Packets 2-449 and 451-899 are idle, which puts the second fill exactly at 1 + 1 + 448 = 450.
    // At 300 packets a second that is 1.5 s, and the tiles start at 3 s.
    s.palette(false, CdgStream::distinct_colours(false)).memory_preset(1).idle(448).memory_preset(2).idle(449);
    // Adds tiles until the stream holds 3000 packets, or 10 s. The remainders keep row, column and
    // colour in range, so each tile lands on the grid.
    for (int i = 0; s.packets() < 3000; ++i) s.solid(i % 18, i % 50, i % 16);
    return s.bytes();
}

// Gives each test a song on disk and a renderer with one shown and one hidden view, so that one
// action shows which views it repaints. Nothing is loaded yet.
class CdgRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Logging is set up before the renderer exists, as several tests read its messages back
        // from the log.
        log::setup_logging(config::LOG_DIR());
        dir = test::make_temp_dir(QStringLiteral("cdg"));
        path = test::write_file(dir + QStringLiteral("/song.cdg"), stream());
        // The lambda reads mono through this at each call, so assigning to mono moves the
        // renderer's time at once.
        r = std::make_unique<CdgRenderer>([this] { return mono; });
        shown = std::make_unique<CountingView>(true);
        hidden = std::make_unique<CountingView>(false);
        r->add_view(shown.get());
        r->add_view(hidden.get());
    }
    void TearDown() override { log::shutdown_logging(); }
    // Loading and earlier ticks also ask for repaints, so tests call this just before the step
    // they measure.
    void reset_counts() { shown->repaints = hidden->repaints = 0; }

    double mono = 1000.0;
    QString dir, path;
    // Members are destroyed in reverse order, so both views go before the renderer that was given
    // pointers to them, and mono outlives the renderer that reads it.
    std::unique_ptr<CdgRenderer> r;
    std::unique_ptr<CountingView> shown, hidden;
};

}  // namespace

// The limit is ten packets of 24 bytes: 240 bytes load and 239 do not. A load that succeeds leaves
// a decoder and a running timer, a failed one neither, and its reason goes to the log.
TEST_F(CdgRendererTest, LoadAcceptsTenPacketsOrMoreAndReportsFailures) {
    const test::SpecialFiles special = test::make_special_files(dir + QStringLiteral("/special"), QStringLiteral(".cdg"));
    const auto sparse = [](const QString& file, qint64 size) {
        QFile f(file);
        // Resizing a new file sets its length without writing data. The file is closed when f goes
        // out of scope, before the path is used.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return file;
    };
    struct Case {
        const char* name;
        QString file;
        bool ok;
        QString logged;
    };
    const Case cases[] = {
        {"239 bytes", test::write_file(dir + QStringLiteral("/a.cdg"), QByteArray(239, char(9))), false,
         QStringLiteral("CDG load failed: CDG file is empty or too small")},
        {"empty", test::write_file(dir + QStringLiteral("/b.cdg"), QByteArray()), false,
         QStringLiteral("CDG load failed: CDG file is empty or too small")},
        {"missing", dir + QStringLiteral("/missing.cdg"), false, QStringLiteral("CDG load failed: No such file or directory")},
        // A pipe blocks an open and /dev/zero never ends: neither is read.
        {"pipe", special.made[0], false, QStringLiteral("CDG load failed: not a plain file")},
        {"link to /dev/zero", special.made[1], false, QStringLiteral("CDG load failed: not a plain file")},
        {"folder", dir, false, QStringLiteral("CDG load failed: not a plain file")},
        {"240 bytes", test::write_file(dir + QStringLiteral("/c.cdg"), QByteArray(240, '\0')), true, QString()},
        {"240 bytes and a partial packet", test::write_file(dir + QStringLiteral("/d.cdg"), QByteArray(250, '\0')), true, QString()},
        // Sparse: nothing is read, so it takes no disk and no memory.
        {"1 GB", sparse(dir + QStringLiteral("/e.cdg"), qint64(1) << 30), false,
         QStringLiteral("CDG load failed: CDG file is too large (1024 MB; a song takes under 64 MB)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new renderer for each case, because a failed load leaves a running timer alone and an
        // earlier success would spoil the timer check.
        CdgRenderer fresh([this] { return mono; });
        EXPECT_EQ(fresh.load(c.file), c.ok);
        EXPECT_EQ(fresh.dec() != nullptr, c.ok);
        EXPECT_EQ(fresh.timer().isActive(), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(test::read_log().contains(QStringLiteral("ERROR [MainThread] velmora.cdg: ") + c.logged));
        }
    }
}

TEST_F(CdgRendererTest, FailedLoadKeepsTheLastPictureAndTheTimerAsTheyWere) {
    ASSERT_TRUE(r->load(path));
    // QImage gives new contents a new cacheKey, so an equal key later means the very same picture,
    // without comparing pixels.
    const qint64 key = r->img().cacheKey();
    const QColor border = r->border();
    EXPECT_FALSE(r->load(dir + QStringLiteral("/missing.cdg")));
    EXPECT_EQ(r->dec(), nullptr);
    EXPECT_EQ(r->img().cacheKey(), key);
    EXPECT_EQ(r->border(), border);
    EXPECT_TRUE(r->timer().isActive()) << "a failed load leaves a running timer running";
    r->tick(true);  // with nothing loaded a tick does nothing
    EXPECT_EQ(r->img().cacheKey(), key);
}

TEST_F(CdgRendererTest, LoadShowsTheFirstFrameAtTheOffsetAtOnce) {
    // With the song at 0 the graphics time is the offset alone: 0.5 s * 300 = packet 150.
    r->offset = 0.5;
    r->clock(30.0, true, 2.0);  // a sample from the previous song is forgotten, its speed kept
    ASSERT_TRUE(r->load(path));
    EXPECT_EQ(r->dec()->pos(), 150);
    EXPECT_EQ(r->timer().interval(), 20);
    EXPECT_EQ(r->timer().timerType(), Qt::PreciseTimer);
    EXPECT_EQ(shown->repaints, 1);
    EXPECT_EQ(hidden->repaints, 0);
    ASSERT_FALSE(r->img().isNull());
    EXPECT_EQ(r->img().format(), QImage::Format_RGB32);
    EXPECT_EQ(r->img().pixel(150, 100), 0xFFFF0000u) << "index 1 in the stream's colours";
    mono += 10.0;
    EXPECT_DOUBLE_EQ(r->now(), 0.5) << "not playing until a sample says so";
    // The new sample counts from the present value of mono: 1.0 + 0.25 * 2.0 + the offset of 0.5
    // gives 2.0.
    r->clock(1.0, true, 2.0);
    mono += 0.25;
    EXPECT_DOUBLE_EQ(r->now(), 2.0) << "the speed of the new sample applies";
}

// Graphics time is the sample, plus the elapsed time times the speed while playing, plus the
// offset. Playing from 1.0 at speed 1.25 for 0.4 s gives 1.5 s, or packet 450. The packet number
// is cut down, so 0.00999 * 300 = 2.997 gives 2, and it is held between 0 and the 3000 packets of
// the stream.
TEST_F(CdgRendererTest, ClockSamplesOffsetAndSpeedGiveTheGraphicsTime) {
    struct Case {
        const char* name;
        double t;
        bool playing;
        double speed, offset, elapsed;
        double now;
        qint64 packet;
    };
    const Case cases[] = {
        {"paused: time stands still", 2.0, false, 1.0, 0.0, 5.0, 2.0, 600},
        {"paused with an offset", 2.0, false, 1.0, 0.25, 5.0, 2.25, 675},
        {"playing at speed 1.25", 1.0, true, 1.25, 0.0, 0.4, 1.5, 450},
        {"playing with a negative offset", 1.0, true, 1.0, -0.5, 0.2, 0.7, 210},
        {"before the start", 0.2, false, 1.0, -0.5, 0.0, -0.3, 0},
        {"truncated, not rounded", 0.00999, false, 1.0, 0.0, 0.0, 0.00999, 2},
        {"past the end", 20.0, true, 1.0, 0.0, 1.0, 21.0, 3000},
    };
    ASSERT_TRUE(r->load(path));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r->offset = c.offset;
        // A sample is tied to the clock reading at the moment it is given, so mono is zeroed
        // before the call and moved to the elapsed time after it.
        mono = 0.0;
        r->clock(c.t, c.playing, c.speed);
        mono = c.elapsed;
        EXPECT_NEAR(r->now(), c.now, 1e-9);
        r->tick();
        EXPECT_EQ(r->dec()->pos(), c.packet);
    }
}

TEST_F(CdgRendererTest, ASampleBehindTheGraphicsMovesThemBack) {
    ASSERT_TRUE(r->load(path));
    r->clock(9.0, true, 1.0);
    r->tick();
    ASSERT_EQ(r->dec()->pos(), 2700);
    reset_counts();
    r->clock(1.0, true, 1.0);
    r->tick();
    EXPECT_EQ(r->dec()->pos(), 300);
    EXPECT_EQ(shown->repaints, 1) << "a rewind restores a snapshot, which is a change";
    // At packet 2700 this pixel is green from the second fill. It lies in row 8, column 25, which
    // the tiles skip: i % 18 == 8 needs an even i and i % 50 == 25 an odd one. Red therefore shows
    // that the picture really went back.
    EXPECT_EQ(r->img().pixel(150, 100), 0xFFFF0000u);
}

// Follows one renderer through an idle stretch, a forced tick and a real change. The repaint count
// is not reset in between, so it goes 0, 1, 2.
TEST_F(CdgRendererTest, OnlyAChangedFrameIsTakenAndRepainted) {
    ASSERT_TRUE(r->load(path));
    r->clock(0.5, false, 1.0);
    r->tick();  // packets up to 150: the screen changed at packet 1
    reset_counts();
    const qint64 key = r->img().cacheKey();

    r->clock(1.0, false, 1.0);  // packets 150-299 are idle
    r->tick();
    EXPECT_EQ(r->img().cacheKey(), key);
    EXPECT_EQ(shown->repaints, 0);

    r->tick(true);  // forced: a new picture and repaints all the same
    EXPECT_NE(r->img().cacheKey(), key);
    EXPECT_EQ(shown->repaints, 1);

    // 1.6 s is packet 480, past the fill at 450.
    r->clock(1.6, false, 1.0);  // packet 450 fills the screen with 2
    r->tick();
    EXPECT_EQ(shown->repaints, 2);
    EXPECT_EQ(hidden->repaints, 0) << "hidden views are not repainted by ticks";
    EXPECT_EQ(r->img().pixel(0, 0), 0xFF00FF00u);
}

// The level is clamped to 0-1 first and compared with the current fade afterwards, so 2.0 on top
// of 1.0 is no change. A step of 0.0039 is dropped; one of 0.004 is taken and repaints the shown
// view.
TEST_F(CdgRendererTest, FadeIsClampedAndSmallChangesAreIgnored) {
    struct Case {
        double start, level, fade;
        int repaints;
    };
    const Case cases[] = {
        {1.0, 0.998, 1.0, 0}, {1.0, 0.996, 0.996, 1}, {1.0, 2.0, 1.0, 0},   {0.5, 2.0, 1.0, 1},
        {0.5, -1.0, 0.0, 1},  {0.0, 0.0039, 0.0, 0},  {0.0, 0.004, 0.004, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        r->set_fade(c.start);
        // set_fade ignores small steps, so this makes sure that the starting level was really
        // taken on from the previous case.
        ASSERT_DOUBLE_EQ(r->fade(), c.start);
        reset_counts();
        r->set_fade(c.level);
        EXPECT_DOUBLE_EQ(r->fade(), c.fade);
        EXPECT_EQ(shown->repaints, c.repaints);
        EXPECT_EQ(hidden->repaints, 0);
    }
}

TEST_F(CdgRendererTest, UnloadForgetsTheFileAndRepaintsEveryView) {
    ASSERT_TRUE(r->load(path));
    reset_counts();
    r->unload();
    EXPECT_EQ(r->dec(), nullptr);
    EXPECT_TRUE(r->img().isNull());
    EXPECT_FALSE(r->timer().isActive());
    EXPECT_EQ(shown->repaints, 1);
    // Unlike a load, a tick or a fade, unloading also asks the hidden view to repaint.
    EXPECT_EQ(hidden->repaints, 1);
}

// Views may be deleted without being removed from the renderer first. Of the three added here two
// are destroyed, and load, fade and unload then each repaint the survivor once.
TEST_F(CdgRendererTest, DestroyedViewsAreLeftAlone) {
    auto late = std::make_unique<CountingView>(true);
    r->add_view(late.get());
    ASSERT_EQ(r->views().size(), 3u);
    hidden.reset();
    late.reset();
    ASSERT_TRUE(r->load(path));
    r->set_fade(0.5);
    r->unload();
    EXPECT_EQ(r->views(), std::vector<cdg::CdgSurface*>{shown.get()});
    EXPECT_EQ(shown->repaints, 3);
}

TEST_F(CdgRendererTest, ATickThatFailsIsLoggedAndTheNextStartsAfresh) {
    ASSERT_TRUE(r->load(path));
    const qint64 key = r->img().cacheKey();
    // The NaN carries through into the graphics time, which then names no packet, so the tick
    // fails.
    r->clock(std::numeric_limits<double>::quiet_NaN(), false, 1.0);
    r->tick();
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("ERROR [MainThread] velmora.cdg: CDG render error")));
    EXPECT_EQ(r->img().cacheKey(), key);
    EXPECT_TRUE(r->timer().isActive());
    // A valid sample is enough to recover: the file need not be loaded again, and 1.6 s brings the
    // decoder to packet 480.
    r->clock(1.6, false, 1.0);
    r->tick();
    EXPECT_EQ(r->dec()->pos(), 480);
}

TEST_F(CdgRendererTest, TheTimerAdvancesThePictureWithTheClock) {
    ASSERT_TRUE(r->load(path));
    r->clock(1.0, true, 1.0);
    // mono stands still after this step, so the time stays at 3.0 s and the decoder stops at
    // packet 900 however late the tick comes.
    mono += 2.0;
    // The next tick brings the decoder there; a loaded machine may keep it waiting a while.
    ASSERT_TRUE(test::wait_until([&] { return r->dec()->pos() == 900; }));
    r->unload();
    // A clock sample that says playing must not start the timer again once the file is gone.
    r->clock(0.0, true, 1.0);
    // Unloaded, nothing is left to tick.
    EXPECT_FALSE(r->timer().isActive());
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(r->dec(), nullptr);
}

TEST(CdgRendererClock, TheDefaultClockIsMonotonicSeconds) {
    CdgRenderer r;
    r.clock(5.0, true, 1.0);
    // Started before the first reading and read after the second, this timer spans both, so the
    // renderer's own difference may not exceed it beyond a millisecond of slack. The lower bound
    // of 0.02 leaves room under the 30 ms wait and would fail if the clock did not count in
    // seconds.
    QElapsedTimer around;
    around.start();
    const double a = r.now();
    QTest::qWait(30);  // real time must pass for the clock to show it
    const double b = r.now();
    const double most = double(around.nsecsElapsed()) / 1e9;  // however long a loaded machine took
    EXPECT_GE(a, 5.0);
    EXPECT_GT(b - a, 0.02);
    EXPECT_LE(b - a, most + 0.001);
}
}  // namespace VELMORA_UNITY_ID
