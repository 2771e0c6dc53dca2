// The turns on their own, over a real show database, real files and a karaoke engine without
// players, and no host window: the countdown ends in the next singer's start, and a queued file
// that moved is found by the "relocate" worker and the row re-pointed before the start goes on,
// or, when the search fails, the row goes back to the queue.
// Without players every start ends in "Couldn't play", which leaves the row queued.

#include "tests/support/probes.h"
#include "tests/support/hang_share.h"
#include "tests/support/media.h"
#include "tests/support/host_context.h"
#include "tests/support/profile.h"
#include "tests/support/show_concerns.h"
#include "tests/support/wait.h"
#include "velmora/config/settings.h"
#include "tests/support/outside_text.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/turn_runner.h"

#include "velmora/base/log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <atomic>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::TurnRunner;

// A runner over real parts (show_concerns.h) with its own settings, database and engine; `said`
// collects the status lines and `failures` the names of guarded bodies that threw.
struct Alone {
    QString dir = test::make_temp_dir(QStringLiteral("turns-alone"));
    QString db_file = dir + QStringLiteral("/velmorahost.db");
    config::Settings settings{test::write_file(dir + QStringLiteral("/settings.json"),
                                               R"({"skip_silent_start": false, "auto_play_delay": 3})")};
    std::unique_ptr<db::ShowDB> sdb = [this] {
        db::init_db(db_file);
        return std::make_unique<db::ShowDB>(db_file);
    }();
    show::ShowManager show{*sdb};
    playback::PlaybackEngine engine{QStringLiteral("mpv")};
    test::ContextParts parts{{.settings = &settings, .sdb = sdb.get(), .show = &show, .engine = &engine}};
    QMainWindow& window = parts.window;
    test::ShowConcerns concerns{parts};
    TurnRunner& turns = concerns.turns;
    QTimer* count_timer = &concerns.count_timer;
    const QStringList& said = parts.said;
    const QStringList& failures = parts.failures;
    // Quits when a status line or a failure arrives (see wait_for).
    QEventLoop* waiting = nullptr;
    Alone() {
        test::probe(parts.ctx()).set_wall_clock([] { return 0.0; });
        parts.after_report = [this] {
            if (waiting) waiting->quit();
        };
    }

    qint64 queue(const QString& singer, const QString& path, const QString& title) {
        db::SongRecord r;
        r.path = path;
        r.artist = QStringLiteral("Band");
        r.title = title;
        return show.add_song(*show.add_singer(singer), r);
    }
    // Runs the event loop until `done` holds after a status line or a failure, or 60 s have
    // passed.
    bool wait_for(const std::function<bool()>& done) {
        QEventLoop loop;
        bool late = false;
        QTimer::singleShot(60000, &loop, [&] {
            late = true;
            loop.quit();
        });
        waiting = &loop;
        while (!done() && !late) loop.exec();
        waiting = nullptr;
        return done();
    }
    // Runs the event loop until `n` status lines have come, or 60 s have passed.
    bool said_at_least(int n) {
        return wait_for([&] { return said.size() >= n; });
    }
    // "Band - Long" in the library at its new home, where a search for the moved song finds it.
    QString library_copy() {
        const QString copy = test::write_file(dir + QStringLiteral("/new home/Band - Long.mp3"), QByteArray(4096, 'x'));
        db::exec(sdb->con(), "INSERT INTO songs (path, root, artist, title) VALUES (?, ?, 'Band', 'Long')", copy, dir);
        return copy;
    }
};

// What a start of "Long" says once its moved file is found (it is no song, so it cannot play).
const QStringList FOUND_MOVED_LONG{
    QStringLiteral("Starting Bo's song\u2026"), QStringLiteral("Found 'Long' in a different folder - playing it from there"),
    QStringLiteral("Couldn't play 'Long' - it was left in the queue. Pick another song.")};

