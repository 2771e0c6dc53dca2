// The host window placing its audience screens on two monitors (a 1920 x 1080 desk at 0,0 and
// a 1280 x 720 TV beside it at 1920,0; the program's environment gives the offscreen platform
// that layout): the stored monitors, full screen where a window was dragged, and back to
// ordinary windows. No players run.

#include "tests/support/host_window.h"
#include "velmora/base/json.h"
#include "velmora/config/settings.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "tests/support/probes.h"

#include <QFile>
#include <QRect>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;
using ui::OutputWindow;

namespace {

const QString kMade = QStringLiteral(
    "Singer screen is full screen with no title bar. Video > Reset Singer Screen Position makes it a normal window "
    "again.");
const QString kAlready =
    QStringLiteral("The singer screen is already full screen. Drag the window onto the TV first if it isn't there.");

json::Json outputs_setting(int s0, int s1, int s2) {
    return json::Json::array({json::Json{{"enabled", true}, {"screen", s0}}, json::Json{{"enabled", true}, {"screen", s1}},
                              json::Json{{"enabled", true}, {"screen", s2}}});
}

// What `place` makes of a stored index after the host window's own rule.
int expected_screen(MainWindow& w, int stored) {
    const int idx = test::probe(w).window_layout().safe_screen(stored);
    return idx >= 0 && idx < QGuiApplication::screens().size() ? idx : -1;
}

// The `outputs` record as the settings file holds it (null while no file was written).
json::Json saved_outputs(test::HostWindow& host) {
    host.settings().flush();
    QFile f(host.settings().path());
    if (!f.open(QIODevice::ReadOnly)) return json::Json();
    const json::Json data = json::loads(f.readAll());
    return data.is_object() && data.contains("outputs") ? data["outputs"] : json::Json();
}

class AudiencePlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the program runs with a two-monitor layout";
        host = std::make_unique<test::HostWindow>();
        w = &host->window();
        w->move(100, 100);
    }
    void make_all() {
        for (int i = 0; i < 3; ++i) audience().create_output(i);
    }
    ui::AudienceScreens& audience() { return test::probe(*w).audience_screens(); }
    std::unique_ptr<test::HostWindow> host;
    MainWindow* w = nullptr;
};

}  // namespace

// Each window goes where its record says (a monitor that is gone gives an ordinary window),
// and the page decision follows; nothing is saved.
TEST_F(AudiencePlacement, PlaceOutputsFollowsTheStoredMonitors) {
    // No windows: only the decision.
    audience().place_outputs();
    EXPECT_EQ(test::probe(*w).widgets().screens.preview_idle->text(), QStringLiteral("Nothing playing - desktop visible"));

    test::probe(*w).app_settings().set("outputs", outputs_setting(1, -1, 0));
    make_all();
    for (const auto& [stored, i] : std::vector<std::pair<std::array<int, 3>, int>>{
             {{1, -1, 0}, 0}, {{0, 1, -1}, 1}, {{7, 1, 1}, 2}}) {
        SCOPED_TRACE(i);
        test::probe(*w).app_settings().set("outputs", outputs_setting(stored[0], stored[1], stored[2]));
        audience().place_outputs();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(audience().outputs()[k]->screen_index, expected_screen(*w, stored[k])) << k;
    }
    // A record without its monitor is an ordinary window.
    test::probe(*w).app_settings().set("outputs", json::Json::parse(R"([{"enabled":true,"screen":1},{"enabled":true},{}])"));
    audience().place_outputs();
    EXPECT_EQ(audience().outputs()[0]->screen_index, expected_screen(*w, 1));
    EXPECT_EQ(audience().outputs()[1]->screen_index, -1);
    EXPECT_EQ(audience().outputs()[2]->screen_index, -1);
    // The TV went on the TV's full area.
    if (audience().outputs()[0]->screen_index == 1) {
        EXPECT_EQ(audience().outputs()[0]->geometry(), QRect(1920, 0, 1280, 720));
    }
    EXPECT_NE(saved_outputs(*host), test::probe(*w).app_settings()[std::string("outputs")]);
}

