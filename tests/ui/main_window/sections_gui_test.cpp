// The section tabs in the menu bar's corner, the room the Background Music tab takes from the
// video preview and the waveform (and gives back), moving the music window between tab and own
// window, and the "On the screens" box's player over a real mpv.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/screens.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/frame/bgm_preview.h"
#include "velmora/ui/main_window/host_logic_sections.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/frame/music_room.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/frame/window_layout.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;
using Json = json::Json;

namespace {

// An engine that is made but not started.
bgm::BackgroundMusic* idle_music(MainWindow& w) {
    test::probe(test::probe(w).music_control()).set_music(new bgm::BackgroundMusic(test::probe(w).playback(), QString(), Json::object(), &w));
    return test::probe(w).music_control().music();
}

QDockWidget* dock(MainWindow& w, const char* key) {
    return test::probe(w).window_layout().docks().value(QString::fromLatin1(key));
}

// Each dock as "key:visible/floating/area", in the docks' build order.
QStringList dock_states(MainWindow& w) {
    QStringList out;
    for (const char* key : {"controls", "rotation", "preview", "queue", "waveform", "soundboard"}) {
        QDockWidget* d = dock(w, key);
        out << QStringLiteral("%1:%2/%3/%4")
                   .arg(QString::fromLatin1(key))
                   .arg(d->isVisible())
                   .arg(d->isFloating())
                   .arg(int(w.dockWidgetArea(d)));
    }
    return out;
}

bool own_window_on_disk(test::HostWindow& host) {
    host.settings().flush();
    QFile f(host.settings().path());
    if (!f.open(QIODevice::ReadOnly)) return false;
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("bgm_own_window")).toBool();
}

// A shown host window with an idle engine.
struct Shown {
    explicit Shown(const QByteArray& json = QByteArray(R"({"crash_reports": false})"), const QString& mpv = QString())
        : host(json, mpv) {
        idle_music(host.window());
        host->resize(1400, 900);
        host->show();
        (void)QTest::qWaitForWindowExposed(&host.window());
    }
    MainWindow& w() { return host.window(); }
    test::HostWindow host;
};

}  // namespace

TEST(SectionTabs, TwoTabsInTheMenuBarsCornerStyledFromTheTheme) {
    test::HostWindow host(QByteArray(R"({"crash_reports": false, "theme": {"accent": "#2080ff"}})"));
    MainWindow& w = host.window();
    QTabBar* tabs = test::probe(w).widgets().sections.section_tabs;
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(w.menuBar()->cornerWidget(Qt::TopRightCorner), tabs);
    EXPECT_EQ(tabs->objectName(), QStringLiteral("sectionTabs"));
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("🎤  Karaoke"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("🎵  Background Music"));
    EXPECT_EQ(tabs->tabToolTip(0), QStringLiteral("The song library and everything for your singers (Ctrl+B switches)"));
    EXPECT_EQ(tabs->tabToolTip(1), QStringLiteral("Background music between singers (beta). The singer rotation stays "
                                                  "in view. (Ctrl+B switches)"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(tabs->drawBase());
    EXPECT_FALSE(tabs->expanding());
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), test::probe(w).lib_panel());
    EXPECT_EQ(w.sections().bgm_win(), nullptr);  // nothing ran at build
    EXPECT_EQ(tabs->styleSheet(), ui::host_logic::section_tabs_css(host.settings()[std::string("theme")], QString()));

    // A new theme restyles the bar.
    Json red = host.settings()[std::string("theme")];
    red["accent"] = "#ff0000";
    host.settings().set("theme", red);
    w.apply_theme();
    EXPECT_EQ(tabs->styleSheet(), ui::host_logic::section_tabs_css(red, QString()));
    EXPECT_TRUE(tabs->styleSheet().contains(QStringLiteral("rgba(255,0,0,80)")));
}

TEST(SectionTabs, WithoutTheEngineTheTabSnapsBackOnceWithTheBox) {
    test::HostWindow host(QByteArray(R"({"crash_reports": false})"));
    MainWindow& w = host.window();
    QSignalSpy changed(test::probe(w).widgets().sections.section_tabs, &QTabBar::currentChanged);
    w.sections().show_section(0);  // already current: nothing runs
    EXPECT_EQ(changed.count(), 0);

    test::ModalAnswer ok(QStringLiteral("OK"));
    test::probe(w).widgets().sections.section_tabs->setCurrentIndex(1);  // as a click does
    ASSERT_TRUE(ok.answered());
    EXPECT_EQ(ok.seen().title, QStringLiteral("Background Music"));
    EXPECT_EQ(ok.seen().text, QStringLiteral("Background music isn't running (the video engine didn't start)."));
    EXPECT_EQ(changed.count(), 1);  // the snap-back ran nothing
    EXPECT_EQ(test::probe(w).widgets().sections.section_tabs->currentIndex(), 0);
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), test::probe(w).lib_panel());
    EXPECT_EQ(w.sections().bgm_win(), nullptr);
    EXPECT_FALSE(test::probe(test::probe(w.sections()).music_room()).room().has_value());
}

