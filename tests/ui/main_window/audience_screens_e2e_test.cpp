// The host window starting its audience side with the real player (no picture, no sound):
// windows, master, mirrors and the effects player attached where they belong, Vid 2 and Vid 3
// following a settings change. Then the whole thing on a private 1920 x 1080 X server with a
// real show: the UP NEXT screen with its names and marquee (the test program runs itself again
// on that server).

#include "tests/support/probes.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/config/settings.h"
#include "tests/support/outside_text.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/soundboard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;
using ui::OutputWindow;

namespace {

constexpr int LONG_WAIT_MS = 60000;

QString real_mpv() { return QStandardPaths::findExecutable(QStringLiteral("mpv")); }

QStringList mirror_names(const playback::PlaybackEngine& e) {
    QStringList names;
    for (const auto& [name, p] : e.mirrors()) names << name;
    return names;
}

bool players_up(MainWindow& w) {
    playback::PlaybackEngine& e = *test::probe(w).playback();
    if (!e.master() || !e.master()->alive() || !e.sfx() || !e.sfx()->alive()) return false;
    for (const auto& [name, p] : e.mirrors())
        if (!p->alive()) return false;
    return true;
}

// Notes whether the mirror was already gone when the window got its close.
class CloseWatch : public QObject {
public:
    CloseWatch(MainWindow& w, QString mirror) : _w(w), _mirror(std::move(mirror)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) mirror_gone_at_close = test::probe(_w).playback()->mirror(_mirror) == nullptr;
        return false;
    }
    std::optional<bool> mirror_gone_at_close;

private:
    MainWindow& _w;
    QString _mirror;
};

}  // namespace

TEST(AudienceScreensE2E, PlayersStartInTheirWindowsAndFollowTheOutputs) {
    if (real_mpv().isEmpty()) GTEST_SKIP() << "mpv is not installed";
    test::use_runtime_dir_in_profile();
    // Vid 1 switched off (made anyway), Vid 2 off, Vid 3 on; start muted.
    test::HostWindow host(R"({"outputs": [{"enabled": false, "screen": -1}, {"enabled": false, "screen": -1},
                                          {"enabled": true}], "muted": true, "crash_reports": false})",
                          real_mpv(), QString(), /*start_players=*/true);
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    test::probe(w).playback()->seam().player_timings.connect_deadline_s = 30.0;
    ASSERT_TRUE(test::wait_until([&] { return screens.outputs()[0] != nullptr; }, LONG_WAIT_MS));
    ASSERT_TRUE(test::wait_until([&] { return players_up(w); }, LONG_WAIT_MS));

    ASSERT_NE(screens.outputs()[2], nullptr);
    EXPECT_EQ(screens.outputs()[1], nullptr);
    EXPECT_EQ(mirror_names(*test::probe(w).playback()), (QStringList{"preview", "vid3"}));
    EXPECT_EQ(test::probe(w).playback()->master()->wid(), qint64(screens.outputs()[0]->video->wid()));
    EXPECT_EQ(test::probe(w).playback()->mirror(QStringLiteral("preview"))->wid(), qint64(test::probe(w).widgets().screens.preview_video->wid()));
    EXPECT_EQ(test::probe(w).playback()->mirror(QStringLiteral("vid3"))->wid(), qint64(screens.outputs()[2]->video->wid()));
    EXPECT_TRUE(screens.outputs()[0]->fx->alive() ||
                test::wait_until([&] { return screens.outputs()[0]->fx->alive(); }));
    EXPECT_TRUE(test::probe(w).widgets().song.btn_mute->isChecked());
    // Nothing plays and Singer Display is off: the screens are hidden.
    EXPECT_FALSE(screens.outputs()[0]->isVisible());

    // An effect's end: anything but "stop" ends its running time.
    test::probe(w.soundboard()).set_sfx_until(1e12);
    Q_EMIT test::probe(w).playback()->sfx()->end_file(QStringLiteral("stop"), QString());
    EXPECT_TRUE(w.soundboard().effects_running());
    Q_EMIT test::probe(w).playback()->sfx()->end_file(QStringLiteral("eof"), QString());
    EXPECT_FALSE(w.soundboard().effects_running());

    // Vid 2 on, Vid 3 off: the mirror goes before its window closes, the slot empties.
    OutputWindow* old_vid3 = screens.outputs()[2];
    CloseWatch watch(w, QStringLiteral("vid3"));
    old_vid3->installEventFilter(&watch);
    test::probe(w).app_settings().set("outputs", json::Json::parse(R"([{"enabled":true},{"enabled":true},{"enabled":false}])"));
    screens.sync_output_set();
    EXPECT_EQ(screens.outputs()[2], nullptr);
    ASSERT_NE(screens.outputs()[1], nullptr);
    EXPECT_EQ(watch.mirror_gone_at_close, std::optional<bool>(true));
    EXPECT_EQ(mirror_names(*test::probe(w).playback()), (QStringList{"preview", "vid2"}));
    EXPECT_EQ(test::probe(w).playback()->mirror(QStringLiteral("vid2"))->wid(), qint64(screens.outputs()[1]->video->wid()));
    ASSERT_TRUE(test::wait_until([&] { return players_up(w) && screens.outputs()[1]->fx->alive(); }, LONG_WAIT_MS));
}

