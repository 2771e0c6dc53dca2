// Background music from the host window: starting the engine and its screens' follower over
// real players, the engine's question before it takes a singer's song away (real mpv, a song
// made by ffmpeg), the options' delayed save, the music volume, the Background Music window's
// opener as its own window and as the section tab, and the indicator's look, tooltip and
// stepper.

#include "tests/support/probes.h"
#include "tests/support/host_context.h"
#include "tests/support/host_window.h"
#include "tests/support/media.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/screens.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/pill.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/engines/host_logic_bgm.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/main_window/show/wait_estimates.h"
#include "velmora/ui/widgets/stepper.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;
using Json = json::Json;

namespace {

constexpr int LONG_WAIT_MS = 60000;

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

const QString& song() {
    static const QString path =
        test::make_tone(test::make_temp_dir(QStringLiteral("bgm-songs")) + QStringLiteral("/Band - Long.mp3"), 100.0);
    return path;
}

QJsonObject on_disk(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// An engine that is made but not started: its fields stand as the test sets them.
bgm::BackgroundMusic* idle_music(MainWindow& w) {
    test::probe(test::probe(w).music_control()).set_music(new bgm::BackgroundMusic(test::probe(w).playback(), QString(), Json::object(), &w));
    return test::probe(w).music_control().music();
}

// A Background Music window whose "in front" and "covered" answers the test sets.
struct ProbeWindow : ui::BgmWindow {
    using BgmWindow::BgmWindow;
    bool front = false;
    bool cover = false;
    bool was_in_front() override { return front; }
    bool covered() override { return cover; }
};

bool have_tools() { return !tool("mpv").isEmpty() && !tool("ffmpeg").isEmpty(); }

}  // namespace

TEST(BgmControl, StartWiresTheMusicTheScreensAndTheIndicator) {
    if (!have_tools()) GTEST_SKIP() << "mpv or ffmpeg is not installed";
    test::HostWindow host(QByteArray(R"({"bgm": {}, "crash_reports": false})"), tool("mpv"), tool("ffmpeg"));
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    ui::MusicControl& control = test::probe(w).music_control();
    EXPECT_TRUE(control.enabled());
    // Before the start nothing answers to the volume.
    control.set_volume(30);
    EXPECT_EQ(test::probe(control).save_timer(), nullptr);
    EXPECT_EQ(host.settings()[std::string("bgm")], Json::object());

    screens.create_output(1);  // Vid 2 only: Vid 1 and Vid 3 are empty slots
    control.start();
    ASSERT_NE(control.music(), nullptr);
    ASSERT_NE(control.music_screens(), nullptr);
    EXPECT_DOUBLE_EQ(control.music()->num("bgm_volume"), 60.0);  // an empty group: the engine's defaults
    EXPECT_EQ(control.music()->engine(), static_cast<bgm::KaraokeView*>(test::probe(w).playback()));
    EXPECT_EQ(control.music()->mpv_path(), tool("mpv"));
    EXPECT_EQ(control.music()->ffmpeg(), tool("ffmpeg"));
    EXPECT_EQ(w.sections().bgm_win(), nullptr);
    ASSERT_NE(test::probe(control).glow_timer(), nullptr);
    EXPECT_TRUE(test::probe(control).glow_timer()->isActive());
    EXPECT_EQ(test::probe(control).glow_timer()->interval(), 60);
    ASSERT_NE(screens.outputs()[1]->bgmv, nullptr);

    // The follower's list keeps the empty slots in place and is built afresh on each call.
    auto players = [&] {
        QList<mpvplayer::MpvProcess*> out;
        for (bgm::BgmvHost* t : control.music_screens()->outputs()) out << (t ? t->bgmv() : nullptr);
        return out;
    };
    EXPECT_EQ(players(), (QList<mpvplayer::MpvProcess*>{nullptr, screens.outputs()[1]->bgmv, nullptr}));
    screens.create_output(2);  // a screen opened later gets its player and is followed
    ASSERT_NE(screens.outputs()[2]->bgmv, nullptr);
    EXPECT_EQ(players(),
              (QList<mpvplayer::MpvProcess*>{nullptr, screens.outputs()[1]->bgmv, screens.outputs()[2]->bgmv}));
    // A screen closed and opened again (perhaps at the same address) is followed anew.
    delete screens.outputs()[2];
    test::probe(screens).set_output(2, nullptr);
    EXPECT_EQ(players(), (QList<mpvplayer::MpvProcess*>{nullptr, screens.outputs()[1]->bgmv, nullptr}));
    screens.create_output(2);
    EXPECT_EQ(players(),
              (QList<mpvplayer::MpvProcess*>{nullptr, screens.outputs()[1]->bgmv, screens.outputs()[2]->bgmv}));

    // The engine's messages reach the status bar; the indicator has applied its first look.
    Q_EMIT control.music()->message(QStringLiteral("Playlist saved"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Playlist saved"));
    ASSERT_TRUE(test::wait_until([&] { return test::probe(control).glow_applied(); }));
    EXPECT_TRUE(control.button()->toolTip().startsWith(QStringLiteral("Background music: off")));

    // Volume from the host window: engine, options in memory, file once the burst is over.
    test::probe(control).stepper()->setValue(35);
    EXPECT_DOUBLE_EQ(control.music()->num("bgm_volume"), 35.0);
    EXPECT_EQ(host.settings()[std::string("bgm")].value("bgm_volume", Json()), Json(35.0));
    ASSERT_TRUE(test::wait_until(
        [&] { return on_disk(host.settings().path()).value("bgm").toObject().value("bgm_volume").toDouble() == 35.0; },
        10000));
}

class StopKaraoke : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tools()) GTEST_SKIP() << "mpv or ffmpeg is not installed";
        (void)song();
        host = std::make_unique<test::HostWindow>(
            QByteArray(R"({"confirm_interrupt": true, "stop_fade_seconds": 0, "crash_reports": false})"), tool("mpv"),
            tool("ffmpeg"));
        MainWindow& w = host->window();
        test::probe(w).playback()->seam().player_timings.connect_deadline_s = 30.0;
        test::probe(w).playback()->create_master(std::nullopt);
        ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->master()->alive(); }, LONG_WAIT_MS));
    }
    void play(bool paused = false) {
        MainWindow& w = host->window();
        db::SongRecord r;
        r.path = song();
        r.artist = QStringLiteral("Band");
        r.title = QStringLiteral("Long");
        const qint64 sid = *host->show().add_singer(QStringLiteral("Singer %1").arg(++singers));
        w.turns().start_item(host->show().add_song(sid, r));
        ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->loaded() && test::probe(w).playback()->time_pos() > 0.2; }, LONG_WAIT_MS));
        if (paused) {
            test::probe(w).playback()->set_paused(true);
            ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->paused(); }, 10000));
        }
    }
    void countdown() {
        MainWindow& w = host->window();
        test::probe(w.turns()).set_countdown_left(9);
        test::probe(w).timer_for(ui::WindowTimer::CountdownTick)->start();
    }
    std::unique_ptr<test::HostWindow> host;
    int singers = 0;
};