TEST(BgmRoom, PreviewAndWaveformMakeWayAndComeBackAsTheyWere) {
    Shown s;
    MainWindow& w = s.w();
    const QStringList before = dock_states(w);
    QAction* preview_entry = dock(w, "preview")->toggleViewAction();

    w.sections().show_section(1);
    ui::BgmWindow* win = w.sections().bgm_win();
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->_embedded);
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), win);
    EXPECT_TRUE(win->isVisible());
    ASSERT_TRUE(test::probe(test::probe(w.sections()).music_room()).room().has_value());
    EXPECT_EQ(*test::probe(test::probe(w.sections()).music_room()).room(), (QStringList{"preview", "waveform", "queue@rot"}));
    for (const char* key : {"preview", "waveform"}) EXPECT_FALSE(dock(w, key)->isVisible()) << key;
    for (const char* key : {"rotation", "queue", "controls", "soundboard"}) EXPECT_TRUE(dock(w, key)->isVisible()) << key;
    EXPECT_EQ(w.dockWidgetArea(dock(w, "queue")), w.dockWidgetArea(dock(w, "rotation")));
    // The host's preview sits in "On the screens"; View > Video Preview is greyed.
    ui::BgmPreview* pv = w.sections().bgm_preview();
    ASSERT_NE(pv, nullptr);
    EXPECT_TRUE(pv->moved);
    EXPECT_EQ(test::probe(w).widgets().screens.preview_stack->parentWidget(), pv->holder.data());
    EXPECT_FALSE(pv->hint->isVisible());
    EXPECT_EQ(pv->box->parentWidget(), win);
    EXPECT_FALSE(preview_entry->isEnabled());
    EXPECT_EQ(preview_entry->toolTip(), QStringLiteral("Shown in \"On the screens\" on the Background Music tab"));
    // A docked preview shown by other means is hidden again at the next sync.
    dock(w, "preview")->show();
    w.sections().sync_preview_menu();
    EXPECT_FALSE(dock(w, "preview")->isVisible());

    // Asked again: nothing changes, the layout from before the first call is kept.
    const QByteArray saved = test::probe(test::probe(w.sections()).music_room()).room_state();
    test::probe(w.sections()).music_room().make_room(true);
    EXPECT_EQ(test::probe(test::probe(w.sections()).music_room()).room_state(), saved);
    EXPECT_EQ(*test::probe(test::probe(w.sections()).music_room()).room(), (QStringList{"preview", "waveform", "queue@rot"}));

    w.sections().show_section(0);
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), test::probe(w).lib_panel());
    EXPECT_FALSE(test::probe(test::probe(w.sections()).music_room()).room().has_value());
    EXPECT_FALSE(pv->moved);
    EXPECT_EQ(test::probe(w).widgets().screens.preview_stack->parentWidget(), test::probe(w).preview_panel());
    EXPECT_EQ(test::probe(w).preview_panel()->layout()->indexOf(test::probe(w).widgets().screens.preview_stack), 0);
    EXPECT_TRUE(preview_entry->isEnabled());
    EXPECT_EQ(dock_states(w), before);

    // The second switch reuses the window; giving back a room never made shows nothing.
    w.sections().show_section(1);
    EXPECT_EQ(w.sections().bgm_win(), win);
    w.sections().show_section(0);
    dock(w, "waveform")->hide();
    test::probe(w.sections()).music_room().make_room(false);
    EXPECT_FALSE(dock(w, "waveform")->isVisible());
}

