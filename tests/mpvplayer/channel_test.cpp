// The player against a stand-in: a process that never answers, and the mpv end of the channel
// served by the test, for the paths the real mpv cannot be made to take.

#include "velmora/config/paths.h"
#include "velmora/base/log.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/mpvplayer/process_reaper.h"
#include "velmora/platform/processes/child_process.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using mpvplayer::MpvProcess;
using json::Json;

namespace {

// Gives the line expected for a request without a callback: an object whose one member is the
// command. A stray request_id on the channel would therefore fail the comparison.
QByteArray line(const Json& command) {
    return QByteArray::fromStdString(json::dumps(Json{{"command", command}}));
}

class MpvChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        test::use_runtime_dir_in_profile();
        dir = test::make_temp_dir(QStringLiteral("mpv"));
        silent = test::write_silent_mpv(dir);
        ASSERT_FALSE(silent.isEmpty());
    }
    void TearDown() override { log::shutdown_logging(); }

    // Short waits so that time-outs and restarts come quickly.
    static mpvplayer::Timings quick() {
        // Only these two waits are shortened; the rest keep their defaults. Note the units: the
        // deadline is in seconds, the grace in milliseconds.
        mpvplayer::Timings t;
        t.connect_deadline_s = 1.0;
        t.recycle_grace_ms = 300;
        return t;
    }

    QString dir;
    QString silent;
};

}  // namespace

TEST_F(MpvChannelTest, RequestsWhileDownAreCappedAndCallbacksPruned) {
    MpvProcess player(QStringLiteral("p"), silent);
    // The queue holds at most 200 lines, so 50 of these 250 are dropped.
    for (int i = 0; i < 250; ++i) player.command(Json::array({"cmd", i}));
    EXPECT_EQ(player.pending_count(), 200);
    int called = 0;
    // The callback table has its own, larger limit. A request pushed out of the queue keeps its
    // callback, which is why 500 callbacks stand beside 200 lines.
    for (int i = 0; i < 500; ++i) player.command(Json::array({"x"}), [&](const Json&, const Json&) { ++called; });
    EXPECT_EQ(player.callback_count(), 500);
    // The 501st callback passes the limit and sets off a pruning that takes 250 away: 501 - 250 =
    // 251.
    player.command(Json::array({"x"}), [&](const Json&, const Json&) { ++called; });
    EXPECT_EQ(player.callback_count(), 251);
    // Pruned callbacks are dropped without being called, so a caller cannot count on hearing back.
    EXPECT_EQ(called, 0);
    EXPECT_EQ(player.pending_count(), 200);

    // Remembered properties: the last value, in order of first setting; per-load ones never.
    player.set(QStringLiteral("volume"), 50);
    player.set(QStringLiteral("sid"), "no");
    player.set(QStringLiteral("volume"), 80);
    player.set(QStringLiteral("pause"), true);
    // A load sets audio-files, start and pause itself. None of them may be remembered, or a
    // restarted player would apply one file's settings to another.
    player.load(QStringLiteral("/x.mp4"), std::nullopt, 2.0, true);
    EXPECT_EQ(json::dumps(player.sticky()), R"({"volume": 80, "sid": "no"})");
}

