// The host's live sound controls in the real window: key and tempo of the playing song (real
// mpv, no picture, no sound) held to their limits and remembered on the queue row and for the
// singer; key and tempo going to the queued song between songs; the sync offset kept in memory
// until the next save; volume and mute written once after a burst; the display-scaling switch
// written before its message shows; the feedback form's settings save; and the tick over the
// controls' Host alone.

#include "tests/support/probes.h"
#include "tests/support/host_context.h"
#include "tests/support/host_window.h"
#include "tests/support/media.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/show_concerns.h"
#include "tests/support/wait.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/song_records.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/host_logic_live.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/menus.h"
#include "velmora/ui/main_window/show/next_song_check.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/feedback/form.h"
#include "velmora/ui/widgets/stepper.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/ui/main_window/admin/window_launchers.h"

#include <QDateTime>
#include <QFile>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;

namespace {

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// The settings file as the settings writer leaves it once its queue is written.
QJsonObject on_disk(config::Settings& settings) {
    settings.flush();
    QFile f(settings.path());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QDateTime written_at(const QString& path) { return QFileInfo(path).lastModified(); }

db::SongRecord record(const QString& path, const QString& title) {
    db::SongRecord r;
    r.path = path;
    r.artist = QStringLiteral("Band");
    r.title = title;
    return r;
}

}  // namespace

TEST(SongControls, KeyAndTempoOfThePlayingSong) {
    if (tool("mpv").isEmpty() || tool("ffmpeg").isEmpty()) GTEST_SKIP() << "mpv or ffmpeg is not installed";
    const QString dir = test::make_temp_dir(QStringLiteral("live-songs"));
    const QString song = test::make_tone(dir + QStringLiteral("/Band - Long.mp3"), 40.0);
    test::HostWindow host(QByteArray(R"({"confirm_interrupt": false, "stop_fade_seconds": 0, "crash_reports": false})"),
                          tool("mpv"), tool("ffmpeg"));
    MainWindow& w = host.window();
    test::probe(w).playback()->seam().player_timings.connect_deadline_s = 30.0;
    test::probe(w).playback()->create_master(std::nullopt);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).playback()->master()->alive(); }, 60000));

    // The singer's saved key lies beyond today's limit of 4, the tempo at the top.
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    const qint64 qid = host.show().add_song(ann, record(song, QStringLiteral("Long")));
    host.show().set_item_settings(qid, 6, 150);
    w.turns().start_item(qid);
    ASSERT_TRUE(test::wait_until([&] { return !w.turns().starting(); }));
    ASSERT_TRUE(test::probe(w).playback()->loaded());
    ASSERT_EQ(test::probe(w).playback()->key(), 6);
    const auto stored = [&] {
        const db::QueueRow row = *host.db().queue_item(qid);
        const std::optional<db::KeyTempo> pref = host.db().get_pref(ann, db::song_of(row));
        EXPECT_EQ(pref, (db::KeyTempo{row.key, row.tempo}));
        return db::KeyTempo{row.key, row.tempo};
    };

    w.song_controls().adjust_live_key(1);  // back within the limit, whichever way
    EXPECT_EQ(test::probe(w).playback()->key(), 4);
    EXPECT_EQ(stored(), (db::KeyTempo{4, 150}));
    EXPECT_EQ(test::probe(w).widgets().song.lbl_key->text(), QStringLiteral("+4"));
    w.song_controls().adjust_live_key(1);
    EXPECT_EQ(test::probe(w).playback()->key(), 4);
    w.song_controls().adjust_live_key(-1);
    EXPECT_EQ(test::probe(w).playback()->key(), 3);

    w.song_controls().adjust_live_tempo(1);  // 150 is the top
    EXPECT_EQ(test::probe(w).playback()->tempo(), 150);
    w.song_controls().adjust_live_tempo(-1);
    EXPECT_EQ(test::probe(w).playback()->tempo(), 149);
    EXPECT_EQ(stored(), (db::KeyTempo{3, 149}));  // each step leaves the other value as stored
    EXPECT_EQ(test::probe(w).widgets().song.lbl_tempo->text(), QStringLiteral("149%"));

    // Limit 0 is below the range the Settings page offers: it counts as 1, so the key is held to
    // one step either way.
    host.settings().set("max_key_steps", 0);
    w.song_controls().adjust_live_key(1);
    EXPECT_EQ(test::probe(w).playback()->key(), 1);
    w.song_controls().adjust_live_key(-1);
    w.song_controls().adjust_live_key(-1);
    w.song_controls().adjust_live_key(-1);
    EXPECT_EQ(test::probe(w).playback()->key(), -1);
    EXPECT_EQ(stored().key, -1);
    // A limit that is no number counts as 4 (no error).
    host.settings().set("max_key_steps", "lots");
    for (int i = 0; i < 6; ++i) w.song_controls().adjust_live_key(-1);
    EXPECT_EQ(test::probe(w).playback()->key(), -4);
    EXPECT_EQ(test::probe(w).playback()->tempo(), 149);

    // A loaded song that is no queued turn changes live and is stored nowhere.
    test::probe(w).playback()->stop();
    host.show().finish_item(false);
    const db::KeyTempo before = stored();
    ASSERT_TRUE(test::probe(w).playback()->play_file(song, 0, 100));
    ASSERT_FALSE(host.show().playing_item().has_value());
    w.song_controls().adjust_live_key(1);
    w.song_controls().adjust_live_tempo(1);
    EXPECT_EQ(test::probe(w).playback()->key(), 1);
    EXPECT_EQ(test::probe(w).playback()->tempo(), 101);
    EXPECT_EQ(stored(), before);
    test::probe(w).playback()->stop();
}

