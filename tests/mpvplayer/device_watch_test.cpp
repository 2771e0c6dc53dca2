// The device watch fed recorded report sequences of mpv: a device the sound server moved the
// stream off (PipeWire) or dropped to the null output (PulseAudio), a reopening that did not
// take, an idle player, another device chosen meanwhile, the default device, and a player sent
// to the null output on purpose. The sound servers themselves are in the playback end-to-end test.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/mpvplayer/device_watch.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/profile.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using mpvplayer::DeviceWatch;
using mpvplayer::MpvProcess;
using json::Json;

namespace {

// The "auto" entry is put in ahead of the names, so devices({}) is a list with one entry and not
// an empty one: the state in which no real device is present.
Json devices(std::initializer_list<const char*> names) {
    Json list = Json::array({{{"name", "auto"}, {"description", "Autoselect device"}}});
    for (const char* n : names) {
        // A std::string makes the comparison below compare text; two const char* would compare
        // addresses.
        const std::string name(n);
        // The description differs from the name so that a message shows which of the two was used:
        // "pulse/usb" gives "USB Interface", "pulse/tv" gives "Other pulse/tv".
        list.push_back({{"name", name}, {"description", name == "pulse/usb" ? "USB Interface" : "Other " + name}});
    }
    return list;
}

struct Report {
    const char* property;
    // A JSON null means the property has no value, as current-ao between two outputs; the string
    // "null" is the name of mpv's null output. The cases need both.
    Json value;
};

struct Case {
    const char* name;
    std::vector<Report> reports;
    QStringList told;  // "lost: <device>" / "back: <device>", in order
    // Reopening requests expected in total after the last report, not per return of the device.
    int reloads;
    bool away;
};

}  // namespace

// Each case plays its reports into a new player that is never started, then compares the messages,
// the queued requests and the final state. No event loop runs in between, so the watch has to
// react within the emit itself.
TEST(DeviceWatch, TellsTheHostOnceAndReopensTheOutputWhenTheDeviceIsBack) {
    const Json both = devices({"pulse/tv", "pulse/usb"});
    const Json tv_only = devices({"pulse/tv"});
    // The expected device name depends on the lists seen so far: where no list held pulse/usb
    // before the loss, the message has the bare "pulse/usb", otherwise "USB Interface". In the
    // second case the device is listed twice after the loss and the output falls to "null" in
    // between, hence 2 reloads but one "lost" and one "back". In the last case a working "pulse"
    // output does not end the absence, because the list still lacks the device.
    const std::vector<Case> cases = {
        {"moved by the server, then back mid-song",
         {{"audio-device", "pulse/usb"}, {"audio-device-list", both}, {"current-ao", "pulse"},
          {"audio-device-list", tv_only}, {"audio-device-list", tv_only}, {"audio-device-list", both},
          {"current-ao", nullptr}, {"current-ao", "pulse"}},
         {"lost: USB Interface", "back: USB Interface"}, 1, false},
        {"dropped to the null output; the first reopening does not take",
         {{"audio-device", "pulse/usb"}, {"audio-device-list", both}, {"current-ao", "pulse"}, {"current-ao", nullptr},
          {"current-ao", "null"}, {"audio-device-list", tv_only}, {"audio-device-list", both}, {"current-ao", nullptr},
          {"current-ao", "null"}, {"audio-device-list", both}, {"current-ao", "pulse"}},
         {"lost: USB Interface", "back: USB Interface"}, 2, false},
        {"idle: the next file opens on the device",
         {{"audio-device", "pulse/usb"}, {"audio-device-list", tv_only}, {"audio-device-list", both}},
         {"lost: pulse/usb", "back: USB Interface"}, 0, false},
        {"another device chosen while it is away",
         {{"audio-device", "pulse/usb"}, {"audio-device-list", tv_only}, {"audio-device", "pulse/tv"},
          {"audio-device-list", tv_only}, {"current-ao", "pulse"}},
         {"lost: pulse/usb"}, 0, false},
        {"the default device on the null output until a device comes",
         {{"audio-device", "auto"}, {"audio-device-list", devices({})}, {"current-ao", "null"},
          {"audio-device-list", tv_only}, {"current-ao", nullptr}, {"current-ao", "pulse"}},
         {"lost: default", "back: default"}, 1, false},
        {"still away",
         {{"audio-device", "pulse/usb"}, {"audio-device-list", both}, {"current-ao", "pulse"},
          {"audio-device-list", tv_only}, {"current-ao", nullptr}, {"current-ao", "pulse"}},
         {"lost: USB Interface"}, 0, true},
    };
    for (const Case& c : cases) {
        MpvProcess player(QStringLiteral("w"), QStringLiteral("mpv"));
        DeviceWatch* watch = DeviceWatch::attach(player, QStringLiteral("karaoke"));
        // Both signals write to one list, so the order between losses and returns is checked too.
        QStringList told;
        QObject::connect(watch, &DeviceWatch::lost, [&](const QString& t) { told << t; });
        QObject::connect(watch, &DeviceWatch::back, [&](const QString& t) { told << t; });
        for (const Report& r : c.reports) Q_EMIT player.property_changed(QString::fromUtf8(r.property), r.value);
        QStringList want;
        for (const QString& t : c.told) {
            // Takes all that follows the first ": ", so "lost: USB Interface" gives "USB
            // Interface".
            const QString device = t.section(QStringLiteral(": "), 1);
            // The expected text comes from the program's own functions: this checks which message
            // is told, for which device and in what order, but not its wording.
            want << (t.startsWith(QLatin1String("lost"))
                         ? mpvplayer::device_lost_text(QStringLiteral("karaoke"), device)
                         : mpvplayer::device_back_text(QStringLiteral("karaoke"), device));
        }
        EXPECT_EQ(told, want) << c.name;
        // Each reopening is one request, queued while the stand-in has no channel.
        EXPECT_EQ(player.pending_count(), c.reloads) << c.name;
        EXPECT_EQ(watch->away(), c.away) << c.name;
    }
}

// The chosen device is missing from the list and the output is "null", which counts as a loss in
// the cases above; here the command line asked for that output, so nothing may be told.
TEST(DeviceWatch, APlayerSentToTheNullOutputHasNoDeviceToLose) {
    log::setup_logging(config::LOG_DIR());
    test::use_runtime_dir_in_profile();
    // The environment belongs to the whole test process, so the value is kept and put back at the
    // end.
    const QByteArray extra = qgetenv("VELMORA_MPV_EXTRA");
    // Has to be set before start(), which reads it into the command line.
    qputenv("VELMORA_MPV_EXTRA", "--vo=null --ao=null");
    MpvProcess player(QStringLiteral("nul"), test::write_silent_mpv(test::make_temp_dir(QStringLiteral("silent"))));
    DeviceWatch* watch = DeviceWatch::attach(player, QStringLiteral("karaoke"));
    int told = 0;
    QObject::connect(watch, &DeviceWatch::lost, [&] { ++told; });
    player.start();  // the command line is made here
    Q_EMIT player.property_changed(QStringLiteral("audio-device"), "pulse/usb");
    Q_EMIT player.property_changed(QStringLiteral("audio-device-list"), devices({"pulse/tv"}));
    Q_EMIT player.property_changed(QStringLiteral("current-ao"), "null");
    // EXPECT and not ASSERT: a failure must not return before the player is stopped and the
    // environment restored.
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(watch->away());
    player.stop();
    qputenv("VELMORA_MPV_EXTRA", extra);
    log::shutdown_logging();
}

}  // namespace VELMORA_UNITY_ID