TEST_F(MpvChannelTest, ConnectionSendsObserversLogRequestPropertiesThenQueuedLines) {
    MpvProcess player(QStringLiteral("vid1"), silent, {QStringLiteral("--mute=yes")},
                      {QStringLiteral("time-pos"), QStringLiteral("pause"), QStringLiteral("duration")});
    // This flag adds the request_log_messages line, which goes out after the observers and before
    // the properties.
    player.watch_log = true;
    test::PlayerRecord rec;
    test::record(player, rec);
    // A property set while the player is down is both remembered and queued. Volume therefore
    // reaches the channel three times: 80 from the remembered values, then 50 and 80 from the
    // queue. The last value wins, so the repeats do no harm.
    player.set(QStringLiteral("volume"), 50);
    player.set(QStringLiteral("volume"), 80);
    player.set(QStringLiteral("sid"), "no");
    player.start();
    EXPECT_TRUE(player.command_line().contains(QStringLiteral("--mute=yes")));
    // Requests made while connecting wait for the channel.
    player.load(QStringLiteral("/songs/Zoë.mp4"), QStringLiteral("/songs/Zoë.mp3"), 75.25, false,
                [](const Json&, const Json&) {});
    test::FakeChannel mpv;
    ASSERT_TRUE(mpv.listen(player.ipc_name()));
    ASSERT_TRUE(mpv.wait_connected());
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }));
    EXPECT_TRUE(player.alive());
    EXPECT_EQ(player.pending_count(), 0);
    // Thirteen lines: 3 observers, 1 log request, 2 remembered properties, 3 queued ones, and 4
    // from the load (audio-files, start, pause, loadfile).
    ASSERT_TRUE(mpv.wait_lines(13));
    // The load's callback is still held because the test sends no reply to it.
    EXPECT_EQ(player.callback_count(), 1);
    // The order matters: audio-files and start must be set before loadfile for mpv to use them
    // when it opens the file. The start time travels as text with three decimals, so 75.25 becomes
    // "75.250".
    QList<QByteArray> expected{
        line(Json::array({"observe_property", 1, "time-pos"})),
        line(Json::array({"observe_property", 2, "pause"})),
        line(Json::array({"observe_property", 3, "duration"})),
        line(Json::array({"request_log_messages", "warn"})),
        line(Json::array({"set_property", "volume", 80})),
        line(Json::array({"set_property", "sid", "no"})),
        line(Json::array({"set_property", "volume", 50})),
        line(Json::array({"set_property", "volume", 80})),
        line(Json::array({"set_property", "sid", "no"})),
        line(Json::array({"set_property", "audio-files", Json::array({"/songs/Zoë.mp3"})})),
        line(Json::array({"set_property", "start", "75.250"})),
        line(Json::array({"set_property", "pause", false})),
    };
    EXPECT_EQ(mpv.lines().mid(0, 12), expected);
    // Only the loading request carries an id, and its line is pure ASCII.
    Json loadfile = json::loads(mpv.lines()[12]);
    EXPECT_EQ(loadfile["command"], Json::array({"loadfile", "/songs/Zoë.mp4", "replace"}));
    EXPECT_TRUE(loadfile.contains("request_id"));
    for (const QByteArray& l : mpv.lines()) {
        EXPECT_FALSE(l.contains("request_id") && !l.contains("loadfile")) << l.toStdString();
        // A byte of raw UTF-8 beyond ASCII is negative as a signed char, so this fails unless the
        // ë was escaped.
        for (char c : l) EXPECT_GE(static_cast<signed char>(c), 0);
    }
    // Once up, a request goes out at once.
    player.stop_playback();
    ASSERT_TRUE(mpv.wait_lines(14));
    EXPECT_EQ(mpv.lines()[13], line(Json::array({"stop"})));
    player.stop();
    EXPECT_FALSE(player.alive());
    // A stop with the default waits returns only once the process has ended, and that exit is not
    // reported as a crash.
    EXPECT_EQ(player.process()->state(), QProcess::NotRunning);
    EXPECT_EQ(rec.count("crashed"), 0);
}

