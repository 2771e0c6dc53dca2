// The lanes' wheel, mouse and drop handling on an offscreen widget, as the window's listeners
// see it.

#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::bgm_window::ZoomWaves;

namespace {

// Sends synthetic Qt events to a ZoomWaves and checks both its fields and the signals it emits.
// Delivery is synchronous, so results can be read on the next line without running an event loop.
// Each test builds its own Lanes, whose clock moves only when the test changes `now`. At 700 px
// for 14 s, 50 px are one second and x = 350 stands for the lane's current value. Peak lists are
// flat because their count, which gives the song length, is what matters here.
bgm::Peaks peaks_of(double seconds) {
    return std::make_shared<const std::vector<float>>(static_cast<size_t>(seconds * bgm::PEAKS_PER_SEC), 0.5f);
}

struct Lanes {
    double now = 100.0;  // the injected clock
    // The lambda reads `now` on every call, so changing the field moves the widget's time at once.
    // It captures `this`, so a Lanes must stay where it was built.
    ZoomWaves z{nullptr, [this] { return now; }};
    Lanes() {
        z.resize(700, 150);  // the least height; split at y = 90
        z.now_peaks = peaks_of(240);
        z.next_peaks = peaks_of(240);
    }
    void wheel(int dy) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&z, &e);
    }
    // `b` is the button that changed and `held` the buttons down afterwards: a move passes
    // NoButton for `b`, and the last release passes NoButton for `held`.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, at, at, b, held, Qt::NoModifier);
        QApplication::sendEvent(&z, &e);
    }
};

}  // namespace

TEST(ZoomWavesInput, WheelStepsAndBounds) {
    Lanes l;
    QSignalSpy zoomed(&l.z, &ZoomWaves::zoomed);
    l.wheel(0);
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_EQ(l.z.SECONDS, 14.0);
    l.wheel(120);
    EXPECT_DOUBLE_EQ(l.z.SECONDS, 11.2);
    // Only the sign of the delta counts: -1 is a full step, 11.2 / 0.8 = 14.
    l.wheel(-1);
    EXPECT_DOUBLE_EQ(l.z.SECONDS, 14.0);
    l.z.SECONDS = 180.0;
    l.wheel(-120);
    // The delta of 0 sent nothing, but the step held at the 180 s bound still did, making three.
    ASSERT_EQ(zoomed.count(), 3);
    EXPECT_EQ(zoomed.last().at(0).toDouble(), 180.0);
}

