// The host window's side of the audience screens offscreen, without players: the players'
// device pair, the Singer Display button following the real state, the missing player
// program, what every screen shows from moment to moment, the UP NEXT background loaded once
// per choice, and the texts composed from a real show.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/config/settings.h"
#include "tests/support/outside_text.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/show/audience_texts.h"
#include "velmora/ui/main_window/frame/break_background.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/soundboard.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;
using ui::OutputWindow;

namespace {

const QString kStar = QStringLiteral("      \u2605      ");
const QString kBullet = QStringLiteral("   \u2022   ");
const QString kNoBackground =
    QStringLiteral("Couldn't load that background. The UP NEXT screen keeps its plain colour.");

QString picture(const QString& dir, const QString& name, QColor colour) {
    QImage img(64, 36, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir + QStringLiteral("/") + name;
    EXPECT_TRUE(img.save(path));
    return path;
}

db::SongRecord song(const QString& title, const QString& artist) {
    db::SongRecord s;
    s.path = QStringLiteral("/songs/") + title + QStringLiteral(".mp4");
    s.title = title;
    s.artist = artist;
    s.duration = 200.0;
    return s;
}

}  // namespace

TEST(AudienceScreens, AudioDevicesFollowTheSettings) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    test::probe(w).app_settings().set("audio_device", json::Json(""));
    test::probe(w).app_settings().set("sfx_device", json::Json("same"));
    EXPECT_EQ(screens.audio_devices(), std::make_pair(QStringLiteral("auto"), QStringLiteral("auto")));
    test::probe(w).app_settings().set("audio_device", json::Json("wasapi/{a}"));
    test::probe(w).app_settings().set("sfx_device", json::Json("wasapi/{b}"));
    EXPECT_EQ(screens.audio_devices(), std::make_pair(QStringLiteral("wasapi/{a}"), QStringLiteral("wasapi/{b}")));
    test::probe(w).app_settings().set("sfx_device", json::Json(nullptr));
    EXPECT_EQ(screens.audio_devices(), std::make_pair(QStringLiteral("wasapi/{a}"), QStringLiteral("wasapi/{a}")));
}

TEST(AudienceScreens, DisplayButtonFollowsTheStateWithoutItsToggleHandler) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    QPushButton* b = test::probe(w).widgets().screens.btn_display;
    ASSERT_NE(b, nullptr);
    QSignalSpy toggled(b, &QPushButton::toggled);

    screens.set_display_on(true);
    screens.sync_display_button();
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(b->text(), QStringLiteral("Singer Display: ON"));

    screens.set_display_on(false);
    screens.sync_display_button();
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(b->text(), QStringLiteral("Singer Display: OFF"));
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_FALSE(b->signalsBlocked());

    // Checked but labelled wrongly: only the label is corrected.
    b->blockSignals(true);
    b->setChecked(true);
    b->blockSignals(false);
    screens.set_display_on(true);
    b->setText(QStringLiteral("x"));
    screens.sync_display_button();
    EXPECT_EQ(b->text(), QStringLiteral("Singer Display: ON"));
    EXPECT_EQ(toggled.count(), 0);
}

// Without a player program the start from the event loop only tells the host; nothing is made,
// and changing the outputs later does nothing either.
TEST(AudienceScreens, NoPlayerProgramShowsTheBoxAndMakesNothing) {
    QString title, text;
    bool answered = false;
    test::answer_modal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        answered = true;
        box->accept();
    });
    test::HostWindow host(QByteArray(), QString(), QString(), /*start_players=*/true);
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    ASSERT_TRUE(test::wait_until([&] { return answered; }));
    EXPECT_EQ(title, QStringLiteral("Video engine missing"));
    // What to install on this system, not the Windows setup's batch file.
    EXPECT_EQ(text, QStringLiteral("mpv (the playback engine) was not found.\n\nInstall it: 'make run' in the program's "
                                   "source folder installs what is missing (or: sudo apt-get install mpv). Or set the "
                                   "mpv location in Settings > Advanced, then restart."));
    EXPECT_EQ(screens.outputs(), ui::ScreenSlots{});
    EXPECT_EQ(test::probe(w).playback()->master(), nullptr);
    EXPECT_TRUE(test::probe(w).playback()->mirrors().empty());

    test::probe(w).app_settings().set("outputs", json::Json::parse(R"([{"enabled":true},{"enabled":true},{"enabled":true}])"));
    screens.sync_output_set();
    EXPECT_EQ(screens.outputs(), ui::ScreenSlots{});
}