TEST_F(MpvChannelTest, RepliesAndEventsFromTheStream) {
    MpvProcess player(QStringLiteral("m"), silent);
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    test::FakeChannel mpv;
    ASSERT_TRUE(mpv.listen(player.ipc_name()));
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }));

    std::vector<std::pair<Json, Json>> replies;
    player.command(Json::array({"get_property", "duration"}),
                   [&](const Json& error, const Json& data) { replies.emplace_back(error, data); });
    // A command that is not an array is wrapped in one. Its callback throws to show that the
    // exception is logged and the messages after its reply are still handled.
    player.command("bad", [](const Json&, const Json&) { throw std::runtime_error("boom"); });
    ASSERT_TRUE(mpv.wait_lines(2));
    // The ids are the player's own choice, so the test takes them from the lines it received.
    const qint64 id = json::loads(mpv.lines()[0])["request_id"].get<qint64>();
    const qint64 bad = json::loads(mpv.lines()[1])["request_id"].get<qint64>();
    EXPECT_EQ(json::loads(mpv.lines()[1])["command"], Json::array({"bad"}));

    // Two messages in one read, a garbage line between, a message split over two reads,
    // a carriage return, a reply for id 0 and a repeated reply.
    mpv.send("{\"event\": \"file-loaded\"}\nnot json at all\n{\"event\": \"property-change\", \"name\": \"pause\", \"data\": true}\n"
             "{\"request_id\": 0, \"error\": \"success\"}\n{\"event\": \"end-");
    // The property change stands after the garbage line, so its arrival proves that the bad line
    // was skipped and reading went on.
    ASSERT_TRUE(test::wait_until([&] { return rec.count("property") == 1; }));
    // The first half of this event has arrived without its line feed and must not be acted on yet.
    EXPECT_EQ(rec.count("end_file"), 0);
    const QByteArray reply = QByteArray::fromStdString(json::dumps(Json{{"request_id", id}, {"error", "success"}, {"data", 182.5}}));
    const QByteArray bad_reply = QByteArray::fromStdString(json::dumps(Json{{"request_id", bad}, {"error", "success"}}));
    // The opening bytes complete the event begun in the previous send. Its file_error is null and
    // it has no reason; both are reported as empty text.
    mpv.send("file\", \"file_error\": null}\r\n" + reply + "\n" + reply + "\n" + bad_reply + "\n" +
             "{\"event\": \"end-file\", \"reason\": \"error\", \"file_error\": \"loading failed\"}\n"
             "{\"event\": \"property-change\", \"name\": \"time-pos\"}\n");
    // This property change is the last message sent, so once it is seen everything before it has
    // been handled.
    ASSERT_TRUE(test::wait_until([&] { return rec.count("property") == 2; }));
    EXPECT_EQ(rec.events, (QStringList{"ready", "file_loaded", "property: pause = true", "end_file:  | ",
                                       "end_file: error | loading failed", "property: time-pos = null"}));
    EXPECT_EQ(player.latest(QStringLiteral("pause")), true);
    // A property reported without data and one never reported both read as null, so latest cannot
    // tell them apart.
    EXPECT_TRUE(player.latest(QStringLiteral("time-pos")).is_null());
    EXPECT_TRUE(player.latest(QStringLiteral("volume")).is_null());
    // The reply was sent twice but the callback ran once, as the first reply takes it out of the
    // table.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, "success");
    EXPECT_EQ(replies[0].second, 182.5);
    // The callback that threw is gone too, so a failing one cannot be called again.
    EXPECT_EQ(player.callback_count(), 0);
    EXPECT_TRUE(test::read_log().contains("ERROR [MainThread] velmora.mpvplayer: mpv callback failed"));
    // Neither text that is not JSON nor a throwing callback counts as a read error.
    EXPECT_FALSE(test::read_log().contains("read error"));

    // A line that is JSON but not an object: logged, and the rest of that read waits.
    mpv.send("42\n{\"event\": \"file-loaded\"}\n");
    ASSERT_TRUE(test::wait_until([&] { return test::read_log().contains("mpv [m] read error"); }));
    // Lets the event loop turn, so that an event wrongly handled after the error would show in the
    // next check.
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(rec.count("file_loaded"), 1);
    mpv.send("{\"event\": \"file-loaded\"}\n");
    // Three is the first event, the one held back behind the 42, and the one just sent: new data
    // makes the player take up what was left over.
    ASSERT_TRUE(test::wait_until([&] { return rec.count("file_loaded") == 3; }));
    player.stop();
}

TEST_F(MpvChannelTest, LateChannelStillMakesThePlayerReady) {
    MpvProcess player(QStringLiteral("late"), silent);
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    player.command(Json::array({"first"}));
    // Several attempts find no channel before it comes.
    int attempts = 0;
    // The repeating timer is the one that tries to connect, so each timeout counts as one attempt.
    // Single-shot timers are left out, because they would not stand for attempts.
    for (QTimer* t : player.findChildren<QTimer*>())
        if (t->isActive() && !t->isSingleShot()) QObject::connect(t, &QTimer::timeout, [&] { ++attempts; });
    ASSERT_TRUE(test::wait_until([&] { return attempts >= 3; }));
    EXPECT_EQ(rec.count("ready"), 0);
    EXPECT_FALSE(player.alive());
    test::FakeChannel mpv;
    ASSERT_TRUE(mpv.listen(player.ipc_name()));
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }));
    ASSERT_TRUE(mpv.wait_lines(1));
    // A request made before the channel existed is kept through the failed attempts and is the
    // first line sent.
    EXPECT_EQ(mpv.lines()[0], line(Json::array({"first"})));
    // The channel drops while the process goes on: not alive, and requests wait again.
    delete mpv.peer();
    ASSERT_TRUE(test::wait_until([&] { return !player.alive(); }));
    player.command(Json::array({"later"}));
    // The request is queued again and not written to the closed channel, where it would be lost.
    EXPECT_EQ(player.pending_count(), 1);
    player.stop();
    EXPECT_EQ(rec.count("crashed"), 0);
}

