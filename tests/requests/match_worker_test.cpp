/*
 * Checks the background worker that searches the library for each request. Jobs go in through add
 * from the main thread, the worker's own thread runs them in order on its own connection to the
 * same database file, and each answer returns through the done signal. The fixture gathers the
 * answers in a list, and the tests wait on its length before reading it. A failed search still
 * gives an empty answer, while stopping or destroying the worker drops the jobs that haven't
 * started.
 */
#include "velmora/requests/match_worker.h"

#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/songs.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "tests/support/wait.h"
#include "velmora/db/connection.h"

#include <QDir>
#include <QFile>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::Match;
using requests::MatchWorker;

namespace {

// One delivered answer, cut down to what the tests compare. sung_before is that of the first
// match, and is empty when nothing matched.
struct Answer {
    int rid;
    QStringList paths;
    std::optional<int> sung_before;
};

// The workers are locals of the test bodies, so their threads have ended before TearDown shuts the
// log that they write to.
class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        con = test::make_song_db();
        // The first two are the same song from different discs, so that a search returns two
        // matches whose order can be checked.
        test::insert_songs(*con, {
            {"Ironvale", "Fade To Black", "", "", "/k/plain.cdg", 1.0},
            {"Ironvale", "Fade To Black", "SC8123-05", "", "/k/sc.cdg", 1.0},
            {"Juno Reed", "Crown", "", "", "/k/crown.cdg", 1.0},
        });
    }
    // Collects the answers of `w` on the main thread, as the window does.
    void listen(MatchWorker& w) {
        // `sink` belongs to the main thread, so Qt queues each answer to it and the lambda runs
        // while the main thread handles events; `answers` therefore needs no lock. Connect before
        // the first add, or an early answer is lost.
        QObject::connect(&w, &MatchWorker::done, &sink, [this](int rid, const QList<Match>& ms) {
            Answer a{rid, {}, ms.isEmpty() ? std::nullopt : ms.front().sung_before};
            for (const Match& m : ms) a.paths << m.song.path;
            answers << a;
        });
    }
    // True as soon as at least n answers are in, so a test that needs an exact number has to check
    // the size itself. The limit of 30 seconds matters only when an answer fails to come.
    bool wait_for(qsizetype n) {
        return test::wait_until([&] { return answers.size() >= n; }, 30000);
    }
    // Once the worker's thread has ended (its destructor joins it), every answer it sent is
    // delivered.
    static void delivered() { ASSERT_TRUE(test::wait_for_zero_timers()); }
    void TearDown() override { log::shutdown_logging(); }
    std::unique_ptr<SQLite::Database> con;
    QObject sink;
    QList<Answer> answers;
};

}  // namespace

TEST_F(Worker, AnswersEveryJobInOrderWithHistoryFirst) {
    const qint64 singer = test::add_singer(*con, QStringLiteral("Avery Lane"));
    // The history is for one of the two discs and for this singer alone, so the two searches below
    // with the same text should give different orders.
    test::add_history(*con, {singer, QStringLiteral("2024-01-01 20:00:00"), QStringLiteral("Ironvale"),
                             QStringLiteral("Fade To Black"), QString(), 0, 100, QStringLiteral("/k/plain.cdg")});
    MatchWorker w(*con);
    listen(w);
    EXPECT_FALSE(w.dead());
    w.add(7, QStringLiteral("Avery Lane"), QStringLiteral("ironvale fade to black"));
    // The same id as the job before, with another singer: neither job replaces the other, and both
    // are answered.
    w.add(7, QStringLiteral("Juno"), QStringLiteral("ironvale fade to black"));
    w.add(3, QStringLiteral("Juno"), QStringLiteral("crown"));
    w.add(4, QString(), QStringLiteral("nothing like it"));
    ASSERT_TRUE(wait_for(4));
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers[0].rid, 7);
    EXPECT_EQ(answers[0].paths, (QStringList{"/k/plain.cdg", "/k/sc.cdg"}));
    EXPECT_EQ(answers[0].sung_before, 1);
    EXPECT_EQ(answers[1].rid, 7);
    EXPECT_EQ(answers[1].paths, (QStringList{"/k/sc.cdg", "/k/plain.cdg"}));
    // Tests whether a value is present, not whether it is zero: for Juno there is no count at all.
    EXPECT_FALSE(answers[1].sung_before);
    EXPECT_EQ(answers[2].rid, 3);
    EXPECT_EQ(answers[2].paths, QStringList{"/k/crown.cdg"});
    EXPECT_EQ(answers[3].rid, 4);
    EXPECT_TRUE(answers[3].paths.isEmpty());

    // A song another connection adds is found by the next job, not a stale copy of the table.
    test::insert_songs(*con, {{"Nora Wells", "Paper Kites", "", "", "/k/kites.cdg", 1.0}});
    w.add(5, QString(), QStringLiteral("paper kites"));
    ASSERT_TRUE(wait_for(5));
    EXPECT_EQ(answers[4].paths, QStringList{"/k/kites.cdg"});
}