TEST_F(StopKaraoke, AsksOnlyOverAPlayingSongAndNoLeavesItAll) {
    MainWindow& w = host->window();
    ui::MusicControl& control = test::probe(w).music_control();
    {
        // Nothing loaded: no question, the countdown ends, nothing to fade.
        countdown();
        // A question would be asked inside the call (and answered there by `never`).
        test::ModalAnswer never(QStringLiteral("No"));
        EXPECT_TRUE(control.stop_karaoke(0.5));
        EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::CountdownTick)->isActive());
        QCoreApplication::processEvents();
        EXPECT_FALSE(never.answered());
    }
    {
        // Playing, answered No: the song and the countdown go on.
        play();
        countdown();
        test::ModalAnswer no(QStringLiteral("No"));
        EXPECT_FALSE(control.stop_karaoke(0.5));
        ASSERT_TRUE(no.answered());
        EXPECT_EQ(no.seen().title, QStringLiteral("Play background music?"));
        EXPECT_EQ(no.seen().text, QStringLiteral("A singer's song is on. Fade it out and play background music?"));
        EXPECT_EQ(no.seen().buttons.size(), 2);
        EXPECT_TRUE(test::probe(w).timer_for(ui::WindowTimer::CountdownTick)->isActive());
        // The song plays on: its position moves half a second further.
        const double at = test::probe(w).playback()->time_pos();
        EXPECT_TRUE(test::wait_until([&] { return test::probe(w).playback()->time_pos() >= at + 0.5; }, LONG_WAIT_MS));
        EXPECT_TRUE(test::probe(w).playback()->loaded());
        EXPECT_FALSE(test::probe(w).playback()->paused());
    }
    {
        // Answered Yes: faded out (picture kept when the host said so), the countdown ends.
        host->settings().set("stop_fade_picture", false);
        test::ModalAnswer yes(QStringLiteral("Yes"));
        EXPECT_TRUE(control.stop_karaoke(0.5));
        ASSERT_TRUE(yes.answered());
        EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::CountdownTick)->isActive());
        EXPECT_FALSE(test::probe(w).playback()->fade_picture());
        ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).playback()->loaded(); }, 10000));
    }
}