TEST(SongControls, BetweenSongs) {
    test::HostWindow host;
    MainWindow& w = host.window();
    ASSERT_FALSE(test::probe(w).playback()->loaded());

    // Key and tempo go to the queued song, never the engine.
    w.song_controls().adjust_live_key(1);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Select a queued song first"));
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    const qint64 qid = host.show().add_song(ann, record(QStringLiteral("/songs/Band - Song.mp3"), QStringLiteral("Song")));
    w.selection().select(ann);
    w.song_controls().adjust_live_key(1);
    w.song_controls().adjust_live_tempo(-1);
    EXPECT_EQ(host.db().queue_item(qid)->key, 1);
    EXPECT_EQ(host.db().queue_item(qid)->tempo, 99);
    EXPECT_EQ(test::probe(w).playback()->key(), 0);
    EXPECT_EQ(test::probe(w).playback()->tempo(), 100);

    // Sync works between songs, stays within ±2000 ms and reaches the file only with the next save.
    test::probe(w).playback()->seam().audio_delay_ms = 1990;
    w.song_controls().adjust_sync(25);
    EXPECT_EQ(test::probe(w).playback()->audio_delay_ms(), 2000);
    EXPECT_EQ(host.settings().get("sync_ms"), json::Json(2000));
    EXPECT_EQ(test::probe(w).widgets().song.lbl_sync->text(), QStringLiteral("+2000ms"));
    w.song_controls().adjust_sync(25);
    EXPECT_EQ(test::probe(w).playback()->audio_delay_ms(), 2000);
    EXPECT_NE(on_disk(host.settings()).value("sync_ms").toInt(), 2000);
    test::probe(w).playback()->seam().audio_delay_ms = -2000;
    w.song_controls().adjust_sync(-25);
    EXPECT_EQ(test::probe(w).playback()->audio_delay_ms(), -2000);
    EXPECT_EQ(host.settings().get("sync_ms"), json::Json(-2000));
    // No delayed save is pending for it either.
    EXPECT_TRUE(!test::probe(w.song_controls()).save_soon_timer() || !test::probe(w.song_controls()).save_soon_timer()->isActive());
    EXPECT_NE(on_disk(host.settings()).value("sync_ms").toInt(), -2000);
    ASSERT_TRUE(host.settings().save());
    EXPECT_EQ(on_disk(host.settings()).value("sync_ms").toInt(), -2000);
}

