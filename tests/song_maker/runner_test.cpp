// The job runner against a fake studio: a scripted HTTP server on 127.0.0.1 that answers in
// order, serving both the offline studio's and the account's paths.

#include "tests/song_maker/maker_host.h"
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/song_maker/jobs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::song_maker;

namespace {

using Reports = QList<QPair<QString, QString>>;  // (text, state) as each report left the runner

// The body of each video reply; saved files are compared with it by content or by size.
const QByteArray VIDEO(60000, 'v');

test::Reply record(const char* json) { return test::Reply::with(200, json); }
test::Reply video() {
    test::Reply r = test::Reply::with(200, VIDEO);
    r.content_type = "video/mp4";
    return r;
}

// Runs a SongMaker against a server that hands out queued replies in order, so a test pushes one
// reply for each request the job will make. run works on the test's own thread, which makes the
// list of reports exact and repeatable. The maker is declared after the host and server and is
// therefore destroyed before them.
class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        maker = std::make_unique<SongMaker>(host);
        // Replaces the real wait between two looks at the project: nothing sleeps, the requested 4
        // seconds are checked and the calls are counted.
        maker->pause = [this](double s) {
            EXPECT_EQ(s, 4.0);
            ++pauses;
        };
        // Copies text and state at the moment of each report, since the job object itself keeps
        // changing.
        maker->on_report = [this](const Job& j) { reports.append({j.text(), j.state()}); };
        QObject::connect(maker.get(), &SongMaker::progress, maker.get(), [this](int id) { signals_ << QStringLiteral("progress %1").arg(id); });
        QObject::connect(maker.get(), &SongMaker::finished, maker.get(), [this](int id) { signals_ << QStringLiteral("finished %1").arg(id); });
        song = test::write_file(host.folder + QStringLiteral("/in/song.mp3"), "ID3 song");
        // Neither folder of this path exists yet, so the job has to create them before it can
        // save.
        out = host.folder + QStringLiteral("/made/new");
    }

    // A filled studio_key is what selects the account. The offline branch does not clear it, so a
    // test that goes back from the account to the offline studio must blank the key first.
    void use(bool cloud) {
        if (cloud) {
            host.settings->set("studio_key", "k-1");
            host.settings->set("studio_cloud_url", server.url().toStdString());
        } else {
            host.settings->set("studio_url", server.url().toStdString());
        }
    }
    // What the studio answers to sending the song, for either client.
    void push_create(bool cloud) {
        // The account needs three replies before the song is there: a project with an upload plan
        // for one part, the receipt for that part, and an answer that closes the upload. The
        // offline studio takes the song in a single request.
        if (cloud) {
            server.push(record(R"({"id": "proj-12345678-z", "uploads": [{"part_size": 100, "parts": 1, "upload_id": "u"}]})"));
            server.push(record(R"({"partNumber": 1, "etag": "e1"})"));
            server.push(record("{}"));
        } else {
            server.push(record(R"({"id": "proj-12345678-z"})"));
        }
    }
    std::shared_ptr<Job> make_job(const QString& artist = QStringLiteral("Avery Lane")) {
        return std::make_shared<Job>(artist, QStringLiteral("Blue Door"), song, QStringLiteral("la la"), false,
                                     QString(), out);
    }
    // Runs the job here and delivers what it posted to the main thread.
    void run(const std::shared_ptr<Job>& job) {
        // start would add the job to the list; run_job is called directly here, so it is added by
        // hand.
        maker->jobs.append(job);
        maker->run_job(job);
        // The signals are posted to the main thread, and no event loop runs in these tests, so
        // they are delivered explicitly before the test looks at them.
        QCoreApplication::sendPostedEvents();
    }
    int requests(const QByteArray& method, const QByteArray& path_end) const {
        int n = 0;
        for (const auto& r : server.received())
            if (r.method == method && r.path.endsWith(path_end)) ++n;
        return n;
    }

    test::MakerHost host;
    test::HttpsServer server{false, true};
    std::unique_ptr<SongMaker> maker;
    Reports reports;
    QStringList signals_;
    int pauses = 0;
    QString song, out;
};

}  // namespace