TEST(ZoomWavesInput, ClicksAndTheThreshold) {
    Lanes l;
    QSignalSpy seek(&l.z, &ZoomWaves::seek_requested);
    l.z.pos = 20.0;
    // Moves under 4 px keep it a click at the press point: the right edge is +7 s.
    l.mouse(QEvent::MouseButtonPress, {700, 10}, Qt::LeftButton, Qt::LeftButton);
    l.mouse(QEvent::MouseMove, {697, 10}, Qt::NoButton, Qt::LeftButton);
    l.mouse(QEvent::MouseButtonRelease, {697, 10}, Qt::LeftButton, Qt::NoButton);
    // 20 + (700 - 350) / 50 = 27; the release point, 697, would have given 26.94.
    EXPECT_DOUBLE_EQ(l.z.pos, 27.0);
    ASSERT_EQ(seek.count(), 1);
    EXPECT_DOUBLE_EQ(seek.last().at(0).toDouble(), 27.0);
    EXPECT_FALSE(l.z._drag.has_value());

    // A 1.5 s next song: a click on the lower lane (exactly at the split) picks 0.
    QSignalSpy cue(&l.z, &ZoomWaves::cue_requested);
    l.z.next_peaks = peaks_of(1.5);
    l.mouse(QEvent::MouseButtonPress, {600, 90}, Qt::LeftButton, Qt::LeftButton);
    l.mouse(QEvent::MouseButtonRelease, {600, 90}, Qt::LeftButton, Qt::NoButton);
    // x = 600 asks for +5 s, but the limit of 2 s before the end is negative for this song, so the
    // value is held at 0. The pick still counts and is still sent.
    EXPECT_EQ(l.z.next_lead, 0.0);
    EXPECT_TRUE(l.z.next_cued);
    ASSERT_EQ(cue.count(), 1);
    EXPECT_EQ(cue.last().at(0).toDouble(), 0.0);

    // A lane without peaks ignores presses.
    l.z.now_peaks = bgm::empty_peaks();
    l.mouse(QEvent::MouseButtonPress, {100, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(l.z._drag.has_value());
}

TEST(ZoomWavesInput, DragThrottleAndReleaseOrder) {
    Lanes l;
    l.z.next_lead = 10.0;
    std::vector<std::pair<double, bool>> heard;  // value, `_drag` still set
    // The slot runs inside the emit, so it sees `_drag` as it is at that moment.
    QObject::connect(&l.z, &ZoomWaves::cue_requested, [&](double v) { heard.emplace_back(v, l.z._drag.has_value()); });
    l.mouse(QEvent::MouseButtonPress, {350, 90}, Qt::LeftButton, Qt::LeftButton);
    // Sent at once, since the clock at 100 is far past the initial `_last_seek` of 0.
    l.mouse(QEvent::MouseMove, {354, 20}, Qt::NoButton, Qt::LeftButton);  // exactly 4 px: a drag, lane kept
    // 0.05 s is less than the 0.06 s gap between signals.
    l.now += 0.05;
    l.mouse(QEvent::MouseMove, {300, 20}, Qt::NoButton, Qt::LeftButton);  // applied, not sent
    // Measured from the press, not from the previous move: 50 px left of 350 adds 1 s to the
    // starting 10.
    EXPECT_DOUBLE_EQ(l.z.next_lead, 11.0);
    EXPECT_TRUE(l.z.next_cued);
    // The right button's release ends the left press with the last dragged value.
    l.mouse(QEvent::MouseButtonRelease, {350, 90}, Qt::RightButton, Qt::LeftButton);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_DOUBLE_EQ(heard[0].first, 10.0 - 4.0 / 700 * 14.0);
    EXPECT_TRUE(heard[0].second);
    EXPECT_DOUBLE_EQ(heard[1].first, 11.0);
    EXPECT_FALSE(heard[1].second);
    // The release sends without touching the throttle time, which stays at the first move's 100.0
    // although the clock reads 100.05.
    EXPECT_EQ(l.z._last_seek, 100.0);
    // The press has ended, so a move does nothing even with the left button reported as held.
    l.mouse(QEvent::MouseMove, {100, 90}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(heard.size(), 2u);

    // The upper lane sends before it clears `_drag`; a drag may pass the song's end.
    std::vector<bool> during;
    QObject::connect(&l.z, &ZoomWaves::seek_requested, [&](double) { during.push_back(l.z._drag.has_value()); });
    l.mouse(QEvent::MouseButtonPress, {350, 10}, Qt::LeftButton, Qt::LeftButton);
    l.mouse(QEvent::MouseMove, {-100000, 10}, Qt::NoButton, Qt::LeftButton);
    l.mouse(QEvent::MouseButtonRelease, {0, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(l.z.pos, 240.0);
    // The step came within 0.06 s of the last signal, so only the release spoke, `_drag` still set.
    EXPECT_EQ(during, (std::vector<bool>{true}));
}

TEST(ZoomWavesInput, RightClickAndGuide) {
    Lanes l;
    QSignalSpy cleared(&l.z, &ZoomWaves::cue_cleared);
    l.z.next_lead = 5.0;
    l.mouse(QEvent::MouseButtonPress, {100, 90}, Qt::RightButton, Qt::RightButton);  // nothing picked yet
    l.z.next_cued = true;
    l.mouse(QEvent::MouseButtonPress, {100, 10}, Qt::RightButton, Qt::RightButton);  // upper lane
    EXPECT_EQ(cleared.count(), 0);
    l.mouse(QEvent::MouseButtonPress, {100, 90}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_FALSE(l.z.next_cued);
    // Clearing drops only the flag; the chosen lead stays.
    EXPECT_EQ(l.z.next_lead, 5.0);

    l.mouse(QEvent::MouseMove, {120, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(l.z._guide_x, 120.0);
    EXPECT_FALSE(l.z._guide_next);
    EXPECT_EQ(l.z.cursor().shape(), Qt::IBeamCursor);
    l.z.next_peaks = bgm::empty_peaks();
    l.mouse(QEvent::MouseMove, {120, 90}, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(l.z._guide_x.has_value());
    // The lane under the pointer is tracked even when it has no peaks and so no guide; leaving the
    // widget resets it.
    EXPECT_TRUE(l.z._guide_next);
    EXPECT_EQ(l.z.cursor().shape(), Qt::ArrowCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&l.z, &leave);
    EXPECT_FALSE(l.z._guide_next);
}

TEST(ZoomWavesInput, Drops) {
    Lanes l;
    QSignalSpy dropped(&l.z, &ZoomWaves::song_dropped);
    QMimeData md;
    // The first playable local file wins: the text file and the web address are passed over, the
    // suffix matches in any case, and the later flac is ignored.
    md.setUrls({QUrl::fromLocalFile("/m/notes.txt"), QUrl("https://example.com/x.mp3"),
                QUrl::fromLocalFile("/m/a.b.MP3"), QUrl::fromLocalFile("/m/c.flac")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&l.z, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // `_hover` has three states: true for the upper lane, false for the lower and empty for no
    // drag, so its value is compared, not just its presence.
    EXPECT_EQ(l.z._hover, true);
    QDragMoveEvent move(QPoint(10, 90), Qt::CopyAction | Qt::MoveAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&l.z, &move);
    EXPECT_EQ(l.z._hover, false);
    QDropEvent drop(QPointF(10, 90), Qt::CopyAction | Qt::MoveAction, &md, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&l.z, &drop);
    EXPECT_FALSE(l.z._hover.has_value());
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.last().at(0).toString(), QStringLiteral("/m/a.b.MP3"));
    EXPECT_FALSE(dropped.last().at(1).toBool());

    QMimeData none;
    // A bare ".mp3" has no name before the suffix and "folder" has no suffix, so neither is
    // playable and the drag is refused on entry.
    none.setUrls({QUrl::fromLocalFile("/m/.mp3"), QUrl::fromLocalFile("/m/folder")});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&l.z, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(l.z._hover.has_value());
}
}  // namespace VELMORA_UNITY_ID