TEST(SongControls, VolumeAndMuteAreWrittenOnceAfterABurst) {
    test::HostWindow host;
    MainWindow& w = host.window();
    const QString file = host.settings().path();
    ASSERT_TRUE(host.settings().save());
    const QDateTime first = written_at(file);

    // Steps 200 ms apart through the controls themselves, the mute among them.
    QDateTime last_step;
    bool inside = true;
    for (int v : {90, 80, 70, 60, 50}) {
        // A machine stalled past the delay between two steps may write in between: the file is
        // looked at only while the burst kept inside it.
        inside = inside && (last_step.isNull() || last_step.msecsTo(QDateTime::currentDateTime()) < 1400);
        test::probe(w).widgets().song.vol->setValue(v);
        if (v == 70) test::probe(w).widgets().song.btn_mute->setChecked(true);
        last_step = QDateTime::currentDateTime();
        if (inside) {
            EXPECT_EQ(written_at(file), first) << "written during the burst, at volume " << v;
        }
        QTest::qWait(200);  // real time between the steps, inside the 1.5 s delay
    }
    EXPECT_EQ(test::probe(w).playback()->volume(), 50);
    EXPECT_TRUE(test::probe(w).playback()->muted());
    EXPECT_EQ(test::probe(w).widgets().song.btn_mute->text(), QStringLiteral("🔇 Muted"));
    EXPECT_EQ(host.settings().get("volume"), json::Json(50));
    EXPECT_EQ(host.settings().get("muted"), json::Json(true));

    ASSERT_TRUE(test::wait_until([&] { return on_disk(host.settings()).value("volume").toInt() == 50; }, 10000));
    const QDateTime saved = written_at(file);
    EXPECT_TRUE(on_disk(host.settings()).value("muted").toBool());
    // 1500 ms after the last step (less a little for the file time's resolution).
    EXPECT_GE(last_step.msecsTo(saved), 1400);
    ASSERT_NE(test::probe(w.song_controls()).save_soon_timer(), nullptr);
    EXPECT_FALSE(test::probe(w.song_controls()).save_soon_timer()->isActive());  // once: no later write is due
    EXPECT_EQ(written_at(file), saved);

    test::probe(w).widgets().song.btn_mute->setChecked(false);
    EXPECT_FALSE(test::probe(w).playback()->muted());
    EXPECT_EQ(test::probe(w).widgets().song.btn_mute->text(), QStringLiteral("🔊 Mute"));

    // Out-of-range values are held to 0..100.
    w.song_controls().on_volume(130);
    EXPECT_EQ(test::probe(w).playback()->volume(), 100);
    EXPECT_EQ(host.settings().get("volume"), json::Json(100));
    w.song_controls().on_volume(-5);
    EXPECT_EQ(test::probe(w).playback()->volume(), 0);
    EXPECT_EQ(host.settings().get("volume"), json::Json(0));
    ASSERT_TRUE(test::wait_until(
        [&] {
            const QJsonObject now = on_disk(host.settings());
            return now.value("volume").toInt() == 0 && !now.value("muted").toBool();
        },
        10000));
}

TEST(SongControls, DisplayScalingIsWrittenBeforeItsMessage) {
    test::HostWindow host;
    MainWindow& w = host.window();
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        std::optional<bool> on_disk_when_shown;
        test::ModalAnswer answer(QStringLiteral("OK"), [&](QWidget*) {
            const QJsonValue v = on_disk(host.settings()).value("dpi_whole_steps");
            if (v.isBool()) on_disk_when_shown = v.toBool();
        });
        w.menus().toggle_dpi(on);
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(answer.seen().title, QStringLiteral("Display scaling"));
        EXPECT_EQ(answer.seen().text, ui::host_logic::dpi_message(on));
        EXPECT_EQ(on_disk_when_shown, on);
        EXPECT_EQ(host.settings().get("dpi_whole_steps"), json::Json(on));
    }
}