TEST_F(Runner, MakesTheSongOnEitherStudio) {
    for (bool cloud : {false, true}) {
        SCOPED_TRACE(cloud ? "account" : "offline");
        reports.clear();
        signals_.clear();
        pauses = 0;
        use(cloud);
        push_create(cloud);
        // The first "ready" means the song is synced and makes the job ask for the render. The
        // replies after it are the answer to that request, one look in progress, one finished look
        // and the video.
        server.push(record(R"({"status": "ready"})"));
        server.push(record("{}"));  // the render request
        server.push(record(R"({"status": "rendering", "message": "Making the video", "eta": 90, "position": 2})"));
        server.push(record(R"({"status": "done", "has_video": true})"));
        server.push(video());
        auto job = make_job();
        // The server keeps its requests across both rounds; this count marks where the present
        // round begins.
        const int before = int(server.received().size());
        run(job);

        // In the second line, 90 seconds become "about 2 min" and position 2 becomes "#2 in line".
        const Reports want = {{"Synced - making the video...", "working"},
                              {"Making the video · about 2 min · #2 in line", "working"},
                              {"Saving to your library...", "working"},
                              {"Ready", "ready"}};
        EXPECT_EQ(reports, want);
        // One pause after the render request and one after the "rendering" look. The finished look
        // goes straight on to the download.
        EXPECT_EQ(pauses, 2);
        EXPECT_EQ(job->pid(), QStringLiteral("proj-12345678-z"));
        // Both rounds save the same song into the same folder, so the second has to step aside to
        // " (2)".
        const QString saved = QDir(out).filePath(QStringLiteral("Avery Lane - Blue Door") + (cloud ? " (2).mp4" : ".mp4"));
        EXPECT_EQ(job->result(), saved);
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), VIDEO);
        // The temporary file must be gone once the video has its final name.
        EXPECT_FALSE(QFileInfo::exists(saved + ".part"));
        // One render request, at the project's own address.
        const auto got = server.received().mid(before);
        int renders = 0;
        for (const auto& r : got)
            if (r.method == "POST" && r.path.endsWith("/projects/proj-12345678-z/render")) {
                ++renders;
                EXPECT_EQ(r.body, QByteArray(R"({"mode": "karaoke", "aspect": "16:9"})"));
            }
        EXPECT_EQ(renders, 1);
        EXPECT_TRUE(got.last().path.endsWith("/projects/proj-12345678-z/video"));
        // Compares two booleans: the account's addresses begin with this prefix and the offline
        // studio's must not.
        EXPECT_EQ(got.last().path.startsWith("/worker/host/api/"), cloud);
        // Every report reached the main thread, then the one `finished`.
        ASSERT_EQ(signals_.size(), 5);
        EXPECT_EQ(signals_.count(QStringLiteral("progress %1").arg(job->id)), 4);
        EXPECT_EQ(signals_.last(), QStringLiteral("finished %1").arg(job->id));
    }
}

TEST_F(Runner, AProjectDoneAtTheFirstLookIsSavedWithoutRendering) {
    use(false);
    push_create(false);
    // No reply is queued for a render request, because a finished project with a video goes
    // directly to saving.
    server.push(record(R"({"status": "done", "has_video": true})"));
    server.push(video());
    auto job = make_job(QString());
    run(job);
    EXPECT_EQ(reports, (Reports{{"Saving to your library...", "working"}, {"Ready", "ready"}}));
    EXPECT_EQ(requests("POST", "/render"), 0);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(job->result(), QDir(out).filePath(QStringLiteral("Blue Door.mp4")));  // no artist: the title alone
}

TEST_F(Runner, ASongWithALongNameInAnyScriptIsSavedUnderAShortenedName) {
    use(false);
    QString emoji;
    for (int i = 0; i < 70; ++i) emoji += QStringLiteral("\U0001F3B5");
    const QPair<QString, QString> songs[] = {
        {QString(8, QChar(0x661F)), QString(95, QChar(0x6B4C))},  // "artist - title": 312 bytes in UTF-8
        {QString(), emoji},                                         // 280 bytes
    };
    for (const auto& [artist, title] : songs) {
        // Only the reports are reset: the second song adds its file to the same output folder
        // under a different name.
        reports.clear();
        push_create(false);
        server.push(record(R"({"status": "done", "has_video": true})"));
        server.push(video());
        auto job = std::make_shared<Job>(artist, title, song, QStringLiteral("la la"), false, QString(), out);
        run(job);
        ASSERT_EQ(reports.last(), (QPair<QString, QString>{"Ready", "ready"})) << reports.last().first.toStdString();
        const QFileInfo saved(job->result());
        EXPECT_EQ(saved.path(), out);
        EXPECT_TRUE(saved.fileName().endsWith(QStringLiteral(".mp4")));
        // completeBaseName removes just the last ending, so this shows that the name was cut at
        // its end and otherwise left as the label has it. Neither label holds a character that
        // safe_name would drop.
        EXPECT_TRUE(job->label().startsWith(saved.completeBaseName()));
        EXPECT_LE(saved.fileName().toUtf8().size(), 255);
        QFile f(saved.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), VIDEO);
    }
}