// Every screen gets the same page and the same live state; the preview and its idle text follow.
TEST(AudienceScreens, PagesAndLiveFollowTheShow) {
    test::HostWindow host;
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    screens.create_output(0);
    screens.create_output(2);
    ASSERT_NE(screens.outputs()[0], nullptr);
    ASSERT_EQ(screens.outputs()[1], nullptr);
    OutputWindow* v1 = screens.outputs()[0];
    OutputWindow* v3 = screens.outputs()[2];

    screens.update_outputs();
    EXPECT_FALSE(v1->isVisible());
    EXPECT_FALSE(v3->isVisible());
    EXPECT_EQ(test::probe(w).widgets().screens.preview_idle->text(), QStringLiteral("Nothing playing - desktop visible"));

    // A clip on Vid 3 alone brings every screen up, the others on UP NEXT.
    v3->fx_playing = true;
    screens.update_outputs();
    EXPECT_TRUE(v1->isVisible());
    EXPECT_TRUE(v3->isVisible());
    EXPECT_EQ(v1->base_page, ui::PAGE_BREAK);
    EXPECT_EQ(v1->stack->currentIndex(), ui::PAGE_BREAK);

    // A song becomes loaded while a looping pad clip runs: the clip stops, the loop is
    // forgotten, and every screen shows the song.
    w.soundboard().set_looping(ui::PadRef{QStringLiteral("soundboard"), 2});
    test::probe(w).playback()->seam().loaded = true;
    test::probe(w).playback()->seam().mode = QStringLiteral("cdg");
    screens.update_outputs();
    EXPECT_FALSE(w.soundboard().looping().has_value());
    EXPECT_FALSE(v3->fx_playing);
    EXPECT_EQ(v1->base_page, ui::PAGE_CDG);
    EXPECT_EQ(v3->stack->currentIndex(), ui::PAGE_CDG);
    EXPECT_EQ(test::probe(w).widgets().screens.preview_stack->currentIndex(), 2);
    EXPECT_EQ(test::probe(w).widgets().screens.preview_idle->text(), QString());

    // Still loaded at the next call: a new looping clip is left alone.
    w.soundboard().set_looping(ui::PadRef{QStringLiteral("soundboard"), 3});
    v3->fx_playing = true;
    screens.update_outputs();
    EXPECT_TRUE(w.soundboard().looping().has_value());
    EXPECT_TRUE(v3->fx_playing);
    v3->fx_playing = false;
    w.soundboard().set_looping(std::nullopt);

    // Song over, Singer Display on: UP NEXT stays up, the button says so.
    test::probe(w).playback()->seam().loaded = false;
    screens.set_display_on(true);
    screens.update_outputs();
    EXPECT_TRUE(v1->isVisible());
    EXPECT_EQ(v1->base_page, ui::PAGE_BREAK);
    EXPECT_EQ(test::probe(w).widgets().screens.preview_stack->currentIndex(), 0);
    EXPECT_EQ(test::probe(w).widgets().screens.preview_idle->text(), QStringLiteral("Singer Display is ON (showing next up)"));
    EXPECT_EQ(test::probe(w).widgets().screens.btn_display->text(), QStringLiteral("Singer Display: ON"));

    screens.set_display_on(false);
    screens.update_outputs();
    EXPECT_FALSE(v1->isVisible());
    EXPECT_FALSE(v3->isVisible());
}

