// Running turns in the host window over a real show database, the real mpv (no picture, no
// sound) and songs made by ffmpeg: starting a turn (no singer, no song, a web address, a row
// gone, an unplayable file, silent starts, empty key and tempo, a moved file found by the
// "relocate" worker), interrupting a playing song (the question, the fade and its length, a
// third choice, a fade cut at its deadline), ending a turn by every reason, the transport
// buttons, the auto-play countdown, the tick's time label and GET READY, the live read-outs,
// the waveform token, the burst of library changes, putting the last song back, and the
// rotation and queue menus' "Sing Now" / "Play Now" starting the real song.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/log_line_wait.h"
#include "tests/support/media.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "tests/support/outside_text.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/library/silence.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/music_index/music_index.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/show/host_logic_live.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/night_admin.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/show/wait_estimates.h"
#include "velmora/ui/widgets/blocks.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/waveform/loader.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::MainWindow;

namespace {

constexpr int LONG_WAIT_MS = 60000;

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// The songs every test shares, made once.
struct Songs {
    QString dir, long_tone, long_b, long_c, short_tone, lead5, lead19, lone_cdg;
};
const Songs& songs() {
    static const Songs s = [] {
        Songs m;
        m.dir = test::make_temp_dir(QStringLiteral("turn-songs"));
        m.long_tone = test::make_tone(m.dir + QStringLiteral("/Band - Long.mp3"), 40.0);
        m.long_b = test::make_tone(m.dir + QStringLiteral("/Band - Long B.mp3"), 40.0, 0.0, 660);
        m.long_c = test::make_tone(m.dir + QStringLiteral("/Band - Long C.mp3"), 40.0, 0.0, 880);
        m.short_tone = test::make_tone(m.dir + QStringLiteral("/Band - Short.mp3"), 1.5);
        m.lead5 = test::make_tone(m.dir + QStringLiteral("/Band - Lead5.mp3"), 1.0, 5.0);
        m.lead19 = test::make_tone(m.dir + QStringLiteral("/Band - Lead19.mp3"), 1.0, 1.9);
        m.lone_cdg = test::write_file(m.dir + QStringLiteral("/Band - Lone.cdg"), test::cdg_bytes(300));
        return m;
    }();
    return s;
}

db::SongRecord record(const QString& path, const QString& title, const QString& artist = QStringLiteral("Band")) {
    db::SongRecord r;
    r.path = path;
    r.artist = artist;
    r.title = title;
    return r;
}

// A window with its master player only (no audience windows unless a test makes one).
class Turns : public ::testing::Test {
protected:
    void SetUp() override {
        if (tool("mpv").isEmpty() || tool("ffmpeg").isEmpty()) GTEST_SKIP() << "mpv or ffmpeg is not installed";
        (void)songs();
        static const bool logging = [] {
            log::setup_logging(config::LOG_DIR());
            return true;
        }();
        Q_UNUSED(logging);
        host = std::make_unique<test::HostWindow>(
            QByteArray(R"({"confirm_interrupt": false, "stop_fade_seconds": 0, "crash_reports": false})"),
            tool("mpv"), tool("ffmpeg"));
        MainWindow& win = w();
        test::probe(win).playback()->seam().player_timings.connect_deadline_s = 30.0;
        test::probe(win).playback()->create_master(std::nullopt);
        ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->master()->alive(); }, LONG_WAIT_MS));
    }
    void TearDown() override { host.reset(); }

    MainWindow& w() { return host->window(); }
    show::ShowManager& show() { return host->show(); }
    db::ShowDB& sdb() { return host->db(); }
    void set(const char* key, const char* json) { host->settings().set(key, json::Json::parse(json)); }
    QString bar() { return w().statusBar()->currentMessage(); }
    qint64 times_sung(qint64 sid) {
        qint64 n = 0;
        for (const db::HistorySong& h : sdb().history(sid)) n += h.times;
        return n;
    }
    qint64 singer(const char* name) { return *show().add_singer(QString::fromUtf8(name)); }
    qint64 queue(qint64 sid, const QString& path, const char* title) {
        return show().add_song(sid, record(path, QString::fromUtf8(title)));
    }
    // After the start under way, if any, has its outcome (the song's file is read on a worker).
    bool loaded_with(const QString& path) {
        EXPECT_TRUE(test::wait_until([&] { return !w().turns().starting(); }, LONG_WAIT_MS));
        return test::probe(w()).playback()->loaded() && test::probe(w()).playback()->media() && QFileInfo(test::probe(w()).playback()->media()->first) == QFileInfo(path);
    }
    // Stops whatever plays (closing its turn) and empties tonight's show.
    void reset() {
        test::probe(w()).playback()->stop();
        show().finish_item(false);
        for (qint64 sid : show().rotation()) show().remove_from_rotation(sid);
        w().statusBar()->clearMessage();
    }

    std::unique_ptr<test::HostWindow> host;
};

}  // namespace