TEST_F(StopKaraoke, PausedOrUnconfirmedSongsGoWithoutAQuestion) {
    MainWindow& w = host->window();
    struct Case {
        const char* name;
        bool paused;
        bool confirm;
    };
    for (const Case c : {Case{"paused, confirmation on", true, true}, Case{"playing, confirmation off", false, false}}) {
        SCOPED_TRACE(c.name);
        host->settings().set("confirm_interrupt", c.confirm);
        play(c.paused);
        countdown();
        // A question would be asked inside the call (and answered there by `never`).
        test::ModalAnswer never(QStringLiteral("No"));
        EXPECT_TRUE(test::probe(w).music_control().stop_karaoke(0.5));
        EXPECT_FALSE(never.answered());
        EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::CountdownTick)->isActive());
        EXPECT_TRUE(test::probe(w).playback()->fade_picture());
        ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).playback()->loaded(); }, LONG_WAIT_MS));
        EXPECT_FALSE(never.answered());
    }
}

TEST(BgmControl, SavesKeepACopyAndWriteTheFileOnceAfterTheBurst) {
    test::HostWindow host(QByteArray(R"({"crash_reports": false})"));
    MainWindow& w = host.window();
    ui::MusicControl& control = test::probe(w).music_control();
    const QString file = host.settings().path();
    ASSERT_TRUE(host.settings().save());
    const QDateTime first = QFileInfo(file).lastModified();
    Json opt = {{"bgm_volume", 10}};
    QDateTime last_call;
    bool inside = true;
    for (int v : {10, 20, 30}) {
        opt["bgm_volume"] = v;
        // A machine stalled past the delay between two calls may write in between: the file is
        // looked at only while the burst kept inside it.
        inside = inside && (last_call.isNull() || last_call.msecsTo(QDateTime::currentDateTime()) < 1400);
        control.save(opt);
        last_call = QDateTime::currentDateTime();
        EXPECT_EQ(host.settings()[std::string("bgm")]["bgm_volume"], Json(v));  // in memory at once
        if (inside) {
            EXPECT_EQ(QFileInfo(file).lastModified(), first);
        }
        QTest::qWait(300);  // real time between the calls of the burst, inside the 1.5 s delay
    }
    opt["bgm_volume"] = 99;  // a change after the save reaches the settings only with the next one
    EXPECT_EQ(host.settings()[std::string("bgm")]["bgm_volume"], Json(30));
    ASSERT_TRUE(test::wait_until([&] { return on_disk(file).value("bgm").toObject().value("bgm_volume").toInt() == 30; },
                                 10000));
    const QDateTime saved = QFileInfo(file).lastModified();
    EXPECT_GE(last_call.msecsTo(saved), 1400);
    EXPECT_FALSE(test::probe(control).save_timer()->isActive());  // once: no later write is due
}

