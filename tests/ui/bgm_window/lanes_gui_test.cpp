// The waveform lanes as a new widget: what it starts with, and the signals its window connects.

#include "velmora/ui/bgm_window/lanes.h"

#include <QMetaMethod>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::bgm_window::ZoomWaves;

// Builds ZoomWaves widgets without a parent and reads their fields directly, then reads the
// class's meta-object for its signals. No event is sent and nothing is shown, so the checked
// values are the ones construction leaves behind. The clock is a function handed to the
// constructor, which lets a test fix the time.
TEST(ZoomWaves, ANewWidget) {
    ZoomWaves z(nullptr, [] { return 42.5; });
    // Peaks are held by shared pointer, so this compares identity: the widget must hold the very
    // object empty_peaks() returns, not just another empty list.
    EXPECT_EQ(z.now_peaks, bgm::empty_peaks());
    EXPECT_EQ(z.next_peaks, bgm::empty_peaks());
    EXPECT_EQ(z.now_lyrics, bgm::empty_lyrics());
    EXPECT_EQ(z.next_lyrics, bgm::empty_lyrics());
    EXPECT_EQ(z.now_spans, bgm::empty_spans());
    EXPECT_EQ(z.next_spans, bgm::empty_spans());
    ASSERT_NE(z.now_peaks, nullptr);
    EXPECT_TRUE(z.now_peaks->empty());
    EXPECT_EQ(z.pos, 0.0);
    EXPECT_EQ(z.next_lead, 0.0);
    EXPECT_EQ(z.SECONDS, 14.0);
    EXPECT_EQ(ZoomWaves::DEFAULT_SECONDS, 14.0);
    EXPECT_FALSE(z.singer_on);
    EXPECT_FALSE(z.next_cued);
    EXPECT_FALSE(z._guide_x.has_value());
    EXPECT_FALSE(z._guide_next);
    EXPECT_FALSE(z._hover.has_value());
    EXPECT_FALSE(z._drag.has_value());
    EXPECT_EQ(z._drag_lane, QStringLiteral("now"));
    EXPECT_FALSE(z._moved);
    EXPECT_EQ(z._last_seek, 0.0);
    EXPECT_FALSE(z._cache.has_value());
    EXPECT_EQ(z._clock(), 42.5);

    EXPECT_EQ(z.minimumHeight(), 150);
    EXPECT_EQ(z.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(z.acceptDrops());
    EXPECT_TRUE(z.hasMouseTracking());
    EXPECT_EQ(z.toolTip().split('\n'),
              (QStringList{"Click the top waveform to jump there, or drag it. Mouse wheel zooms in and out.",
                           "Click or drag the Up Next waveform to pick where the next song starts.",
                           "Drop a song on the top lane to play it now, on the bottom lane to play it next."}));
    EXPECT_EQ(z.parent(), nullptr);

    // Without a clock of its own the widget reads the monotonic clock.
    ZoomWaves plain;
    const double t = mpvplayer::monotonic_seconds();
    // `t` is read first, so a monotonic clock can't give less here; the 5 s bound below leaves
    // room for a slow machine.
    EXPECT_GE(plain._clock(), t);
    EXPECT_LT(plain._clock() - t, 5.0);
}

TEST(ZoomWaves, SignalsInDeclaredOrder) {
    const QMetaObject& mo = ZoomWaves::staticMetaObject;
    QStringList got;
    // Starting at methodOffset() leaves out the signals inherited from the base classes. The list
    // comparison checks order as well as normalised signatures.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        if (mo.method(i).methodType() == QMetaMethod::Signal) got << QString::fromLatin1(mo.method(i).methodSignature());
    EXPECT_EQ(got, (QStringList{"seek_requested(double)", "cue_requested(double)", "cue_cleared()",
                                "song_dropped(QString,bool)", "zoomed(double)"}));
}
}  // namespace VELMORA_UNITY_ID