// One load per choice, the cache reused for a dim change, a stale result dropped, a failed
// load's status shown once, and the empty choice never loading.
TEST(AudienceScreens, UpNextBackgroundIsLoadedOncePerChoice) {
    test::HostWindow host;
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    screens.create_output(0);
    ui::BreakScreen* bs = screens.outputs()[0]->break_screen;
    ui::BreakBackground& bg = test::probe(w).break_background();
    QSignalSpy loads(&bg, &ui::BreakBackground::bg_loaded);
    QStatusBar* bar = w.statusBar();
    const QString dir = test::make_temp_dir(QStringLiteral("backgrounds"));
    const QString red = picture(dir, QStringLiteral("red.png"), Qt::red);
    const QString blue = picture(dir, QStringLiteral("blue.png"), Qt::blue);

    // Nothing chosen: the plain colour, no thread.
    screens.configure_outputs_content();
    EXPECT_TRUE(bs->bg_frames.isEmpty());
    EXPECT_FALSE(test::probe(bg).bg_loading().has_value());

    // A still picture: one frame; applying twice while it loads starts one load.
    test::probe(w).app_settings().set("break_video", json::Json(red.toStdString()));
    bg.apply_break_video();
    bg.apply_break_video();
    EXPECT_EQ(test::probe(bg).bg_loading(), red);
    ASSERT_TRUE(test::wait_until([&] { return bs->bg_frames.size() == 1; }));
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(test::probe(bg).bg_choice(), red);
    EXPECT_EQ(test::probe(bg).bg_fps(), 1.0);
    EXPECT_DOUBLE_EQ(bs->bg_dim, 0.35);

    // Only the dim changes (a fraction is cut off): the cached frame again, no load.
    test::probe(w).app_settings().set("break_video_dim", json::Json("50.9"));
    test::probe(w).app_settings().set("break_video_fit", json::Json(""));
    bg.apply_break_video();
    EXPECT_DOUBLE_EQ(bs->bg_dim, 0.5);
    EXPECT_EQ(bs->bg_fit, QStringLiteral("fill"));
    EXPECT_FALSE(test::probe(bg).bg_loading().has_value());

    // Replaced while loading: the first result is dropped without a word.
    test::probe(w).app_settings().set("break_video", json::Json(blue.toStdString()));
    bg.apply_break_video();
    const QByteArray red_frame = bs->bg_frames.value(0);
    bg.on_bg_loaded(red, {QByteArray("stale")}, 1.0);
    EXPECT_EQ(test::probe(bg).bg_choice(), red);
    EXPECT_EQ(bs->bg_frames.value(0), red_frame);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(bg).bg_choice() == blue; }));
    EXPECT_NE(bs->bg_frames.value(0), red_frame);
    EXPECT_FALSE(bar->currentMessage().contains(QStringLiteral("Couldn't load")));

    // A choice that gives nothing: the status once, the plain colour, and no second try.
    const QString gone = dir + QStringLiteral("/gone.mp4");
    test::probe(w).app_settings().set("break_video", json::Json(gone.toStdString()));
    bg.apply_break_video();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(bg).bg_choice() == gone; }));
    EXPECT_EQ(bar->currentMessage(), kNoBackground);
    EXPECT_TRUE(bs->bg_frames.isEmpty());
    const int after_gone = int(loads.count());
    bar->clearMessage();
    bg.apply_break_video();
    EXPECT_EQ(loads.count(), after_gone);
    EXPECT_EQ(bar->currentMessage(), QString());

    // Back to nothing: a load of the empty choice, cached, no status.
    test::probe(w).app_settings().set("break_video", json::Json(""));
    bg.apply_break_video();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(bg).bg_choice().isEmpty(); }));
    EXPECT_EQ(bar->currentMessage(), QString());
}