TEST(TurnRunnerAlone, TheCountdownEndsInTheNextSingersStart) {
    Alone a;
    const QString song = test::write_file(a.dir + QStringLiteral("/Band - Song.mp3"), QByteArray(4096, 'x'));
    const qint64 qid = a.queue(QStringLiteral("Ann"), song, QStringLiteral("Song"));

    a.turns.start_countdown();
    EXPECT_TRUE(a.count_timer->isActive());
    EXPECT_EQ(a.window.statusBar()->currentMessage(),
              test::isolated("Auto-start: {Ann} starts in 3...  (press Stop to cancel)"));
    a.turns.countdown_tick();
    a.turns.countdown_tick();
    EXPECT_EQ(test::probe(a.turns).countdown_left(), 1);
    EXPECT_FALSE(a.turns.show_started());
    a.turns.countdown_tick();
    // The start was tried: the countdown is over, and the song that could not play stays queued.
    EXPECT_FALSE(a.count_timer->isActive());
    EXPECT_EQ(test::probe(a.turns).countdown_left(), 0);
    EXPECT_TRUE(a.turns.show_started());
    ASSERT_TRUE(a.said_at_least(2)) << a.said.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(a.said, (QStringList{QStringLiteral("Starting Ann's song\u2026"),
                                   QStringLiteral("Couldn't play 'Song' - it was left in the queue. Pick another song.")}));
    EXPECT_EQ(a.show.playing_item(), std::nullopt);
    EXPECT_TRUE(a.sdb->queue_item(qid).has_value());
    EXPECT_TRUE(a.failures.isEmpty());
}

TEST(TurnRunnerAlone, AMovedFileIsFoundOnTheRelocateWorker) {
    Alone a;
    const QString copy = a.library_copy();
    const qint64 qid = a.queue(QStringLiteral("Bo"), a.dir + QStringLiteral("/old home/Band - Long.mp3"),
                               QStringLiteral("Long"));

    a.turns.start_item(qid);
    // Marked at once; the file test and the search run on workers and answer here.
    EXPECT_EQ(a.show.playing_item(), qid);
    EXPECT_EQ(a.said, QStringList{QStringLiteral("Starting Bo's song\u2026")});
    ASSERT_TRUE(a.said_at_least(3)) << a.said.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(a.said, FOUND_MOVED_LONG);
    EXPECT_EQ(a.sdb->queue_item(qid)->path, copy);
    EXPECT_EQ(a.show.playing_item(), std::nullopt);
    EXPECT_TRUE(a.failures.isEmpty());
}

TEST(TurnRunnerAlone, AFailedSearchForAMovedFilePutsTheRowBackInTheQueue) {
    Alone a;
    const qint64 qid = a.queue(QStringLiteral("Cy"), a.dir + QStringLiteral("/old home/Band - Gone.mp3"),
                               QStringLiteral("Gone"));
    // The worker's own connection finds no library to search.
    db::exec(a.sdb->con(), "DROP TABLE songs");

    a.turns.start_item(qid);
    EXPECT_EQ(a.show.playing_item(), qid);
    ASSERT_TRUE(a.wait_for([&] { return !a.failures.isEmpty(); }));
    EXPECT_EQ(a.failures, QStringList{QStringLiteral("start_item")});
    // Nothing plays: the row is queued again, not left marked as playing.
    EXPECT_EQ(a.show.playing_item(), std::nullopt);
    EXPECT_EQ(a.sdb->get_state(QStringLiteral("playing_item")), std::nullopt);
    ASSERT_TRUE(a.sdb->queue_item(qid).has_value());
    EXPECT_FALSE(a.engine.loaded());
    EXPECT_EQ(a.said, QStringList{QStringLiteral("Starting Cy's song\u2026")});
}

