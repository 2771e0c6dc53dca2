#include "velmora/mpvplayer/log_filter.h"
#include "velmora/mpvplayer/protocol.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::mpvplayer;
using json::Json;

TEST(MpvCommandLine, FixedOptionsChannelWindowOwnerOptionsThenExtraWords) {
    const QString ch = QStringLiteral("/run/x/velmorahost-1-vid1-2.sock");
    QStringList bare = command_line(ch, std::nullopt, {}, {});
    ASSERT_EQ(bare.size(), 20);
    EXPECT_EQ(bare.first(), QStringLiteral("--config=no"));
    EXPECT_EQ(bare[18], QStringLiteral("--volume-max=100"));
    EXPECT_EQ(bare.last(), QStringLiteral("--input-ipc-server=") + ch);

    QStringList full = command_line(ch, 0, {QStringLiteral("--mute=yes")}, {QStringLiteral("--vo=null"), QStringLiteral("--ao=null")});
    EXPECT_EQ(full.mid(19), (QStringList{QStringLiteral("--input-ipc-server=") + ch, QStringLiteral("--wid=0"),
                                         QStringLiteral("--force-window=yes"), QStringLiteral("--vo=gpu,x11"),
                                         QStringLiteral("--mute=yes"), QStringLiteral("--vo=null"),
                                         QStringLiteral("--ao=null")}));
    // A player without a window keeps mpv's own choice of output.
    EXPECT_TRUE(command_line(ch, std::nullopt, {QStringLiteral("--mute=yes")}, {}).filter(QRegularExpression("^--vo=")).isEmpty());
}

TEST(MpvCommandLine, WindowOptionsFollowWhatTheWindowSystemLetsPlayersDo) {
    const QString ch = QStringLiteral("/run/x/velmorahost-1-vid1-2.sock");
    struct Case { platform::PlayerWindows windows; QStringList options; };
    const Case cases[] = {
        {platform::PlayerWindows::Native,
         {QStringLiteral("--wid=7"), QStringLiteral("--force-window=yes"), QStringLiteral("--vo=gpu,x11")}},
        // Through XWayland: told its X11 context, so it never takes its Wayland one.
        {platform::PlayerWindows::X11InWayland,
         {QStringLiteral("--wid=7"), QStringLiteral("--force-window=yes"), QStringLiteral("--vo=gpu,x11"),
          QStringLiteral("--gpu-context=x11egl")}},
        // Without a GPU: X11's own output, which XWayland shows in another program's window.
        {platform::PlayerWindows::X11InWaylandNoGpu,
         {QStringLiteral("--wid=7"), QStringLiteral("--force-window=yes"), QStringLiteral("--vo=x11")}},
        // Wayland's windows hold no picture of another process: no window and no picture at all.
        {platform::PlayerWindows::None,
         {QStringLiteral("--force-window=no"), QStringLiteral("--vo=null"), QStringLiteral("--vid=no")}},
    };
    for (const Case& c : cases) {
        const QStringList args = command_line(ch, 7, {QStringLiteral("--mute=yes")}, {}, c.windows);
        EXPECT_EQ(args.mid(20), QStringList(c.options) << QStringLiteral("--mute=yes")) << int(c.windows);
        // A player without a window is the same everywhere.
        EXPECT_EQ(command_line(ch, std::nullopt, {}, {}, c.windows), command_line(ch, std::nullopt, {}, {}));
    }
}

TEST(MpvCommandLine, ExtraWordsSplitAtWhiteSpaceWithoutQuoting) {
    struct Case { const char* value; QStringList words; };
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"  --vo=null \t\t --ao=null  ", {QStringLiteral("--vo=null"), QStringLiteral("--ao=null")}},
        {"--title=\"a b\"", {QStringLiteral("--title=\"a"), QStringLiteral("b\"")}},
    };
    for (const Case& c : cases) EXPECT_EQ(extra_words(QString::fromUtf8(c.value)), c.words) << c.value;
}

