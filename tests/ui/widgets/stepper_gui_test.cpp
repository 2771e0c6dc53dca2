// The step volume control: values, bounds, tooltips and signals from a table of call sequences;
// holding a button; the level fill read back from a grab; the typing box answered for real.

#include "velmora/ui/widgets/stepper.h"
#include "velmora/ui/widgets/number_box.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::StepVolume;
using ui::WholeBox;

namespace {

// Builds a fresh StepVolume per test or table row and compares its state with literal
// expectations. The largest test drives control through a table: a row's constructor arguments
// make the stepper, a signal spy is attached, the row's action runs, and then number, buttons,
// signals and tooltips are checked together. The fill test works differently, sorting pixels of a
// grabbed label by colour and comparing their count with the value's share of the range. The
// typing test registers its answer to the dialog first and opens the dialog afterwards. Value,
// step and tooltip texts repeated here must change together with the control.
const QString HINT =
    QStringLiteral("Click \u2212 / + for small steps (hold to keep going). Double-click the number to type it.");

// Gives the value line that ends a button's tooltip. Only %1 is replaced, so the last percent sign
// stays: now(40) is "Now: 40%".
QString now(int v) { return QStringLiteral("Now: %1%").arg(v); }

// Constructor arguments of one row; fields left out keep these defaults, so {0, 100, 80} still
// steps by 2. The value is a double so that rows can pass fractions such as 55.9.
struct Made {
    int min = 0, max = 100;
    double value = 100;
    int step = 2;
};

// One row: how the stepper is made, what is done to it, and its whole visible state afterwards. A
// null act checks the constructor alone.
struct Case {
    const char* name;
    Made made;
    std::function<void(StepVolume&)> act;
    int value;
    bool down_enabled, up_enabled;
    int signals;       // valueChanged count
    // Compared only when signals is not 0; the 0 in silent rows is a filler.
    int last_signal;   // its last value (when any)
    QString own_tip;   // tooltip of the control and of the number
    QString button_tip;
};

TEST(StepVolume, CallsGiveValueLabelButtonsTooltipsAndSignals) {
    // Returns a callable holding its own copy of v, so table rows can name a value now and have it
    // set later.
    const auto set = [](double v) { return [v](StepVolume& s) { s.setValue(v); }; };
    // The two ways in round differently: setValue takes halves to the even neighbour (84.5 gives
    // 84, 85.5 gives 86), while the constructor cuts towards zero (55.9 gives 55, -0.5 gives 0).
    // An inverted range such as 10 to 5 collapses onto its minimum, which disables both buttons.
    const Case cases[] = {
        {"defaults", {}, nullptr, 100, true, false, 0, 0, "", now(100)},
        {"above the range clamps once", {0, 100, 80}, set(150), 100, true, false, 1, 100, "", now(100)},
        {"the same value is silent", {0, 100, 80}, set(80), 80, true, true, 0, 0, "", now(80)},
        {"half goes down to even", {0, 100, 80}, set(84.5), 84, true, true, 1, 84, "", now(84)},
        {"half goes up to even", {0, 100, 80}, set(85.5), 86, true, true, 1, 86, "", now(86)},
        {"not a number is ignored", {0, 100, 80}, set(std::nan("")), 80, true, true, 0, 0, "", now(80)},
        {"infinity is ignored", {0, 100, 80}, set(std::numeric_limits<double>::infinity()), 80, true, true, 0, 0, "",
         now(80)},
        {"huge value clamps", {0, 100, 80}, set(1e300), 100, true, false, 1, 100, "", now(100)},
        {"a click stops at the top", {0, 100, 98, 5}, [](StepVolume& s) { s.btn_up->click(); }, 100, true, false, 1, 100,
         "", now(100)},
        {"narrowing the range moves the value", {0, 100, 80}, [](StepVolume& s) { s.setRange(0, 50); }, 50, true, false,
         1, 50, "", now(50)},
        {"widening the range is silent", {}, [](StepVolume& s) { s.setRange(0, 150); }, 100, true, true, 0, 0, "",
         now(100)},
        {"inverted range pins the minimum", {0, 100, 80}, [](StepVolume& s) { s.setRange(10, 5); }, 10, false, false, 1,
         10, "", now(10)},
        {"inverted range from the constructor", {10, 5, 7}, nullptr, 10, false, false, 0, 0, "", now(10)},
        {"constructor cuts towards zero", {0, 100, 55.9}, nullptr, 55, true, true, 0, 0, "", now(55)},
        {"constructor cuts negatives towards zero", {-10, 10, -0.5}, nullptr, 0, true, true, 0, 0, "", now(0)},
        {"negative numbers", {-10, 10, 0}, set(-5), -5, true, true, 1, -5, "", now(-5)},
        {"a step of 0 from the constructor stays 0", {0, 100, 50, 0},
         [](StepVolume& s) {
             // With a step of 0 both clicks leave 50 in place and emit nothing, yet the buttons
             // stay enabled because 50 touches neither bound.
             s.btn_up->click();
             s.btn_down->click();
         },
         50, true, true, 0, 0, "", now(50)},
        {"setSingleStep raises 0 to 1", {0, 100, 50, 0},
         [](StepVolume& s) {
             // The constructor keeps a step of 0 but the setter does not, so this click moves 50
             // to 51.
             s.setSingleStep(0);
             s.btn_up->click();
         },
         51, true, true, 1, 51, "", now(51)},
        {"setSingleStep raises negatives to 1", {0, 100, 50},
         [](StepVolume& s) {
             // Taken as it is, a step of -3 would make the down button go up to 53; raised to 1 it
             // gives 49.
             s.setSingleStep(-3);
             s.btn_down->click();
         },
         49, true, true, 1, 49, "", now(49)},
        {"empty tooltip gives the hint", {}, [](StepVolume& s) { s.setToolTip(QString()); }, 100, true, false, 0, 0, HINT,
         HINT + "\n\n" + now(100)},
        {"tooltip, hint and value line", {0, 100, 60},
         [](StepVolume& s) {
             // The tooltip is set while the value is still 60, so the later setValue has to
             // rebuild the buttons' last line to read 40.
             s.setToolTip(QStringLiteral("Background music"));
             s.setValue(40);
         },
         40, true, true, 1, 40, "Background music\n\n" + HINT, "Background music\n\n" + HINT + "\n\n" + now(40)},
        {"a later tooltip replaces the earlier", {0, 100, 60},
         [](StepVolume& s) {
             // The hint must appear once after two calls, so the second text cannot be built on
             // the finished tooltip of the first.
             s.setToolTip(QStringLiteral("First"));
             s.setToolTip(QStringLiteral("Second"));
         },
         60, true, true, 0, 0, "Second\n\n" + HINT, "Second\n\n" + HINT + "\n\n" + now(60)},
        {"many changes keep one value line", {0, 100, 60},
         [](StepVolume& s) {
             // Three changes give three signals, but the tooltip holds only the line for 30;
             // appending a line per change would fail here.
             for (int v : {10, 20, 30}) s.setValue(v);
         },
         30, true, true, 3, 30, "", now(30)},
        {"blocked signals still redraw", {0, 100, 60},
         [](StepVolume& s) {
             // Blocking silences valueChanged only: the number, the tooltips and the disabled down
             // button must still follow the value to 0.
             s.blockSignals(true);
             s.setValue(0);
             s.blockSignals(false);
         },
         0, false, true, 0, 0, "", now(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepVolume s(c.made.min, c.made.max, c.made.value, c.made.step);
        // Attached after construction, so the count covers only what act causes.
        QSignalSpy spy(&s, &StepVolume::valueChanged);
        // Calling an empty std::function throws, hence the test for rows without an action.
        if (c.act) c.act(s);
        EXPECT_EQ(s.value(), c.value);
        EXPECT_EQ(s.lbl->text(), QStringLiteral("%1%").arg(c.value));
        EXPECT_EQ(s.btn_down->isEnabled(), c.down_enabled);
        EXPECT_EQ(s.btn_up->isEnabled(), c.up_enabled);
        // An ASSERT, because last() below needs a non-empty list; a wrong count ends the whole
        // test, later rows included.
        ASSERT_EQ(spy.count(), c.signals);
        if (c.signals) {
            EXPECT_EQ(spy.last().at(0).toInt(), c.last_signal);
        }
        // The control and its number share one text without the value line; the two buttons carry
        // the same text with that line added.
        EXPECT_EQ(s.toolTip(), c.own_tip);
        EXPECT_EQ(s.lbl->toolTip(), c.own_tip);
        EXPECT_EQ(s.btn_down->toolTip(), c.button_tip);
        EXPECT_EQ(s.btn_up->toolTip(), c.button_tip);
    }
}

TEST(StepVolume, ShapeAndCompactMode) {
    StepVolume s(0, 100, 60, 5);
    EXPECT_EQ(s.btn_down->text(), QStringLiteral("\u2212"));
    EXPECT_EQ(s.btn_up->text(), QStringLiteral("+"));
    EXPECT_EQ(s._step, 5);
    // The casts give the braced list a single element type, which the range-based for needs.
    for (QWidget* w : {(QWidget*)&s, (QWidget*)s.btn_down, (QWidget*)s.lbl, (QWidget*)s.btn_up})
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(s.btn_down->width(), 30);
    // A lower bound only, so the number may ask for more room.
    EXPECT_GE(s.lbl->minimumWidth(), 52);

    s.setToolTip(QStringLiteral("Karaoke"));
    s.set_compact(true);
    // isVisible() is false for a child of a window that is not shown, so without this call the
    // check for a hidden number would pass in either mode.
    s.show();
    EXPECT_FALSE(s.lbl->isVisible());
    EXPECT_EQ(s.btn_down->width(), 26);
    EXPECT_EQ(s.btn_up->width(), 26);
    s.setValue(35);
    // While the number is hidden, the buttons' tooltip is where the value can still be read, so it
    // has to follow changes in compact mode too.
    EXPECT_TRUE(s.btn_up->toolTip().endsWith("\n\n" + now(35)));
    // Leaving compact mode must bring back the number and the 30 pixel buttons and keep the 35 set
    // meanwhile.
    s.set_compact(false);
    EXPECT_TRUE(s.lbl->isVisible());
    EXPECT_EQ(s.btn_up->width(), 30);
    EXPECT_EQ(s.value(), 35);
}

TEST(StepVolume, ShortClickStepsOnceAndHoldingStopsAtTheBound) {
    StepVolume s(0, 100, 10, 2);
    s.show();
    QSignalSpy spy(&s, &StepVolume::valueChanged);
    // A press and release together make one step, 10 to 8, with one signal; stepping on both would
    // give 6.
    QTest::mouseClick(s.btn_down, Qt::LeftButton);
    EXPECT_EQ(s.value(), 8);
    EXPECT_EQ(spy.count(), 1);

    // Pressed without a release, so the button's repeat has to carry the value from 8 down to 0
    // while the wait runs.
    QTest::mousePress(s.btn_down, Qt::LeftButton);
    ASSERT_TRUE(test::wait_until([&] { return s.value() == 0; }, 10000));
    EXPECT_FALSE(s.btn_down->isEnabled());
    EXPECT_FALSE(s.btn_down->isDown());  // the repeat ended with the button
    // The late release reaches a button that is already disabled and must not add a step or a
    // signal.
    QTest::mouseRelease(s.btn_down, Qt::LeftButton);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(spy.count(), 5);  // 8, 6, 4, 2 and 0 above: each step reported once
    EXPECT_TRUE(s.btn_up->isEnabled());
}

// The colours of one row of the number's track, classified by the nearest expected colour
// over a black background.
struct FillRow {
    // Column counts: nearest to the normal fill, to the fill used above 100, and to the bare
    // track.
    int filled = 0, over = 0, track = 0;
};

// Renders the number at a fixed size and sorts one pixel row by colour. The level colours are
// translucent, so the window colour is set to black first, which makes the blended results
// predictable.
FillRow read_fill(StepVolume& s) {
    QPalette pal = s.palette();
    pal.setColor(QPalette::Window, Qt::black);
    s.setPalette(pal);
    s.resize(400, 40);
    // Resizing a widget that is not shown leaves its layout pending; activating it gives the label
    // its final width before the grab.
    s.layout()->activate();
    const QImage img = s.lbl->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Ordinary source-over blending per channel, on whatever colour is passed as under: a channel
    // of 200 at alpha 51 over 0 gives 200 * 0.2 = 40.
    const auto over_black = [](QRgb c, QColor under) {
        const double a = qAlpha(c) / 255.0;
        return QColor(int(std::lround(qRed(c) * a + under.red() * (1 - a))),
                      int(std::lround(qGreen(c) * a + under.green() * (1 - a))),
                      int(std::lround(qBlue(c) * a + under.blue() * (1 - a))));
    };
    const QColor track = over_black(ui::detail::LEVEL_TRACK, Qt::black);
    // The fill lies on top of the track, so it is blended over the track's result and not over
    // black.
    const QColor fill = over_black(ui::detail::LEVEL_FILL, track);
    const QColor hot = over_black(ui::detail::LEVEL_FILL_OVER, track);
    // Sum of the channel differences; it only has to rank three candidates, so blended edge pixels
    // still land in some class.
    const auto dist = [](QColor a, QRgb b) {
        return std::abs(a.red() - qRed(b)) + std::abs(a.green() - qGreen(b)) + std::abs(a.blue() - qBlue(b));
    };
    FillRow row;
    const int y = 4;  // inside the track, above the number
    // Six columns are left out at either end; a label 202 wide is scanned from 6 to 195, which is
    // 190 columns.
    for (int x = 6; x < img.width() - 6; ++x) {
        const QRgb p = img.pixel(x, y);
        const int dt = dist(track, p), df = dist(fill, p), dh = dist(hot, p);
        if (dt <= df && dt <= dh) ++row.track;
        else if (df <= dh) ++row.filled;
        else ++row.over;
    }
    return row;
}

TEST(StepVolume, FillShowsThePositionInTheRangeInItsColour) {
    struct Fill {
        int min, max, value;
        // Expected share of the range, (value - min) / (max - min): 100 in 50 to 150 is 0.5. The
        // inverted range has no extent and counts as 0.
        double frac;
        bool over;
    };
    const Fill cases[] = {
        {0, 100, 100, 1.0, false},  {0, 150, 101, 101.0 / 150, true}, {0, 200, 50, 0.25, false},
        {0, 150, 75, 0.5, false},   {10, 5, 10, 0.0, false},          {50, 150, 100, 0.5, false},
    };
    for (const Fill& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1..%2 at %3").arg(c.min).arg(c.max).arg(c.value).toStdString());
        StepVolume s(c.min, c.max, c.value);
        const FillRow row = read_fill(s);
        // A column falls into exactly one class, so the sum is the number of columns scanned.
        const int scanned = row.filled + row.over + row.track;
        // The track starts at x = 1 and the scan at x = 6.
        const double want = std::clamp((s.lbl->width() - 2) * c.frac - 5, 0.0, double(scanned));
        // For a label 202 wide, a share of 0.25 fills 200 * 0.25 = 50 columns, of which the scan
        // sees 45. The clamp covers both ends: an empty fill would give -5, a full one 195 where
        // only 190 are scanned.
        EXPECT_NEAR(double(c.over ? row.over : row.filled), want, 3.0);
        EXPECT_LE(c.over ? row.filled : row.over, 1);  // at most the blended edge pixel
    }
}

TEST(StepVolume, TypingBoxTakesAnExactValue) {
    struct Typed {
        const char* name;
        int start;
        int typed;  // -1: cancel
        int value;
        int signals;
    };
    // 500 is cut to 100 by the box itself, so the stepper receives a legal value. Accepting the
    // unchanged 60 must stay as silent as cancelling.
    const Typed cases[] = {
        {"a value in the range", 60, 42, 42, 1},
        {"the current value is silent", 60, 60, 60, 0},
        {"the box keeps the range", 60, 500, 100, 1},
        {"cancel changes nothing", 60, -1, 60, 0},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // The window owns the stepper and deletes it at the end of the round.
        auto* s = new StepVolume(0, 100, c.start, 2, &window);
        window.show();
        QSignalSpy spy(s, &StepVolume::valueChanged);
        QString title, label;
        // Starting at -1, which no row expects, makes the checks below fail if the dialog never
        // opens.
        int shown = -1, lo = -1, hi = -1;
        // Registered before the double click, because the values collected here are read right
        // after it.
        test::answer_modal<QDialog>([&](QDialog* box) {
            title = box->windowTitle();
            auto* number = box->findChild<WholeBox*>();
            ASSERT_NE(number, nullptr);
            label = box->findChild<QLabel*>()->text();
            shown = number->value();
            lo = number->minimum();
            hi = number->maximum();
            if (c.typed < 0) {
                // Rejects without touching the number; the return keeps accept() from running as
                // well.
                box->reject();
                return;
            }
            number->setValue(c.typed);
            box->accept();
        });
        QTest::mouseDClick(s->lbl, Qt::LeftButton);
        EXPECT_EQ(title, QStringLiteral("Volume"));
        EXPECT_EQ(label, QStringLiteral("Volume (0-100%):"));
        EXPECT_EQ(shown, c.start);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 100);
        EXPECT_EQ(s->value(), c.value);
        EXPECT_EQ(spy.count(), c.signals);
    }
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