// The notices the frame's concerns give reach the concerns made after them: a layout reset on
// the music tab goes back to Karaoke, and the Singer Display going off ends the countdown.
TEST(FrameNotices, ALayoutResetGoesBackToKaraokeAndTheDisplayOffEndsTheCountdown) {
    Shown s;
    MainWindow& w = s.w();
    w.sections().show_section(1);
    ASSERT_EQ(test::probe(w).center_stack()->currentWidget(), w.sections().bgm_win());
    test::probe(w).window_layout().reset_layout();
    EXPECT_EQ(test::probe(w).widgets().sections.section_tabs->currentIndex(), 0);
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), test::probe(w).lib_panel());
    EXPECT_FALSE(test::probe(test::probe(w.sections()).music_room()).room().has_value());

    test::probe(w).widgets().screens.btn_display->setChecked(true);
    test::probe(w.turns()).set_countdown_left(9);
    test::probe(w).timer_for(ui::WindowTimer::CountdownTick)->start();
    test::probe(w).widgets().screens.btn_display->setChecked(false);
    EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::CountdownTick)->isActive());
    EXPECT_EQ(test::probe(w.turns()).countdown_left(), 0);
}

TEST(BgmRoom, FloatingOrHiddenDocksAreLeftAlone) {
    Shown s;
    MainWindow& w = s.w();
    // A floating preview stays where the host put it; the box shows its hint.
    dock(w, "preview")->setFloating(true);
    dock(w, "queue")->hide();
    w.sections().show_section(1);
    EXPECT_EQ(*test::probe(test::probe(w.sections()).music_room()).room(), (QStringList{"waveform"}));
    EXPECT_TRUE(dock(w, "preview")->isVisible());
    EXPECT_TRUE(dock(w, "preview")->isFloating());
    EXPECT_FALSE(w.sections().bgm_preview()->moved);
    EXPECT_EQ(test::probe(w).widgets().screens.preview_stack->parentWidget(), test::probe(w).preview_panel());
    EXPECT_TRUE(w.sections().bgm_preview()->hint->isVisible());
    QAction* entry = dock(w, "preview")->toggleViewAction();
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_FALSE(entry->toolTip().startsWith(QStringLiteral("Shown in")));
    EXPECT_FALSE(dock(w, "queue")->isVisible());  // hidden before: not brought under the rotation
    w.sections().show_section(0);
    EXPECT_TRUE(dock(w, "preview")->isFloating());
    EXPECT_FALSE(dock(w, "queue")->isVisible());
}

// A floating rotation is the same case on a real X server (sections_e2e_test): the offscreen
// platform cannot keep a floating dock beside a native window moved between parents.
TEST(BgmRoom, AHiddenRotationIsNotResizedAndTheQueueWaitsForKaraoke) {
    Shown s;
    MainWindow& w = s.w();
    QDockWidget* rot = dock(w, "rotation");
    rot->hide();
    const QSize size = rot->size();
    w.sections().show_section(1);
    EXPECT_EQ(*test::probe(test::probe(w.sections()).music_room()).room(), (QStringList{"preview", "queue", "waveform"}));
    EXPECT_EQ(rot->size(), size);
    EXPECT_FALSE(rot->isVisible());
    EXPECT_FALSE(dock(w, "queue")->isVisible());
    w.sections().show_section(0);
    EXPECT_TRUE(dock(w, "queue")->isVisible());
    EXPECT_FALSE(rot->isVisible());
}