TEST(MpvChannelName, BaseNameAndSocketPathStayInsideTheFolder) {
    EXPECT_EQ(channel_base_name(4242, QStringLiteral("vid1"), 3), QStringLiteral("velmorahost-4242-vid1-3"));
    const QString dir = QStringLiteral("/run/user/1000/velmorahost");
    EXPECT_EQ(socket_path(dir, 4242, QStringLiteral("vid1"), 3), dir + QStringLiteral("/velmorahost-4242-vid1-3.sock"));
    // A name cannot lead the socket (or its removal) out of the private folder.
    EXPECT_EQ(socket_path(dir, 7, QStringLiteral("../../x"), 9), dir + QStringLiteral("/velmorahost-7-.._.._x-9.sock"));
    // A path too long for a local socket leaves the player's name out.
    const QString longname(80, QLatin1Char('n'));
    EXPECT_EQ(socket_path(dir, 7, longname, 9), dir + QStringLiteral("/velmorahost-7-9.sock"));
}

TEST(MpvRequestLine, CompactAsciiJsonWithTypedArguments) {
    Json cmd = Json::array({"loadfile", "/songs/Zoë – Ünïcode 🎤.mp4", "replace"});
    EXPECT_EQ(encode_line(request(cmd, 7)),
              QByteArray(R"({"command": ["loadfile", "/songs/Zo\u00eb \u2013 \u00dcn\u00efcode \ud83c\udfa4.mp4", "replace"], "request_id": 7})"
                         "\n"));
    EXPECT_EQ(encode_line(request(Json::array({"set_property", "volume", 80.0}))),
              QByteArray("{\"command\": [\"set_property\", \"volume\", 80.0]}\n"));
    EXPECT_EQ(encode_line(request(Json::array({"set_property", "audio-files", Json::array(), nullptr, true, 3}))),
              QByteArray("{\"command\": [\"set_property\", \"audio-files\", [], null, true, 3]}\n"));
    // A path that looks like an option or holds quotes and line breaks stays one argument.
    EXPECT_EQ(encode_line(request(Json::array({"loadfile", "--x\"\n.mp4"}))),
              QByteArray("{\"command\": [\"loadfile\", \"--x\\\"\\n.mp4\"]}\n"));
}

TEST(MpvRequestLine, StartOffsetText) {
    struct Case { double start; const char* text; };
    const Case cases[] = {{0.0, "none"},     {0.05, "none"},       {-3.0, "none"},       {0.0501, "0.050"},
                          {75.25, "75.250"}, {12.3456, "12.346"}, {1.0005, "1.000"}, {3600.0, "3600.000"}};
    for (const Case& c : cases) EXPECT_EQ(start_text(c.start), QString::fromUtf8(c.text)) << c.start;
}

TEST(MpvLineFramer, KeepsAPartialLineUntilItsEnd) {
    LineFramer f;
    f.append("{\"a\": 1}\n{\"b\"");
    EXPECT_EQ(f.next_line(), QByteArray("{\"a\": 1}"));
    EXPECT_FALSE(f.next_line().has_value());
    f.append(": 2}\r\n\n");
    EXPECT_EQ(f.next_line(), QByteArray("{\"b\": 2}\r"));
    EXPECT_EQ(f.next_line(), QByteArray());
    EXPECT_FALSE(f.next_line().has_value());
    EXPECT_TRUE(f.buffered().isEmpty());
}

TEST(MpvRestartRule, SixExitsWithinAMinutePauseTheRestart) {
    RestartRule rule;
    std::vector<double> exits;
    // Exits 10 s apart: five quick restarts, then the sixth within 60 s pauses.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(note_exit(exits, 1000.0 + 10 * i, rule)) << i;
    EXPECT_TRUE(note_exit(exits, 1050.0, rule));
    EXPECT_EQ(exits.size(), 6u);
    // At 1060 the exit of 1000 is exactly 60 s old and no longer counts: 6 remembered again.
    EXPECT_TRUE(note_exit(exits, 1060.0, rule));
    EXPECT_EQ(exits.front(), 1010.0);
    // A quiet minute brings the quick restart back.
    EXPECT_FALSE(note_exit(exits, 1200.0, rule));
    EXPECT_EQ(exits, std::vector<double>{1200.0});
}

