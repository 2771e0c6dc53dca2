// The hover fade on real push buttons under the application's real style sheet: levels stepping
// tick by tick, reversals, buttons that must not light, buttons that go away, idle timers.

#include "velmora/config/defaults.h"
#include "velmora/config/theme.h"
#include "velmora/ui/widgets/hoverfx.h"
#include "velmora/ui/widgets/stepper.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::hoverfx::HoverFade;

namespace {

// Drives the hover fade by hand and checks the level each button carries in its "hl" property and
// the colour the style sheet paints for it. `enter` and `leave` send the events straight to a
// widget, so the real pointer need not be there. A test then calls `tick` to move the levels one
// step and `check_lit` to compare lit buttons with the real pointer, without running the event
// loop; only the last test leaves both to the timers. The HoverFade belongs to the application and
// is shared by all the tests, so each one starts by settling it.
void enter(QWidget* w) {
    const QPointF at(4, 4);
    QEnterEvent ev(at, at, w->mapToGlobal(at));
    QCoreApplication::sendEvent(w, &ev);
}

void leave(QWidget* w) {
    QEvent ev(QEvent::Leave);
    QCoreApplication::sendEvent(w, &ev);
}

// The button's "hl" as text; "" when the property is absent.
QString hl(const QWidget* b) {
    return b->dynamicPropertyNames().contains("hl") ? b->property("hl").toString() : QString();
}

// Samples the middle of the button near its top edge, above the centred caption, so that the
// background is measured and not a letter. RGB32 drops the alpha channel, which makes pixels
// comparable as plain values.
QRgb top_pixel(QWidget* b) {
    const QImage img = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return img.pixel(img.width() / 2, 3);
}

// Sums the differences of the three channels: (10, 20, 30) and (13, 16, 30) are 3 + 4 + 0 = 7
// apart.
int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

class HoverFx : public ::testing::Test {
protected:
    void SetUp() override {
        qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME()));
        fade = ui::hoverfx::install(qApp);
        ASSERT_NE(fade, nullptr);
        auto* row = new QHBoxLayout(&window);
        // Walks over the addresses of the two members so that one loop fills both. Adding a button
        // to the row makes the window its owner, so nothing here deletes it.
        for (auto** b : {&button, &other}) {
            *b = new QPushButton(QStringLiteral("Next Singer"));
            (*b)->setMinimumSize(120, 32);
            row->addWidget(*b);
        }
        tool = new QToolButton;
        row->addWidget(tool);
        window.move(100, 100);
        window.show();
        // Showing the window can light a button that happens to appear under the pointer; this
        // clears it before the test begins.
        settle();
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        // Parks the pointer outside the window, which stands at (100, 100), so the next test does
        // not begin with it over a button.
        QCursor::setPos(0, 0);
    }
    // Runs the pending ticks and checks until nothing fades and nothing is lit.
    void settle() {
        // The limit of 20 rounds ends the loop even when the pointer rests on a button and
        // `check_lit` rightly keeps it lit.
        for (int i = 0; i < 20 && (fade->fading() || fade->watch_timer()->isActive()); ++i) {
            fade->tick();
            fade->check_lit();
        }
    }
    // Brings an unlit button to the full level, and fails if STEPS ticks do not end at "4", the
    // highest level these tests know.
    void light(QPushButton* b) {
        enter(b);
        for (int i = 0; i < ui::hoverfx::STEPS; ++i) fade->tick();
        ASSERT_EQ(hl(b), QStringLiteral("4"));
    }
    // Returns the level after each of `n` ticks, with "" for a button that is back to unlit.
    QStringList ticks(QWidget* b, int n) {
        QStringList seen;
        for (int i = 0; i < n; ++i) {
            fade->tick();
            seen << hl(b);
        }
        return seen;
    }

    HoverFade* fade = nullptr;
    QWidget window;
    QPushButton* button = nullptr;
    QPushButton* other = nullptr;
    QToolButton* tool = nullptr;
};