TEST_F(Runner, OfflineStudioShowsALaterReadyAndDoneWithoutVideoAsStatusLines) {
    use(false);
    push_create(false);
    // The first "ready" triggers the render request. After that the offline studio may say "ready"
    // again, or "done" without has_video, and the job keeps looking; the line shown is the message
    // or, without one, the bare status.
    server.push(record(R"({"status": "ready"})"));
    server.push(record("{}"));
    server.push(record(R"({"status": "ready", "message": "Waiting for a renderer"})"));
    server.push(record(R"({"status": "ready"})"));
    server.push(record(R"({"status": "done", "message": "Packing"})"));
    server.push(record(R"({"status": "done", "has_video": false})"));
    server.push(record(R"({"status": "done", "has_video": true})"));
    server.push(video());
    auto job = make_job();
    run(job);
    const Reports want = {{"Synced - making the video...", "working"}, {"Waiting for a renderer", "working"},
                          {"ready", "working"},                        {"Packing", "working"},
                          {"done", "working"},                         {"Saving to your library...", "working"},
                          {"Ready", "ready"}};
    EXPECT_EQ(reports, want);
    // The two later "ready" records must not start another render.
    EXPECT_EQ(requests("POST", "/render"), 1);
}

TEST_F(Runner, FailuresEndTheJobWithTheHostsText) {
    // After the render request, a "ready" from the account ends the job even without an error,
    // while the offline studio needs an error text for that. The reason shown is the error, then
    // the message, then a fixed sentence; an empty error and a null message both count as absent.
    const struct {
        bool cloud;
        const char* after_render;  // the project record after the render request, or the first
        bool first;                // ... when it is the first look
        QString text;
    } cases[] = {
        {true, R"({"status": "ready", "message": "Out of credits"})", false, "Out of credits"},
        {true, R"({"status": "ready"})", false, "The video didn't render. Open the song in Velmora Studio."},
        {true, R"({"status": "ready", "message": "m", "error": "GPU lost"})", false, "GPU lost"},
        {false, R"({"status": "ready", "error": "Renderer crashed"})", false, "Renderer crashed"},
        {false, R"({"status": "error", "error": "Bad audio", "message": "m"})", true, "Bad audio"},
        {false, R"({"status": "error", "message": "No vocals found"})", true, "No vocals found"},
        {false, R"({"status": "error", "error": "", "message": null})", true, "Studio couldn't make this song."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after_render);
        // The account rows come first and leave their key in the settings, so the offline rows
        // need it blanked to reach the offline studio.
        host.settings->set("studio_key", c.cloud ? "k-1" : "");
        use(c.cloud);
        reports.clear();
        signals_.clear();
        push_create(c.cloud);
        // Rows not marked as first need a synced project and an answer to the render request
        // before the record under test is read.
        if (!c.first) {
            server.push(record(R"({"status": "ready"})"));
            server.push(record("{}"));
        }
        server.push(record(c.after_render));
        auto job = make_job();
        run(job);
        EXPECT_EQ(job->state(), QStringLiteral("failed"));
        EXPECT_EQ(reports.last(), qMakePair(c.text, QStringLiteral("failed")));
        // A failed job leaves no path behind, and it still reports its end exactly once, after its
        // last progress signal.
        EXPECT_TRUE(job->result().isEmpty());
        EXPECT_EQ(signals_.last(), QStringLiteral("finished %1").arg(job->id));
        EXPECT_EQ(signals_.count(QStringLiteral("finished %1").arg(job->id)), 1);
    }
}

TEST_F(Runner, GivesUpOnlyOnceMoreThan4500SecondsHavePassed) {
    use(false);
    push_create(false);
    server.push(record(R"({"status": "syncing"})"));
    // Answers any further look, so a job that failed to stop would show up in the request count
    // instead of running out of replies.
    server.set_fallback(record(R"({"status": "syncing"})"));
    auto job = make_job();
    double age = 4500.0;  // the first look: exactly the limit
    // Time is measured from the job's own start. The first look happens at exactly 4500 seconds
    // and is still allowed; the pause then moves the age to 4500.001, and the job gives up before
    // asking again. That leaves one GET for the project.
    maker->clock = [&] { return job->started + age; };
    maker->pause = [&](double) { age = 4500.001; };
    run(job);
    EXPECT_EQ(reports, (Reports{{"syncing", "working"}, {"Took too long - check it in Velmora Studio.", "failed"}}));
    EXPECT_EQ(requests("GET", "/projects/proj-12345678-z"), 1);
}