namespace {

Json log_msg(const char* text, const char* prefix = "ao", const char* level = "warn") {
    Json m = Json::object();
    m["event"] = "log-message";
    if (text) m["text"] = text;
    if (prefix) m["prefix"] = prefix;
    if (level) m["level"] = level;
    return m;
}

}  // namespace

TEST(MpvLogFilter, LineTexts) {
    LogFilter f;
    auto plain = f.take(QStringLiteral("vid1"), log_msg("  Something odd\n", "demux", "warn"), 100.0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->level, log::Level::Info);
    EXPECT_EQ(plain->text, QStringLiteral("mpv [vid1] warn demux: Something odd"));

    auto no_level = f.take(QStringLiteral("vid1"), log_msg("x", "cplayer", nullptr), 100.0);
    EXPECT_EQ(no_level->text, QStringLiteral("mpv [vid1]  cplayer: x"));

    auto drop = f.take(QStringLiteral("vid1"), log_msg("Audio Underrun detected %1", "ao/alsa"), 100.0);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->level, log::Level::Warning);
    EXPECT_EQ(drop->text, QStringLiteral("AUDIO DROPOUT: mpv [vid1] ao/alsa: Audio Underrun detected %1 (dropout #1 this session)"));
    EXPECT_EQ(f.underruns(), 1);

    // Hardware-decoding noise is dropped: two texts and any prefix holding "hwdec".
    EXPECT_FALSE(f.take(QStringLiteral("vid1"), log_msg("AVHWDeviceContext failed"), 100.0));
    EXPECT_FALSE(f.take(QStringLiteral("vid1"), log_msg("Could not dynamically load CUDA"), 100.0));
    EXPECT_FALSE(f.take(QStringLiteral("vid1"), log_msg("any", "vd/hwdec-vaapi"), 100.0));
    EXPECT_TRUE(f.take(QStringLiteral("vid1"), log_msg("hwdec in the text only", "vd"), 100.0));
    EXPECT_TRUE(f.take(QStringLiteral("vid1"), log_msg("avhwdevicecontext", "vd"), 100.0).has_value());
    EXPECT_EQ(f.window_count(), 8);
}

TEST(MpvLogFilter, ThirtyMessagesPerFixedMinuteWindow) {
    LogFilter f;
    // Blank texts change nothing.
    EXPECT_FALSE(f.take(QStringLiteral("m"), log_msg(" \n\t"), 100.0));
    EXPECT_FALSE(f.take(QStringLiteral("m"), log_msg(nullptr), 100.0));
    EXPECT_EQ(f.window_count(), 0);
    EXPECT_EQ(f.window_start(), 0.0);

    // Noise counts toward the 30.
    EXPECT_FALSE(f.take(QStringLiteral("m"), log_msg("AVHWDeviceContext"), 100.0));
    for (int i = 2; i <= 30; ++i) EXPECT_TRUE(f.take(QStringLiteral("m"), log_msg("w"), 100.0 + i)) << i;
    // The 31st is dropped, a dropout included: it is not counted either.
    EXPECT_FALSE(f.take(QStringLiteral("m"), log_msg("underrun"), 120.0));
    EXPECT_EQ(f.underruns(), 0);
    // Exactly 60 s after the window's start still belongs to it.
    EXPECT_FALSE(f.take(QStringLiteral("m"), log_msg("w"), 160.0));
    // Past 60 s a new window opens.
    auto next = f.take(QStringLiteral("m"), log_msg("underrun"), 160.001);
    ASSERT_TRUE(next);
    EXPECT_EQ(f.window_start(), 160.001);
    EXPECT_EQ(f.window_count(), 1);
    EXPECT_EQ(f.underruns(), 1);
}
}  // namespace VELMORA_UNITY_ID