// A window dragged onto the TV goes full screen there and its monitor is saved; one whose centre
// lies on no monitor is skipped; one already full screen stays where it is.
TEST_F(AudiencePlacement, FullScreenHereMakesSkipsAndKeeps) {
    // No windows: the "already" text.
    audience().fullscreen_output_here();
    EXPECT_EQ(w->statusBar()->currentMessage(), kAlready);

    test::probe(*w).app_settings().set("outputs", outputs_setting(-1, -1, -1));
    make_all();
    OutputWindow* on_tv = audience().outputs()[0];
    OutputWindow* lost = audience().outputs()[1];
    OutputWindow* full = audience().outputs()[2];
    on_tv->setGeometry(2100, 100, 640, 360);
    lost->setGeometry(9000, 9000, 640, 360);
    full->place(0);
    ASSERT_EQ(full->screen_index, 0);

    audience().fullscreen_output_here();
    EXPECT_EQ(on_tv->screen_index, 1);
    EXPECT_EQ(on_tv->geometry(), QRect(1920, 0, 1280, 720));
    EXPECT_EQ(lost->screen_index, -1);
    EXPECT_EQ(full->screen_index, 0);
    EXPECT_EQ(w->statusBar()->currentMessage(), kMade);
    const json::Json saved = saved_outputs(*host);
    ASSERT_TRUE(saved.is_array());
    EXPECT_EQ(saved[0]["screen"], 1);
    EXPECT_EQ(saved[1]["screen"], -1);
    EXPECT_EQ(saved[2]["screen"], -1);  // full screen already: its record is left alone
    EXPECT_EQ(saved[0]["enabled"], true);

    // Nothing left to make: the "already" text, nothing saved again.
    test::probe(*w).app_settings().set("outputs", outputs_setting(-1, -1, -1));
    audience().fullscreen_output_here();
    EXPECT_EQ(w->statusBar()->currentMessage(), kAlready);
    EXPECT_EQ(saved_outputs(*host)[0]["screen"], 1);
}

// Reset brings every screen back as an ordinary window on the primary monitor; hidden screens
// stay hidden and switch the Singer Display on; the status counts the windows.
TEST_F(AudiencePlacement, ResetBringsScreensBackAsWindows) {
    audience().reset_output_windows();
    EXPECT_EQ(w->statusBar()->currentMessage(),
              QStringLiteral("Singer screen moved back onto this monitor. Drag it where you want it, or use Re-place "
                             "Video Outputs on Monitors."));

    test::probe(*w).app_settings().set("outputs", outputs_setting(1, 1, -1));
    audience().create_output(0);
    audience().create_output(1);
    ASSERT_EQ(audience().outputs()[0]->screen_index, expected_screen(*w, 1));
    test::probe(*w).widgets().screens.btn_display->setChecked(false);
    ASSERT_FALSE(audience().display_on());
    audience().reset_output_windows();
    for (int i = 0; i < 2; ++i) {
        OutputWindow* o = audience().outputs()[i];
        EXPECT_EQ(o->screen_index, -1);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(o->geometry())) << i;
        EXPECT_FALSE(o->windowFlags() & Qt::FramelessWindowHint) << i;
    }
    EXPECT_TRUE(audience().display_on());
    EXPECT_TRUE(test::probe(*w).widgets().screens.btn_display->isChecked());
    EXPECT_EQ(test::probe(*w).widgets().screens.btn_display->text(), QStringLiteral("Singer Display: ON"));
    EXPECT_EQ(w->statusBar()->currentMessage(),
              QStringLiteral("Singer screens moved back onto this monitor. Drag it where you want it, or use Re-place "
                             "Video Outputs on Monitors."));
    // The stored monitors are untouched.
    EXPECT_EQ(host->settings()[std::string("outputs")][0]["screen"], 1);
}
}  // namespace VELMORA_UNITY_ID