TEST(BgmRoom, RotationWidthAndTheSplitUnderIt) {
    const std::pair<int, int> widths[] = {{250, 300}, {300, 300}, {340, 340}, {380, 380}, {500, 380}};
    for (const auto& [w, want] : widths) EXPECT_EQ(ui::host_logic::bgm_room_rotation_width(w), want) << w;
    struct Split {
        int height, top, bottom;
    };
    for (const Split c : {Split{601, 300, 301}, Split{600, 300, 300}, Split{150, 100, 100}, Split{0, 100, 100}})
        EXPECT_EQ(ui::host_logic::bgm_room_split(c.height), std::make_pair(c.top, c.bottom)) << c.height;
}

TEST(BgmDocking, PopOutAndDockInMoveTheWindowAndRememberIt) {
    Shown s;
    MainWindow& w = s.w();
    const QStringList before = dock_states(w);
    w.sections().show_section(1);
    ui::BgmWindow* win = w.sections().bgm_win();
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(win->on_dock);

    win->on_dock();  // the window's own dock button
    EXPECT_EQ(test::probe(w).widgets().sections.section_tabs->currentIndex(), 0);
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), test::probe(w).lib_panel());
    EXPECT_EQ(test::probe(w).center_stack()->indexOf(win), -1);
    EXPECT_FALSE(test::probe(test::probe(w.sections()).music_room()).room().has_value());
    EXPECT_EQ(dock_states(w), before);
    EXPECT_FALSE(win->_embedded);
    EXPECT_TRUE(win->isWindow());
    EXPECT_EQ(win->parent(), nullptr);
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(win->isMaximized());
    EXPECT_EQ(win->size(), QSize(1000, 600));
    EXPECT_EQ(s.host.settings()[std::string("bgm_own_window")], Json(true));
    EXPECT_TRUE(own_window_on_disk(s.host));
    // In its own window the music never takes the room.
    EXPECT_FALSE(test::probe(test::probe(w.sections()).music_room()).room().has_value());

    // The tab brings it back and shows it there with the room made.
    test::probe(w).widgets().sections.section_tabs->setCurrentIndex(1);
    EXPECT_TRUE(win->_embedded);
    EXPECT_FALSE(win->isWindow());
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), win);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(test::probe(w).widgets().sections.section_tabs->currentIndex(), 1);
    ASSERT_TRUE(test::probe(test::probe(w.sections()).music_room()).room().has_value());
    EXPECT_TRUE(w.sections().bgm_preview()->moved);
    EXPECT_FALSE(own_window_on_disk(s.host));

    // Popped out again from the dock button, then back in by the button too.
    win->on_dock();
    ASSERT_FALSE(win->_embedded);
    win->on_dock();
    EXPECT_TRUE(win->_embedded);
    EXPECT_EQ(test::probe(w).widgets().sections.section_tabs->currentIndex(), 1);
    EXPECT_EQ(test::probe(w).center_stack()->currentWidget(), win);
}

TEST(BgmDocking, TheNextStartMakesTheWindowWhereItWas) {
    QString folder;
    {
        Shown first;
        first.w().sections().show_section(1);
        first.w().sections().bgm_win()->on_dock();
        folder = first.host.folder();
    }
    test::HostWindow again(QByteArray(), QString(), QString(), false, folder);
    idle_music(again.window());
    ui::BgmWindow* win = again->sections().ensure_bgm_win();
    EXPECT_FALSE(win->_embedded);
    EXPECT_TRUE(win->isWindow());
    EXPECT_EQ(test::probe(again.window()).center_stack()->indexOf(win), -1);
    EXPECT_FALSE(win->isVisible());  // made, never shown by the making
    EXPECT_EQ(test::probe(again.window()).widgets().sections.section_tabs->currentIndex(), 0);
}