// The next singer's song lies on a share that stops answering (every call into it hangs until
// the test lets it go). The window's event loop goes on serving while the start waits, the host
// is told the folder does not answer, and Next Singer starts the singer after; the hung read's
// late answer changes nothing.
TEST(TurnRunnerAlone, ASongOnAShareThatHangsLeavesTheWindowFreeAndTheNextSingerCanStart) {
    Alone a;
    test::HangShare share(a.dir + QStringLiteral("/share"));
    if (!share.why_not.isEmpty()) GTEST_SKIP() << share.why_not.toStdString();
    std::atomic<int> late{0};
    struct Sink {
        int id;
        ~Sink() { log::remove_sink(id); }
    } sink{log::add_sink([&](const log::Record& r) {
        if (r.text.contains(QStringLiteral("answered after another start"))) ++late;
    })};
    const QString good = test::write_file(a.dir + QStringLiteral("/Band - Good.mp3"), QByteArray(4096, 'x'));
    const qint64 hung = a.queue(QStringLiteral("Bob"), share.song, QStringLiteral("Hang"));
    a.queue(QStringLiteral("Cy"), good, QStringLiteral("Good"));
    ASSERT_TRUE(share.hang());

    // A timer of the event loop: the longest gap between its ticks is how long the window froze.
    QElapsedTimer since;
    since.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.elapsed() - last);
        last = since.elapsed();
    });
    tick.start(20);
    a.turns.start_item(hung);
    EXPECT_TRUE(a.turns.starting());
    EXPECT_EQ(a.show.playing_item(), hung);
    EXPECT_EQ(a.said, QStringList{QStringLiteral("Starting Bob's song\u2026")});
    ASSERT_TRUE(a.said_at_least(2)) << a.said.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(a.said.last(), QStringLiteral("The folder of Bob's song 'Hang' does not answer (a drive or share that "
                                            "stopped responding?) - press Next Singer to go on with the next singer."));
    // Told after the wait, not at once.
    EXPECT_GE(since.elapsed(), TurnRunner::SILENT_FOLDER_MS * 95 / 100);
    EXPECT_LT(longest, 2000);
    EXPECT_TRUE(a.turns.starting());

    // Cy's file answers while the hung read still holds its worker: his start is read on
    // another one. Without players it ends in "Couldn't play", as any start here does: it was
    // tried.
    a.turns.start_next();
    ASSERT_TRUE(a.said_at_least(4)) << a.said.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(a.said.mid(2),
              (QStringList{QStringLiteral("Starting Cy's song\u2026"),
                           QStringLiteral("Couldn't play 'Good' - it was left in the queue. Pick another song.")}));
    EXPECT_FALSE(a.turns.starting());
    EXPECT_LT(longest, 2000);

    // The share answers at last: nothing of the stale start reaches the show.
    share.answer();
    const qsizetype before = a.said.size();
    ASSERT_TRUE(test::wait_until([&] { return late.load() > 0; }));
    EXPECT_EQ(a.said.size(), before);
    EXPECT_EQ(a.show.playing_item(), std::nullopt);
    EXPECT_TRUE(a.sdb->queue_item(hung).has_value());
    EXPECT_TRUE(a.failures.isEmpty());
}

// NEXT UP's song is read ahead while nothing plays: Next Singer starts it at once though its
// share has stopped answering since, and however often the tick asks, a reading that hangs is
// never doubled (one thread holds it, as a start's own reading would).
TEST(TurnRunnerAlone, NextUpsSongIsReadAheadAndAReadingThatHangsIsNeverDoubled) {
    Alone a;
    double now = 100.0;
    test::probe(a.parts.ctx()).set_mono_clock([&] { return now; });
    test::HangShare share(a.dir + QStringLiteral("/share"));
    if (!share.why_not.isEmpty()) GTEST_SKIP() << share.why_not.toStdString();
    const qint64 qid = a.queue(QStringLiteral("Bob"), share.song, QStringLiteral("Hang"));
    a.turns.next_up_shown(a.show.next_up().item);  // what the NEXT UP panel shows
    a.turns.read_ahead();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(a.turns).ahead_settled(); }));
    ASSERT_TRUE(share.hang());

    // Read already: the start goes on in the same turn (without players it cannot play).
    a.turns.start_next();
    EXPECT_FALSE(a.turns.starting());
    EXPECT_EQ(a.said, (QStringList{QStringLiteral("Starting Bob's song\u2026"),
                                   QStringLiteral("Couldn't play 'Hang' - it was left in the queue. Pick another song.")}));
    ASSERT_TRUE(a.sdb->queue_item(qid).has_value());

    // The next reading ahead hangs; ticks long after it add none.
    a.turns.next_up_shown(a.show.next_up().item);
    a.turns.read_ahead();
    for (int tick = 0; tick < 5; ++tick) {
        now += ui::TurnRunner::AHEAD_REFRESH_S;
        a.turns.read_ahead();
    }
    EXPECT_FALSE(test::probe(a.turns).ahead_settled());
    EXPECT_EQ(test::probe(a.turns).song_reader_threads(), 1);
    share.answer();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(a.turns).ahead_settled(); }));
    EXPECT_TRUE(a.failures.isEmpty());
}