TEST_F(Turns, StartingATurn) {
    MainWindow& win = w();
    ui::AudienceScreens& screens = test::probe(win).audience_screens();
    // Nobody in the rotation.
    win.transport().on_next_singer();
    EXPECT_EQ(bar(), QStringLiteral("Nobody is in the rotation yet. Add a singer and drag songs onto their name."));
    EXPECT_FALSE(win.turns().show_started());

    // The next singer has nobody's song; nobody else is started.
    const qint64 ann = singer("Ann");
    const qint64 bo = singer("Bo");
    queue(bo, songs().long_tone, "Long");
    win.transport().on_next_singer();
    EXPECT_EQ(bar(), QStringLiteral("Ann is next but has no song yet - drag a song onto their name, or right-click "
                                    "them \u2192 Skip Their Turn"));
    EXPECT_FALSE(test::probe(win).playback()->loaded());
    reset();

    struct Case {
        const char* what;
        QString path;
        std::optional<double> start;  // none: the start is refused
        QString line;                 // the status line after a refused start
        bool queued_after = true;
    };
    const Case cases[] = {
        {"a web address", QStringLiteral("https://songs.example.invalid/x.mp3"), std::nullopt,
         QStringLiteral("'Song' is an old web song and can't be played anymore. Remove it from the queue and pick a "
                        "song from the library.")},
        {"an unplayable file", songs().lone_cdg, std::nullopt,
         QStringLiteral("Couldn't play 'Song' - it was left in the queue. Pick another song.")},
        {"a 5.0 s silent start", songs().lead5, 2.5, QString()},
        {"a 1.9 s silent start", songs().lead19, 0.0, QString()},
    };
    ASSERT_TRUE(library::silence::measure(tool("ffmpeg"), songs().lead5).has_value());
    ASSERT_TRUE(library::silence::measure(tool("ffmpeg"), songs().lead19).has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 sid = singer("Cy");
        const qint64 qid = queue(sid, c.path, "Song");
        // Singer Display on before: a start switches it off without its handler.
        test::probe(win).widgets().screens.btn_display->setChecked(true);
        ASSERT_TRUE(screens.display_on());
        win.turns().start_item(qid);
        EXPECT_TRUE(win.turns().show_started());
        EXPECT_TRUE(sdb().queue_item(qid).has_value());
        ASSERT_TRUE(test::wait_until([&] { return !win.turns().starting(); }, LONG_WAIT_MS));
        if (!c.start) {
            EXPECT_FALSE(test::probe(win).playback()->loaded());
            EXPECT_EQ(bar(), c.line);
            EXPECT_EQ(show().playing_item(), std::nullopt);
            EXPECT_TRUE(screens.display_on());
        } else {
            ASSERT_TRUE(loaded_with(c.path));
            EXPECT_NEAR(test::probe(win).playback()->time_pos(), *c.start, 0.15);
            EXPECT_EQ(show().playing_item(), qid);
            EXPECT_FALSE(screens.display_on());
            EXPECT_FALSE(test::probe(win).widgets().screens.btn_display->isChecked());
            EXPECT_EQ(test::probe(win).widgets().screens.btn_display->text(), QStringLiteral("Singer Display: OFF"));
            EXPECT_EQ(test::probe(win.turns()).wave_token(), test::probe(win).wave_loader()->token());
            EXPECT_TRUE(test::probe(win).widgets().strip.wave->peaks().isEmpty());
        }
        reset();
    }

    // A row removed meanwhile ends the start without a word.
    win.turns().start_item(987654);
    EXPECT_TRUE(bar().isEmpty());
    EXPECT_FALSE(test::probe(win).playback()->loaded());

    // An empty key and a tempo of 0 play as recorded.
    const qint64 sid = singer("Di");
    const qint64 qid = queue(sid, songs().long_tone, "Long");
    db::exec(sdb().con(), "UPDATE queue SET key=NULL, tempo=0 WHERE id=?", qid);
    win.turns().start_item(qid);
    ASSERT_TRUE(loaded_with(songs().long_tone));
    EXPECT_EQ(test::probe(win).playback()->key(), 0);
    EXPECT_EQ(test::probe(win).playback()->tempo(), 100);
    Q_UNUSED(ann);
}

