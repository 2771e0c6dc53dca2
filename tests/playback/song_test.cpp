// A song's life on the engine, every player's channel served by the test, on an injected clock:
// starting each kind of song, refusals, ends, seeking and pausing, and restarts.

#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/library/media.h"
#include "velmora/playback/engine.h"
#include "tests/playback/served_engine.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::playback;
using json::Json;
using mpvplayer::MpvProcess;

namespace {

using SongTest = test::ServedEngineTest;
using test::operator+;

}  // namespace

TEST_F(SongTest, EachKindOfSongStartsWithItsSettingsThenItsLoads) {
    serve_players();
    const QString cdg = file(QStringLiteral("Night Song.CDG"), test::cdg_bytes());
    const QString partner = file(QStringLiteral("Night Song.mp3"));
    const QString zip = dir + QStringLiteral("/zipped.zip");
    ASSERT_TRUE(test::write_zip(zip, {{QStringLiteral("a.cdg"), test::cdg_bytes()}, {QStringLiteral("a.mp3"), "mp3 data"}}));

    struct Kind {
        QString path;
        const char* mode;
        int key, tempo;
        double start;
        const char* start_text;
    };
    const std::vector<Kind> kinds = {
        {file(QStringLiteral("clip.mp4")), "video", 2, 90, 12.5, "12.500"},
        {file(QStringLiteral("clip.mkv")), "video", 0, 100, -3.0, "none"},
        {file(QStringLiteral("tone.mp3")), "audio", -1, 100, 0.0, "none"},
        {file(QStringLiteral("tone.flac")), "audio", 0, 110, 0.0, "none"},
        {file(QStringLiteral("midi.kar")), "audio", 0, 100, 0.0, "none"},
        {cdg, "cdg", 3, 100, 4.25, "4.250"},
        {zip, "cdg", 0, 100, 0.0, "none"},
    };
    QSignalSpy changed(engine.get(), &PlaybackEngine::state_changed);
    QSignalSpy ended(engine.get(), &PlaybackEngine::song_ended);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.path.toStdString());
        ASSERT_TRUE(engine->play_file(k.path, k.key, k.tempo, k.start));
        const double start = std::max(0.0, k.start);
        EXPECT_EQ(engine->mode(), k.mode);
        EXPECT_TRUE(engine->loaded());
        EXPECT_FALSE(engine->paused());
        EXPECT_EQ(engine->time_pos(), start);
        EXPECT_EQ(engine->duration(), 0.0);
        EXPECT_EQ(engine->key(), k.key);
        EXPECT_EQ(engine->tempo(), k.tempo);
        ASSERT_TRUE(engine->media());
        const QString main = engine->media()->first;
        const std::optional<QString> audio = engine->media()->second;
        if (k.path == zip) {
            EXPECT_TRUE(main.startsWith(config::ZIP_CACHE_DIR())) << main.toStdString();
            EXPECT_TRUE(main.endsWith(QStringLiteral("/track.cdg")));
            ASSERT_TRUE(audio);
            EXPECT_TRUE(audio->endsWith(QStringLiteral("/track.mp3")));
        } else if (k.path == cdg) {
            EXPECT_EQ(main, cdg);
            EXPECT_EQ(audio, partner);
        } else {
            EXPECT_EQ(main, k.path);
            EXPECT_FALSE(audio);
        }
        const double speed = k.tempo / 100.0;
        // The settings first, so the file opens with them; a CD+G song plays its audio alone.
        const std::vector<Json> settings = {set("af", engine->master_chain().toStdString()), set("speed", speed),
                                            set("volume", 100), set("mute", false), set("audio-delay", 0.0)};
        const bool is_cdg = engine->mode() == QLatin1String("cdg");
        EXPECT_EQ(Json(sent(QStringLiteral("vid1"))),
                  Json(settings + load(is_cdg ? *audio : main, Json::array(), k.start_text)));
        for (const QString& m : {QStringLiteral("preview"), QStringLiteral("vid2")}) {
            EXPECT_EQ(engine->mirror_time().value(m, -1.0), start);
            const std::vector<Json> want = engine->mode() == QLatin1String("video")
                                               ? std::vector<Json>{set("speed", speed)} + load(main, Json::array(), k.start_text)
                                               : std::vector<Json>{Json::array({"stop"})};
            EXPECT_EQ(Json(sent(m)), Json(want)) << m.toStdString();
        }
        EXPECT_EQ(engine->cdg()->dec() != nullptr, is_cdg);
        EXPECT_DOUBLE_EQ(engine->cdg()->now(), start);
        clock += 1.0;
        EXPECT_DOUBLE_EQ(engine->cdg()->now(), start);  // not running until the master reports
    }
    // Each start is one change; a replaced song gets no end report.
    EXPECT_EQ(changed.count(), int(kinds.size()));
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(SongTest, RefusedSongsLeaveThePlayingSongAndItsFadeAlone) {
    const QString missing = dir + QStringLiteral("/gone/song.mp4");
    const QString existing = file(QStringLiteral("there.mp4"));
    const QString NOT_FOUND = QStringLiteral("File not found (moved, deleted, or drive unplugged)");

    // Without a master, the file's own fault comes first.
    QSignalSpy errors(engine.get(), &PlaybackEngine::error);
    EXPECT_FALSE(engine->play_file(missing));
    EXPECT_FALSE(engine->play_file(existing));
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors[0][0].toString(), QStringLiteral("Can't play 'song.mp4': ") + NOT_FOUND);
    EXPECT_EQ(errors[1][0].toString(), QStringLiteral("Video engine isn't running"));
    errors.clear();

    serve_players();
    const QString playing = file(QStringLiteral("playing.mp4"));
    ASSERT_TRUE(engine->play_file(playing, 1, 95, 3.0));
    engine->on_master_prop(QStringLiteral("time-pos"), 40.0);
    engine->fade_stop(4.0);
    engine->fade_step();
    engine->fade_step();
    ASSERT_EQ(engine->seam().pic_level, -3);
    for (auto& [name, s] : players) sent(name);

    const QString lonely = file(QStringLiteral("lonely.cdg"), test::cdg_bytes());
    const QString shortcdg = file(QStringLiteral("short.cdg"), test::cdg_bytes(9));
    file(QStringLiteral("short.mp3"));
    const QString empty_zip = dir + QStringLiteral("/nothing.zip");
    ASSERT_TRUE(test::write_zip(empty_zip, {{QStringLiteral("readme.txt"), "hello"}}));
    // A zip whose unpacked member was emptied in the cache afterwards.
    const QString spoiled = dir + QStringLiteral("/spoiled.zip");
    ASSERT_TRUE(test::write_zip(spoiled, {{QStringLiteral("b.mp4"), "video data"}}));
    const library::MediaPair cached = library::prepare_media(spoiled);
    QFile(cached.media).resize(0);

    struct Refusal {
        QString path;
        QString text;
    };
    const std::vector<Refusal> refusals = {
        {missing, QStringLiteral("Can't play 'song.mp4': ") + NOT_FOUND},
        {lonely, QStringLiteral("Can't play 'lonely.cdg': The .cdg file has no matching .mp3 next to it")},
        {shortcdg, QStringLiteral("Can't play 'short.cdg': the CDG graphics file is damaged or empty")},
        {empty_zip, QStringLiteral("Can't play 'nothing.zip': Zip file has no playable karaoke content (needs .cdg + .mp3, or a video)")},
        {spoiled, QStringLiteral("Can't play 'spoiled.zip': Zip contains an empty (0 byte) file - the song file is damaged")},
    };
    QSignalSpy changed(engine.get(), &PlaybackEngine::state_changed);
    const auto media = engine->media();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_FALSE(engine->play_file(r.path, 5, 50, 9.0));
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.takeFirst()[0].toString(), r.text);
        EXPECT_TRUE(engine->loaded());
        EXPECT_EQ(engine->mode(), "video");
        EXPECT_EQ(engine->media(), media);
        EXPECT_EQ(engine->key(), 1);
        EXPECT_EQ(engine->tempo(), 95);
        EXPECT_EQ(engine->time_pos(), 40.0);
        // The fade still owns the song it is ending, and its picture stays where it was.
        EXPECT_TRUE(engine->fade_running());
        EXPECT_EQ(engine->seam().pic_level, -3);
        for (auto& [name, s] : players) EXPECT_TRUE(sent(name).empty()) << name.toStdString();
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SongTest, EndsAreReportedOnceWithTheSecondsPlayed) {
    serve_players();
    const QString song = file(QStringLiteral("song.mp4"));
    QSignalSpy changed(engine.get(), &PlaybackEngine::state_changed);
    QSignalSpy ended(engine.get(), &PlaybackEngine::song_ended);
    QSignalSpy errors(engine.get(), &PlaybackEngine::error);
    auto take_end = [&] {
        EXPECT_EQ(ended.count(), 1);
        const QList<QVariant> e = ended.isEmpty() ? QList<QVariant>{} : ended.takeFirst();
        return e.isEmpty() ? std::make_pair(QString(), -1.0) : std::make_pair(e[0].toString(), e[1].toDouble());
    };

    // Nothing loaded: stop returns 0.0 and says nothing.
    EXPECT_EQ(engine->stop(), 0.0);
    EXPECT_EQ(changed.count(), 0);

    // stop: the players stop, the end report that follows is ignored, the position stays.
    ASSERT_TRUE(engine->play_file(song));
    changed.clear();
    engine->on_master_prop(QStringLiteral("time-pos"), 95.2);
    for (auto& [name, s] : players) sent(name);
    EXPECT_EQ(engine->stop(), 95.2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(take_end(), std::make_pair(QStringLiteral("stopped"), 95.2));
    for (auto& [name, s] : players) EXPECT_EQ(Json(sent(name)), Json::array({Json::array({"stop"})})) << name.toStdString();
    engine->on_master_end(QStringLiteral("stop"), QString());
    engine->on_master_end(QStringLiteral("eof"), QString());
    EXPECT_EQ(engine->stop(), 0.0);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(engine->time_pos(), 95.2);
    EXPECT_EQ(engine->mode(), "none");
    EXPECT_FALSE(engine->media());

    struct End {
        const char* reason;
        const char* err;
        double pos, duration;
        const char* reported;  // null: no end
        double played;
        const char* error_text;
    };
    const std::vector<End> ends = {
        {"eof", "", 181.7, 182.04, "eof", 182.04, nullptr},
        {"eof", "", 181.7, 0.0, "eof", 181.7, nullptr},
        {"error", "", 12.5, 0.0, "error", 12.5, "Playback error: file could not be decoded"},
        {"error", "Invalid data found", 30.0, 200.0, "error", 30.0, "Playback error: Invalid data found"},
        {"redirect", "", 10.0, 20.0, nullptr, 0.0, nullptr},
        {"quit", "", 10.0, 20.0, nullptr, 0.0, nullptr},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.reason);
        engine->stop();
        ended.clear();
        ASSERT_TRUE(engine->play_file(song, 0, 100, 12.5));
        if (e.pos != 12.5) engine->on_master_prop(QStringLiteral("time-pos"), e.pos);
        if (e.duration != 0.0) engine->on_master_prop(QStringLiteral("duration"), e.duration);
        for (auto& [name, s] : players) sent(name);
        changed.clear();
        engine->on_master_end(QString::fromLatin1(e.reason), QString::fromLatin1(e.err));
        if (!e.reported) {
            EXPECT_TRUE(engine->loaded());
            EXPECT_EQ(ended.count(), 0);
            EXPECT_EQ(changed.count(), 0);
            continue;
        }
        EXPECT_EQ(take_end(), std::make_pair(QString::fromLatin1(e.reported), e.played));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(engine->loaded());
        EXPECT_EQ(engine->mode(), "none");
        ASSERT_EQ(errors.count(), e.error_text ? 1 : 0);
        if (e.error_text) {
            EXPECT_EQ(errors.takeFirst()[0].toString(), e.error_text);
        }
        // The mirrors stop; the master's file has ended already.
        EXPECT_TRUE(sent(QStringLiteral("vid1")).empty());
        EXPECT_EQ(Json(sent(QStringLiteral("preview"))), Json::array({Json::array({"stop"})}));
        engine->on_master_end(QString::fromLatin1(e.reason), QString());
        EXPECT_EQ(ended.count(), 0);
    }
}

