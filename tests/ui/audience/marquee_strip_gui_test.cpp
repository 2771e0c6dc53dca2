// The marquee strip with its ticker drawn inside it: what it hands on, how the ticker follows
// the strip's size and visibility, and the shutdown at quit.

#include "velmora/display/vblank.h"
#include "velmora/ui/audience/marquee.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "tests/support/vblank_script.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MarqueeStrip;

// Nothing is shown in this test: values go in through the strip and are read back from the ticker
// directly, without events being processed.
TEST(MarqueeStrip, HandsTextColoursAndSpeedToItsTicker) {
    MarqueeStrip strip;
    ui::MarqueeWidget* ticker = strip.ticker();
    // An assertion that ends the test, since the lines below dereference the ticker.
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(strip.testAttribute(Qt::WA_NativeWindow));
    EXPECT_EQ(strip.layout()->contentsMargins(), QMargins());
    EXPECT_EQ(strip.layout()->indexOf(ticker), 0);
    EXPECT_EQ(strip.text, QString());
    EXPECT_EQ(ticker->bg.name(), QStringLiteral("#000000"));
    EXPECT_EQ(ticker->fg.name(), QStringLiteral("#ffd54f"));
    EXPECT_DOUBLE_EQ(strip.speed(), 2.0);

    strip.set_text(QStringLiteral("Singers: 9"));
    EXPECT_EQ(ticker->text, QStringLiteral("Singers: 9"));
    strip.set_text(QStringLiteral("Singers: 10"));  // the ticker decides that this one waits
    // The strip stores the newest text at once, even while its ticker still holds it back in
    // `_pending`.
    EXPECT_EQ(strip.text, QStringLiteral("Singers: 10"));
    EXPECT_EQ(ticker->_pending, QStringLiteral("Singers: 10"));
    strip.set_text(QStringLiteral("Singers: 10"));  // unchanged: not handed on again
    EXPECT_EQ(ticker->_pending, QStringLiteral("Singers: 10"));

    strip.set_colors(QStringLiteral("#101820"), QStringLiteral("#f0f0f0"));
    EXPECT_EQ(ticker->bg.name(), QStringLiteral("#101820"));
    EXPECT_EQ(ticker->fg.name(), QStringLiteral("#f0f0f0"));

    struct Case {
        double set, strip, ticker;
    };
    // The order matters, as each speed is compared with the one left by the case before: 2.0000005
    // is only 5e-7 from the initial 2.0 and is dropped, 3.25 is taken, 3.2500009 is 9e-7 from it
    // and is dropped, and 1.0 is taken.
    for (const Case& c : {Case{2.0000005, 2.0, 2.0}, Case{3.25, 3.25, 3.25}, Case{3.2500009, 3.25, 3.25}, Case{1.0, 1.0, 1.0}}) {
        // Set by name through Qt's property system. If "speed" were not a declared property, this
        // would only add a dynamic one and `speed()` would stay at 2.0.
        strip.setProperty("speed", c.set);
        EXPECT_DOUBLE_EQ(strip.speed(), c.strip) << c.set;
        EXPECT_DOUBLE_EQ(ticker->speed, c.ticker) << c.set;
    }
}

TEST(MarqueeStrip, TickerFillsTheStripAndFollowsItsVisibility) {
    auto script = test::VBlankScript::make();
    script->put_every_window_on(2);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes all spare height, so the strip stays at the bottom with its fixed height.
    layout->addStretch(1);
    auto* strip = new MarqueeStrip(&window);
    layout->addWidget(strip);
    // Installed before the window is shown, because the ticker must have a running clock right
    // after `show()`. The lambda holds its own copy of `script`, and the clock belongs to the
    // parent it is given.
    strip->ticker()->make_clock = [script](QObject* parent) { return new display::VBlankClock(script->ops(), parent); };
    strip->set_text(QStringLiteral("Up next: Ann"));
    strip->setFixedHeight(108);
    window.resize(1920, 1080);
    window.show();
    ui::MarqueeWidget* ticker = strip->ticker();
    EXPECT_EQ(ticker->geometry(), strip->rect());
    EXPECT_EQ(ticker->height(), 108);
    ASSERT_TRUE(ticker->isVisible());
    ASSERT_NE(ticker->_vb, nullptr);
    EXPECT_TRUE(ticker->_vb->running());

    strip->setFixedHeight(60);
    window.resize(1280, 720);
    // The layout reacts to the new fixed height through a posted event, which has to be delivered
    // before the geometry is read: width 1280 from the window, height 60 from the strip.
    QCoreApplication::processEvents();
    EXPECT_EQ(ticker->geometry(), QRect(0, 0, 1280, 60));

    strip->setVisible(false);
    EXPECT_FALSE(ticker->isVisible());
    // The clock object outlives the hiding; it only stops, and runs again once the strip is shown.
    EXPECT_FALSE(ticker->_vb->running());
    strip->setVisible(true);
    EXPECT_TRUE(ticker->isVisible());
    EXPECT_TRUE(ticker->_vb->running());

    // At quit the ticker and its clock go; the strip goes on storing what it is given.
    QPointer<ui::MarqueeWidget> gone = ticker;
    // The signal is private to QCoreApplication, so it is invoked by name. The direct call returns
    // after the directly connected slots have run, and the ticker must be gone by then without a
    // turn of the event loop. From here on `ticker` dangles; use `gone` or `strip->ticker()`.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(strip->ticker(), nullptr);
    // With `ticker()` now null, each of these calls must cope without one.
    strip->set_text(QStringLiteral("Good night"));
    strip->set_colors(QStringLiteral("#000000"), QStringLiteral("#ffffff"));
    strip->set_speed(4.0);
    strip->setVisible(false);
    strip->setVisible(true);
    EXPECT_EQ(strip->text, QStringLiteral("Good night"));
    script->let_through(3);
    script->finish();
}
}  // namespace VELMORA_UNITY_ID
