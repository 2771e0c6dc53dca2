// The onboarding colour map and the two shared button looks.

#include "velmora/config/defaults.h"
#include "velmora/ui/onboarding/style.h"
#include "velmora/ui/onboarding/tour_geometry.h"

#include <QColor>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::onboarding;
using json::Json;

namespace {

// Flattens the default theme into the map type that _theme returns, so whole maps can be compared.
// Each default value must be a string, as get would throw on another type.
Colours defaults() {
    Colours out;
    for (auto it = config::DEFAULT_THEME().begin(); it != config::DEFAULT_THEME().end(); ++it)
        out.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    return out;
}

}  // namespace

TEST(OnboardingTheme, WindowColoursLieOverTheDefaults) {
    const Colours d = defaults();
    // Pins the number of default colours. A new default has to be counted here as well.
    ASSERT_EQ(d.size(), 21);
    struct Case {
        const char* name;
        Json theme;
        Colours want;
    };
    // The wanted maps start as full copies of the defaults, so a case also fails when _theme drops
    // or alters a key the window did not give.
    Colours accent_only = d;
    accent_only["accent"] = "#123456";
    Colours extra = d;
    extra["glow"] = "#abcdef";
    extra["text"] = "#000000";
    // String values replace or extend the defaults, including keys the defaults lack. A theme that
    // is no object, or a value that is no string, falls back: an accent of 5 leaves the default
    // accent.
    const Case cases[] = {
        {"accent only", Json{{"accent", "#123456"}}, accent_only},
        {"extra key kept", Json{{"glow", "#abcdef"}, {"text", "#000000"}}, extra},
        {"empty object", Json::object(), d},
        {"no theme yet", Json(), d},
        {"not an object", Json::array({"#ffffff"}), d},
        {"a value that is no colour text", Json{{"accent", 5}}, d},
    };
    for (const Case& c : cases) EXPECT_EQ(_theme(c.theme), c.want) << c.name;
    // The cast picks the overload that takes a host. A null host gives the plain defaults.
    EXPECT_EQ(_theme(static_cast<ui::onboarding::OnboardingHost*>(nullptr)), d);

    // Each call makes its own map; changing one touches neither the defaults nor later maps.
    Colours first = _theme(Json{{"accent", "#123456"}});
    first["accent"] = "#ffffff";
    EXPECT_EQ(_theme(Json{{"accent", "#123456"}})["accent"], "#123456");
    EXPECT_EQ(defaults(), d);
}

