// The fixed blocks follow the text size, the live texts get room for their widest values, and
// Reset Layout brings the built-in arrangement back. The font is pinned to DejaVu Sans so the
// window's font height is known.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/waveform.h"

#include <QApplication>
#include <QDockWidget>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

class DocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        _font = QApplication::font();
        ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    }
    void TearDown() override {
        QApplication::setFont(_font);
        log::shutdown_logging();
    }
    int logged(const QString& text) { return test::read_log().mid(_log_start).count(text); }
    // Runs the event loop until the block heights pass the theme (or the lock) queued has run,
    // then until everything queued up to then has been handled.
    static void queued_pass_ran(MainWindow& w) {
        int passes = 0;
        test::probe(w).window_layout().on_block_heights_pass = [&] { ++passes; };
        const bool ran = test::wait_until([&] { return passes > 0; }, 30000);
        test::probe(w).window_layout().on_block_heights_pass = nullptr;
        ASSERT_TRUE(ran) << "no block heights pass ran";
        bool drained = false;
        QTimer::singleShot(0, &w, [&] { drained = true; });
        ASSERT_TRUE(test::wait_until([&] { return drained; }, 30000));
    }
    // The heights of the blocks and docks this pass sizes.
    static std::vector<int> sizes(MainWindow& w) {
        std::vector<int> out = {w.soundboard().pad_buttons()[0]->height(),
                                w.soundboard().meme_buttons()[0]->height(),
                                test::probe(w).pads_block()->height(),
                                test::probe(w).controls_block()->height(),
                                test::probe(w).widgets().strip.wave->maximumHeight(),
                                test::probe(w).widgets().song.btn_play->minimumWidth(),
                                test::probe(w).widgets().screens.btn_display->minimumWidth(),
                                test::probe(w).widgets().requests.btn_requests->minimumWidth()};
        for (const char* key : {"controls", "waveform", "soundboard"})
            out.push_back(test::probe(w).window_layout().docks().value(QString::fromLatin1(key))->maximumHeight());
        return out;
    }

    QFont _font;
    qsizetype _log_start = test::read_log().size();
};

}  // namespace

TEST_F(DocksTest, BlockHeightsFollowTheFontHeight) {
    struct Expected {
        int pad, meme, block, wave, title;
    };
    // By font height H, worked out by hand.
    const std::map<int, Expected> by_height = {
        {11, {36, 30, 82, 70, 25}},  {12, {36, 30, 82, 72, 26}},  {13, {36, 30, 82, 78, 27}},
        {14, {36, 30, 82, 84, 28}},  {15, {36, 30, 82, 90, 29}},  {16, {38, 32, 86, 96, 30}},
        {17, {40, 34, 90, 102, 31}}, {18, {43, 36, 95, 108, 32}}, {19, {45, 38, 99, 114, 33}},
        {20, {48, 40, 104, 120, 34}},
    };
    std::set<int> seen;
    for (int pt : {8, 9, 10, 11, 12, 13, 14, 15}) {
        test::HostWindow host(QByteArray(R"({"font_size": )") + QByteArray::number(pt) + "}");
        MainWindow& w = host.window();
        ASSERT_TRUE(test::hold_off_screen_pull_back(w));
        w.show();
        // Wide enough for every pad's text on one line (narrower, two-line pads are taller).
        w.resize(3000, 1000);
        ASSERT_NO_FATAL_FAILURE(queued_pass_ran(w));  // the pass queued by the theme ran with the themed font
        // Qt's dock layout narrows the maxima once it runs again (to its own title height), so
        // the sizes are read straight after a pass.
        test::probe(w).window_layout().apply_block_heights();
        // The waveform follows the window's font; the pads, their block and the two blocks' title
        // bars follow the blocks' own font (smaller above 12 pt: the test screen is short).
        const int h = w.fontMetrics().height();
        const int hb = test::probe(w).pads_block()->fontMetrics().height();
        EXPECT_EQ(test::probe(w).controls_block()->fontMetrics().height(), hb);
        const auto it = by_height.find(hb);
        const auto wit = by_height.find(h);
        if (it == by_height.end() || wit == by_height.end()) continue;
        seen.insert(h);
        Expected e = it->second;
        e.wave = wit->second.wave;
        // With the smaller blocks the title bars are slim grips (the allowance of a title-bar
        // widget of its own) and the waveform keeps its least height, for the rotation's sake.
        const bool compact = hb < h;
        if (compact) {
            e.wave = test::probe(w).widgets().strip.wave->minimumHeight();
            e.title = 6;
        }
        SCOPED_TRACE(testing::Message() << "pt " << pt << ", H " << h << ", blocks' H " << hb);
        auto fixed = [](QWidget* x) { return x->minimumHeight() == x->maximumHeight() ? x->maximumHeight() : -1; };
        for (QPushButton* p : w.soundboard().pad_buttons()) EXPECT_EQ(fixed(p), e.pad);
        for (QPushButton* m : w.soundboard().meme_buttons()) EXPECT_EQ(fixed(m), e.meme);
        EXPECT_EQ(fixed(test::probe(w).pads_block()), e.block);
        EXPECT_EQ(test::probe(w).pads_block()->layout()->contentsMargins(), QMargins(6, 6, 6, 6));
        EXPECT_EQ(test::probe(w).widgets().strip.wave->maximumHeight(), e.wave);
        const QHash<QString, QDockWidget*>& docks = test::probe(w).window_layout().docks();
        // Unlocked: Qt's title bars add the allowance, except on the waveform dock (never titled).
        EXPECT_EQ(docks.value(QStringLiteral("soundboard"))->maximumHeight(), e.block + e.title);
        EXPECT_EQ(docks.value(QStringLiteral("controls"))->maximumHeight(), test::probe(w).controls_block()->height() + e.title);
        EXPECT_EQ(docks.value(QStringLiteral("waveform"))->maximumHeight(), e.wave + 6);
        // Locked: every one of the three is its block + 6.
        test::probe(w).window_layout().set_layout_locked(true);
        test::probe(w).window_layout().apply_block_heights();
        EXPECT_EQ(docks.value(QStringLiteral("soundboard"))->maximumHeight(), e.block + 6);
        EXPECT_EQ(docks.value(QStringLiteral("controls"))->maximumHeight(), test::probe(w).controls_block()->height() + 6);
        EXPECT_EQ(docks.value(QStringLiteral("waveform"))->maximumHeight(), e.wave + 6);
        EXPECT_GT(docks.value(QStringLiteral("queue"))->maximumHeight(), 100000);  // no maximum here
    }
    EXPECT_GE(seen.size(), 4u) << "the pinned font should cover several font heights";
}