TEST_F(Turns, AMovedFileIsFoundOnTheRelocateWorker) {
    MainWindow& win = w();
    const QString lib = test::make_temp_dir(QStringLiteral("moved-lib"));
    const QString copy = lib + QStringLiteral("/NEW HOME/band - long.MP3");
    QDir().mkpath(QFileInfo(copy).absolutePath());
    ASSERT_TRUE(QFile::copy(songs().long_tone, copy));
    db::exec(sdb().con(), "INSERT INTO songs (path, root, artist, title) VALUES (?, ?, 'Band', 'Long')", copy, lib);
    const qint64 sid = singer("Ed");
    const QString gone = QStringLiteral("/gone/away/Band - Long.mp3");
    const qint64 qid = queue(sid, gone, "Long");
    win.turns().start_item(qid);
    // Marked at once, played when the worker answers.
    EXPECT_EQ(show().playing_item(), qid);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->loaded(); }));
    EXPECT_TRUE(loaded_with(copy));
    EXPECT_EQ(sdb().queue_item(qid)->path, copy);
    EXPECT_EQ(bar(), QStringLiteral("Found 'Long' in a different folder - playing it from there"));
    reset();

    // A newer start takes over from one still waiting for its search (or, on a machine too busy
    // to read the file at once, for the reading of its file).
    const qint64 fa = singer("Fa");
    const qint64 lost = queue(fa, QStringLiteral("/gone/x/Nowhere.mp3"), "Nowhere");
    const qint64 other = queue(fa, songs().long_b, "Other");
    const test::LogLineWait searched_late(
        QStringLiteral("Search for moved song /gone/x/Nowhere.mp3 answered after another start"));
    const test::LogLineWait read_late(QStringLiteral("Reading of /gone/x/Nowhere.mp3 answered after another start"));
    win.turns().start_item(lost);
    win.turns().start_item(other);
    ASSERT_TRUE(loaded_with(songs().long_b));
    // The first one's answer comes late and changes nothing.
    ASSERT_TRUE(test::wait_until([&] { return searched_late.count() + read_late.count() == 1; }, LONG_WAIT_MS));
    EXPECT_EQ(show().playing_item(), other);
    EXPECT_TRUE(loaded_with(songs().long_b));
    EXPECT_EQ(sdb().queue_item(lost)->path, QStringLiteral("/gone/x/Nowhere.mp3"));
}

TEST_F(Turns, InterruptingAPlayingSong) {
    MainWindow& win = w();
    const qint64 sid = singer("Gus");
    const qint64 a = queue(sid, songs().long_tone, "A");
    const qint64 b = queue(sid, songs().long_b, "B");
    const auto play_a = [&] {
        reset();
        show().add_singer(QStringLiteral("Gus"));
        win.turns().start_item(a);
        ASSERT_TRUE(loaded_with(songs().long_tone));
        ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->time_pos() > 0.2; }));
    };

    // The question: No keeps the song, but a running countdown is cancelled all the same.
    set("confirm_interrupt", "true");
    play_a();
    test::probe(win.turns()).set_countdown_left(9);
    test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->start();
    {
        test::ModalAnswer no(QStringLiteral("No"));
        win.turns().start_item(b);
        EXPECT_EQ(no.seen().title, QStringLiteral("Interrupt song?"));
        EXPECT_EQ(no.seen().text, QStringLiteral("A song is playing. Stop it and start this one?"));
    }
    EXPECT_FALSE(test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->isActive());
    EXPECT_EQ(show().playing_item(), a);
    EXPECT_TRUE(loaded_with(songs().long_tone));
    // Yes fades the song out (2 s at most), closes its turn as stopped early, then starts the other.
    set("stop_fade_seconds", "10");
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        win.turns().start_item(b);
    }
    EXPECT_EQ(test::probe(win.turns()).pending_start(), b);
    EXPECT_DOUBLE_EQ(test::probe(win).playback()->seam().fade_dec, 100.0 / (2.0 * 20.0));
    ASSERT_TRUE(test::wait_until([&] { return loaded_with(songs().long_b); }, 10000));
    EXPECT_EQ(show().playing_item(), b);
    EXPECT_TRUE(sdb().queue_item(a).has_value());

    // Without the question: the fade length by the setting, or a stop at once.
    set("confirm_interrupt", "false");
    struct Case {
        const char* stored;
        bool paused, muted;
        std::optional<double> fade;  // none: stopped at once
    };
    const Case cases[] = {
        {"\"abc\"", false, false, 2.0}, {"\"1.5\"", false, false, 1.5}, {"0", false, false, std::nullopt},
        {"4", true, false, std::nullopt}, {"4", false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        set("stop_fade_seconds", c.stored);
        play_a();
        if (c.paused) {
            test::probe(win).playback()->toggle_pause();
            ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->paused(); }));
        }
        if (c.muted) test::probe(win).playback()->set_muted(true);
        win.turns().start_item(b);
        if (c.fade) {
            EXPECT_EQ(test::probe(win.turns()).pending_start(), b);
            EXPECT_DOUBLE_EQ(test::probe(win).playback()->seam().fade_dec, 100.0 / (*c.fade * 20.0));
            ASSERT_TRUE(test::wait_until([&] { return loaded_with(songs().long_b); }, 10000));
        } else {
            EXPECT_TRUE(loaded_with(songs().long_b));
        }
        EXPECT_EQ(show().playing_item(), b);
        test::probe(win).playback()->set_muted(false);
    }

    // A third choice during the fade: only the third starts.
    set("stop_fade_seconds", "1");
    const qint64 c3 = queue(sid, songs().long_c, "C");
    play_a();
    win.turns().start_item(b);
    win.turns().start_item(c3);
    EXPECT_EQ(test::probe(win.turns()).pending_start(), c3);
    ASSERT_TRUE(test::wait_until([&] { return loaded_with(songs().long_c); }, 10000));
    // Playing on: any late start of the second would have come before the third's first second.
    ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->time_pos() > 0.2; }));
    EXPECT_EQ(show().playing_item(), c3);
    EXPECT_TRUE(loaded_with(songs().long_c));

    // A fade that never ends is cut at its deadline (the fade's length and 2.5 s): the song
    // stays loaded as if it never got quiet, then the stop closes its turn and the other starts.
    set("stop_fade_seconds", "1");
    play_a();
    win.turns().start_item(b);
    test::probe(win).playback()->seam().fade_timer->stop();
    EXPECT_TRUE(loaded_with(songs().long_tone));
    ASSERT_TRUE(test::wait_until([&] { return loaded_with(songs().long_b); }, LONG_WAIT_MS));
    EXPECT_EQ(show().playing_item(), b);
    EXPECT_TRUE(sdb().queue_item(a).has_value());
}