// The break screens list the next four names, the audio-only screens the singer on stage, and
// the marquee the now-singing piece, the numbered waiting list with its prefix and the
// message; the settings and the theme's colours go with it.
TEST(AudienceScreens, TextsFollowTheShow) {
    test::HostWindow host;
    MainWindow& w = host.window();
    ui::AudienceScreens& screens = test::probe(w).audience_screens();
    show::ShowManager& show = host.show();
    test::probe(w).app_settings().set("marquee_prefix", json::Json("UP:"));
    test::probe(w).app_settings().set("break_message", json::Json("Tip your KJ"));
    test::probe(w).app_settings().set("marquee_speed", json::Json("3"));
    test::probe(w).app_settings().set("marquee_size_break", json::Json(nullptr));
    test::probe(w).app_settings().set("marquee_during_songs", json::Json(false));
    json::Json colours = w.theme();
    colours["marquee_bg"] = "#101010";
    colours["marquee_text"] = "#fafafa";
    test::probe(w).set_theme(colours);
    screens.create_output(0);
    screens.create_output(1);
    OutputWindow* v1 = screens.outputs()[0];

    // Nobody yet: the message alone.
    test::probe(w).audience_texts().refresh_display_content();
    EXPECT_EQ(v1->marquee->text, QStringLiteral("Tip your KJ"));
    EXPECT_TRUE(v1->break_screen->singers.isEmpty());

    QList<qint64> ids;
    for (const char* n : {"Ann", "Bob", "<Cy>", "Dee", "Eve"}) ids << *show.add_singer(QString::fromUtf8(n));
    const qint64 ann_song = show.add_song(ids[0], song(QStringLiteral("Jolene"), QStringLiteral("  ")));
    for (int i = 1; i < ids.size(); ++i) show.add_song(ids[i], song(QStringLiteral("Song"), QStringLiteral("Band")));
    ASSERT_TRUE(show.start_item(ann_song).has_value());
    test::probe(w).audience_texts().refresh_display_content();

    for (OutputWindow* v : {screens.outputs()[0], screens.outputs()[1]}) {
        EXPECT_EQ(v->break_screen->singers,
                  (QStringList{"Bob", "<Cy>", "Dee", "Eve"}));
        EXPECT_EQ(v->audio_screen->singers, QStringList{"Ann"});
        // Waits from the 200 s songs and the default changeover of 75 s (nothing is loaded).
        EXPECT_EQ(v->marquee->text,
                  test::isolated("NOW SINGING: {Ann} - {Jolene}") + kStar + test::isolated("UP:   1. {Bob} - (up next)") +
                      kBullet + test::isolated("2. {<Cy>} - (6 minutes)") + kBullet +
                      test::isolated("3. {Dee} - (10 minutes)") + kBullet + test::isolated("4. {Eve} - (15 minutes)") +
                      kStar + QStringLiteral("Tip your KJ"));
        EXPECT_FALSE(v->marquee_on);
        EXPECT_DOUBLE_EQ(v->marquee_pct_break, 10.0);
        EXPECT_DOUBLE_EQ(v->marquee_pct_song, 8.0);
        EXPECT_EQ(v->marquee->bg, QColor(QStringLiteral("#101010")));
        EXPECT_EQ(v->marquee->fg, QColor(QStringLiteral("#fafafa")));
    }

    // Numbers off, a singer on a break left out.
    test::probe(w).app_settings().set("marquee_numbers", json::Json(false));
    show.set_away(ids[2], true);
    test::probe(w).audience_texts().refresh_display_content();
    EXPECT_EQ(v1->break_screen->singers, (QStringList{"Bob", "Dee", "Eve", "Ann"}));
    EXPECT_TRUE(v1->marquee->text.contains(test::isolated("UP:   {Bob} - (up next)") + kBullet +
                                           test::isolated("{Dee} - (6 minutes)")));
    // Wait times off: names only.
    test::probe(w).app_settings().set("marquee_wait_times", json::Json(false));
    test::probe(w).audience_texts().refresh_display_content();
    EXPECT_TRUE(v1->marquee->text.contains(test::isolated("UP:   {Bob}") + kBullet + test::isolated("{Dee}") + kBullet));

    // The show's change reaches the screens through the refresh without a direct call.
    show.set_away(ids[2], false);
    ASSERT_TRUE(test::wait_until([&] { return v1->break_screen->singers.contains(QStringLiteral("<Cy>")); }));
}
}  // namespace VELMORA_UNITY_ID
