// The sound-device listing: mpv's listing text, the real mpv's answer, the time limit and the
// cache by mpv path, its ages and its use from two threads at once.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/playback/devices.h"
#include "tests/support/profile.h"

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;

namespace {

// The description has brackets of its own, so a parser that stops at the first closing bracket
// would cut it to "Speakers (USB Audio". Every test that expects this pair checks that too.
const AudioDevice USB{QStringLiteral("wasapi/{a1}"), QStringLiteral("Speakers (USB Audio)")};

// A stand-in mpv that prints a listing (stdout) and a device on stderr, counts its runs in a
// file beside it, and first sleeps for `sleep` seconds.
QString listing_script(const QString& name, const QString& body, double sleep = 0.0) {
    const QString dir = test::make_temp_dir(name);
    const QString path = dir + QStringLiteral("/mpv");
    // The run is noted before the sleep, so a script killed while it sleeps still counts as a run.
    // The body is filled in last, so a percent sign in it can't be taken for one of the
    // placeholders.
    test::write_file(path, QStringLiteral("#!/bin/sh\necho run >> \"%1/runs\"\nsleep %2\n%3\n")
                               .arg(dir).arg(sleep).arg(body).toUtf8());
    // The script is started as a program, which needs the execute bit.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Finds the counter file by cutting the script's path at its last slash, then counts the words the
// script appended, one for each start.
int runs(const QString& script) {
    return int(test::read_text(script.left(script.lastIndexOf('/')) + QStringLiteral("/runs")).count(QStringLiteral("run")));
}

// Shell commands, not the listing itself: the lines with device names use double quotes so that
// the single quotes around the names are printed. With the default entry in front, a caller gets
// three devices from it.
const QString USB_LISTING = QStringLiteral(
    "printf 'List of detected audio devices:\\n'\n"
    "printf \"  'auto' (Autoselect device)\\n\"\n"
    "printf \"  'wasapi/{a1}' (Speakers (USB Audio))\\n\"\n"
    "printf \"  'err/{b2}' (On stderr)\\n\" >&2");

// Puts the device cache on a clock that stands at 1000 s until a test moves it, so ages of hours
// can be tested without waiting.
class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        set_device_cache_clock([this] { return now; });
    }
    void TearDown() override {
        // The clock's lambda holds a pointer to this fixture, so it has to be taken out before the
        // fixture is destroyed.
        set_device_cache_clock(nullptr);
        log::shutdown_logging();
    }
    double now = 1000.0;
};

}  // namespace

TEST(DeviceListing, ParsesMpvLines) {
    // A line counts only if nothing but white space follows its closing bracket and its name is
    // neither empty nor holds a quote. The space before the bracket is optional, and spaces inside
    // the brackets are kept. The 'auto' line is left out, because the listing functions put the
    // default entry first themselves.
    const std::vector<std::pair<QString, AudioDevices>> cases = {
        {QStringLiteral("List of detected audio devices:\n  'auto' (Autoselect device)\n  'wasapi/{a1}' (Speakers (USB Audio))\n"),
         {USB}},
        {QStringLiteral("'alsa' (Default (alsa))\r\n\t'pulse/x' ( spaced )  \n"),
         {{QStringLiteral("alsa"), QStringLiteral("Default (alsa)")}, {QStringLiteral("pulse/x"), QStringLiteral(" spaced ")}}},
        {QStringLiteral("  'a' (one) trailing words\n  '' (empty name)\n  'it's' (quote)\n  'b'(two)"),
         {{QStringLiteral("b"), QStringLiteral("two")}}},
        {QStringLiteral("  'auto' (Autoselect device)\n"), {}},
        {QString(), {}},
    };
    for (const auto& [listing, want] : cases) EXPECT_EQ(parse_audio_devices(listing), want) << listing.toStdString();
}