TEST_F(Turns, EndingATurn) {
    MainWindow& win = w();
    set("auto_play_next", "true");
    set("auto_play_delay", "5");
    struct Case {
        const char* reason;
        double played;
        const char* threshold;
        bool sung;
        bool display_on;
        bool countdown;
    };
    const Case cases[] = {
        {"eof", 3.0, "30", true, true, true},         {"stopped", 29.9, "30", false, true, false},
        {"stopped", 30.0, "30", true, true, false},   {"stopped", 0.0, "0", true, true, false},
        {"error", 100.0, "30", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reason) + " " + std::to_string(c.played));
        reset();
        test::probe(win).widgets().screens.btn_display->setChecked(false);
        set("sung_threshold_seconds", c.threshold);
        const qint64 hal = singer("Hal");
        const qint64 qid = queue(hal, songs().long_tone, "Tune");
        queue(singer("Ivy"), songs().short_tone, "Next");
        ASSERT_TRUE(show().start_item(qid).has_value());
        const qint64 sung_before = times_sung(hal);
        test::probe(win).wait_estimates().set_last_song_end(1.0);
        win.turns().on_song_ended(QString::fromLatin1(c.reason), c.played);
        EXPECT_EQ(show().playing_item(), std::nullopt);
        EXPECT_EQ(sdb().queue_item(qid).has_value(), !c.sung);
        EXPECT_EQ(times_sung(hal) - sung_before, c.sung ? 1 : 0);
        const QString line = c.sung ? QStringLiteral("Hal finished 'Tune' (saved to history). Undo: Show menu > Put "
                                                     "Last Song Back")
                                    : QStringLiteral("'Tune' was stopped early - kept in Hal's queue");
        EXPECT_TRUE(test::read_log().contains(QStringLiteral("status: ") + line));
        EXPECT_EQ(test::probe(win).audience_screens().display_on(), c.display_on);
        EXPECT_EQ(test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->isActive(), c.countdown);
        if (c.countdown) {
            EXPECT_EQ(bar(), test::isolated("Auto-start: {Ivy} starts in 5...  (press Stop to cancel)"));
        }
        EXPECT_EQ(test::probe(test::probe(win).wait_estimates()).last_song_end().value_or(0) != 1.0, std::string(c.reason) != "error");
        win.turns().cancel_countdown();
    }
    // A song end with no rotation song playing changes nothing of the show.
    reset();
    const qint64 jo = singer("Jo");
    const qint64 qid = queue(jo, songs().long_tone, "Tune");
    test::probe(win).wait_estimates().set_last_song_end(std::nullopt);
    win.turns().on_song_ended(QStringLiteral("eof"), 10.0);
    EXPECT_TRUE(sdb().queue_item(qid).has_value());
    EXPECT_FALSE(test::probe(test::probe(win).wait_estimates()).last_song_end().has_value());
    EXPECT_FALSE(test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->isActive());
}