TEST(BgmPreviewBox, PassesStartOnePlayerAndRestItOncePerLeaving) {
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) GTEST_SKIP() << "mpv is not installed";
    Shown s(QByteArray(R"({"crash_reports": false, "hwdec": "no"})"), mpv);
    MainWindow& w = s.w();
    ui::MusicControl& control = test::probe(w).music_control();
    EXPECT_TRUE(w.sections().bgm_pv_list().isEmpty());  // no window yet
    w.sections().ensure_bgm_win();
    EXPECT_TRUE(w.sections().bgm_pv_list().isEmpty());  // made, not in view
    EXPECT_EQ(w.sections().bgm_preview()->bgmv, nullptr);

    // A follower that takes no screens by itself: the test hands it the preview's record.
    test::probe(control).set_music_screens(new bgm::BgmScreens(control.music(), [] { return QList<bgm::BgmvHost*>(); }, &w));
    control.music_screens()->shutdown();

    w.sections().show_section(1);
    const QList<mpvplayer::MpvProcess*> first = w.sections().bgm_pv_list();
    ASSERT_EQ(first.size(), 1);
    mpvplayer::MpvProcess* p = first[0];
    EXPECT_EQ(p->name(), QStringLiteral("bgmv-preview"));
    for (const char* arg : {"--hwdec=no", "--aid=no", "--mute=yes", "--audio-exclusive=no", "--keep-open=no"})
        EXPECT_TRUE(p->command_line().contains(QString::fromLatin1(arg))) << arg;
    EXPECT_EQ(p->wid(), std::optional<qint64>(static_cast<qint64>(w.sections().bgm_preview()->surface->wid())));
    EXPECT_EQ(w.sections().bgm_pv_list(), first);
    int previews = 0;
    for (auto* q : w.findChildren<mpvplayer::MpvProcess*>())
        if (q->name() == QStringLiteral("bgmv-preview")) ++previews;
    EXPECT_EQ(previews, 1);
    ASSERT_TRUE(test::wait_until([&] { return p->alive(); }, 30000));

    // The page: the music video between singers, the holder otherwise.
    control.music_screens()->on = true;
    w.sections().bgm_pv_list();
    EXPECT_EQ(w.sections().bgm_preview()->stack->currentIndex(), 1);
    control.music_screens()->on = false;
    w.sections().bgm_pv_list();
    EXPECT_EQ(w.sections().bgm_preview()->stack->currentIndex(), 0);

    // Leaving rests the player once and makes the follower load afresh next time.
    bgm::screens::Screen& rec = control.music_screens()->_screens[p];
    rec.p = p;
    rec.path = QStringLiteral("/m/video.mp4");
    w.sections().show_section(0);
    EXPECT_TRUE(w.sections().bgm_pv_list().isEmpty());
    EXPECT_FALSE(w.sections().bgm_preview()->shown);
    EXPECT_FALSE(control.music_screens()->_screens[p].path.has_value());
    control.music_screens()->_screens[p].path = QStringLiteral("/m/video.mp4");
    EXPECT_TRUE(w.sections().bgm_pv_list().isEmpty());
    EXPECT_TRUE(control.music_screens()->_screens[p].path.has_value());  // once per leaving
    EXPECT_TRUE(p->alive());                                   // rested, not ended

    // Back in view: the same player.
    w.sections().show_section(1);
    EXPECT_EQ(w.sections().bgm_pv_list(), first);
    // A minimised own window is out of view.
    w.sections().bgm_win()->on_dock();
    EXPECT_EQ(w.sections().bgm_pv_list(), first);
    w.sections().bgm_win()->showMinimized();
    ASSERT_TRUE(test::wait_until([&] { return w.sections().bgm_win()->isMinimized(); }));
    EXPECT_TRUE(w.sections().bgm_pv_list().isEmpty());
    w.sections().bgm_win()->showNormal();
    EXPECT_EQ(w.sections().bgm_pv_list(), first);
}
}  // namespace VELMORA_UNITY_ID