TEST_F(HoverFx, LevelsStepInAndOutAndTheStyleSheetDrawsThem) {
    const QRgb accent = QColor(QString::fromStdString(config::DEFAULT_THEME()["accent"].get<std::string>())).rgb();
    // The unlit look goes in first, so the index equals the level: up[0] is unlit and up[4] fully
    // lit.
    std::vector<QRgb> up{top_pixel(button)};
    enter(button);
    EXPECT_TRUE(fade->is_lit(button));
    EXPECT_TRUE(fade->fade_timer()->isActive());
    EXPECT_TRUE(fade->watch_timer()->isActive());
    for (const char* level : {"1", "2", "3", "4"}) {
        fade->tick();
        EXPECT_EQ(hl(button), QString::fromLatin1(level));
        up.push_back(top_pixel(button));
    }
    // The tick that reaches the last level also ends the fade and stops its timer, although the
    // button stays lit.
    EXPECT_EQ(fade->fading(), 0);
    EXPECT_FALSE(fade->fade_timer()->isActive());
    for (size_t i = 1; i < up.size(); ++i)
        EXPECT_LT(distance(up[i], accent), distance(up[i - 1], accent)) << "level " << i << " is no nearer the accent";

    leave(button);
    EXPECT_FALSE(fade->is_lit(button));
    std::vector<QRgb> down;
    for (const char* level : {"3", "2", "1", ""}) {
        fade->tick();
        EXPECT_EQ(hl(button), QString::fromLatin1(level));
        down.push_back(top_pixel(button));
    }
    // `hl` gives "" for an empty property as well, so this makes sure that the property itself is
    // gone.
    EXPECT_FALSE(button->dynamicPropertyNames().contains("hl"));
    // The way down starts at level 3: down[0] pairs with up[3], and down[3] with the unlit up[0].
    for (size_t i = 0; i < down.size(); ++i) EXPECT_EQ(down[i], up[3 - i]) << "same level, other look";
    EXPECT_FALSE(fade->fade_timer()->isActive());
    EXPECT_EQ(hl(other), QString());
}

TEST_F(HoverFx, AFadeTurnsBackFromTheLevelItShows) {
    enter(button);
    EXPECT_EQ(ticks(button, 2), QStringList({"1", "2"}));
    // Left at level 2, the button goes to 1 and then to unlit; it neither finishes the way up nor
    // jumps.
    leave(button);
    EXPECT_EQ(ticks(button, 2), QStringList({"1", ""}));
    EXPECT_EQ(fade->fading(), 0);

    light(button);
    leave(button);
    enter(button);  // back before the next tick: no visible change
    EXPECT_EQ(ticks(button, 2), QStringList({"4", "4"}));
    EXPECT_EQ(fade->fading(), 0);
}

TEST_F(HoverFx, ButtonsThatMustNotLight) {
    other->setEnabled(false);
    enter(other);
    enter(tool);
    EXPECT_FALSE(fade->is_lit(other));
    EXPECT_EQ(fade->fading(), 0);
    EXPECT_FALSE(fade->fade_timer()->isActive());
    EXPECT_EQ(hl(other), QString());
    EXPECT_FALSE(tool->dynamicPropertyNames().contains("hl"));

    other->setEnabled(true);  // the pointer is elsewhere
    EXPECT_EQ(fade->fading(), 0);
    EXPECT_EQ(hl(other), QString());
}

TEST_F(HoverFx, DisablingOrHidingALitButtonFadesItOut) {
    light(button);
    button->setEnabled(false);
    EXPECT_FALSE(fade->is_lit(button));
    EXPECT_EQ(ticks(button, 4), QStringList({"3", "2", "1", ""}));

    button->setEnabled(true);
    light(other);
    // The level keeps stepping down while the button is hidden, so it does not come back lit when
    // shown again.
    other->hide();
    EXPECT_EQ(ticks(other, 4), QStringList({"3", "2", "1", ""}));
}

TEST_F(HoverFx, APointerThatLeftWithoutALeaveFadesOut) {
    // `light` only fakes the enter event, so the button is lit while the real pointer stands
    // outside the window: the state left behind when a Leave never arrives.
    QCursor::setPos(window.mapToGlobal(QPoint(-50, -50)));
    light(button);
    fade->check_lit();
    EXPECT_FALSE(fade->is_lit(button));
    EXPECT_FALSE(fade->watch_timer()->isActive());
    EXPECT_EQ(ticks(button, 4), QStringList({"3", "2", "1", ""}));

    light(other);  // a change of the application's state checks at once
    // Emitting the signal with the unchanged state tests the connection alone; no timer or tick
    // runs before the next line.
    Q_EMIT qApp->applicationStateChanged(QGuiApplication::applicationState());
    EXPECT_FALSE(fade->is_lit(other));
}

