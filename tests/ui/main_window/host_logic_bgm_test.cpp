// The background-music indicator: its state from the engine's fields, the pulse, the pill's and
// the tab's style sheets per state and alpha step, the tooltip, and the stepper's value.

#include "velmora/ui/main_window/engines/host_logic_bgm.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::host_logic;
using Json = velmora::json::Json;

TEST(BgmLogic, StateFromLevelHoldAndTracks) {
    struct Case {
        double level;
        bool held;
        bool tracks;
        const char* current;
        BgmState want;
    };
    const Case cases[] = {
        {0.51, false, true, "a.mp3", BgmState::Playing},
        {80.0, true, false, "", BgmState::Playing},     // still heard while a hold fades it out
        {0.5, false, true, "", BgmState::Waiting},      // exactly 0.5 is not playing
        {0.0, false, false, "a.mp3", BgmState::Waiting},  // a track on the deck, playlist empty
        {0.0, true, true, "a.mp3", BgmState::Off},      // held by the host
        {0.5, true, true, "", BgmState::Off},
        {0.0, false, false, "", BgmState::Off},         // nothing to play
    };
    for (const Case& c : cases)
        EXPECT_EQ(bgm_state(c.level, c.held, c.tracks, QString::fromLatin1(c.current)), c.want)
            << c.level << " " << c.held << " " << c.tracks << " " << c.current;
}

TEST(BgmLogic, PulseSwingsOnceEvery1600Ms) {
    EXPECT_NEAR(bgm_pulse(0.0), 0.5, 1e-12);
    EXPECT_NEAR(bgm_pulse(0.4), 1.0, 1e-12);
    EXPECT_NEAR(bgm_pulse(1.2), 0.0, 1e-12);
    EXPECT_NEAR(bgm_pulse(1.6 + 0.4), 1.0, 1e-12);
}

TEST(BgmLogic, LookPerStateInTheHouseColours) {
    const Json none = Json::object();
    // Brightest point: alpha 220, step 36, dark ink on the bright tab.
    BgmLook bright = bgm_look(BgmState::Playing, none, 1.0);
    EXPECT_EQ(bright.step, 36);
    EXPECT_EQ(bright.pill_css,
              QStringLiteral("QFrame#bgmPill { background: rgba(240,160,32,220); border: 2px solid #ffc05b; border-radius: 8px; }"));
    EXPECT_EQ(bright.tab_css, QStringLiteral("QTabBar#sectionTabs::tab:last { background: rgba(240,160,32,220); color: #15171c; "
                                             "border: 1px solid #ffc05b; border-bottom: 3px solid #ffc05b; border-radius: 6px; }"));
    // Dimmest point: alpha 70, white ink.
    BgmLook dim = bgm_look(BgmState::Playing, none, 0.0);
    EXPECT_EQ(dim.step, 11);
    EXPECT_TRUE(dim.pill_css.contains(QStringLiteral("rgba(240,160,32,70)")));
    EXPECT_TRUE(dim.tab_css.contains(QStringLiteral("color: #ffffff;")));
    // The ink turns dark above alpha 140: 140 keeps white, 142 is dark.
    EXPECT_TRUE(bgm_look(BgmState::Playing, none, 0.47).tab_css.contains(QStringLiteral("color: #ffffff;")));
    EXPECT_TRUE(bgm_look(BgmState::Playing, none, 0.48).tab_css.contains(QStringLiteral("color: #15171c;")));
    // Alphas 72 to 77 share a key (step 12); 78 starts the next.
    EXPECT_EQ(bgm_look(BgmState::Playing, none, 3.5 / 150.0), bgm_look(BgmState::Playing, none, 6.5 / 150.0));
    EXPECT_EQ(bgm_look(BgmState::Playing, none, 8.5 / 150.0).step, 13);

    BgmLook waiting = bgm_look(BgmState::Waiting, none, 0.9);
    EXPECT_EQ(waiting.step, 0);
    EXPECT_EQ(waiting.pill_css, QStringLiteral("QFrame#bgmPill { border: 2px solid #f0a020; border-radius: 8px; }"));
    EXPECT_EQ(waiting.tab_css, QStringLiteral("QTabBar#sectionTabs::tab:last { border: 1px solid #f0a020; "
                                              "border-bottom: 3px solid #f0a020; border-radius: 6px; }"));
    // The pulse is no part of a steady look's key.
    EXPECT_EQ(waiting, bgm_look(BgmState::Waiting, none, 0.1));

    BgmLook off = bgm_look(BgmState::Off, none, 0.9);
    EXPECT_EQ(off.pill_css, QStringLiteral("QFrame#bgmPill { border: 2px solid #8a90a2; border-radius: 8px; }"));
    EXPECT_TRUE(off.tab_css.isEmpty());
    EXPECT_FALSE(off == waiting);
}

TEST(BgmLogic, LookTakesTheThemeAndFallsBackPerEntry) {
    const Json theme = {{"accent", "#2080ff"}, {"accent_text", "#000011"}, {"muted_text", ""}};
    const BgmLook play = bgm_look(BgmState::Playing, theme, 1.0);
    EXPECT_TRUE(play.pill_css.contains(QStringLiteral("rgba(32,128,255,220)")));
    EXPECT_TRUE(play.tab_css.contains(QStringLiteral("color: #000011;")));
    EXPECT_TRUE(bgm_look(BgmState::Waiting, theme, 0).pill_css.contains(QStringLiteral("#2080ff")));
    // An empty entry falls back to the house colour; a theme that is no table too.
    EXPECT_TRUE(bgm_look(BgmState::Off, theme, 0).pill_css.contains(QStringLiteral("#8a90a2")));
    EXPECT_TRUE(bgm_look(BgmState::Waiting, Json(nullptr), 0).pill_css.contains(QStringLiteral("#f0a020")));
    // A named colour is written as Qt names it.
    EXPECT_TRUE(bgm_look(BgmState::Waiting, Json{{"accent", "red"}}, 0).pill_css.contains(QStringLiteral("#ff0000")));
}

TEST(BgmLogic, TooltipPerStateAndOpener) {
    EXPECT_EQ(bgm_tooltip(BgmState::Playing, QStringLiteral("Song"), false),
              QStringLiteral("Background music: playing  Song\nClick to switch to it (Ctrl+B)."));
    EXPECT_EQ(bgm_tooltip(BgmState::Playing, QString(), true),
              QStringLiteral("Background music: playing  \nClick to show or hide its window."));
    EXPECT_EQ(bgm_tooltip(BgmState::Waiting, QStringLiteral("x"), false),
              QStringLiteral("Background music: waiting for the singer to finish\nClick to switch to it (Ctrl+B)."));
    EXPECT_EQ(bgm_tooltip(BgmState::Off, QStringLiteral("x"), true),
              QStringLiteral("Background music: off\nClick to show or hide its window."));
}

TEST(BgmLogic, StepperValueDropsTheFraction) {
    EXPECT_EQ(bgm_stepper_value(Json{{"bgm_volume", 45.9}}), 45);
    EXPECT_EQ(bgm_stepper_value(Json{{"bgm_volume", "70"}}), 70);
    EXPECT_EQ(bgm_stepper_value(Json{{"bgm_volume", nullptr}}), 60);
    EXPECT_EQ(bgm_stepper_value(Json::object()), 60);
    EXPECT_EQ(bgm_stepper_value(Json(nullptr)), 60);
}
}  // namespace VELMORA_UNITY_ID