// A song that ends while the show's disk is full stays queued, and the host is told so in
// words of the show: which song, whose queue, and what to do.
TEST_F(Turns, ASongEndOnAFullDiskIsToldAsTheHostNeedsIt) {
    MainWindow& win = w();
    set("auto_show_singer_display", "false");
    const qint64 kim = singer("Kim");
    const qint64 qid = queue(kim, songs().long_tone, "Tune");
    ASSERT_TRUE(show().start_item(qid).has_value());
    // The file may not grow: history fills its last page with the smallest rows it takes.
    SQLite::Database& con = sdb().con();
    con.exec("PRAGMA max_page_count = " + std::to_string(con.execAndGet("PRAGMA page_count").getInt()));
    try {
        for (;;) con.exec("INSERT INTO history (singer_id) VALUES (0)");
    } catch (const std::exception&) {
    }
    QString title, text;
    test::answer_modal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    win.turns().on_song_ended(QStringLiteral("eof"), 200.0);
    con.exec("PRAGMA max_page_count = 1073741823");

    EXPECT_EQ(title, QStringLiteral("Disk full"));
    EXPECT_EQ(text, QStringLiteral("The disk is full, so 'Tune' couldn't be saved to Kim's history. It is still in "
                                   "Kim's queue, so nothing was lost.\n\nFree some space on the disk that holds:\n") +
                        config::DATA_DIR() +
                        QStringLiteral("\n\nThen, if the song was sung, take it out of Kim's queue so it doesn't come up "
                                       "again."));
    EXPECT_EQ(bar(), QStringLiteral("Disk full: 'Tune' wasn't saved to history - still in Kim's queue"));
    EXPECT_TRUE(sdb().queue_item(qid).has_value());
    EXPECT_EQ(times_sung(kim), 0);
}

TEST_F(Turns, TransportAndTheRealEnd) {
    MainWindow& win = w();
    set("auto_show_singer_display", "false");
    const qint64 kim = singer("Kim");
    const qint64 s1 = queue(kim, songs().short_tone, "Short");
    const qint64 l1 = queue(kim, songs().long_tone, "Long");

    // Play with nothing loaded starts the next singer; the song plays to its end and is sung.
    EXPECT_FALSE(music_index::show_running());
    win.transport().on_play_pause();
    ASSERT_TRUE(loaded_with(songs().short_tone));
    // The music index's worker sees a song running while one plays unpaused.
    EXPECT_TRUE(music_index::show_running());
    EXPECT_EQ(test::probe(win).widgets().song.btn_play->text(), QStringLiteral("\u23F8 Pause"));
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(win).playback()->loaded(); }, LONG_WAIT_MS));
    EXPECT_FALSE(sdb().queue_item(s1).has_value());
    EXPECT_EQ(sdb().history(kim).size(), 1);
    EXPECT_EQ(test::probe(win).widgets().song.btn_play->text(), QStringLiteral("\u25B6 Play"));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_now->text(), QStringLiteral("-"));

    // Pause, resume, start over.
    win.turns().start_item(l1);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->time_pos() > 1.0; }));
    win.transport().on_play_pause();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->paused(); }));
    EXPECT_FALSE(music_index::show_running());
    EXPECT_EQ(test::probe(win).widgets().song.btn_play->text(), QStringLiteral("\u25B6 Play"));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_now->text(), QStringLiteral("Kim \u2014 Band \u2013 Long   (PAUSED)"));
    win.transport().on_restart();
    EXPECT_LT(test::probe(win).playback()->time_pos(), 0.5);
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(win).playback()->paused(); }));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_now->text(), QStringLiteral("Kim \u2014 Band \u2013 Long"));

    // Stop before the threshold: kept, no countdown even with auto-play on.
    set("auto_play_next", "true");
    win.transport().on_stop();
    EXPECT_FALSE(test::probe(win).playback()->loaded());
    EXPECT_TRUE(sdb().queue_item(l1).has_value());
    EXPECT_FALSE(test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->isActive());

    // Stop All: the song fades and the line says everything stopped.
    set("stop_fade_seconds", "0.5");
    win.turns().start_item(l1);
    ASSERT_TRUE(loaded_with(songs().long_tone));
    win.transport().on_stop_all();
    EXPECT_EQ(bar(), QStringLiteral("Stopped everything (Ctrl+Shift+S)"));
    EXPECT_TRUE(test::probe(win).playback()->fade_running());
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(win).playback()->loaded(); }, 10000));
    EXPECT_TRUE(sdb().queue_item(l1).has_value());
}