TEST(DeviceListing, KeepsWhatAHostCanPickEachOnce) {
    // mpv's listing on PipeWire with two cards (two of them USB interfaces of one model), ALSA's
    // plugins and every output's own default.
    const QString listing = QStringLiteral(
        "  'auto' (Autoselect device)\n"
        "  'pipewire' (Default (pipewire))\n"
        "  'pipewire/tv' (TV)\n"
        "  'pipewire/usb1' (USB Audio CODEC)\n"
        "  'pipewire/usb2' (USB Audio CODEC)\n"
        "  'pipewire/only_here' (Only PipeWire)\n"
        "  'pulse/tv' (TV)\n"
        "  'pulse/usb1' (USB Audio CODEC)\n"
        "  'pulse/usb2' (USB Audio CODEC)\n"
        "  'alsa' (Default (alsa))\n"
        "  'alsa/lavrate' (Rate Converter Plugin Using Libav/FFmpeg Library)\n"
        "  'alsa/speexrate' (Rate Converter Plugin Using Speex Resampler)\n"
        "  'alsa/upmix' (Plugin for channel upmix (4,6,8))\n"
        "  'alsa/pulse' (PulseAudio Sound Server)\n"
        "  'alsa/default' (Default ALSA Output (currently PipeWire Media Server))\n"
        "  'alsa/sysdefault:CARD=PCH' (HDA Intel PCH, ALC892 Analog/Default Audio Device)\n"
        "  'alsa/front:CARD=PCH,DEV=0' (HDA Intel PCH, ALC892 Analog/Front output / input)\n"
        "  'alsa/plughw:CARD=PCH,DEV=0' (HDA Intel PCH, ALC892 Analog/Hardware device with all software conversions)\n"
        "  'alsa/hdmi:CARD=PCH,DEV=0' (HDA Intel PCH, HDMI 0/HDMI Audio Output)\n"
        "  'alsa/dmix:CARD=PCH,DEV=0' (HDA Intel PCH, ALC892 Analog/Direct sample mixing device)\n"
        "  'jack' (Default (jack))\n"
        "  'sdl' (Default (sdl))\n");
    // 'pipewire/tv' goes because 'pulse/tv' names the same device, while 'pipewire/only_here' has
    // no such twin and stays. The two USB cards share a description, so the end of each name is
    // added to tell them apart. Of the ALSA entries only the card's sysdefault and HDMI remain,
    // with the text from the slash on removed.
    const AudioDevices want = {
        {QStringLiteral("pipewire/only_here"), QStringLiteral("Only PipeWire")},
        {QStringLiteral("pulse/tv"), QStringLiteral("TV")},
        {QStringLiteral("pulse/usb1"), QStringLiteral("USB Audio CODEC (usb1)")},
        {QStringLiteral("pulse/usb2"), QStringLiteral("USB Audio CODEC (usb2)")},
        {QStringLiteral("alsa/sysdefault:CARD=PCH"), QStringLiteral("HDA Intel PCH, ALC892 Analog")},
        {QStringLiteral("alsa/hdmi:CARD=PCH,DEV=0"), QStringLiteral("HDA Intel PCH, HDMI 0")},
    };
    EXPECT_EQ(pickable_audio_devices(parse_audio_devices(listing)), want);
    // A device chosen before stays, as mpv describes it; the default entry stays first.
    AudioDevices with_front = want;
    // Place 5 lies between sysdefault and HDMI, where mpv lists this device. This insert has to
    // come before the one at the front, which moves every place up by one.
    with_front.insert(with_front.begin() + 5, {QStringLiteral("alsa/front:CARD=PCH,DEV=0"),
                                               QStringLiteral("HDA Intel PCH, ALC892 Analog/Front output / input")});
    with_front.insert(with_front.begin(), DEFAULT_AUDIO_DEVICE);
    // The parser drops 'auto', so the default entry is added by hand here.
    AudioDevices listed{DEFAULT_AUDIO_DEVICE};
    for (AudioDevice& d : parse_audio_devices(listing)) listed.push_back(d);
    EXPECT_EQ(pickable_audio_devices(listed, {QStringLiteral("alsa/front:CARD=PCH,DEV=0")}), with_front);
    // Other systems' devices pass as listed.
    EXPECT_EQ(pickable_audio_devices({USB}), AudioDevices{USB});
    // The function is given a name alone, so its answer says what the twin would be called, not
    // that such a device is listed.
    EXPECT_EQ(twin_device(QStringLiteral("pipewire/usb1")), QStringLiteral("pulse/usb1"));
    EXPECT_EQ(twin_device(QStringLiteral("pulse/usb1")), QStringLiteral("pipewire/usb1"));
    EXPECT_EQ(twin_device(QStringLiteral("alsa/hdmi:CARD=PCH,DEV=0")), QString());
}

TEST_F(DevicesTest, RealMpvListsItsDevicesAfterTheDefaultEntry) {
    const AudioDevices devices = list_audio_devices_now(QStringLiteral("mpv"));
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.front(), DEFAULT_AUDIO_DEVICE);
    // Starts after the default entry. On a machine with no sound devices there is nothing to go
    // through, and the test still passes.
    for (size_t i = 1; i < devices.size(); ++i) {
        EXPECT_NE(devices[i].first, QStringLiteral("auto"));
        EXPECT_FALSE(devices[i].second.isEmpty());
    }
}

