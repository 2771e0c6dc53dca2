// Sound devices pulled out and plugged back in while the players use them, on a sound server the
// test starts (PulseAudio, which ends the stream, leaving mpv playing into nothing or its null
// output, and PipeWire, which moves it to another device): sinks for the TV, the karaoke's USB
// interface and the effects' interface, each recorded from its monitor. The karaoke song, the effect and the music track
// each lose their device mid-play: the host is told, and the sound is back on the device within
// 2 s of its return with nothing loaded anew; a song started while its device is away gets the
// warning, then sound when the device comes.

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/config/paths.h"
#include "velmora/mpvplayer/device_watch.h"
#include "velmora/playback/engine.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/sound_server.h"
#include "tests/support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using Kind = test::SoundServer::Kind;

namespace {

constexpr int LONG_WAIT_MS = 30000;
constexpr qint64 BACK_WITHIN_MS = 2000;
const QString USB = QStringLiteral("USB-Interface");
const QString FX = QStringLiteral("Effects-Interface");

bool said(const QSignalSpy& spy, const QString& text) {
    for (const QList<QVariant>& e : spy)
        if (e[0].toString() == text) return true;
    return false;
}

// What a spy heard, for a failure's message.
std::string heard(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& e : spy) texts << e[0].toString();
    return texts.join(QStringLiteral(" | ")).toStdString();
}

bool said_start(const QSignalSpy& spy, const QString& start) {
    for (const QList<QVariant>& e : spy)
        if (e[0].toString().startsWith(start)) return true;
    return false;
}

class DeviceReturnE2E : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        test::use_runtime_dir_in_profile();
        bgm::CLOSING.store(false);
        // The players play to the test's sound server, not to the null output of the other tests.
        _extra = qgetenv("VELMORA_MPV_EXTRA");
        qputenv("VELMORA_MPV_EXTRA", "--vo=null");
        server = std::make_unique<test::SoundServer>(GetParam());
        if (!server->ok())
            GTEST_SKIP() << "no " << test::SoundServer::name(GetParam()) << " sound server here: " << server->why().toStdString();
        ASSERT_TRUE(server->plug(QStringLiteral("tv"), QStringLiteral("TV")));
        ASSERT_TRUE(server->plug(QStringLiteral("usb"), USB));
        ASSERT_TRUE(server->plug(QStringLiteral("fx"), FX));
        // The server (PipeWire: its session manager) routes streams once it has picked a default.
        ASSERT_TRUE(test::wait_until([&] { return !server->default_sink().isEmpty(); }, LONG_WAIT_MS));
        const QString media = test::make_temp_dir(QStringLiteral("device-media"));
        song = test::make_tone(media + QStringLiteral("/song.ogg"), 120.0, 0.0, 440);
        effect = test::make_tone(media + QStringLiteral("/effect.ogg"), 120.0, 0.0, 880);
        track = test::make_tone(media + QStringLiteral("/track.ogg"), 120.0, 0.0, 660);
        ASSERT_FALSE(song.isEmpty() || effect.isEmpty() || track.isEmpty());
    }
    void TearDown() override {
        if (music) music->shutdown();
        music.reset();
        if (engine) engine->shutdown();
        engine.reset();
        server.reset();
        qputenv("VELMORA_MPV_EXTRA", _extra);
        bgm::CLOSING.store(false);
        log::shutdown_logging();
    }

    // Waits for sound on the sink; the milliseconds from `since` to it (-1 when none came).
    qint64 sound_on(const QString& sink, std::chrono::steady_clock::time_point since) {
        test::SinkRecorder rec(server->monitor(sink));
        if (!test::wait_until([&] { return rec.heard(); }, LONG_WAIT_MS)) return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(*rec.heard_at() - since).count();
    }
    qint64 sound_on(const QString& sink) { return sound_on(sink, std::chrono::steady_clock::now()); }
    // Plugs the sink back in; the milliseconds to its sound (-1 when none came).
    qint64 replug(const QString& sink, const QString& description) {
        const auto at = std::chrono::steady_clock::now();
        if (!server->plug(sink, description)) return -1;
        const qint64 ms = sound_on(sink, at);
        RecordProperty(("back_ms_" + sink.toStdString() + "_" + std::to_string(++_replugs)).c_str(), int(ms));
        return ms;
    }

    std::unique_ptr<test::SoundServer> server;
    std::unique_ptr<playback::PlaybackEngine> engine;
    std::unique_ptr<bgm::BackgroundMusic> music;
    QString song, effect, track;

private:
    QByteArray _extra;
    int _replugs = 0;
};

}  // namespace