TEST(SongControls, FeedbackFormClosedStillSaves) {
    test::HostWindow host;
    MainWindow& w = host.window();
    // The form keeps the reply address in memory; the file has it however the form closed.
    struct Case {
        QString topic, shown, address;
    };
    for (const Case& c : {Case{QString(), "General", "host@example.invalid"},
                          Case{"Background Music (beta)", "Background Music (beta)", "other@example.invalid"}}) {
        QString shown_topic;
        test::answer_modal<ui::feedback::FeedbackDialog>([&](ui::feedback::FeedbackDialog* form) {
            shown_topic = form->topic->currentText();
            // What a send would have stored in memory.
            host.settings().set("feedback_email", c.address.toStdString());
            form->reject();
        });
        if (c.topic.isEmpty())
            test::probe(w).launchers().open_feedback();
        else
            test::probe(w).launchers().open_feedback(c.topic);
        EXPECT_EQ(shown_topic, c.shown);
        EXPECT_EQ(on_disk(host.settings()).value("feedback_email").toString(), c.address);
    }
    EXPECT_FALSE(w.statusBar()->currentMessage().startsWith(QStringLiteral("Something went wrong")))
        << w.statusBar()->currentMessage().toStdString();
}

// The controls over their Host alone, with a real show database, a karaoke engine without
// players and no host window: the tick tells the audience screens of GET READY only when it
// comes or goes, never on every tick.
TEST(SongControls, TickOverItsHostAlone) {
    const QString dir = test::make_temp_dir(QStringLiteral("live-alone"));
    const QString db_file = dir + QStringLiteral("/velmorahost.db");
    config::Settings settings(test::write_file(dir + QStringLiteral("/settings.json"), "{}"));
    db::init_db(db_file);
    db::ShowDB sdb(db_file);
    show::ShowManager show(sdb);
    playback::PlaybackEngine engine(QStringLiteral("mpv"));
    test::ContextParts parts({.settings = &settings, .sdb = &sdb, .show = &show, .engine = &engine});
    test::ShowConcerns concerns(parts);
    QLabel time_obj, key_obj, tempo_obj, sync_obj, now_obj;
    QPushButton play_obj, mute_obj, eq_obj;
    ui::HostWidgets& widgets = concerns.widgets;
    widgets.song.lbl_time = &time_obj;
    widgets.song.lbl_key = &key_obj;
    widgets.song.lbl_tempo = &tempo_obj;
    widgets.song.lbl_sync = &sync_obj;
    widgets.song.lbl_now = &now_obj;
    widgets.song.btn_play = &play_obj;
    widgets.song.btn_mute = &mute_obj;
    widgets.song.btn_eq = &eq_obj;
    ui::NextSongCheck next_check(ui::NextSongCheck::Host{parts.ctx(), concerns.turns});
    int refreshes = 0;
    QObject::connect(&parts.ctx(), &ui::HostContext::display_content_changed, [&] { ++refreshes; });
    ui::SongControls live(ui::SongControls::Host{
        .ctx = parts.ctx(),
        .ui = widgets.song,
        .strip = widgets.strip,
        .next_check = next_check,
        .queue = concerns.queue,
    });
    // Every tick gives the update offers their moment, GET READY or not.
    QSignalSpy ticks(&live, &ui::SongControls::ticked);

    // Each step: the song's state, then GET READY and the screens' refreshes so far.
    struct Step {
        bool loaded;
        double dur, pos;
        bool ready;
        int refreshes;
    };
    for (const Step& s : {Step{true, 100, 10, false, 0}, Step{true, 100, 56, true, 1}, Step{true, 100, 57, true, 1},
                          Step{true, 100, 58, true, 1}, Step{true, 100, 20, false, 2}, Step{true, 100, 60, true, 3},
                          Step{false, 0, 0, false, 4}, Step{false, 0, 0, false, 4}}) {
        SCOPED_TRACE(testing::Message() << s.loaded << " " << s.dur << " " << s.pos);
        engine.seam().loaded = s.loaded;
        engine.seam().duration = s.dur;
        engine.seam().time_pos = s.pos;
        const qsizetype before = ticks.count();
        live.tick();
        EXPECT_EQ(live.get_ready_flag(), s.ready);
        EXPECT_EQ(refreshes, s.refreshes);
        EXPECT_EQ(ticks.count(), before + 1);
    }
    EXPECT_EQ(time_obj.text(), QStringLiteral("0:00 / 0:00"));
}
}  // namespace VELMORA_UNITY_ID