TEST_F(DevicesTest, FailuresLeaveTheDefaultEntryAndAreNotCached) {
    EXPECT_EQ(list_audio_devices(QString()), AudioDevices{DEFAULT_AUDIO_DEVICE});

    const QString none = listing_script(QStringLiteral("none"), QStringLiteral("echo 'no devices here'"));
    EXPECT_EQ(list_audio_devices(none), AudioDevices{DEFAULT_AUDIO_DEVICE});
    EXPECT_EQ(list_audio_devices(none), AudioDevices{DEFAULT_AUDIO_DEVICE});
    // Two calls, two runs: an answer without a single device is not kept, so the next call asks
    // again.
    EXPECT_EQ(runs(none), 2);

    EXPECT_EQ(list_audio_devices(test::profile_dir() + QStringLiteral("/missing-mpv")), AudioDevices{DEFAULT_AUDIO_DEVICE});

    // A listing that outsleeps the limit is killed: one warning, the default entry alone.
    const QString slow = listing_script(QStringLiteral("slow"), USB_LISTING, 5);
    // The limit is in milliseconds: 300 against a sleep of 5 s leaves a wide margin on a busy
    // machine.
    EXPECT_EQ(list_audio_devices_now(slow, 300), AudioDevices{DEFAULT_AUDIO_DEVICE});
    const QString log = test::read_log();
    // Not every failure warns: of the five calls above only two do, and the slow script's is one
    // of them.
    EXPECT_EQ(log.count(QStringLiteral("WARNING [MainThread] velmora.playback: Couldn't list audio devices: ")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Couldn't list audio devices: ") + slow)) << log.toStdString();
}

TEST_F(DevicesTest, CacheAgesCopiesAndPaths) {
    const QString a = listing_script(QStringLiteral("a"), USB_LISTING);
    const QString b = listing_script(QStringLiteral("b"), QStringLiteral("echo \"  'only' (Only one)\""));
    // The device printed on stderr is expected as well, so both output streams have to be read.
    const AudioDevices want{DEFAULT_AUDIO_DEVICE, USB, {QStringLiteral("err/{b2}"), QStringLiteral("On stderr")}};

    AudioDevices first = list_audio_devices(a);
    EXPECT_EQ(first, want);
    first.clear();  // a copy: the cache keeps its own
    struct Step {
        double age;
        double max_age;
        int runs_after;
    };
    // Ages count from the last fresh listing, and an entry is used only while younger than the
    // limit. The clock goes 1599 (kept), 1600 (asked again), 1600 (asked again), 44799 (kept,
    // 43199 s after 1600).
    const std::vector<Step> steps = {
        {599.0, DEVICE_CACHE_AGE_S, 1},  // young enough
        {600.0, DEVICE_CACHE_AGE_S, 2},  // as old as the limit: asked again, entry renewed
        {0.0, 0.0, 3},                   // age limit 0 always asks
        {43199.0, 43200.0, 3},           // the dialog's twelve hours during a show
    };
    double made = now;
    for (const Step& s : steps) {
        now = made + s.age;
        const int before = runs(a);
        EXPECT_EQ(list_audio_devices(a, s.max_age), want) << s.age;
        EXPECT_EQ(runs(a), s.runs_after) << s.age;
        if (runs(a) != before) made = now;  // a fresh listing renews the entry
    }
    // Two paths, two entries.
    now = made;
    // The clock is back at 1600, when the entry for the first path was made. Left at 44799, that
    // entry would be past the default limit and the script would run a fourth time.
    EXPECT_EQ(list_audio_devices(b), (AudioDevices{DEFAULT_AUDIO_DEVICE, {QStringLiteral("only"), QStringLiteral("Only one")}}));
    EXPECT_EQ(list_audio_devices(a), want);
    EXPECT_EQ(runs(a), 3);
    EXPECT_EQ(runs(b), 1);
}

TEST_F(DevicesTest, TwoThreadsMissingAtOnceBothAskAndBothGetTheList) {
    // The half second keeps the first run going while the second thread looks in the cache and
    // finds nothing either.
    const QString path = listing_script(QStringLiteral("threads"), USB_LISTING, 0.5);
    std::atomic<int> good{0};
    auto ask = [&] {
        // Both threads add to the counter, so it is atomic; the checks wait until both have been
        // joined.
        if (list_audio_devices(path).size() == 3) ++good;
    };
    std::thread t1(ask), t2(ask);
    t1.join();
    t2.join();
    EXPECT_EQ(good, 2);
    // Two runs show that the second thread doesn't wait for the first one's answer.
    EXPECT_EQ(runs(path), 2);
    EXPECT_EQ(list_audio_devices(path).size(), 3u);
    // The third call is answered from the cache, so the count stays at two.
    EXPECT_EQ(runs(path), 2);
}
}  // namespace VELMORA_UNITY_ID
