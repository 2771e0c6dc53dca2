// The audience screens' decisions and texts: which page every screen shows and whether it covers
// the desktop, the device pair, where "full screen here" puts each window, and the marquee line.

#include "velmora/config/setting_rows.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "tests/support/outside_text.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::host_logic;

namespace {
const QString kStar = QStringLiteral("      \u2605      ");
const QString kBullet = QStringLiteral("   \u2022   ");
const QString kBgmIdle = QStringLiteral("\U0001F3B5 Background music video is on the singer screen");
const QString kDisplayIdle = QStringLiteral("Singer Display is ON (showing next up)");
const QString kDesktopIdle = QStringLiteral("Nothing playing - desktop visible");
}  // namespace

TEST(AudienceLogic, DecideOutputs) {
    struct Case {
        bool loaded;
        const char* mode;
        bool bgm, display, clip;
        int page;
        bool live;
        int preview;
        QString idle;
    };
    const Case cases[] = {
        {true, "video", true, true, true, kPageVideo, true, 1, QString()},
        {true, "cdg", false, false, false, kPageCdg, true, 2, QString()},
        {true, "audio", true, false, true, kPageAudio, true, 3, QString()},
        {true, "karaoke?", false, false, false, kPageBreak, true, 0, QString()},
        {true, "", true, true, false, kPageBreak, true, 0, QString()},
        // Without a song the mode is never read, whatever the engine still reports.
        {false, "video", true, true, true, kPageBgm, true, 0, kBgmIdle},
        {false, "video", false, true, false, kPageBreak, true, 0, kDisplayIdle},
        {false, "cdg", false, false, true, kPageBreak, true, 0, kDesktopIdle},
        {false, "", false, false, false, kPageBreak, false, 0, kDesktopIdle},
    };
    for (const Case& c : cases) {
        OutputInputs in;
        in.loaded = c.loaded;
        in.mode = QString::fromUtf8(c.mode);
        in.bgm_video = c.bgm;
        in.display_on = c.display;
        in.clip_playing = c.clip;
        in.was_busy = c.loaded;
        in.looping = true;
        const OutputDecision d = decide_outputs(in);
        const std::string row = std::string(c.loaded ? "loaded " : "idle ") + c.mode + (c.bgm ? " bgm" : "") +
                                (c.display ? " display" : "") + (c.clip ? " clip" : "");
        EXPECT_EQ(d.page, c.page) << row;
        EXPECT_EQ(d.live, c.live) << row;
        EXPECT_EQ(d.preview_page, c.preview) << row;
        EXPECT_EQ(d.idle_text, c.idle) << row;
        EXPECT_FALSE(d.stop_clips) << row;
        // The desktop is asked to keep the screens on only in a Wayland session, while they are live.
        EXPECT_FALSE(d.keep_screens_on) << row;
        in.wayland = true;
        EXPECT_EQ(decide_outputs(in).keep_screens_on, c.live) << row;
    }
}

TEST(AudienceLogic, ClipsStopOnlyWhenASongBecomesLoadedDuringALoop) {
    struct Case {
        bool loaded, was_busy, looping, stop;
    };
    const Case cases[] = {
        {true, false, true, true},   {true, true, true, false},    {true, false, false, false},
        {false, false, true, false}, {false, true, true, false},
    };
    for (const Case& c : cases) {
        OutputInputs in;
        in.loaded = c.loaded;
        in.mode = QStringLiteral("video");
        in.was_busy = c.was_busy;
        in.looping = c.looping;
        EXPECT_EQ(decide_outputs(in).stop_clips, c.stop) << c.loaded << c.was_busy << c.looping;
    }
}

// The device pair from the two settings as their rows read them: a blank karaoke device is
// "auto", a blank or "same" effects choice follows the karaoke device.
TEST(AudienceLogic, AudioDevices) {
    using P = std::pair<QString, QString>;
    const auto q = [](const char* s) { return QString::fromUtf8(s); };
    const auto devices = [](const velmora::json::Json& main, const velmora::json::Json& sfx) {
        return audio_devices(velmora::config::read_setting(velmora::config::setting::AudioDevice, &main),
                             velmora::config::read_setting(velmora::config::setting::SfxDevice, &sfx));
    };
    EXPECT_EQ(devices("", ""), (P{q("auto"), q("auto")}));
    EXPECT_EQ(devices(nullptr, "same"), (P{q("auto"), q("auto")}));
    EXPECT_EQ(devices("", "wasapi/{pads}"), (P{q("auto"), q("wasapi/{pads}")}));
    EXPECT_EQ(devices("wasapi/{main}", ""), (P{q("wasapi/{main}"), q("wasapi/{main}")}));
    EXPECT_EQ(devices("wasapi/{main}", "same"), (P{q("wasapi/{main}"), q("wasapi/{main}")}));
    EXPECT_EQ(devices("A", "B"), (P{q("A"), q("B")}));
}