// ---- on a private X server -------------------------------------------------------------------

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_ON_SCREEN";

db::SongRecord song(const QString& title, const QString& artist) {
    db::SongRecord s;
    s.path = QStringLiteral("/songs/") + title + QStringLiteral(".mp4");
    s.title = title;
    s.artist = artist;
    s.duration = 200.0;
    return s;
}

int count_colour(const QImage& img, QColor want, int from_row = 0) {
    int n = 0;
    for (int y = from_row; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            n += std::abs(c.red() - want.red()) <= 8 && std::abs(c.green() - want.green()) <= 8 &&
                 std::abs(c.blue() - want.blue()) <= 8;
        }
    return n;
}

}  // namespace

TEST(AudienceScreensInXServer, UpNextFromARealShow) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside AudienceScreensOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::use_runtime_dir_in_profile();
    const QString shots = qEnvironmentVariable("VELMORA_TEST_SHOT_DIR");
    const QString dir = shots.isEmpty() ? test::make_temp_dir(QStringLiteral("shots")) : shots;
    const QColor strip_bg(0x20, 0x30, 0x60);

    test::HostWindow host(R"({"outputs": [{"enabled": true, "screen": 0}, {"enabled": false}, {"enabled": false}],
                              "break_message": "Request slips at the KJ booth", "marquee_prefix": "SINGER ROTATION:",
                              "qr_url": "https://example.org/signup", "crash_reports": false})",
                          real_mpv(), QString(), /*start_players=*/true);
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    json::Json colours = w.theme();
    colours["marquee_bg"] = strip_bg.name().toStdString();
    colours["marquee_text"] = "#ffffff";
    test::probe(w).set_theme(colours);
    w.show();
    show::ShowManager& show = host.show();
    QList<qint64> ids;
    for (const char* n : {"Ann", "Bo", "Cleo", "Dev", "Emma"}) ids << *show.add_singer(QString::fromUtf8(n));
    const qint64 now = show.add_song(ids[0], song(QStringLiteral("Jolene"), QStringLiteral("Dolly Parton")));
    for (int i = 1; i < ids.size(); ++i) show.add_song(ids[i], song(QStringLiteral("Song %1").arg(i), QStringLiteral("Band")));
    ASSERT_TRUE(test::wait_until([&] { return screens.outputs()[0] != nullptr && players_up(w); }, LONG_WAIT_MS));
    ASSERT_TRUE(show.start_item(now).has_value());
    // Singer Display on between songs: UP NEXT with the rotation and the marquee.
    screens.set_display_on(true);
    screens.update_outputs();
    OutputWindow* vid1 = screens.outputs()[0];
    ASSERT_TRUE(test::wait_until([&] {
        return vid1->isVisible() && vid1->marquee->text.startsWith(QStringLiteral("NOW SINGING"));
    }));
    EXPECT_EQ(vid1->stack->currentIndex(), ui::PAGE_BREAK);
    EXPECT_EQ(vid1->break_screen->singers, (QStringList{"Bo", "Cleo", "Dev", "Emma"}));
    EXPECT_TRUE(vid1->marquee->text.startsWith(test::isolated("NOW SINGING: {Ann} - {Jolene} by {Dolly Parton}")));
    EXPECT_TRUE(vid1->marquee->text.contains(test::isolated("SINGER ROTATION:   1. {Bo}")));

    QImage shot;
    ASSERT_TRUE(test::wait_until(
        [&] {
            shot = test::screen_shot(dir + QStringLiteral("/up_next.png"));
            // The strip along the screen's bottom, its white text coming in. With one monitor the
            // singer screen covers the host window, so it is soon a normal window again: the strip
            // is then the window's, not the monitor's.
            return !shot.isNull() && count_colour(shot, strip_bg) > 5000 && count_colour(shot, QColor(Qt::white)) > 300;
        },
        30000));
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
}

TEST(AudienceScreensOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    for (const char* tool : {"import", "mpv"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN, QStringLiteral("AudienceScreensInXServer.UpNextFromARealShow"),
                                   180000);
}
}  // namespace VELMORA_UNITY_ID