TEST_F(Turns, SingNowAndPlayNowFromTheMenusStartTheSong) {
    MainWindow& win = w();
    const qint64 ann = singer("Ann");
    const qint64 bo = singer("Bo");
    queue(ann, songs().long_tone, "Long");
    const qint64 bo_first = queue(bo, songs().long_b, "Long B");
    const qint64 bo_second = queue(bo, songs().long_c, "Long C");
    const auto pick = [](QMenu* menu, const QString& text) {
        const std::unique_ptr<QMenu> owned(menu);
        for (QAction* a : owned->actions())
            if (a->text() == text) return a->trigger(), true;
        return false;
    };

    // "Sing Now" on Bo, who is not next: his first song plays, out of turn.
    win.selection().select(bo);
    ASSERT_TRUE(pick(test::probe(win).rotation_control().rotation_menu(bo), QStringLiteral("Sing Now (start their next song)")));
    ASSERT_TRUE(test::wait_until([&] { return loaded_with(songs().long_b); }));
    EXPECT_EQ(show().playing_item(), bo_first);
    EXPECT_EQ(show().on_stage(), bo);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->time_pos() > 0.5; }));

    // "Play Now" on his second song takes over at once (no question, no fade here).
    ASSERT_TRUE(pick(test::probe(win).queue_control().queue_menu(bo_second), QStringLiteral("\u25B6 Play Now")));
    ASSERT_TRUE(test::wait_until([&] { return loaded_with(songs().long_c); }));
    EXPECT_EQ(show().playing_item(), bo_second);
    EXPECT_TRUE(sdb().queue_item(bo_first).has_value());
}

TEST_F(Turns, Countdown) {
    MainWindow& win = w();
    ui::AudienceScreens& screens = test::probe(win).audience_screens();
    screens.create_output(0);
    ui::BreakScreen* screen = screens.outputs()[0]->break_screen;
    set("auto_play_delay", "3");
    const qint64 lu = singer("Lu");
    const qint64 mo = singer("Mo");
    queue(lu, songs().long_tone, "L");
    const qint64 mo_song = queue(mo, songs().short_tone, "M");

    win.turns().start_countdown();
    EXPECT_EQ(screen->countdown, test::isolated("{Lu} starts in 3..."));
    EXPECT_EQ(bar(), test::isolated("Auto-start: {Lu} starts in 3...  (press Stop to cancel)"));
    EXPECT_TRUE(test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->isActive());
    win.turns().countdown_tick();
    EXPECT_EQ(screen->countdown, test::isolated("{Lu} starts in 2..."));
    // A change of the rotation shows at the next tick.
    show().make_next(mo);
    win.turns().countdown_tick();
    EXPECT_EQ(screen->countdown, test::isolated("{Mo} starts in 1..."));
    win.turns().countdown_tick();
    EXPECT_FALSE(test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->isActive());
    EXPECT_TRUE(screen->countdown.isEmpty());
    EXPECT_EQ(show().playing_item(), mo_song);
    EXPECT_TRUE(loaded_with(songs().short_tone));
    reset();
    queue(lu, songs().long_tone, "L");

    // Cancelled by Stop, by Singer Display off and by a start.
    const std::function<void()> cancels[] = {
        [&] { win.transport().on_stop(); },
        [&] {
            test::probe(win).widgets().screens.btn_display->setChecked(true);
            test::probe(win).widgets().screens.btn_display->setChecked(false);
        },
        [&] { win.turns().start_item(987654); },
    };
    for (const auto& cancel : cancels) {
        win.turns().start_countdown();
        ASSERT_TRUE(test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->isActive());
        cancel();
        EXPECT_FALSE(test::probe(win).timer_for(ui::WindowTimer::CountdownTick)->isActive());
        EXPECT_EQ(test::probe(win.turns()).countdown_left(), 0);
        EXPECT_TRUE(screen->countdown.isEmpty());
    }
    // A delay that is no number counts as 15.
    set("auto_play_delay", "\"soon\"");
    win.turns().start_countdown();
    EXPECT_EQ(test::probe(win.turns()).countdown_left(), 15);
    win.turns().cancel_countdown();
}