TEST(AudienceLogic, SettingNumberFallsBackOnAnythingThatIsNoNumber) {
    using velmora::json::Json;
    EXPECT_DOUBLE_EQ(setting_number(Json(130), 130), 130.0);
    EXPECT_DOUBLE_EQ(setting_number(Json(37.9), 35), 37.9);
    EXPECT_DOUBLE_EQ(setting_number(Json(" 50 "), 35), 50.0);
    EXPECT_DOUBLE_EQ(setting_number(Json("big"), 100), 100.0);
    EXPECT_DOUBLE_EQ(setting_number(Json(), 2), 2.0);
    EXPECT_DOUBLE_EQ(setting_number(Json(true), 8), 8.0);
    EXPECT_DOUBLE_EQ(setting_number(Json("nan"), 10), 10.0);
    EXPECT_DOUBLE_EQ(setting_number(Json::array(), 10), 10.0);
}

TEST(AudienceLogic, FullscreenPlan) {
    const std::vector<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    const QString made = QStringLiteral(
        "Singer screen is full screen with no title bar. Video > Reset Singer Screen Position makes it a normal "
        "window again.");
    const QString refused = QStringLiteral(
        "The singer screen stays a normal window on the same monitor as Host, so Host is never covered. Drag it "
        "onto the TV, then maximize it there for full screen.");
    const QString already = QStringLiteral(
        "The singer screen is already full screen. Drag the window onto the TV first if it isn't there.");
    using F = Fullscreen;

    // No windows at all.
    auto p = fullscreen_plan({}, two, 0);
    EXPECT_EQ(p.made, 0);
    EXPECT_EQ(p.status, already);

    // One window on the TV.
    p = fullscreen_plan({{true, -1, QPoint(2500, 400)}}, two, 0);
    EXPECT_EQ(p.verdicts, std::vector<F>{F::Made});
    EXPECT_EQ(p.targets, std::vector<int>{1});
    EXPECT_EQ(p.status, made);

    // One monitor, the host's: refused.
    p = fullscreen_plan({{true, -1, QPoint(100, 100)}}, {QRect(0, 0, 1920, 1080)}, 0);
    EXPECT_EQ(p.verdicts, std::vector<F>{F::Refused});
    EXPECT_EQ(p.status, refused);

    // Three slots: one on the TV, one on the host's monitor, one absent -> the success text wins.
    p = fullscreen_plan({{true, -1, QPoint(3000, 500)}, {false, -1, {}}, {true, -1, QPoint(10, 10)}}, two, 0);
    EXPECT_EQ(p.verdicts, (std::vector<F>{F::Made, F::Untouched, F::Refused}));
    EXPECT_EQ(p.targets, (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(p.made, 1);
    EXPECT_EQ(p.status, made);

    // Already full screen (even elsewhere) stays; a centre on no monitor is skipped silently.
    p = fullscreen_plan({{true, 0, QPoint(2500, 10)}, {true, -1, QPoint(-500, -500)}}, two, 0);
    EXPECT_EQ(p.verdicts, (std::vector<F>{F::Untouched, F::Skipped}));
    EXPECT_EQ(p.status, already);

    // Two windows dragged onto two TVs; the host window lies on no monitor.
    const std::vector<QRect> three = {two[0], two[1], QRect(3840, 0, 1280, 720)};
    p = fullscreen_plan({{true, -1, QPoint(2000, 10)}, {true, -1, QPoint(4000, 100)}}, three, -1);
    EXPECT_EQ(p.targets, (std::vector<int>{1, 2}));
    EXPECT_EQ(p.made, 2);
}

TEST(AudienceLogic, ResetStatus) {
    const QString tail = QStringLiteral(
        " moved back onto this monitor. Drag it where you want it, or use Re-place Video Outputs on Monitors.");
    EXPECT_EQ(reset_status(0), QStringLiteral("Singer screen") + tail);
    EXPECT_EQ(reset_status(1), QStringLiteral("Singer screen") + tail);
    EXPECT_EQ(reset_status(3), QStringLiteral("Singer screens") + tail);
}

TEST(AudienceLogic, MarqueeText) {
    const QString msg = QStringLiteral("Request slips at the KJ booth");
    const QString prefix = QStringLiteral("SINGER ROTATION:");
    MarqueeInputs in;
    in.prefix = prefix;

    // Everything empty gives nothing; the message alone stands without a separator.
    EXPECT_EQ(marquee_text(in), QString());
    in.message = msg;
    EXPECT_EQ(marquee_text(in), msg);

    // Now singing: title and artist trimmed, either may be missing.
    in.now_name = QStringLiteral("Ann");
    in.now_title = QStringLiteral("  Valerie ");
    in.now_artist = QStringLiteral("Amy W");
    EXPECT_EQ(marquee_text(in), velmora::test::isolated("NOW SINGING: {Ann} - {Valerie} by {Amy W}") + kStar + kStar + msg);
    in.now_title = QString();
    EXPECT_EQ(marquee_text(in), velmora::test::isolated("NOW SINGING: {Ann} - {Amy W}") + kStar + kStar + msg);
    in.now_artist = QStringLiteral("   ");
    EXPECT_EQ(marquee_text(in), velmora::test::isolated("NOW SINGING: {Ann}") + kStar + kStar + msg);
    in.now_title = QStringLiteral("Valerie");
    EXPECT_EQ(marquee_text(in), velmora::test::isolated("NOW SINGING: {Ann} - {Valerie}") + kStar + kStar + msg);

    // The waiting list with numbers and waits; get ready replaces the now-singing piece.
    in.waiting = {{QStringLiteral("Bob"), QStringLiteral("up next")},
                  {QStringLiteral("Cy"), QStringLiteral("about 1 minute")},
                  {QStringLiteral("Di"), std::nullopt}};
    in.get_ready_name = QStringLiteral("Bob");
    in.tip_line = QStringLiteral("Request from your phone");
    EXPECT_EQ(marquee_text(in), velmora::test::isolated("GET READY: {Bob} - you're up next!") + kStar + prefix +
                                    velmora::test::isolated("   1. {Bob} - (up next)") + kBullet +
                                    velmora::test::isolated("2. {Cy} - (about 1 minute)") + kBullet + velmora::test::isolated("3. {Di}") +
                                    kStar + msg + kStar + QStringLiteral("Request from your phone"));

    // Numbering off, no waits, empty prefix, nothing playing, no message: the gap leads, the tip
    // follows the list.
    MarqueeInputs bare;
    bare.numbers = false;
    bare.waiting = {{QStringLiteral("Bob"), std::nullopt}, {QStringLiteral("Cy"), std::nullopt}};
    bare.tip_line = QStringLiteral("tip");
    EXPECT_EQ(marquee_text(bare), velmora::test::isolated("   {Bob}") + kBullet + velmora::test::isolated("{Cy}") + kStar +
                                      QStringLiteral("tip"));
    // The tip line alone has no separator in front.
    bare.waiting.clear();
    EXPECT_EQ(marquee_text(bare), QStringLiteral("tip"));
}

TEST(AudienceLogic, BreakNamesKeepTheFirstFour) {
    EXPECT_EQ(break_names({}), QStringList());
    EXPECT_EQ(break_names({"a", "b"}), (QStringList{"a", "b"}));
    EXPECT_EQ(break_names({"a", "b", "c", "d", "e", "f"}), (QStringList{"a", "b", "c", "d"}));
}

TEST(AudienceLogic, SettingReadersForTheWindows) {
    using velmora::json::Json;
    namespace host_logic = velmora::ui::host_logic;
    const Json outs = Json::parse(R"([{"enabled": 0, "screen": 1}, {"enabled": "yes"}, {"screen": 1.5},
                                       "junk"])");
    const std::vector<std::pair<int, std::pair<bool, int>>> cases{
        {0, {false, 1}}, {1, {true, -1}}, {2, {false, -1}}, {3, {false, -1}}, {4, {false, -1}}, {-1, {false, -1}}};
    for (const auto& [i, want] : cases) {
        const host_logic::OutputSlot s = host_logic::output_slot(outs, i);
        EXPECT_EQ(std::make_pair(s.enabled, s.screen), want) << i;
    }
    EXPECT_EQ(host_logic::output_slot(Json("x"), 0).screen, -1);
    // A monitor is a whole number from -1 to 999 as stored; a text, a truth value or a number past
    // that is a window, never a monitor it was held or rounded to.
    const Json screens = Json::parse(R"([{"screen": 2.0}, {"screen": "2"}, {"screen": true}, {"screen": 5000},
                                          {"screen": 999}, {"screen": -2}])");
    const std::vector<int> want_screens{2, -1, -1, -1, 999, -1};
    for (int i = 0; i < int(want_screens.size()); ++i)
        EXPECT_EQ(host_logic::output_slot(screens, i).screen, want_screens[std::size_t(i)]) << i;
    EXPECT_EQ(host_logic::mirror_name(2), QStringLiteral("vid3"));

    EXPECT_EQ(host_logic::quoted(QStringLiteral("golden-spotlight")), QStringLiteral("'golden-spotlight'"));
    EXPECT_EQ(host_logic::quoted(QStringLiteral("Bob's loop.mp4")), QStringLiteral("\"Bob's loop.mp4\""));
    EXPECT_EQ(host_logic::quoted(QStringLiteral("a'b\"c\\d\ne")), QStringLiteral("'a\\'b\"c\\\\d\\ne'"));
}
}  // namespace VELMORA_UNITY_ID