TEST_F(HoverFx, ThePointerOverAButtonOrItsChild) {
    auto* inner = new QLabel(QStringLiteral("x"), button);
    inner->setGeometry(2, 2, 30, 20);
    inner->show();
    window.activateWindow();
    ASSERT_TRUE(test::wait_until([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    // The label covers the button's left end, up to x = 32, so this point near the right edge is
    // on the button itself. The next position is on the label, which must count as the button too.
    QCursor::setPos(button->mapToGlobal(QPoint(button->width() - 10, button->height() / 2)));
    EXPECT_TRUE(HoverFade::cursor_on(button));
    EXPECT_FALSE(HoverFade::cursor_on(other));
    QCursor::setPos(inner->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(HoverFade::cursor_on(button));

    button->setEnabled(false);
    button->setEnabled(true);  // enabled under the pointer: lights
    EXPECT_TRUE(fade->is_lit(button));
    EXPECT_EQ(ticks(button, 1), QStringList({"1"}));
    fade->check_lit();  // still under the pointer: stays lit
    EXPECT_TRUE(fade->is_lit(button));
    button->hide();
    EXPECT_FALSE(HoverFade::cursor_on(button));
}

TEST_F(HoverFx, AButtonDeletedMidFadeIsDropped) {
    enter(button);
    fade->tick();
    // Deleted at level 1 with both timers in use: the next tick and the next check must each drop
    // the button without touching it.
    delete button;
    button = nullptr;
    fade->tick();
    EXPECT_EQ(fade->fading(), 0);
    EXPECT_FALSE(fade->fade_timer()->isActive());
    fade->check_lit();
    EXPECT_FALSE(fade->watch_timer()->isActive());
}

TEST_F(HoverFx, RestylingKeepsTheButtonsSizes) {
    // Qt writes a style sheet's min-width and max-height into the widget's own size limits. This
    // rule would therefore change them at level 1 unless the fade keeps the old limits.
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME()) +
                        QStringLiteral("\nQPushButton[hl=\"1\"] { min-width: 300px; max-height: 20px; }"));
    const QSize min = button->minimumSize(), max = button->maximumSize();
    enter(button);
    fade->tick();
    ASSERT_EQ(hl(button), QStringLiteral("1"));
    EXPECT_EQ(button->minimumSize(), min);
    EXPECT_EQ(button->maximumSize(), max);
}

TEST_F(HoverFx, ACheckedButtonStepsButShowsNoHighlight) {
    button->setCheckable(true);
    button->setChecked(true);
    const QRgb before = top_pixel(button);
    // `light` requires level 4, so the unchanged pixel comes from how the sheet draws a checked
    // button and not from a fade that never ran.
    light(button);
    EXPECT_EQ(top_pixel(button), before);
}

TEST_F(HoverFx, TheStepButtonsOfAVolumeLightToo) {
    auto* volume = new ui::StepVolume(0, 100, 50);
    window.layout()->addWidget(volume);
    settle();
    const QRgb before = top_pixel(volume->btn_up);
    light(volume->btn_up);
    EXPECT_NE(top_pixel(volume->btn_up), before);
}

TEST_F(HoverFx, InstallTwiceKeepsOneFilter) {
    EXPECT_EQ(ui::hoverfx::install(qApp), fade);
    // Being a child of the application is what lets the second `install` return the same object,
    // and why the fixture never deletes it.
    EXPECT_EQ(qApp->findChildren<HoverFade*>().size(), 1);
    EXPECT_EQ(fade->objectName(), QStringLiteral("_vlm_hoverfade"));
    EXPECT_EQ(ui::hoverfx::install(nullptr), nullptr);
}

TEST_F(HoverFx, TimersRunTheFadeByThemselves) {
    // The pointer stays over the button, so the watch keeps it lit while the timer fades it in.
    window.activateWindow();
    ASSERT_TRUE(test::wait_until([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    enter(button);
    ASSERT_TRUE(test::wait_until([&] { return hl(button) == QStringLiteral("4"); }));
    // The pointer has not moved, so this also shows that a button which was left is not lit again
    // just because the pointer is over it.
    leave(button);
    ASSERT_TRUE(test::wait_until([&] { return hl(button).isEmpty(); }));
    // The watch timer stops in a check of its own, which can come after the fade has ended, so
    // both timers are waited for.
    EXPECT_TRUE(test::wait_until([&] { return !fade->fade_timer()->isActive() && !fade->watch_timer()->isActive(); },
                                 5000));
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