TEST_F(DocksTest, LiveTextsGetRoomForTheirWidestValues) {
    test::HostWindow host(QByteArray(R"({"font_size": 10})"));
    MainWindow& w = host.window();
    w.show();
    ASSERT_NO_FATAL_FAILURE(queued_pass_ran(w));
    auto bold_width = [](QWidget* on, const QString& text) {
        QFont f = on->font();
        f.setBold(true);
        return QFontMetrics(f).horizontalAdvance(text);
    };
    const int show_min = std::max({bold_width(test::probe(w).widgets().screens.btn_display, QStringLiteral("Singer Display: OFF")),
                                   bold_width(test::probe(w).widgets().screens.btn_display, QStringLiteral("Singer Display: ON")),
                                   bold_width(test::probe(w).widgets().transport.btn_next, test::probe(w).widgets().transport.btn_next->text())}) + 34 - 8;
    EXPECT_EQ(test::probe(w).widgets().screens.btn_display->minimumWidth(), show_min);
    EXPECT_EQ(test::probe(w).widgets().transport.btn_next->minimumWidth(), show_min);
    EXPECT_EQ(test::probe(w).widgets().requests.btn_requests->minimumWidth(), bold_width(test::probe(w).widgets().requests.btn_requests, QStringLiteral("📥 Requests (99)")) + 34);
    EXPECT_EQ(test::probe(w).widgets().song.lbl_sync->minimumWidth(), bold_width(test::probe(w).widgets().song.lbl_sync, QStringLiteral("-2000ms")) + 16);
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_item_tempo->minimumWidth(), test::probe(w).widgets().queue.lbl_item_tempo->maximumWidth());
    EXPECT_EQ(test::probe(w).widgets().song.lbl_time->minimumWidth(),
              test::probe(w).widgets().song.lbl_time->fontMetrics().horizontalAdvance(QStringLiteral("88:88 / 88:88  (-88:88)")) + 16);
    // The transport buttons share one height, and the show buttons take it too.
    EXPECT_EQ(test::probe(w).widgets().song.btn_play->minimumHeight(), test::probe(w).widgets().song.btn_play->maximumHeight());
    for (QPushButton* b : {test::probe(w).widgets().transport.btn_restart, test::probe(w).widgets().transport.btn_stop, test::probe(w).widgets().song.btn_mute, test::probe(w).widgets().transport.btn_next, test::probe(w).widgets().screens.btn_display})
        EXPECT_EQ(b->maximumHeight(), test::probe(w).widgets().song.btn_play->maximumHeight());
}

TEST_F(DocksTest, TheFirstFrameIsDrawnWithTheBlocksAtTheirFinalHeights) {
    // Narrow enough that the controls' rows wrap: how tall they are is known only once the
    // window is shown. A first frame drawn before that is drawn again at once, whole.
    test::HostWindow host(QByteArray(R"({"font_size": 12})"));
    MainWindow& w = host.window();
    w.resize(760, 640);
    // The heights of the blocks, and where every dock is drawn from top to bottom.
    auto drawn = [&w] {
        std::vector<int> out = {test::probe(w).controls_block()->height(), test::probe(w).pads_block()->height()};
        for (QDockWidget* dock : test::probe(w).window_layout().docks()) out.insert(out.end(), {dock->y(), dock->height()});
        return out;
    };
    struct FirstFrame : QObject {
        std::function<std::vector<int>()> drawn;
        std::optional<std::vector<int>> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && !seen) seen = drawn();
            return false;
        }
    } first;
    first.drawn = drawn;
    w.installEventFilter(&first);
    w.show();
    ASSERT_TRUE(test::wait_until([&] { return first.seen.has_value(); }, 30000));
    // The width watches' passes have run by now, and found nothing left to do.
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_GT(test::probe(w).controls_block()->height(), test::probe(w).controls_block()->sizeHint().height()) << "the rows should wrap";
    EXPECT_EQ(*first.seen, drawn());
    w.removeEventFilter(&first);
}