TEST_F(SongTest, SeekPauseRestartAndTheMastersReports) {
    serve_players();
    QSignalSpy positions(engine.get(), &PlaybackEngine::position);
    QSignalSpy changed(engine.get(), &PlaybackEngine::state_changed);
    QSignalSpy errors(engine.get(), &PlaybackEngine::error);

    // Reports without a song: a position still counts, a missing value never does.
    engine->on_master_prop(QStringLiteral("time-pos"), Json());
    engine->on_master_prop(QStringLiteral("duration"), Json());
    engine->on_master_prop(QStringLiteral("pause"), true);
    engine->on_master_prop(QStringLiteral("current-ao"), "null");
    engine->seek(10.0);
    EXPECT_EQ(positions.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    engine->on_master_prop(QStringLiteral("time-pos"), 7.0);
    EXPECT_EQ(engine->time_pos(), 7.0);
    ASSERT_EQ(positions.count(), 1);
    clock += 1.0;
    EXPECT_DOUBLE_EQ(engine->cdg()->now(), 7.0);
    EXPECT_TRUE(sent(QStringLiteral("vid1")).empty());
    positions.clear();

    struct Seek {
        const char* file;
        double duration, to, lands;
    };
    const std::vector<Seek> seeks = {
        {"v.mp4", 200.0, 250.0, 199.5}, {"v.mp4", 200.0, -3.0, 0.0}, {"v.mp4", 200.0, 42.0, 42.0},
        {"v.mp4", 0.3, 0.2, 0.0},       {"v.mp4", 0.0, 500.0, 500.0}, {"a.mp3", 200.0, 250.0, 199.5},
        {"c.cdg", 100.0, 30.0, 30.0},
    };
    file(QStringLiteral("c.mp3"));
    file(QStringLiteral("c.cdg"), test::cdg_bytes());
    for (const Seek& s : seeks) {
        SCOPED_TRACE(std::string(s.file) + " " + std::to_string(s.to));
        const QString path = dir + QLatin1Char('/') + QLatin1String(s.file);
        if (!QFile::exists(path)) file(QLatin1String(s.file));
        ASSERT_TRUE(engine->play_file(path, 0, 80));
        if (s.duration != 0.0) engine->on_master_prop(QStringLiteral("duration"), s.duration);
        for (auto& [name, p] : players) sent(name);
        positions.clear();
        engine->seek(s.to);
        const Json cmd = Json::array({"seek", s.lands, "absolute+exact"});
        EXPECT_EQ(Json(sent(QStringLiteral("vid1"))), Json::array({cmd}));
        const bool video = engine->mode() == QLatin1String("video");
        for (const QString& m : {QStringLiteral("preview"), QStringLiteral("vid2")})
            EXPECT_EQ(Json(sent(m)), video ? Json::array({cmd}) : Json::array());
        EXPECT_EQ(engine->time_pos(), s.lands);
        ASSERT_EQ(positions.count(), 1);
        EXPECT_EQ(positions[0][0].toDouble(), s.lands);
        EXPECT_EQ(positions[0][1].toDouble(), s.duration);
        const double at = engine->cdg()->now();
        clock += 1.0;
        EXPECT_NEAR(engine->cdg()->now() - at, 0.8, 1e-9);  // running, at the tempo
    }

    // Pause twice, a report that agrees, one that doesn't, then restart from a pause.
    ASSERT_TRUE(engine->play_file(file(QStringLiteral("v.mp4"))));
    engine->on_master_prop(QStringLiteral("time-pos"), 50.0);
    for (auto& [name, p] : players) sent(name);
    changed.clear();
    engine->set_paused(true);
    engine->toggle_pause();
    engine->toggle_pause();
    EXPECT_TRUE(engine->paused());
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(Json(sent(QStringLiteral("vid1"))), Json::array({set("pause", true), set("pause", false), set("pause", true)}));
    EXPECT_EQ(Json(sent(QStringLiteral("preview"))), Json::array({set("pause", true), set("pause", false), set("pause", true)}));
    engine->seam().tp_seen = std::make_pair(1.0, 1.0);
    engine->on_master_prop(QStringLiteral("pause"), true);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(engine->seam().tp_seen);  // the stall watch starts afresh on every pause report
    clock += 1.0;
    EXPECT_DOUBLE_EQ(engine->cdg()->now(), 50.0);
    engine->restart();
    EXPECT_FALSE(engine->paused());
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(Json(sent(QStringLiteral("vid1"))), Json::array({Json::array({"seek", 0.0, "absolute+exact"}), set("pause", false)}));
    engine->on_master_prop(QStringLiteral("pause"), true);
    EXPECT_TRUE(engine->paused());
    EXPECT_EQ(changed.count(), 5);
    EXPECT_TRUE(sent(QStringLiteral("vid1")).empty());  // a report is not echoed back

    // No sound device: told at every such report while a song is loaded.
    engine->on_master_prop(QStringLiteral("current-ao"), "null");
    engine->on_master_prop(QStringLiteral("current-ao"), "pulse");
    engine->on_master_prop(QStringLiteral("current-ao"), "null");
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors[0][0].toString(),
#ifdef Q_OS_WIN
              QStringLiteral("NO AUDIO DEVICE! Karaoke sound can't play - check the sound card / USB audio interface and "
                             "Windows sound settings. Lyrics keep running."));
#else
              QStringLiteral("NO AUDIO DEVICE! Karaoke sound can't play - check the sound card / USB audio interface and "
                             "the system's sound settings. Lyrics keep running."));