TEST_F(Turns, TickAndLiveLabels) {
    MainWindow& win = w();
    // Between songs: the next song's key and tempo, its length in the time label.
    const qint64 ned = singer("Ned");
    const qint64 qid = queue(ned, songs().long_tone, "Long");
    db::exec(sdb().con(), "UPDATE queue SET key=-2, tempo=NULL, duration=420 WHERE id=?", qid);
    test::probe(win).refresher().refresh_all();
    EXPECT_EQ(test::probe(win).widgets().song.lbl_key->text(), QStringLiteral("-2"));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_key->styleSheet(), ui::PILL_CSS + QStringLiteral("color:#f0a020; font-weight:bold;"));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_tempo->text(), QStringLiteral("100%"));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_tempo->styleSheet(), ui::PILL_CSS);
    EXPECT_EQ(test::probe(win).widgets().song.lbl_sync->text(), QStringLiteral("0ms"));
    win.song_controls().tick();
    EXPECT_EQ(test::probe(win).widgets().song.lbl_time->text(), QStringLiteral("Next: 7:00"));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_time->styleSheet(), QStringLiteral("color:#e05555;"));

    // During the song: its own key, position and length; the style only on a colour change.
    db::exec(sdb().con(), "UPDATE queue SET key=3 WHERE id=?", qid);
    win.turns().start_item(qid);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(win).playback()->duration() > 0 && test::probe(win).playback()->time_pos() > 0.5; }));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_key->text(), QStringLiteral("+3"));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_now->text(), QStringLiteral("Ned \u2014 Band \u2013 Long"));
    win.song_controls().tick();
    EXPECT_TRUE(test::probe(win).widgets().song.lbl_time->text().contains(QStringLiteral(" / 0:40  (-0:")));
    EXPECT_EQ(test::probe(win).widgets().song.lbl_time->styleSheet(), QStringLiteral("color:#f0a020;"));
    EXPECT_GT(test::probe(win).widgets().strip.wave->dur(), 39.0);
    test::probe(win).widgets().song.lbl_time->setStyleSheet(QStringLiteral("color:pink;"));
    win.song_controls().tick();
    EXPECT_EQ(test::probe(win).widgets().song.lbl_time->styleSheet(), QStringLiteral("color:pink;"));

    // GET READY near the end of a song over 60 s; the flag follows the position both ways.
    test::probe(win).playback()->stop();
    test::probe(win).playback()->seam().loaded = true;
    struct Case {
        double dur, pos;
        bool ready;
    };
    for (const Case& c : {Case{61, 16.1, true}, Case{61, 10, false}, Case{60, 59, false}, Case{100, 55, false},
                          Case{100, 55.1, true}}) {
        test::probe(win).playback()->seam().duration = c.dur;
        test::probe(win).playback()->seam().time_pos = c.pos;
        win.song_controls().tick();
        EXPECT_EQ(win.song_controls().get_ready_flag(), c.ready) << c.dur << " " << c.pos;
    }
    test::probe(win).playback()->seam().loaded = false;
    win.song_controls().tick();
    EXPECT_FALSE(win.song_controls().get_ready_flag());

    // Only the current waveform request's peaks are drawn.
    win.turns().on_wave_ready(test::probe(win.turns()).wave_token() + 1, {0.5, 0.7});
    EXPECT_TRUE(test::probe(win).widgets().strip.wave->peaks().isEmpty());
    win.turns().on_wave_ready(test::probe(win.turns()).wave_token(), {0.5, 0.7});
    EXPECT_EQ(test::probe(win).widgets().strip.wave->peaks().size(), 2);

    // A burst of library changes: one refresh, 4 s after the first.
    win.library_panel().library_changed();
    const int first = test::probe(win).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->remainingTime();
    EXPECT_GT(first, 3000);
    ASSERT_TRUE(
        test::wait_until([&] {
            return test::probe(win).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->remainingTime() < first - 300;
        }));
    for (int i = 0; i < 9; ++i) win.library_panel().library_changed();
    EXPECT_LT(test::probe(win).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->remainingTime(), first - 200);
}

