// The background-music pill offscreen: wheel events of every size step the volume once each,
// wherever over the pill they land; clicks still reach the button and the stepper; the host
// window's glow sheet finds the pill by its object name.

#include "velmora/ui/bgm_window/pill.h"
#include "velmora/ui/widgets/stepper.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui;
using velmora::ui::bgm_window::BgmPill;

namespace {

struct Pill {
    explicit Pill(int start) {
        button = new QPushButton(QStringLiteral("🎵 BGM"));
        stepper = new StepVolume(0, 100, start, 5);
        pill = std::make_unique<BgmPill>(button, stepper);
        pill->show();
    }
    QPushButton* button;
    StepVolume* stepper;
    std::unique_ptr<BgmPill> pill;
};

// A wheel event as the system delivers it to `to`: spontaneous, so Qt passes it up from a child
// that leaves it unhandled (sendEvent would mark it synthetic, and those are not passed up).
void wheel(QWidget* to, QPoint angle) {
    const QPointF at(2, 2);
    QWheelEvent ev(at, to->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&ev);
    qApp->notify(to, &ev);
}

}  // namespace

TEST(BgmPill, EachWheelEventIsOneStep) {
    struct Case {
        const char* name;
        int start;
        std::vector<QPoint> turns;
        int want;
        int signals;  // valueChanged emitted
    };
    const Case cases[] = {
        {"up from 97 to the top", 97, {{0, 120}}, 100, 1},
        {"down from 3 to the bottom", 3, {{0, -120}}, 0, 1},
        {"up at the top: no signal", 100, {{0, 120}}, 100, 0},
        {"down at the bottom", 0, {{0, -120}, {0, -120}}, 0, 0},
        {"sideways", 50, {{120, 0}, {-120, 0}}, 50, 0},
        {"ten small touchpad events", 40, std::vector<QPoint>(10, QPoint(0, 12)), 90, 10},
        {"a big turn is still one step", 40, {{0, 720}}, 45, 1},
        {"down then up", 40, {{0, -30}, {0, 30}}, 40, 2},
    };
    for (const Case& c : cases) {
        Pill p(c.start);
        QSignalSpy changed(p.stepper, &StepVolume::valueChanged);
        for (const QPoint& t : c.turns) wheel(p.pill.get(), t);
        EXPECT_EQ(p.stepper->value(), c.want) << c.name;
        EXPECT_EQ(changed.count(), c.signals) << c.name;
    }
}

TEST(BgmPill, WheelOverItsPartsTurnsTheVolumeAndGoesNoFurther) {
    QWidget host;
    auto* button = new QPushButton(QStringLiteral("🎵 BGM"));
    auto* stepper = new StepVolume(0, 100, 60, 5);
    new BgmPill(button, stepper, &host);
    struct Counter : QObject {
        int wheels = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Wheel) ++wheels;
            return false;
        }
    } reached_host;
    host.installEventFilter(&reached_host);
    host.show();
    wheel(button, {0, 120});
    wheel(stepper->btn_up, {0, 120});
    wheel(stepper->lbl, {0, -120});
    wheel(stepper->btn_down, {0, 120});
    wheel(stepper, {0, 120});
    EXPECT_EQ(stepper->value(), 75);
    EXPECT_EQ(reached_host.wheels, 0);
}

TEST(BgmPill, LayoutAndClicks) {
    Pill p(60);
    EXPECT_EQ(p.pill->objectName(), QStringLiteral("bgmPill"));
    EXPECT_EQ(p.pill->stepper, p.stepper);
    EXPECT_EQ(p.button->parent(), p.pill.get());
    EXPECT_EQ(p.stepper->parent(), p.pill.get());
    auto* row = p.pill->layout();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentsMargins(), QMargins(3, 2, 3, 2));
    EXPECT_EQ(row->spacing(), 3);
    EXPECT_EQ(row->indexOf(p.button), 0);
    EXPECT_EQ(row->indexOf(p.stepper), 1);

    QSignalSpy clicked(p.button, &QPushButton::clicked);
    QTest::mouseClick(p.button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(p.stepper->btn_up, Qt::LeftButton);
    EXPECT_EQ(p.stepper->value(), 65);
    QTest::mouseClick(p.stepper->btn_down, Qt::LeftButton);
    QTest::mouseClick(p.stepper->btn_down, Qt::LeftButton);
    EXPECT_EQ(p.stepper->value(), 55);
}

TEST(BgmPill, TheGlowSheetFindsThePillByName) {
    const struct {
        const char* sheet;
        bool glows;
    } cases[] = {
        {"QFrame#bgmPill { background: #f0a020; border: 2px solid #ffd070; border-radius: 8px; }", true},
        {"QFrame#otherPill { background: #f0a020; }", false},
        {"", false},
    };
    for (const auto& c : cases) {
        Pill p(60);
        p.pill->setStyleSheet(QString::fromLatin1(c.sheet));
        p.pill->adjustSize();
        const QImage img = p.pill->grab().toImage();
        // Inside the border, in the margin left of the button.
        const QColor inside = img.pixelColor(3, img.height() / 2);
        EXPECT_EQ(inside == QColor("#f0a020"), c.glows) << c.sheet << " " << inside.name().toStdString();
        // The children keep their own look: the button is not painted over.
        EXPECT_NE(img.pixelColor(p.button->geometry().center()), QColor("#f0a020")) << c.sheet;
    }
}
}  // namespace VELMORA_UNITY_ID