TEST_F(MpvChannelTest, SilentProcessIsKilledAtTheDeadlineAndRestarts) {
    MpvProcess player(QStringLiteral("mute"), silent);
    player.set_timings(quick());
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    // Each start takes a new channel name, so a changed name is how the tests recognise a restart.
    const QString first = player.ipc_name();
    QProcess* first_proc = player.process();
    // Nothing listens on the channel, so after the 1 second deadline the player kills the process
    // and treats its exit like any other crash.
    ASSERT_TRUE(test::wait_until([&] { return rec.count("crashed") == 1; }));
    EXPECT_EQ(rec.events, QStringList{"crashed: Player 'mute' restarted after an error"});
    const QString log = test::read_log();
    EXPECT_TRUE(log.contains("ERROR [MainThread] velmora.mpvplayer: mpv [mute] IPC connect timed out"));
    // Code 9 is the number of SIGKILL, the signal that ended the process.
    EXPECT_TRUE(log.contains("mpv [mute] exited unexpectedly (code 9) - restarting"));
    ASSERT_TRUE(test::wait_until([&] { return player.ipc_name() != first; }));
    EXPECT_NE(player.process(), first_proc);
    EXPECT_EQ(player.process()->state() == QProcess::NotRunning, false);
    player.stop();
}

TEST_F(MpvChannelTest, MissingProgramReportsTwiceAndStaysDown) {
    MpvProcess player(QStringLiteral("none"), dir + QStringLiteral("/no-such-mpv"));
    player.set_timings(quick());
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    // The two reports come from different places: the failed start at once, then the connect
    // deadline. A process that never started gives no exit, so the restart path is not entered.
    ASSERT_TRUE(test::wait_until([&] { return rec.events.size() == 2; }));
    EXPECT_EQ(rec.events,
              (QStringList{"crashed: Video engine (mpv) could not start. Check that mpv is installed (run setup).",
                           "crashed: Video engine (mpv) did not respond. Check that mpv is installed (run setup)."}));
    EXPECT_TRUE(test::read_log().contains("mpv [none] process error: FailedToStart"));
    const QString name = player.ipc_name();
    // Gives a wrongly planned immediate retry the chance to run before the timers and the name are
    // checked.
    ASSERT_TRUE(test::wait_for_zero_timers());
    // Nothing is left to try again.
    for (QTimer* t : player.findChildren<QTimer*>()) EXPECT_FALSE(t->isActive());
    EXPECT_EQ(player.ipc_name(), name);
    EXPECT_EQ(rec.events.size(), 2);
}

TEST_F(MpvChannelTest, StopOnANeverStartedPlayerDoesNothing) {
    MpvProcess player(QStringLiteral("idle"), silent);
    test::PlayerRecord rec;
    test::record(player, rec);
    player.stop();
    // The second call shows that stop may be repeated; the player still counts as stopping
    // although it never had a process.
    player.stop();
    EXPECT_TRUE(player.stopping());
    EXPECT_EQ(player.process(), nullptr);
    EXPECT_FALSE(player.alive());
    EXPECT_TRUE(rec.events.isEmpty());
    EXPECT_FALSE(test::read_log().contains("mpv [idle]"));
}