TEST_F(Runner, OtherErrorsNameTheirKindAndAreLogged) {
    log::setup_logging(config::LOG_DIR());
    // The log may already hold lines from earlier tests, so counting starts from its present
    // length.
    const int start = int(test::read_log().size());
    use(false);
    // A project record that is not a record.
    push_create(false);
    // Valid JSON, but a list where the job expects an object.
    server.push(record("[1, 2]"));
    auto job = make_job();
    run(job);
    EXPECT_EQ(reports.last(), qMakePair(QStringLiteral("Something went wrong (ValueError)"), QStringLiteral("failed")));
    // An output folder that cannot be made.
    reports.clear();
    push_create(false);
    server.push(record(R"({"status": "done", "has_video": true})"));
    // A plain file stands where the output path needs a folder, so creating "blocker/sub" fails.
    test::write_file(host.folder + QStringLiteral("/blocker"), "file");
    auto blocked = std::make_shared<Job>(QStringLiteral("A"), QStringLiteral("T"), song, QString(), true, QString(),
                                         host.folder + QStringLiteral("/blocker/sub"));
    run(blocked);
    EXPECT_EQ(reports.last(), qMakePair(QStringLiteral("Something went wrong (OSError)"), QStringLiteral("failed")));
    // An error of a kind from outside the program: its name without namespace.
    reports.clear();
    push_create(false);
    server.push(record(R"({"status": "syncing"})"));
    // Throws from inside the job through the pause hook. It stays installed for the next job,
    // which is refused before it reaches a pause.
    maker->pause = [](double) { throw std::runtime_error("clock broke"); };
    run(make_job());
    EXPECT_EQ(reports.last(), qMakePair(QStringLiteral("Something went wrong (runtime_error)"), QStringLiteral("failed")));
    // The studio's own refusal is the host's text and not logged as a failure.
    reports.clear();
    // Refused at the very first request. The "detail" text becomes the report as it stands.
    server.push(test::Reply::with(503, R"({"detail": "Studio is busy, try later"})"));
    run(make_job());
    EXPECT_EQ(reports, (Reports{{"Studio is busy, try later", "failed"}}));
    // Logging is closed before the file is read. The three unexpected errors each left a line; the
    // refusal by the studio did not.
    log::shutdown_logging();
    EXPECT_EQ(test::read_log().mid(start).count(QStringLiteral("song maker job failed")), 3);
}

TEST_F(Runner, StartRunsTheJobOnItsOwnNamedThreadAndFinishesOnceAfterItsLastReport) {
    log::setup_logging(config::LOG_DIR());
    use(false);
    push_create(false);
    server.push(record(R"({"status": "done", "has_video": true})"));
    server.push(video());
    // Reports are made on the job's thread here, and the fixture's list has no lock, so the hook
    // is removed and the test relies on the signals alone.
    maker->on_report = nullptr;
    auto job = make_job();
    maker->start(job);
    ASSERT_EQ(maker->jobs.size(), 1);
    EXPECT_EQ(maker->job(job->id), job);
    // An unknown id gives a null pointer.
    EXPECT_EQ(maker->job(job->id + 1000), nullptr);
    ASSERT_TRUE(test::wait_until([&] { return signals_.contains(QStringLiteral("finished %1").arg(job->id)); }));
    // Delivers what is still waiting, so that a second finished signal would be seen by the checks
    // below.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(signals_.first(), QStringLiteral("progress %1").arg(job->id));  // start's own, at once
    EXPECT_EQ(signals_.last(), QStringLiteral("finished %1").arg(job->id));
    // One progress from start, one each for the saving and ready reports, and one finished.
    EXPECT_EQ(signals_.size(), 4);
    EXPECT_EQ(job->state(), QStringLiteral("ready"));
    log::shutdown_logging();
    // The bracketed part is the thread name with the job's id in it. The search text ends after
    // the first eight characters of the project id, so nothing is required of what follows.
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("[SongMaker%1] velmora.ui.song_maker: song maker: "
                                                         "'Avery Lane - Blue Door' sent to Studio as proj-123")
                                              .arg(job->id)));
}