// A reading ahead is trusted only while it is fresh: a file that went since is found moved,
// whether the tick read it again or the start found the reading too old.
TEST(TurnRunnerAlone, AReadingAheadThatIsOldOrMadeAgainSeesAFileThatWent) {
    for (const bool read_again : {true, false}) {
        SCOPED_TRACE(read_again ? "read again" : "too old");
        Alone a;
        double now = 100.0;
        test::probe(a.parts.ctx()).set_mono_clock([&] { return now; });
        const QString copy = a.library_copy();
        const QString old = test::write_file(a.dir + QStringLiteral("/old home/Band - Long.mp3"), QByteArray(4096, 'x'));
        const qint64 qid = a.queue(QStringLiteral("Bo"), old, QStringLiteral("Long"));
        a.turns.next_up_shown(a.show.next_up().item);
        a.turns.read_ahead();
        ASSERT_TRUE(test::wait_until([&] { return test::probe(a.turns).ahead_settled(); }));
        ASSERT_TRUE(QFile::remove(old));
        if (read_again) {
            now += ui::TurnRunner::AHEAD_REFRESH_S;
            a.turns.read_ahead();
            ASSERT_TRUE(test::wait_until([&] { return test::probe(a.turns).ahead_settled(); }));
        } else {
            now += ui::TurnRunner::AHEAD_FRESH_S;
        }

        a.turns.start_next();
        ASSERT_TRUE(a.said_at_least(3)) << a.said.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(a.said, FOUND_MOVED_LONG);
        EXPECT_EQ(a.sdb->queue_item(qid)->path, copy);
        EXPECT_TRUE(a.failures.isEmpty());
    }
}

// A row that cannot be marked playing (the state table refuses the write) leaves nothing
// playing and stays queued, and the failure reaches the host.
TEST(TurnRunnerAlone, ARowThatCannotBeMarkedPlayingDoesNotPlay) {
    Alone a;
    a.engine.create_master(std::nullopt);
    ASSERT_TRUE(test::wait_until([&] { return a.engine.master()->alive(); }, 30000));
    const QString song = test::make_tone(a.dir + QStringLiteral("/Band - Song.mp3"), 5.0);
    ASSERT_FALSE(song.isEmpty());
    const qint64 qid = a.queue(QStringLiteral("Ann"), song, QStringLiteral("Song"));
    db::exec(a.sdb->con(), "CREATE TRIGGER refuse BEFORE INSERT ON state BEGIN SELECT RAISE(ABORT, 'refused'); END");

    a.turns.start_next();
    EXPECT_EQ(a.failures, QStringList{QStringLiteral("start_item")});
    EXPECT_FALSE(a.engine.loaded());
    EXPECT_FALSE(a.turns.starting());
    EXPECT_EQ(a.show.playing_item(), std::nullopt);
    EXPECT_TRUE(a.sdb->queue_item(qid).has_value());

    // With the write allowed again the same row starts and is marked.
    db::exec(a.sdb->con(), "DROP TRIGGER refuse");
    a.turns.start_next();
    EXPECT_TRUE(a.engine.loaded());
    EXPECT_EQ(a.show.playing_item(), qid);
    EXPECT_EQ(a.sdb->get_state(QStringLiteral("playing_item")), QString::number(qid));
    a.engine.stop();
}

}  // namespace VELMORA_UNITY_ID