TEST_F(MpvChannelTest, StaleSocketFileIsRemovedAndTheChannelIsPrivate) {
    const qint64 pid = QCoreApplication::applicationPid();
    const QString folder = platform::private_runtime_dir();
    // Calling next_id uses up an id, so the player's start gets the one after it. If the call
    // returns 7, the player takes 8, and the file must already lie at that path.
    const QString stale = mpvplayer::socket_path(folder, pid, QStringLiteral("s"), mpvplayer::next_id() + 1);
    // A socket cannot be bound to a path that exists, so a leftover file would keep mpv from
    // opening its channel.
    test::write_file(stale, "old");
    MpvProcess player(QStringLiteral("s"), silent);
    player.start();
    EXPECT_EQ(player.ipc_name(), stale);
    EXPECT_FALSE(QFileInfo::exists(stale));
    // The mask picks out the group and other bits; with none of them set, only the owner can reach
    // the sockets in the folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_TRUE(player.command_line().contains(QStringLiteral("--input-ipc-server=") + stale));
    player.stop();
}

TEST_F(MpvChannelTest, RestartDueFromAnExitNeverFiresAfterStopOrReattach) {
    for (const bool reattach : {false, true}) {
        // The log is counted from this mark, so the starts of the first round do not add to the
        // second.
        const test::LogMark mark;
        MpvProcess player(QStringLiteral("r"), silent);
        // A due restart would come as a zero-delay timer, before the test's own.
        mpvplayer::Timings t;
        t.restart.quick_ms = 0;
        player.set_timings(t);
        test::PlayerRecord rec;
        test::record(player, rec);
        // The player is stopped or reattached from inside its own crashed signal, while the exit
        // is still being handled. A restart decided on before the signal must not outlive that
        // call.
        QObject::connect(&player, &MpvProcess::crashed, &player, [&] {
            if (reattach)
                player.reattach(7);
            else
                player.stop();
        });
        player.start();
        ::kill(pid_t(player.process()->processId()), SIGKILL);
        ASSERT_TRUE(test::wait_until([&] { return rec.count("crashed") == 1; }));
        ASSERT_TRUE(test::wait_for_zero_timers());
        // One start, and one more for the reattach.
        EXPECT_EQ(mark.text().count(QStringLiteral("Starting mpv [r]")), reattach ? 2 : 1) << reattach;
        // A stop leaves the player marked as stopping, while a reattach starts it again and clears
        // the mark.
        EXPECT_EQ(player.stopping(), !reattach);
        if (reattach) {
            EXPECT_TRUE(player.command_line().contains(QStringLiteral("--wid=7")));
        }
        player.stop();
    }
}

TEST_F(MpvChannelTest, LateExitOfAnEarlierProcessLeavesTheCurrentOneAlone) {
    MpvProcess player(QStringLiteral("old"), silent);
    mpvplayer::Timings t;
    t.stop_wait_ms = 0;  // stop gives up at once, so the old process ends after the new start
    t.kill_wait_ms = 0;
    t.restart.quick_ms = 0;  // a wrong restart would come before the test's zero-delay timer
    player.set_timings(t);
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    // The process must really be running before the stop, or there would be no late exit to test.
    ASSERT_TRUE(player.process()->waitForStarted(15000));
    // The pointer turns null when the QProcess object is deleted, which tells the test that the
    // player has let go of it.
    QPointer<QProcess> old = player.process();
    player.stop();
    player.start();
    QProcess* current = player.process();
    const QString name = player.ipc_name();
    ASSERT_NE(current, old.data());
    ASSERT_TRUE(test::wait_until([&] { return old.isNull(); }));  // ended and let go
    ASSERT_TRUE(test::wait_for_zero_timers());
    // The late exit must be matched to the process it came from. Taken for an exit of the current
    // one, it would report a crash and replace a healthy process.
    EXPECT_EQ(player.process(), current);
    EXPECT_EQ(player.ipc_name(), name);
    EXPECT_NE(current->state(), QProcess::NotRunning);
    EXPECT_EQ(rec.count("crashed"), 0);
    EXPECT_FALSE(test::read_log().contains("exited unexpectedly"));
    // The default waits come back so that the last stop waits for the process and leaves none
    // running.
    player.set_timings(mpvplayer::Timings());
    player.stop();
}

