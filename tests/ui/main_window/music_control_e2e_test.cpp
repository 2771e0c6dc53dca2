// Background music as the program runs it: started with the players and the audience screens
// over the real mpv, and closed with the window, its options written on the way out.

#include "tests/support/probes.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/screens.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/widgets/stepper.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;

TEST(BgmControlE2E, MusicStartsWithThePlayersAndClosesWithTheWindow) {
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) GTEST_SKIP() << "mpv is not installed";
    test::use_runtime_dir_in_profile();
    // Vid 1 and Vid 3 in use, Vid 2 off; the saved music volume comes back.
    test::HostWindow host(R"({"outputs": [{"enabled": true}, {"enabled": false, "screen": -1}, {"enabled": true}],
                              "bgm": {"bgm_volume": 40}, "crash_reports": false})",
                          mpv, QString(), /*start_players=*/true);
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    ui::MusicControl& control = test::probe(w).music_control();
    ASSERT_TRUE(test::wait_until([&] { return control.music() != nullptr; }, 60000));
    ASSERT_NE(control.music_screens(), nullptr);
    EXPECT_DOUBLE_EQ(control.music()->num("bgm_volume"), 40.0);
    ASSERT_TRUE(test::wait_until(
        [&] {
            bgm::BackgroundMusic* m = control.music();
            return m->decks()[0].player && m->decks()[0].player->alive() && m->decks()[1].player->alive();
        },
        60000));
    ASSERT_NE(screens.outputs()[0], nullptr);
    ASSERT_NE(screens.outputs()[2], nullptr);
    EXPECT_NE(screens.outputs()[0]->bgmv, nullptr);
    EXPECT_NE(screens.outputs()[2]->bgmv, nullptr);
    const QList<bgm::BgmvHost*> targets = control.music_screens()->outputs();
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[0]->bgmv(), screens.outputs()[0]->bgmv);
    EXPECT_EQ(targets[1], nullptr);
    EXPECT_EQ(targets[2]->bgmv(), screens.outputs()[2]->bgmv);
    EXPECT_TRUE(test::probe(control).glow_timer()->isActive());
    // The stepper starts from the saved volume and the indicator keeps it there.
    ASSERT_TRUE(test::wait_until([&] { return test::probe(control).glow_applied(); }));
    EXPECT_EQ(test::probe(control).stepper()->value(), 40);

    // The window's close writes the engine's options and shuts the music down.
    control.music()->seam().opt["bgm_volume"] = 55;
    mpvplayer::MpvProcess* deck = control.music()->decks()[0].player;
    w.close();
    QFile f(host.settings().path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object().value("bgm").toObject().value("bgm_volume").toInt(), 55);
    EXPECT_TRUE(test::wait_until([&] { return !deck->alive(); }, 20000));
    EXPECT_FALSE(control.music_screens()->_t->isActive());
}
}  // namespace VELMORA_UNITY_ID