TEST_F(Turns, PutTheLastSongBack) {
    MainWindow& win = w();
    test::probe(win).night_admin().on_undo_last();
    EXPECT_EQ(bar(), QStringLiteral("Nothing to undo"));
    const qint64 ola = singer("Ola");
    const qint64 qid = queue(ola, songs().short_tone, "Short");
    ASSERT_TRUE(show().start_item(qid).has_value());
    win.turns().on_song_ended(QStringLiteral("eof"), 1.5);
    ASSERT_FALSE(sdb().queue_item(qid).has_value());
    test::probe(win).night_admin().on_undo_last();
    EXPECT_EQ(bar(), QStringLiteral("Put Ola's last song back at the top of their queue - they're up next"));
    EXPECT_EQ(sdb().queue(ola).size(), 1);
    EXPECT_TRUE(sdb().history(ola).isEmpty());
}
// The Singer Display button and the mute button say what the screens and the engine do, whoever
// asked: the buttons themselves, Ctrl+D and Ctrl+M, a start, a song's real end, and the players'
// start at the next run of the program.
TEST_F(Turns, TheSingerDisplayAndMuteButtonsAlwaysShowWhatTheirOwnersDo) {
    set("auto_show_singer_display", "true");
    set("auto_play_next", "false");
    const auto key = [](MainWindow& in, const char* seq) {
        for (QShortcut* s : in.findChildren<QShortcut*>())
            if (s->key() == QKeySequence(QString::fromLatin1(seq))) {
                Q_EMIT s->activated();
                return;
            }
        ADD_FAILURE() << "no shortcut " << seq;
    };
    // The owners' state is as expected, and both buttons show it.
    const auto expect = [](MainWindow& in, bool display_on, bool muted, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(test::probe(in).audience_screens().display_on(), display_on);
        EXPECT_EQ(test::probe(in).widgets().screens.btn_display->isChecked(), display_on);
        EXPECT_EQ(test::probe(in).widgets().screens.btn_display->text(), ui::host_logic::display_button_text(display_on));
        EXPECT_EQ(test::probe(in).playback()->muted(), muted);
        EXPECT_EQ(test::probe(in).widgets().song.btn_mute->isChecked(), muted);
        EXPECT_EQ(test::probe(in).widgets().song.btn_mute->text(), ui::host_logic::mute_text(muted));
    };
    MainWindow& win = w();
    expect(win, false, false, "at the start");
    key(win, "Ctrl+D");
    key(win, "Ctrl+M");
    expect(win, true, true, "Ctrl+D and Ctrl+M");
    test::probe(win).widgets().screens.btn_display->click();
    expect(win, false, true, "the button clicked");
    key(win, "Ctrl+D");

    const qint64 kim = singer("Kim");
    queue(kim, songs().short_tone, "Short");
    win.turns().start_next();
    ASSERT_TRUE(loaded_with(songs().short_tone));
    expect(win, false, true, "a start");
    key(win, "Ctrl+D");
    expect(win, true, true, "Ctrl+D while the song plays");
    key(win, "Ctrl+D");
    QSignalSpy ended(test::probe(win).playback(), &playback::PlaybackEngine::song_ended);
    ASSERT_TRUE(ended.wait(LONG_WAIT_MS));
    expect(win, true, true, "the song's end");
    EXPECT_EQ(ended.first().first().toString(), QStringLiteral("eof"));

    // The next run: nothing muted until the players start, then the stored mute on both.
    const QString folder = host->folder();
    host->settings().save();
    host.reset();
    test::HostWindow again(QByteArray(), tool("mpv"), tool("ffmpeg"), false, folder);
    expect(again.window(), false, false, "the next run, before the players");
    test::probe(again.window()).audience_screens().start_players();
    expect(again.window(), false, true, "the next run's players started");
}
// The close with a song playing and the music window open as a window of its own: the turn is
// settled, the music window let go, and the window then ends with no failure on the way (its
// concerns end before its widgets, in the reverse of their building).
TEST_F(Turns, ClosingWithASongPlayingAndTheMusicWindowOpenEndsCleanly) {
    MainWindow& win = w();
    const qsizetype log_start = test::read_log().size();
    // No archive is due: the close is over when close() returns.
    host->settings().set("last_backup_at", json::Json(double(QDateTime::currentSecsSinceEpoch())));
    set("bgm_own_window", "true");
    const QPointer<ui::BgmWindow> music = win.sections().ensure_bgm_win();
    ASSERT_FALSE(music.isNull());
    ASSERT_EQ(music->parent(), nullptr);
    music->show();
    const qint64 qid = queue(singer("Kim"), songs().long_tone, "Long");
    win.turns().start_item(qid);
    ASSERT_TRUE(loaded_with(songs().long_tone));

    test::ModalAnswer yes(QStringLiteral("Yes"));
    EXPECT_TRUE(win.close());
    EXPECT_TRUE(yes.answered());
    EXPECT_EQ(win.sections().bgm_win(), nullptr);
    EXPECT_FALSE(show().playing_item().has_value());
    EXPECT_TRUE(sdb().queue_item(qid).has_value());  // stopped early: still queued

    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(music.isNull());
    EXPECT_EQ(test::read_log().mid(log_start).count(QStringLiteral("Error in")), 0);
}
}  // namespace VELMORA_UNITY_ID