TEST_F(MpvChannelTest, RecycleTellsTheOldProcessToQuitAndReplaysProperties) {
    MpvProcess player(QStringLiteral("rc"), silent);
    player.set_timings(quick());
    test::PlayerRecord rec;
    test::record(player, rec);
    // The window id given here must be carried over by recycle, which takes no window of its own.
    player.start(42);
    auto mpv = std::make_unique<test::FakeChannel>();
    ASSERT_TRUE(mpv->listen(player.ipc_name()));
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }));
    player.set(QStringLiteral("volume"), 40);
    // Recycling drops waiting callbacks without calling them, and this one fails the test if it is
    // ever called.
    player.command(Json::array({"get_property", "volume"}), [](const Json&, const Json&) { FAIL() << "dropped"; });
    ASSERT_TRUE(mpv->wait_lines(2));
    QPointer<QProcess> old = player.process();
    const QString old_name = player.ipc_name();

    player.recycle();
    // Ids belong to one channel. A callback kept across the change could be answered by a reply
    // meant for another request.
    EXPECT_EQ(player.callback_count(), 0);
    EXPECT_NE(player.ipc_name(), old_name);
    EXPECT_TRUE(player.command_line().contains(QStringLiteral("--wid=42")));
    // Two lines were there already, so the third is the quit. It goes out on the old channel
    // although the player has moved on to a new name.
    ASSERT_TRUE(mpv->wait_lines(3));
    EXPECT_EQ(mpv->lines()[2], line(Json::array({"quit"})));
    // A late reply on the old channel is not read.
    mpv->send(QByteArray::fromStdString(json::dumps(Json{{"request_id", 1}, {"error", "success"}})) + "\n");

    test::FakeChannel fresh;
    ASSERT_TRUE(fresh.listen(player.ipc_name()));
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 2; }));
    ASSERT_TRUE(fresh.wait_lines(1));
    // The remembered volume is replayed, but the unanswered get_property is not sent again.
    EXPECT_EQ(fresh.lines()[0], line(Json::array({"set_property", "volume", 40})));
    // The old process is killed after its grace time; its exit restarts nothing.
    ASSERT_TRUE(test::wait_until([&] { return old.isNull(); }));
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(rec.count("crashed"), 0);
    // Still alive after the old process has gone: its exit has not touched the new channel.
    EXPECT_TRUE(player.alive());
    EXPECT_TRUE(test::read_log().contains("INFO [MainThread] velmora.mpvplayer: Refreshing mpv [rc]"));
    player.stop();
}

TEST_F(MpvChannelTest, KillHungRestartsThroughTheCrashPath) {
    MpvProcess player(QStringLiteral("hung"), silent);
    test::PlayerRecord rec;
    test::record(player, rec);
    player.kill_hung();  // nothing to kill yet
    EXPECT_FALSE(test::read_log().contains("not responding"));
    player.start();
    // Waits for a running process, since kill_hung without one does nothing, as just shown.
    ASSERT_TRUE(player.process()->waitForStarted(15000));
    const QString name = player.ipc_name();
    player.kill_hung();
    ASSERT_TRUE(test::wait_until([&] { return player.ipc_name() != name; }));
    // The same report as for a missed deadline: kill_hung only ends the process and leaves the
    // restart to the handling of its exit.
    EXPECT_EQ(rec.events, QStringList{"crashed: Player 'hung' restarted after an error"});
    EXPECT_TRUE(test::read_log().contains("ERROR [MainThread] velmora.mpvplayer: mpv [hung] is not responding - killing it so it restarts"));
    player.stop();
}

namespace {

// A listening socket whose queue of connections waiting to be taken is full, so that a new
// connection stays on its way until the test takes one of the waiting ones.
class FullListener {
public:
    // Binds the path, listens with the shortest queue and then fills it with its own connections.
    // If binding or listening fails it returns early and full() stays false, which the test must
    // check before going on.
    explicit FullListener(const QString& path) {
        _fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so that the copied path is followed by a zero byte. The path must be shorter
        // than sun_path for that to hold.
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        ::unlink(p.constData());
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(_fd, 0) != 0) return;
        // The queue may hold more than the backlog asked for, so connections are added until one
        // is refused, with 16 as an upper bound.
        for (int i = 0; i < 16; ++i) {
            // Non-blocking, because a blocking connect to a full queue would wait here for good;
            // this way Linux answers EAGAIN at once.
            int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(c);
                _full = errno == EAGAIN;
                break;
            }
            _clients.push_back(c);
        }
    }
    ~FullListener() {
        for (int c : _clients) ::close(c);
        // Taken connections stay open until the end, so taking one frees a place in the queue
        // without hanging up on anybody.
        for (int c : _taken) ::close(c);
        if (_fd >= 0) ::close(_fd);
    }
    bool full() const { return _full; }
    // Takes one waiting connection, which makes room for one more.
    void take_one() { _taken.push_back(::accept(_fd, nullptr, nullptr)); }