TEST(OnboardingButtons, AccentAndLinkLooks) {
    const Colours t = _theme(Json());
    // The button is made without a parent, so the test has to own it.
    std::unique_ptr<QPushButton> accent(_accent_btn("Go", t));
    const QString hover = QColor("#f0a020").lighter(115).name();
    EXPECT_EQ(accent->text(), "Go");
    EXPECT_EQ(accent->styleSheet(),
              "QPushButton { background:#f0a020; color:#15171c; font-weight:bold; border:none; border-radius:6px; "
              "padding:9px 16px; }QPushButton:hover { background:" +
                  hover + "; }");
    // Makes sure the expected hover shade is really a different colour; otherwise the style check
    // above could not tell hover from rest.
    EXPECT_NE(hover, "#f0a020");
    EXPECT_FALSE(accent->isFlat());
    EXPECT_FALSE(accent->isDefault());
    EXPECT_EQ(accent->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(accent->parent(), nullptr);

    std::unique_ptr<QPushButton> link(_link_btn("Skip", t));
    EXPECT_EQ(link->styleSheet(),
              "QPushButton { background:transparent; border:none; color:#8a90a2; padding:6px; }"
              "QPushButton:hover { color:#e8eaf0; text-decoration: underline; }");
    EXPECT_TRUE(link->isFlat());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    // The hover shade follows the accent of the map given.
    Colours blue = t;
    blue["accent"] = "#2050c0";
    std::unique_ptr<QPushButton> b(_accent_btn("Go", blue));
    EXPECT_TRUE(b->styleSheet().contains("hover { background:" + QColor("#2050c0").lighter(115).name() + "; }"));
    EXPECT_TRUE(b->styleSheet().startsWith("QPushButton { background:#2050c0;"));
}

TEST(TourCardPosition, BesideTheHoleInsideTheMargins) {
    struct Case {
        const char* name;
        int W, H, cw, ch;
        QRect hole;
        QPoint want;
    };
    // The sides are tried in the order below, above, right, left, with 14 px added to the hole's
    // last row or column and a 10 px margin to the overlay's edge. In the first row the hole ends
    // at y 79, so the card starts at 93. In the second, 773 is clamped to 640, which overlaps the
    // hole, so the card goes above: 700 - 150 - 14 = 536. With no free side it sits 24 px inside
    // the hole's lower right corner: 1189 - 380 - 24 = 785.
    const Case cases[] = {
        {"below", 1200, 800, 380, 150, QRect(100, 50, 200, 30), {100, 93}},
        {"above: below is clamped into the hole", 1200, 800, 380, 150, QRect(100, 700, 200, 60), {100, 536}},
        {"right: below and above overlap once clamped", 1200, 800, 380, 150, QRect(10, 10, 300, 780), {323, 10}},
        {"left", 1200, 800, 380, 150, QRect(900, 100, 290, 600), {506, 100}},
        {"no free side", 1200, 800, 380, 150, QRect(10, 10, 1180, 780), {785, 615}},
        {"no hole: centred", 1200, 800, 380, 150, QRect(), {410, 325}},
        {"odd height rounds down", 1200, 801, 380, 150, QRect(), {410, 325}},
        {"narrow overlay: centring goes negative", 300, 800, 380, 150, QRect(), {-40, 325}},
        {"odd negative rounds towards minus infinity", 299, 800, 380, 150, QRect(), {-41, 325}},
        {"too narrow for both margins: x is 10", 390, 800, 380, 150, QRect(100, 50, 200, 30), {10, 93}},
        {"hole's last row counts: card starts one row below plus the gap", 1200, 800, 380, 150,
         QRect(0, 0, 100, 1), {10, 14}},
    };
    for (const Case& c : cases) EXPECT_EQ(card_position(c.W, c.H, c.cw, c.ch, c.hole), c.want) << c.name;
}

// The card leaves in sight the widget the step sends the host to, besides the hole: a library
// hole on the left with the rotation on its right put the card over the rotation.
TEST(TourCardPosition, LeavesTheStepsOtherTargetInSight) {
    struct Case {
        const char* name;
        QRect hole, in_sight;
        QPoint want;
    };
    const QRect library(10, 60, 900, 600);
    // The hole has to stay free first, the other target second. In the second row the card at x 10
    // would cover the target, so it lines up with the hole's right edge instead: 909 - 380 + 1 =
    // 530. In the last row the lower right corner would put the card at x 1085, over the target,
    // so it takes the lower left: 10 + 24 = 34.
    const Case cases[] = {
        {"right of the hole covered the rotation: below it", library, QRect(930, 60, 560, 400), {10, 673}},
        {"below at the start covers it: below at the hole's end", library, QRect(10, 680, 400, 200), {530, 673}},
        {"no side is free of it: the side that leaves the hole alone", QRect(10, 10, 1480, 600),
         QRect(10, 620, 1480, 270), {10, 623}},
        {"no free side at all: the corner inside the hole that leaves it clear", QRect(10, 10, 1480, 880),
         QRect(1000, 500, 400, 300), {34, 715}},
    };
    for (const Case& c : cases) {
        // The overlay is 1500 x 900 here, so y can reach 900 - 150 - 10 = 740 before clamping. The
        // expected 673 and 623 are therefore plain positions below the hole.
        const QPoint at = card_position(1500, 900, 380, 150, c.hole, c.in_sight);
        EXPECT_EQ(at, c.want) << c.name;
    }
}
}  // namespace VELMORA_UNITY_ID