TEST_F(DocksTest, OneOutsidePassRunsTheNestedPassOnce) {
    test::HostWindow host(QByteArray(R"({"font_size": 10})"));
    MainWindow& w = host.window();
    w.show();
    ASSERT_NO_FATAL_FAILURE(queued_pass_ran(w));
    int passes = 0;
    test::probe(w).window_layout().on_block_heights_pass = [&] { ++passes; };
    test::probe(w).window_layout().apply_block_heights();
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(test::probe(test::probe(w).window_layout()).in_block_heights());
    const std::vector<int> first = sizes(w);
    test::probe(w).window_layout().apply_block_heights();
    EXPECT_EQ(sizes(w), first);
    // Entered while the flag is set, the widths pass does not start another.
    passes = 0;
    test::probe(test::probe(w).window_layout()).set_in_block_heights(true);
    test::probe(w).window_layout().fix_live_widths();
    EXPECT_EQ(passes, 0);
    test::probe(test::probe(w).window_layout()).set_in_block_heights(false);
}

TEST_F(DocksTest, FailureInTheNestedPassIsLoggedOnceAndTheOuterPassFinishes) {
    test::HostWindow host(QByteArray(R"({"font_size": 10})"));
    MainWindow& w = host.window();
    w.show();
    ASSERT_NO_FATAL_FAILURE(queued_pass_ran(w));
    int passes = 0;
    test::probe(w).window_layout().on_block_heights_pass = [&] {
        if (++passes == 2) throw std::runtime_error("inner pass broke");
    };
    for (const char* key : {"controls", "waveform", "soundboard"})
        test::probe(w).window_layout().docks().value(QString::fromLatin1(key))->setMaximumHeight(QWIDGETSIZE_MAX);
    test::probe(w).widgets().requests.btn_requests->setMinimumWidth(1);
    test::probe(w).window_layout().apply_block_heights();
    EXPECT_EQ(logged(QStringLiteral("fix live widths")), 1);
    EXPECT_FALSE(test::probe(test::probe(w).window_layout()).in_block_heights());
    // The widths pass stopped before the Requests button; the outer pass still sized the docks.
    EXPECT_EQ(test::probe(w).widgets().requests.btn_requests->minimumWidth(), 1);
    for (const char* key : {"controls", "waveform", "soundboard"})
        EXPECT_LT(test::probe(w).window_layout().docks().value(QString::fromLatin1(key))->maximumHeight(), 400) << key;
}

TEST_F(DocksTest, ResetBringsEveryDockBackAndKeepsTheLock) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        test::HostWindow host;
        MainWindow& w = host.window();
        w.show();
        QDockWidget* queue = test::probe(w).window_layout().docks().value(QStringLiteral("queue"));
        QDockWidget* rotation = test::probe(w).window_layout().docks().value(QStringLiteral("rotation"));
        QDockWidget* sound = test::probe(w).window_layout().docks().value(QStringLiteral("soundboard"));
        queue->setFloating(true);
        queue->move(1200, 500);
        rotation->close();
        w.removeDockWidget(sound);
        w.addDockWidget(Qt::LeftDockWidgetArea, sound);
        sound->show();
        test::probe(w).window_layout().set_layout_locked(locked);
        ASSERT_NO_FATAL_FAILURE(queued_pass_ran(w));
        test::probe(w).window_layout().reset_layout();
        EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Layout reset to default"));
        for (QDockWidget* d : test::probe(w).window_layout().docks()) {
            EXPECT_FALSE(d->isFloating()) << d->windowTitle().toStdString();
            EXPECT_TRUE(d->isVisible()) << d->windowTitle().toStdString();
        }
        EXPECT_EQ(w.dockWidgetArea(queue), Qt::RightDockWidgetArea);
        EXPECT_EQ(w.dockWidgetArea(rotation), Qt::RightDockWidgetArea);
        EXPECT_EQ(w.dockWidgetArea(sound), Qt::BottomDockWidgetArea);
        EXPECT_EQ(host.settings().get("layout_locked"), json::Json(locked));
        EXPECT_EQ(rotation->features() == QDockWidget::NoDockWidgetFeatures, locked);
        EXPECT_EQ(rotation->titleBarWidget() != nullptr, locked);
    }
}
}  // namespace VELMORA_UNITY_ID