TEST_F(Runner, TwoJobsSavingTheSameSongTogetherGetTwoFiles) {
    // Each job has its own studio; both videos come back slowly, so the downloads overlap.
    test::MakerHost other_host;
    test::HttpsServer other(false, true);
    ASSERT_TRUE(other.ok());
    SongMaker other_maker(other_host);
    // Replaces the real wait, which the fixture does only for its own maker.
    other_maker.pause = [](double) {};
    use(false);
    other_host.settings->set("studio_url", other.url().toStdString());
    for (test::HttpsServer* s : {&server, &other}) {
        s->push(record(R"({"id": "p1"})"));
        s->push(record(R"({"status": "done", "has_video": true})"));
        test::Reply slow = video();
        // Delays both videos, so each job has to choose its name while the other's finished file
        // is not there yet. Looking at the disk alone would give both the same name.
        slow.delay_ms = 400;
        s->push(slow);
    }
    auto a = make_job(), b = make_job();
    // The two makers share no object, only the output folder and the process, so the names have to
    // be kept apart across makers.
    std::thread ta([&] { maker->run_job(a); });
    std::thread tb([&] { other_maker.run_job(b); });
    ta.join();
    tb.join();
    QCoreApplication::sendPostedEvents();
    QStringList saved = {QFileInfo(a->result()).fileName(), QFileInfo(b->result()).fileName()};
    // Either job may get the plain name first. Sorting makes the result fixed, with " (2)" ahead
    // because a space sorts before a dot.
    saved.sort();
    EXPECT_EQ(saved, (QStringList{"Avery Lane - Blue Door (2).mp4", "Avery Lane - Blue Door.mp4"}));
    // Full size on both sides shows that neither download wrote into the other's file.
    EXPECT_EQ(QFile(a->result()).size(), VIDEO.size());
    EXPECT_EQ(QFile(b->result()).size(), VIDEO.size());
}

TEST(StatusLine, MessageStatusTimeAndPlaceInLine) {
    const struct {
        const char* record;
        const char* line;
    } cases[] = {
        {R"({"message": "M", "status": "S", "eta": 150, "position": 3})", "M · about 2 min · #3 in line"},
        {R"({"status": "S", "eta": 0, "position": 1})", "S"},
        {R"({})", "Working"},
        {R"({"message": "", "status": null})", "Working"},
        {R"({"status": "S", "eta": 30})", "S · about 1 min"},
        {R"({"status": "S", "eta": 90})", "S · about 2 min"},
        {R"({"status": "S", "eta": 210})", "S · about 4 min"},
        {R"({"status": "S", "eta": 10.5})", "S · about 1 min"},
        {R"({"status": "S", "eta": null, "position": 2})", "S · #2 in line"},
    };
    for (const auto& c : cases) EXPECT_EQ(_status_line(json::loads(QByteArray(c.record))), QString::fromUtf8(c.line)) << c.record;
}

TEST(Jobs, IdsLabelsAndTheStudioTheSettingsChoose) {
    // The counter is shared by the whole process and other tests have already used it, so the
    // expected ids are relative to its present value.
    const int first = Job::_n.load() + 1;
    Job a(QStringLiteral("Ava"), QStringLiteral("Song"), {}, {}, false, QStringLiteral("Sam"), {});
    Job b(QString(), QStringLiteral("Song"), {}, {}, true, {}, {});
    EXPECT_EQ(a.id, first);
    EXPECT_EQ(b.id, first + 1);
    EXPECT_EQ(a.label(), QStringLiteral("Ava - Song"));
    EXPECT_EQ(b.label(), QStringLiteral("Song"));
    EXPECT_EQ(a.state(), QStringLiteral("starting"));
    EXPECT_EQ(a.text(), QStringLiteral("Sending to Velmora Studio..."));
    EXPECT_EQ(a.singer(), QStringLiteral("Sam"));

    test::MakerHost host;
    SongMaker maker(host);
    // Saying progress is also what moves a job from "starting" to "working".
    maker.say_progress(a, QStringLiteral("Working on it"));
    EXPECT_EQ(a.state(), QStringLiteral("working"));
    auto local = maker.studio();
    EXPECT_FALSE(local->cloud());
    // With no address in the settings the offline studio uses its default.
    EXPECT_EQ(local->base, DEFAULT_STUDIO);
    host.settings->set("studio_url", "http://127.0.0.1:9999");
    // The key decides: the account is chosen although an offline address is set as well. The blank
    // account address below falls back to the built-in one.
    host.settings->set("studio_key", "k");
    host.settings->set("studio_cloud_url", "");
    auto account = maker.studio();
    EXPECT_TRUE(account->cloud());
    EXPECT_EQ(account->base, CLOUD_STUDIO);
}
}  // namespace VELMORA_UNITY_ID