TEST(BgmControl, OpenBgmAsItsOwnWindow) {
    test::HostWindow host(QByteArray(R"({"bgm_own_window": true, "crash_reports": false})"));
    MainWindow& w = host.window();
    ui::MusicControl& control = test::probe(w).music_control();
    {
        // Without music only the box; no window is made.
        test::ModalAnswer ok(QStringLiteral("OK"));
        w.sections().open_bgm();
        ASSERT_TRUE(ok.answered());
        EXPECT_EQ(ok.seen().title, QStringLiteral("Background Music"));
        EXPECT_EQ(ok.seen().text, QStringLiteral("Background music isn't running (the video engine didn't start)."));
        EXPECT_EQ(w.sections().bgm_win(), nullptr);
    }
    idle_music(w);
    w.sections().open_bgm();  // made and shown
    ASSERT_NE(w.sections().bgm_win(), nullptr);
    EXPECT_FALSE(w.sections().bgm_win()->_embedded);
    EXPECT_TRUE(w.sections().bgm_win()->isVisible());
    EXPECT_EQ(w.sections().bgm_win()->vol->value(), 60);
    w.sections().bgm_win()->deleteLater();

    auto* win = new ProbeWindow(control.music(), &w);
    test::probe(w.sections()).set_bgm_win(win);
    struct Case {
        const char* name;
        bool visible, minimised, front, cover;
        bool shown_after;
    };
    const Case cases[] = {
        {"in front: hidden", true, false, true, true, false},
        {"visible, not covered: hidden", true, false, false, false, false},
        {"mostly covered, not in front: raised", true, false, false, true, true},
        {"hidden: shown", false, false, false, false, true},
        {"minimised: shown normal", true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win->setVisible(c.visible);
        if (c.minimised) win->showMinimized();
        else if (c.visible) win->showNormal();
        win->front = c.front;
        win->cover = c.cover;
        w.sections().open_bgm();
        EXPECT_EQ(win->isVisible(), c.shown_after);
        if (c.shown_after) {
            EXPECT_FALSE(win->isMinimized());
        }
    }
    EXPECT_FALSE(w.statusBar()->currentMessage().startsWith(QStringLiteral("Something went wrong")));
}

TEST(BgmControl, OpenBgmSwitchesSectionsWhenTheWindowIsATab) {
    test::HostWindow host(QByteArray(R"({"crash_reports": false})"));
    MainWindow& w = host.window();
    idle_music(w);
    ASSERT_NE(test::probe(w).widgets().sections.section_tabs, nullptr);
    w.sections().open_bgm();
    ASSERT_NE(w.sections().bgm_win(), nullptr);
    EXPECT_TRUE(w.sections().bgm_win()->_embedded);
    EXPECT_EQ(test::probe(w).widgets().sections.section_tabs->currentIndex(), 1);
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), w.sections().bgm_win());
    w.sections().open_bgm();
    EXPECT_EQ(test::probe(w).widgets().sections.section_tabs->currentIndex(), 0);
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), test::probe(w).lib_panel());

    // With the host's own-window choice the window stands alone even beside the tabs.
    test::HostWindow own(QByteArray(R"({"bgm_own_window": true, "crash_reports": false})"));
    idle_music(own.window());
    own->sections().open_bgm();
    ASSERT_NE(own->sections().bgm_win(), nullptr);
    EXPECT_FALSE(own->sections().bgm_win()->_embedded);
    EXPECT_TRUE(own->sections().bgm_win()->isVisible());
    EXPECT_EQ(test::probe(own.window()).widgets().sections.section_tabs->currentIndex(), 0);
}

TEST(BgmControl, VolumeReachesTheWindowQuietly) {
    test::HostWindow host(QByteArray(R"({"crash_reports": false})"));
    MainWindow& w = host.window();
    ui::MusicControl& control = test::probe(w).music_control();
    idle_music(w);
    w.sections().open_bgm();
    ASSERT_NE(w.sections().bgm_win(), nullptr);
    QSignalSpy moved(w.sections().bgm_win()->vol, &QSlider::valueChanged);
    control.set_volume(25);
    EXPECT_EQ(w.sections().bgm_win()->vol->value(), 25);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_DOUBLE_EQ(control.music()->num("bgm_volume"), 25.0);
    EXPECT_EQ(host.settings()[std::string("bgm")]["bgm_volume"], Json(25.0));
    ASSERT_NE(test::probe(control).save_timer(), nullptr);
    EXPECT_TRUE(test::probe(control).save_timer()->isActive());
    // The window's own slider sets the engine and saves.
    w.sections().bgm_win()->vol->setValue(45);
    EXPECT_DOUBLE_EQ(control.music()->num("bgm_volume"), 45.0);
    EXPECT_EQ(host.settings()[std::string("bgm")]["bgm_volume"], Json(45.0));
}