private:
    int _fd = -1;
    bool _full = false;
    std::vector<int> _clients;
    std::vector<int> _taken;
};

}  // namespace

TEST_F(MpvChannelTest, ConnectionCompletingAfterTheAttemptsWaitStillMakesThePlayerReady) {
    MpvProcess player(QStringLiteral("slow"), silent);
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    // Set up before the event loop runs again, so the player's attempts meet a full queue and not
    // a missing file.
    FullListener mpv(player.ipc_name());
    ASSERT_TRUE(mpv.full());
    // An attempt finds the queue full: its connection is still on its way after the short wait.
    ASSERT_TRUE(test::wait_until([&] {
        // The connecting state shows that the attempt's own short wait is over and the connection
        // is still under way.
        auto* s = player.findChild<QLocalSocket*>();
        return s && s->state() == QLocalSocket::ConnectingState;
    }));
    mpv.take_one();
    // Nobody accepts the player's connection. A place in the queue is enough to complete it, and
    // the player must notice that later, outside the attempt that began it.
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }));
    EXPECT_TRUE(player.alive());
    player.stop();
}

// Every way a player lets its process go mid-show (a move to another window, a reattach after
// a monitor change, a player dismissed for good) returns with the old process still running:
// it is told to quit and killed after its grace, and nothing of it reaches the player. At the
// program's end, one still running is ended by the reaper.
TEST_F(MpvChannelTest, APlayerLetsItsProcessGoWithoutWaiting) {
    enum class Way { move, reattach, dismiss, dismiss_at_end };
    for (const Way way : {Way::move, Way::reattach, Way::dismiss, Way::dismiss_at_end}) {
        SCOPED_TRACE(int(way));
        const test::LogMark mark;
        MpvProcess player(QStringLiteral("mv"), silent);
        mpvplayer::Timings t = quick();
        // A grace far longer than the test: the end-of-program case must end it itself.
        if (way == Way::dismiss_at_end) t.stop_wait_ms = 600000;
        player.set_timings(t);
        test::PlayerRecord rec;
        test::record(player, rec);
        player.start(42);
        auto mpv = std::make_unique<test::FakeChannel>();
        ASSERT_TRUE(mpv->listen(player.ipc_name()));
        ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }));
        QPointer<QProcess> old = player.process();
        const QString old_name = player.ipc_name();

        if (way == Way::move)
            player.move_to_window(77);
        else if (way == Way::reattach)
            player.reattach(77);
        else
            player.dismiss();
        // The old process is still running: nothing waited for it.
        ASSERT_FALSE(old.isNull());
        EXPECT_NE(old->state(), QProcess::NotRunning);
        ASSERT_TRUE(mpv->wait_lines(1));
        // The quit is written before the channel is given up, which gives mpv the chance to end by
        // itself within the grace.
        EXPECT_EQ(mpv->lines().last(), line(Json::array({"quit"})));
        if (way == Way::move || way == Way::reattach) {
            EXPECT_NE(player.process(), old.data());
            // The new window replaces the 42 the player was started with, and later starts use it.
            EXPECT_EQ(player.wid(), std::optional<qint64>(77));
            EXPECT_TRUE(player.command_line().contains(QStringLiteral("--wid=77")));
            test::FakeChannel fresh;
            ASSERT_TRUE(fresh.listen(player.ipc_name()));
            ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 2; }));
            // Waiting here also keeps the rounds apart: a process still ending would be counted by
            // the reaper in the last one.
            ASSERT_TRUE(test::wait_until([&] { return old.isNull(); }));
        } else if (way == Way::dismiss) {
            // A dismissed player has no process from this moment on, although the old one still
            // runs under the reaper's care.
            EXPECT_EQ(player.process(), nullptr);
            EXPECT_FALSE(player.alive());
            ASSERT_TRUE(test::wait_until([&] { return old.isNull(); }));
            ASSERT_TRUE(test::wait_for_zero_timers());
            EXPECT_EQ(mark.text().count(QStringLiteral("Starting mpv [mv]")), 1);
            // Its channel's file went with it.
            EXPECT_FALSE(QFileInfo::exists(old_name));
        } else {
            // The dismissed process is the only one handed over, since the earlier rounds waited
            // for theirs to go.
            EXPECT_EQ(mpvplayer::ProcessReaper::running(), 1);
            // Works without the event loop: when it returns the process has ended, whatever grace
            // the player had given it.
            mpvplayer::ProcessReaper::end_all(0, 15000);
            // The object itself is still there, unlike in the other rounds, so its state can be
            // read directly.
            ASSERT_FALSE(old.isNull());
            EXPECT_EQ(old->state(), QProcess::NotRunning);
            EXPECT_EQ(mpvplayer::ProcessReaper::running(), 0);
        }
        EXPECT_EQ(rec.count("crashed"), 0);
        player.stop();
    }
}