TEST_F(Worker, AFailingSearchIsLoggedAndTheNextJobServed) {
    MatchWorker w(*con);
    listen(w);
    // A job that succeeds first shows the worker was able to search, so the failure that follows
    // comes from the renamed table.
    w.add(1, QString(), QStringLiteral("crown"));
    ASSERT_TRUE(wait_for(1));
    con->exec("ALTER TABLE songs RENAME TO songs_gone");
    // The quotes and the line break are there for the log check below. This job must be answered
    // before the table gets its name back, or the search might succeed.
    w.add(2, QString(), QStringLiteral("it's a \"crown\"\n"));
    ASSERT_TRUE(wait_for(2));
    con->exec("ALTER TABLE songs_gone RENAME TO songs");
    w.add(3, QString(), QStringLiteral("crown"));
    ASSERT_TRUE(wait_for(3));
    EXPECT_EQ(answers[1].rid, 2);
    EXPECT_TRUE(answers[1].paths.isEmpty());
    EXPECT_EQ(answers[2].paths, QStringList{"/k/crown.cdg"});
    // The text is logged in single quotes with the apostrophe escaped, the double quotes left
    // alone and the line break written as \n, which keeps the entry on one line.
    EXPECT_TRUE(test::read_log().contains(
        QStringLiteral("ERROR [RequestMatch] velmora.ui.requests_inbox: request matcher: search failed for "
                       "'it\\'s a \"crown\"\\n'")));
    EXPECT_FALSE(w.dead());
}

TEST_F(Worker, StopDropsWaitingJobsAndIsDeadAtOnce) {
    auto w = std::make_unique<MatchWorker>(*con);
    listen(*w);
    for (int i = 0; i < 50; ++i) w->add(i, QString(), QStringLiteral("ironvale fade to black"));
    w->stop();
    EXPECT_TRUE(w->dead());
    // Added after the stop, so it must not be answered: id 99 would fail the check at the end.
    w->add(99, QString(), QStringLiteral("crown"));
    // Ends the thread before delivered() collects what is queued; the other way round, a late
    // answer could be missed.
    w.reset();
    delivered();
    EXPECT_LE(answers.size(), 1);  // at most the search that was running
    // Jobs run in the order added, so the one search that may have been under way is that of job
    // 0.
    for (const Answer& a : answers) EXPECT_EQ(a.rid, 0);
}

TEST_F(Worker, WithoutAFileEveryJobIsAnsweredEmpty) {
    // An in-memory database has no file that a second connection could open, so the worker has
    // nothing to search. It must still answer, or a caller waiting for the result would wait for
    // good.
    SQLite::Database memory(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    MatchWorker w(memory);
    listen(w);
    w.add(1, QStringLiteral("Avery"), QStringLiteral("crown"));
    w.add(2, QStringLiteral("Avery"), QStringLiteral("fade to black"));
    ASSERT_TRUE(wait_for(2));
    EXPECT_EQ(answers[0].rid, 1);
    EXPECT_TRUE(answers[0].paths.isEmpty());
    EXPECT_TRUE(answers[1].paths.isEmpty());
}

TEST_F(Worker, AnUnopenableFileIsLoggedAndAnsweredEmpty) {
    const QString dir = test::make_temp_dir(QStringLiteral("unopenable"));
    auto other = db::connect(dir + QStringLiteral("/show.db"));
    QFile::remove(dir + QStringLiteral("/show.db"));
    QDir(dir).removeRecursively();  // the folder is gone: the worker cannot open the file again
    // Created after the folder is removed, so the worker's own attempt to open the file is bound
    // to fail while `other` still names the old path.
    MatchWorker w(*other);
    listen(w);
    w.add(1, QString(), QStringLiteral("crown"));
    ASSERT_TRUE(wait_for(1));
    EXPECT_TRUE(answers[0].paths.isEmpty());
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("request matcher: couldn't open the library")));
}

TEST_F(Worker, DestroyedWithJobsWaiting) {
    {
        MatchWorker w(*con);
        listen(w);
        // Enough jobs that the worker can't be expected to finish them before the scope ends,
        // which is what makes the check for fewer than 200 answers meaningful.
        for (int i = 0; i < 200; ++i) w.add(i, QString(), QStringLiteral("ironvale fade to black"));
    }  // the destructor waits for at most the job in progress
    delivered();
    EXPECT_LT(answers.size(), 200);
    // Whatever was answered must be an unbroken run from job 0, with nothing skipped or out of
    // order.
    for (qsizetype i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i].rid, i);
}
}  // namespace VELMORA_UNITY_ID
