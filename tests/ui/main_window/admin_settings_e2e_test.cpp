// Saved settings reaching the real players (no picture, no sound): the effects device on the
// effects player and Vid 1's clip player, the soundboard volume on the effects player, and the
// set of audience screens.

#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/settings_apply.h"
#include "tests/support/probes.h"

#include <QStandardPaths>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

QString real_mpv() { return QStandardPaths::findExecutable(QStringLiteral("mpv")); }

Json sticky(const mpvplayer::MpvProcess* p, const char* prop) {
    const Json& s = p->sticky();
    return s.is_object() && s.contains(prop) ? s[prop] : Json();
}

}  // namespace

TEST(ApplySettingsE2E, DevicesVolumeAndScreensReachTheRunningPlayers) {
    if (real_mpv().isEmpty()) GTEST_SKIP() << "mpv is not installed";
    test::use_runtime_dir_in_profile();
    test::HostWindow host(R"({"outputs": [{"enabled": true, "screen": -1}, {"enabled": false, "screen": -1},
                                          {"enabled": false, "screen": -1}], "soundboard_volume": 40,
                             "crash_reports": false})",
                          real_mpv(), QString(), /*start_players=*/true);
    ui::MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    test::probe(w).playback()->seam().player_timings.connect_deadline_s = 30.0;
    ASSERT_TRUE(
        test::wait_until([&] { return screens.outputs()[0] != nullptr && test::probe(w).playback()->sfx() != nullptr; }, 60000));

    EXPECT_TRUE(sticky(test::probe(w).playback()->sfx(), "volume").is_null());  // started with its volume on the command line
    EXPECT_NE(sticky(screens.outputs()[0]->fx, "audio-device"), "pulse/effects");
    const Json before = host.settings().data();
    host.settings().edit([](Json& d) {
        d["sfx_device"] = "pulse/effects";
        d["soundboard_volume"] = "loud";  // not a number: the effects player gets 90
        d["outputs"] = Json::parse(R"([{"enabled": true, "screen": -1}, {"enabled": true, "screen": -1},
                                       {"enabled": false, "screen": -1}])");
    });
    test::probe(w).settings_apply().apply_settings(before, host.settings().data(), true);

    EXPECT_EQ(test::probe(w).playback()->sfx_device(), "pulse/effects");
    EXPECT_EQ(sticky(test::probe(w).playback()->sfx(), "audio-device"), "pulse/effects");
    EXPECT_EQ(sticky(screens.outputs()[0]->fx, "audio-device"), "pulse/effects");
    EXPECT_EQ(sticky(test::probe(w).playback()->sfx(), "volume"), 90);
    ASSERT_NE(screens.outputs()[1], nullptr);  // Vid 2 came with the saved screens
    EXPECT_EQ(screens.outputs()[2], nullptr);
    EXPECT_EQ(w.statusBar()->currentMessage(), "Settings saved");
}
}  // namespace VELMORA_UNITY_ID