TEST_P(DeviceReturnE2E, EachPlayerTellsTheHostAndGoesBackToItsDeviceAsSoonAsItReturns) {
    // On PipeWire the karaoke takes mpv's own PipeWire output, the effects its PulseAudio one.
    const QString karaoke_device =
        GetParam() == Kind::pipewire ? QStringLiteral("pipewire/usb") : QStringLiteral("pulse/usb");
    engine = std::make_unique<playback::PlaybackEngine>(QStringLiteral("mpv"));
    engine->seam().player_timings.connect_deadline_s = 30.0;
    engine->set_audio_devices(karaoke_device, QStringLiteral("pulse/fx"));
    engine->create_master(std::nullopt);
    engine->create_sfx(100);
    ASSERT_TRUE(test::wait_until([&] { return engine->master()->alive() && engine->sfx()->alive(); }, LONG_WAIT_MS));
    QSignalSpy errors(engine.get(), &playback::PlaybackEngine::error);
    QSignalSpy statuses(engine.get(), &playback::PlaybackEngine::status);
    QSignalSpy ended(engine.get(), &playback::PlaybackEngine::song_ended);
    const QString karaoke_lost = mpvplayer::device_lost_text(QStringLiteral("karaoke"), USB);
    const QString karaoke_back = mpvplayer::device_back_text(QStringLiteral("karaoke"), USB);

    // The karaoke, mid-song.
    ASSERT_TRUE(engine->play_file(song));
    ASSERT_GE(sound_on(QStringLiteral("usb")), 0);
    ASSERT_TRUE(server->pull(QStringLiteral("usb")));
    ASSERT_TRUE(test::wait_until([&] { return said(errors, karaoke_lost); }, LONG_WAIT_MS)) << heard(errors);
    // The song plays on meanwhile (the lyrics with it).
    const double pulled_at = engine->time_pos();
    ASSERT_TRUE(test::wait_until([&] { return engine->time_pos() > pulled_at + 0.5; }, LONG_WAIT_MS));
    const qint64 karaoke_ms = replug(QStringLiteral("usb"), USB);
    EXPECT_GE(karaoke_ms, 0);
    EXPECT_LT(karaoke_ms, BACK_WITHIN_MS);
    ASSERT_TRUE(test::wait_until([&] { return said(statuses, karaoke_back); }, LONG_WAIT_MS));
    EXPECT_TRUE(engine->loaded());
    EXPECT_EQ(ended.count(), 0);  // the same song played on
    EXPECT_GT(engine->time_pos(), pulled_at);

    // The effects, mid-effect.
    const QString fx_lost = mpvplayer::device_lost_text(QStringLiteral("sound effects"), FX);
    engine->play_sound(effect, 100);
    ASSERT_GE(sound_on(QStringLiteral("fx")), 0);
    ASSERT_TRUE(server->pull(QStringLiteral("fx")));
    ASSERT_TRUE(test::wait_until([&] { return said(errors, fx_lost); }, LONG_WAIT_MS));
    const qint64 fx_ms = replug(QStringLiteral("fx"), FX);
    EXPECT_GE(fx_ms, 0);
    EXPECT_LT(fx_ms, BACK_WITHIN_MS);
    EXPECT_TRUE(test::wait_until(
        [&] { return said(statuses, mpvplayer::device_back_text(QStringLiteral("sound effects"), FX)); }, LONG_WAIT_MS));
    engine->stop_sound();

    // A song started while its device is away: the warning, then sound once the device comes.
    engine->stop();
    errors.clear();
    statuses.clear();
    ASSERT_TRUE(server->pull(QStringLiteral("usb")));
    ASSERT_TRUE(test::wait_until([&] { return said(errors, karaoke_lost); }, LONG_WAIT_MS));
    ASSERT_TRUE(engine->play_file(song));
    ASSERT_TRUE(test::wait_until([&] { return said_start(errors, QStringLiteral("NO AUDIO DEVICE! ")); }, LONG_WAIT_MS));
    const qint64 late_ms = replug(QStringLiteral("usb"), USB);
    EXPECT_GE(late_ms, 0);
    EXPECT_LT(late_ms, BACK_WITHIN_MS);
    EXPECT_TRUE(test::wait_until([&] { return said(statuses, karaoke_back); }, LONG_WAIT_MS));
    EXPECT_TRUE(engine->loaded());

    // The music, mid-track, on the karaoke's device: silent meanwhile, never loaded anew.
    engine->stop();
    music = std::make_unique<bgm::BackgroundMusic>(
        engine.get(), QStringLiteral("mpv"),
        json::Json{{"bgm_playlist", json::Json::array({track.toStdString()})}, {"bgm_volume", 100}, {"bgm_level", false},
                   {"bgm_lyrics", false}, {"bgm_vocals", false}, {"bgm_fade_in", 0.2}});
    QSignalSpy messages(music.get(), &bgm::BackgroundMusic::message);
    music->start();
    ASSERT_TRUE(test::wait_until([&] { return music->decks()[0].player->alive() && music->decks()[1].player->alive(); },
                                 LONG_WAIT_MS));
    music->play_now(track);
    ASSERT_GE(sound_on(QStringLiteral("usb")), 0);
    const int loads = music->deck().loads;
    ASSERT_TRUE(server->pull(QStringLiteral("usb")));
    ASSERT_TRUE(test::wait_until(
        [&] { return said(messages, mpvplayer::device_lost_text(QStringLiteral("background music"), USB)); }, LONG_WAIT_MS));
    EXPECT_EQ(messages.count(), 1);  // once, for both decks
    const double silent_from = music->pos();
    ASSERT_TRUE(test::wait_until([&] { return music->pos() > silent_from + 0.5; }, LONG_WAIT_MS));
    const qint64 music_ms = replug(QStringLiteral("usb"), USB);
    EXPECT_GE(music_ms, 0);
    EXPECT_LT(music_ms, BACK_WITHIN_MS);
    EXPECT_TRUE(test::wait_until(
        [&] { return said(messages, mpvplayer::device_back_text(QStringLiteral("background music"), USB)); }, LONG_WAIT_MS));
    EXPECT_EQ(music->current(), track);
    EXPECT_EQ(music->deck().loads, loads);
}

INSTANTIATE_TEST_SUITE_P(Servers, DeviceReturnE2E, ::testing::Values(Kind::pulseaudio, Kind::pipewire),
                         [](const ::testing::TestParamInfo<Kind>& p) {
                             return std::string(test::SoundServer::name(p.param));
                         });

}  // namespace VELMORA_UNITY_ID