// A batch holds the requests made in it (nested ones too) until the outer one ends, then they
// are all on the channel, each a line with its reply matched; a player without its channel
// keeps a batch's lines one by one, so its cap still drops the oldest.
TEST_F(MpvChannelTest, ABatchGoesOutWholeWhenItEnds) {
    {
        MpvProcess down(QStringLiteral("down"), silent);
        // Leaves two places below the cap of 200.
        for (int i = 0; i < 198; ++i) down.command(Json::array({"cmd", i}));
        {
            const MpvProcess::Batch batch(down);
            down.set(QStringLiteral("volume"), 70);
            down.load(QStringLiteral("/a.mp3"), std::nullopt, 0.0, false);
            // Nothing joins the queue while the batch is open.
            EXPECT_EQ(down.pending_count(), 198);
        }
        // The batch adds five lines, one for the volume and four for the load. 198 + 5 = 203, so
        // the three oldest are dropped. Queued as one block they would have counted as a single
        // entry and given 199.
        EXPECT_EQ(down.pending_count(), 200);
    }

    MpvProcess player(QStringLiteral("batch"), silent);
    test::PlayerRecord rec;
    test::record(player, rec);
    player.start();
    test::FakeChannel mpv;
    ASSERT_TRUE(mpv.listen(player.ipc_name()));
    ASSERT_TRUE(test::wait_until([&] { return rec.count("ready") == 1; }));
    ASSERT_TRUE(mpv.peer());
    const int fd = int(mpv.peer()->socketDescriptor());
    const auto waiting = [fd] {
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    };
    Json loaded;
    {
        const MpvProcess::Batch batch(player);
        player.set(QStringLiteral("speed"), 1.0);
        {
            // The end of this inner batch must not send anything; only the outermost one does.
            const MpvProcess::Batch inner(player);
            player.load(QStringLiteral("/b.mp3"), std::nullopt, 0.0, false,
                        [&](const Json& error, const Json&) { loaded = error; });
        }
        // Still inside the outer batch: even the finished inner one has put nothing on the
        // channel.
        EXPECT_EQ(waiting(), QByteArray());
    }
    // With no separate audio and a start of 0.0, the load writes an empty list and "none". This
    // clears what an earlier load may have left set.
    const QList<QByteArray> expected{
        line(Json::array({"set_property", "speed", 1.0})),
        line(Json::array({"set_property", "audio-files", Json::array()})),
        line(Json::array({"set_property", "start", "none"})),
        line(Json::array({"set_property", "pause", false})),
    };
    // All five lines are in the socket as soon as the batch ends, before the event loop turns
    // again.
    EXPECT_EQ(waiting().count('\n'), 5);
    ASSERT_TRUE(mpv.wait_lines(5));
    EXPECT_EQ(mpv.lines().mid(0, 4), expected);
    const Json load = json::loads(mpv.lines()[4]);
    EXPECT_EQ(load["command"], Json::array({"loadfile", "/b.mp3", "replace"}));
    // The reply uses the id from the loadfile line, which shows that a callback given inside a
    // batch is still matched to its request.
    mpv.send(QByteArray::fromStdString(json::dumps(Json{{"request_id", load["request_id"]}, {"error", "success"}})) + "\n");
    ASSERT_TRUE(test::wait_until([&] { return loaded == "success"; }));
    player.stop();
}
}  // namespace VELMORA_UNITY_ID