TEST(BgmControl, IndicatorFollowsTheMusicWithoutCallingBack) {
    test::HostWindow host(
        QByteArray(R"({"bgm_own_window": true, "crash_reports": false, "theme": {"accent": "#2080ff"}})"));
    MainWindow& w = host.window();
    ui::MusicControl& control = test::probe(w).music_control();
    bgm::BackgroundMusic* m = idle_music(w);
    double now = 0.4;  // the pulse at its brightest
    test::probe(w.context()).set_mono_clock([&] { return now; });
    QSignalSpy stepped(test::probe(control).stepper(), &ui::StepVolume::valueChanged);
    const Json theme = host.settings()[std::string("theme")];

    // Off: nothing to play. First pass applies its look.
    control.glow();
    EXPECT_EQ(control.pill()->styleSheet(),
              ui::host_logic::bgm_look(ui::host_logic::BgmState::Off, theme, 0).pill_css);
    EXPECT_EQ(control.button()->toolTip(),
              QStringLiteral("Background music: off\nClick to show or hide its window."));

    // A volume set elsewhere shows on the stepper without coming back as a change.
    m->seam().opt["bgm_volume"] = 35.7;
    control.glow();
    EXPECT_EQ(test::probe(control).stepper()->value(), 35);
    EXPECT_EQ(stepped.count(), 0);
    EXPECT_EQ(test::probe(control).save_timer(), nullptr);

    // Waiting, with the window as the tab: the tab glows too, and the tab bar carries the glow last.
    host.settings().set("bgm_own_window", false);
    m->seam().tracks = QStringList{QStringLiteral("/m/a.mp3")};
    control.glow();
    EXPECT_EQ(control.tab_glow_css(), ui::host_logic::bgm_look(ui::host_logic::BgmState::Waiting, theme, 0).tab_css);
    EXPECT_TRUE(test::probe(w).widgets().sections.section_tabs->styleSheet().endsWith(control.tab_glow_css()));
    EXPECT_EQ(control.button()->toolTip(),
              QStringLiteral("Background music: waiting for the singer to finish\nClick to switch to it (Ctrl+B)."));

    // Playing: the pulse's look; the same step leaves the pill alone.
    m->seam().level = 50.0;
    m->seam().deck.path = QStringLiteral("/m/Song A.mp3");
    control.glow();
    const auto bright = ui::host_logic::bgm_look(ui::host_logic::BgmState::Playing, theme, 1.0);
    EXPECT_EQ(control.pill()->styleSheet(), bright.pill_css);
    EXPECT_EQ(control.tab_glow_css(), bright.tab_css);
    EXPECT_EQ(control.button()->toolTip(),
              QStringLiteral("Background music: playing  Song A\nClick to switch to it (Ctrl+B)."));
    control.pill()->setStyleSheet(QStringLiteral("/* untouched */"));
    now = 0.4 + 1.6;  // one full pulse later: the same step
    control.glow();
    EXPECT_EQ(control.pill()->styleSheet(), QStringLiteral("/* untouched */"));
    now = 1.2;  // the dimmest point: a new step
    control.glow();
    EXPECT_EQ(control.pill()->styleSheet(),
              ui::host_logic::bgm_look(ui::host_logic::BgmState::Playing, theme, 0.0).pill_css);

    // Held by the host and faded down: off, even with tracks.
    m->seam().level = 0.5;
    m->seam().held = true;
    control.glow();
    EXPECT_TRUE(control.tab_glow_css().isEmpty());
    EXPECT_TRUE(control.button()->toolTip().startsWith(QStringLiteral("Background music: off\n")));

    // Without the pill the button carries the style sheet.
    test::probe(control).set_pill(nullptr);
    m->seam().held = false;
    control.glow();
    EXPECT_EQ(control.button()->styleSheet(),
              ui::host_logic::bgm_look(ui::host_logic::BgmState::Waiting, theme, 0).pill_css);
    EXPECT_EQ(stepped.count(), 0);
}

TEST(BgmControl, StopBetweenSingersAndStopAllHoldTheMusic) {
    test::HostWindow host(QByteArray(R"({"crash_reports": false})"));
    MainWindow& w = host.window();
    bgm::BackgroundMusic* m = idle_music(w);
    // Nothing heard and nothing to come: Stop leaves the music alone.
    w.transport().on_stop();
    EXPECT_FALSE(m->held());
    // Heard between singers: Stop holds it and says how it comes back.
    m->seam().level = 50.0;
    w.transport().on_stop();
    EXPECT_TRUE(m->held());
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Background music stopped. It comes back after the next singer, or press Play on the BGM box."));
    // Stop All holds it whatever it was doing.
    m->seam().held = false;
    m->seam().level = 0.0;
    w.transport().on_stop_all();
    EXPECT_TRUE(m->held());
}

// The control over a host of real parts and no host window: the tab's glow is announced only when
// the look changes and only while there is a tab bar, the tooltip says where a click goes, the
// engine's question asks for the countdown's end, and the volume reaches the engine and the
// settings.
TEST(MusicControlAlone, IndicatorQuestionAndVolumeOverItsHostOnly) {
    config::Settings settings(test::make_temp_dir(QStringLiteral("music-alone")) + QStringLiteral("/settings.json"));
    playback::PlaybackEngine karaoke(QStringLiteral("mpv"));
    test::ContextParts parts({.settings = &settings, .engine = &karaoke});
    test::probe(parts.ctx()).set_mono_clock([] { return 0.4; });
    QTabBar tabs;
    ui::HostWidgets widgets;
    widgets.sections.section_tabs = &tabs;
    ui::MusicControl control(
        ui::MusicHost{
            .ctx = parts.ctx(),
            .has_section_tabs = [&widgets] { return widgets.sections.section_tabs != nullptr; },
            .preview_players = [] { return QList<mpvplayer::MpvProcess*>(); },
            .music_window = {},
        },
        nullptr);
    QSignalSpy restyled(&control, &ui::MusicControl::tab_glow_changed);
    QSignalSpy countdowns_ended(&parts.ctx(), &ui::HostContext::countdown_cancel_wanted);
    const std::unique_ptr<QWidget> pill(control.build_pill());
    ASSERT_EQ(pill.get(), control.pill());
    QPushButton* button = control.button();
    auto* m = new bgm::BackgroundMusic(&karaoke, QString(), Json::object(), &control);
    test::probe(control).set_music(m);
    const Json theme = settings[std::string("theme")];
    const auto waiting = ui::host_logic::bgm_look(ui::host_logic::BgmState::Waiting, theme, 0);
    const auto off = ui::host_logic::bgm_look(ui::host_logic::BgmState::Off, theme, 0);

    m->seam().tracks = QStringList{QStringLiteral("/m/a.mp3")};
    control.glow();
    EXPECT_EQ(restyled.count(), 1);
    EXPECT_EQ(control.tab_glow_css(), waiting.tab_css);
    EXPECT_EQ(pill->styleSheet(), waiting.pill_css);
    EXPECT_EQ(button->toolTip(),
              QStringLiteral("Background music: waiting for the singer to finish\nClick to switch to it (Ctrl+B)."));
    control.glow();  // the same look: the bar is left alone
    EXPECT_EQ(restyled.count(), 1);

    // Without a tab bar: the pill still follows, the glow stays as it was, the music has a window.
    widgets.sections.section_tabs = nullptr;
    m->seam().tracks.clear();
    control.glow();
    EXPECT_EQ(restyled.count(), 1);
    EXPECT_EQ(control.tab_glow_css(), waiting.tab_css);
    EXPECT_EQ(pill->styleSheet(), off.pill_css);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Background music: off\nClick to show or hide its window."));

    // Nothing loaded: no question, the countdown ends.
    EXPECT_TRUE(control.stop_karaoke(0.5));
    EXPECT_EQ(countdowns_ended.count(), 1);

    control.set_volume(35);
    EXPECT_DOUBLE_EQ(m->num("bgm_volume"), 35.0);
    EXPECT_EQ(settings[std::string("bgm")]["bgm_volume"], Json(35.0));
    ASSERT_NE(test::probe(control).save_timer(), nullptr);
    EXPECT_TRUE(test::probe(control).save_timer()->isActive());
}
}  // namespace VELMORA_UNITY_ID