#endif
}

TEST_F(SongTest, AMasterStartedAnewPicksTheSongUpASecondBack) {
    serve_players(false);
    QSignalSpy statuses(engine.get(), &PlaybackEngine::status);
    QSignalSpy changed(engine.get(), &PlaybackEngine::state_changed);
    engine->on_master_ready(true);  // the first start: nothing to resume
    EXPECT_TRUE(sent(QStringLiteral("vid1")).empty());

    const QString video = file(QStringLiteral("v.mp4"));
    const QString cdg = file(QStringLiteral("k.cdg"), test::cdg_bytes());
    const QString audio = file(QStringLiteral("k.mp3"));
    struct Resume {
        QString path;
        double pos;
        bool paused;
        const char* start;
        QString loads;
    };
    for (const Resume& r : {Resume{video, 65.3, false, "64.300", video}, Resume{video, 0.4, true, "none", video},
                            Resume{cdg, 20.0, true, "19.000", audio}}) {
        ASSERT_TRUE(engine->play_file(r.path, 0, 100));
        engine->on_master_prop(QStringLiteral("time-pos"), r.pos);
        if (r.paused) engine->set_paused(true);
        sent(QStringLiteral("vid1"));
        changed.clear();
        // A player that connects for the first time once the song has started (Next Singer
        // before it was up) was handed the load with its connection: nothing is resumed.
        const qsizetype said = statuses.count();
        engine->on_master_ready(true);
        EXPECT_TRUE(sent(QStringLiteral("vid1")).empty());
        EXPECT_EQ(statuses.count(), said);

        // The crash text holds the lyrics where the sound stopped.
        clock += 1.0;
        Q_EMIT engine->master()->crashed(QStringLiteral("Player 'vid1' restarted after an error"));
        clock += 3.0;
        EXPECT_DOUBLE_EQ(engine->cdg()->now(), r.pos);

        engine->on_master_ready(false);
        const std::vector<Json> settings = {set("af", engine->master_chain().toStdString()), set("speed", 1.0),
                                            set("volume", 100), set("mute", false), set("audio-delay", 0.0)};
        EXPECT_EQ(Json(sent(QStringLiteral("vid1"))), Json(settings + load(r.loads, Json::array(), r.start, r.paused)));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(engine->time_pos(), r.pos);
        engine->on_master_prop(QStringLiteral("time-pos"), r.pos + 0.5);
        clock += 1.0;
        EXPECT_DOUBLE_EQ(engine->cdg()->now(), r.pos + (r.paused ? 0.5 : 1.5));  // going again
        engine->stop();
    }
    EXPECT_EQ(statuses.count(), 3);
    EXPECT_EQ(statuses[0][0].toString(), QStringLiteral("Video engine recovered - resuming song"));
    const QString log = test::read_log();
    for (const char* line : {"Resuming song at 64.3s after player restart", "Resuming song at 0.0s after player restart",
                             "Resuming song at 19.0s after player restart"})
        EXPECT_EQ(log.count(QStringLiteral("WARNING [MainThread] velmora.playback: ") + QLatin1String(line)), 1) << line;
}
}  // namespace VELMORA_UNITY_ID
