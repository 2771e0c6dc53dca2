// The library manager: folder list and path forms, the tasks a rescan queues, adding and removing
// folders, and the worker thread's loop with its failure report.

#include "tests/support/library_fixture.h"
#include "tests/support/profile.h"
#include "velmora/db/sql.h"
#include "velmora/library/durations.h"
#include "velmora/library/names.h"

#include <QDir>
#include <QThread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// Most of these tests never start the manager, so tasks stay queued until the test drains them or
// runs one on its own connection. Those that do start it share the database with a worker thread
// and have to wait for results.
class ManagerTest : public LibraryTest {
protected:
    // Takes every queued task (none waits for a worker here) as "kind folder" texts.
    QStringList drain() {
        QStringList out;
        // A timeout of zero makes get() return empty as soon as the queue is, which ends the loop.
        // Tasks are taken out for good, so a later drain shows only what was queued since.
        while (auto t = mgr->tasks.get(std::chrono::milliseconds(0)))
            out << (t->folder.isEmpty() ? t->kind : t->kind + QLatin1Char(' ') + t->folder);
        return out;
    }
    // The duration -1 counts as already measured, which lets a test see whether a check sets it
    // back to NULL. Neither the path nor the folder has to exist on disk.
    void add_song(const QString& path, const QString& folder, const char* ext = ".mp4") {
        db::exec(*con, "INSERT INTO songs(path, root, ext, duration) VALUES (?, ?, ?, -1)", path, folder, ext);
    }
    QString state(const char* key) {
        SQLite::Statement st(*con, "SELECT v FROM state WHERE k=?");
        st.bind(1, key);
        return st.executeStep() ? db::text(st.getColumn(0)) : QStringLiteral("<none>");
    }
};

TEST(LibraryPaths, NormalFormInsideTestAndRootLookup) {
    using library::normal_path;
    // The doubled slash shrinks to one, "." disappears, "New/.." cancels out and the closing slash
    // goes, leaving "/k/Songs".
    EXPECT_EQ(normal_path(QStringLiteral("/k//Songs/./New/../")), QStringLiteral("/k/Songs"));
    // The root folder must keep its slash, since dropping it would leave the empty path, which
    // stands for no folder.
    EXPECT_EQ(normal_path(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(normal_path(QString()), QString());

    struct Inside {
        const char* path;
        const char* folder;
        bool inside;
    };
    // Comparing the start of the text isn't enough: "/k/Songs2/a.mp3" begins with "/k/Songs" but
    // lies in another folder, so a slash has to follow the folder. "/" already ends in one, and
    // adding a second would miss "/k/a.mp3".
    for (const Inside& c : std::initializer_list<Inside>{{"/k/Songs/a.mp3", "/k/Songs", true},
                                                         {"/k/Songs/x/y/a.mp3", "/k/Songs/", true},
                                                         {"/k/Songs", "/k/Songs", false},
                                                         {"/k/Songs2/a.mp3", "/k/Songs", false},
                                                         {"/k/songs/a.mp3", "/k/Songs", false},
                                                         {"/k/a.mp3", "/", true}}) {
        EXPECT_EQ(library::_inside(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside)
            << c.path << " in " << c.folder;
    }

    // "/k" comes first and also contains "/k/New/a.mp3", so the lookup has to prefer the deeper
    // folder over the first match.
    const QStringList roots{QStringLiteral("/k"), QStringLiteral("/k/New"), QStringLiteral("/k/songs")};
    EXPECT_EQ(library::root_for(roots, QStringLiteral("/k/New/a.mp3")), QStringLiteral("/k/New"));
    EXPECT_EQ(library::root_for(roots, QStringLiteral("/k/a.mp3")), QStringLiteral("/k"));
    EXPECT_EQ(library::root_for(roots, QStringLiteral("/k/Songs/a.mp3")), QStringLiteral("/k"));  // case counts
    // A folder that is itself in the list finds itself here, although _inside says no for equal
    // paths.
    EXPECT_EQ(library::root_for(roots, QStringLiteral("/k/songs")), QStringLiteral("/k/songs"));
    EXPECT_EQ(library::root_for(roots, QStringLiteral("/other/a.mp3")), std::nullopt);
}

TEST_F(ManagerTest, RootsAreTheStoredFoldersInNormalForm) {
    // Empty entries are dropped and the rest brought to normal form, but duplicates stay:
    // "/k/Songs/" and "/k/Songs" both come out as "/k/Songs".
    settings->set("library_folders", json::Json::array({"/k/Songs/", "", "/k//New/.", "/k/Songs"}));
    EXPECT_EQ(mgr->roots(), (QStringList{QStringLiteral("/k/Songs"), QStringLiteral("/k/New"), QStringLiteral("/k/Songs")}));
    settings->set("library_folders", nullptr);
    EXPECT_TRUE(mgr->roots().isEmpty());
    EXPECT_EQ(mgr->root_for(QStringLiteral("/k/Songs/a.mp3")), std::nullopt);
}

TEST_F(ManagerTest, VersionChecksReparseOnlyAfterAParserChangeAndResetZipLengthsOnce) {
    set_roots({QStringLiteral("/k/A"), QStringLiteral("/k/B")});
    add_song(QStringLiteral("/k/A/s.zip"), QStringLiteral("/k/A"), ".zip");
    add_song(QStringLiteral("/k/A/s.mp4"), QStringLiteral("/k/A"));
    db::exec(*con, "INSERT INTO bad_files(path, mtime, size) VALUES ('/k/A/bad.zip', 1, 1), ('/k/A/bad.mp4', 1, 1)");

    // The rescan only queues: the checks are the worker's first task.
    mgr->rescan_all();
    EXPECT_EQ(drain(), (QStringList{QStringLiteral("versions"), QStringLiteral("sync_roots"), QStringLiteral("scan /k/A"),
                                    QStringLiteral("scan /k/B"), QStringLiteral("durations")}));
    // The old length is still there after rescan_all, which shows that the reset belongs to the
    // queued "versions" task.
    EXPECT_EQ(column(QStringLiteral("/k/A/s.zip"), "duration"), QStringLiteral("-1.0"));

    // No version is stored yet, so both checks count as a change. Only the zip goes back to NULL;
    // the mp4 keeps its -1.
    mgr->check_versions(*con);
    EXPECT_EQ(column(QStringLiteral("/k/A/s.zip"), "duration"), QStringLiteral("NULL"));
    EXPECT_EQ(column(QStringLiteral("/k/A/s.mp4"), "duration"), QStringLiteral("-1.0"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM bad_files"), 1);
    EXPECT_EQ(state("duration_version"), library::DURATION_VERSION);
    EXPECT_EQ(state("parser_version"), library::PARSER_VERSION);  // the names were read again

    // Versions current: nothing written.
    db::exec(*con, "UPDATE songs SET duration=-1");
    // Read after the test's own UPDATE, so a different number afterwards could only come from the
    // second check.
    const qint64 stamp = count("SELECT n FROM songs_stamp");
    mgr->check_versions(*con);
    EXPECT_EQ(column(QStringLiteral("/k/A/s.zip"), "duration"), QStringLiteral("-1.0"));
    EXPECT_EQ(count("SELECT n FROM songs_stamp"), stamp);
}

TEST_F(ManagerTest, FailedVersionChecksAreLoggedAndTheRescanGoesOn) {
    set_roots({QStringLiteral("/k/A")});
    // Both checks need this table to find the stored version, so both fail. rescan_all only queues
    // and isn't affected.
    exec("DROP TABLE state");
    mgr->rescan_all();
    EXPECT_EQ(drain(), (QStringList{QStringLiteral("versions"), QStringLiteral("sync_roots"), QStringLiteral("scan /k/A"),
                                    QStringLiteral("durations")}));
    // Called directly, so an exception getting out would fail the test here. Finding both messages
    // in the log shows that the first failure doesn't keep the second check from running.
    mgr->check_versions(*con);
    const QString log = test::read_log();
    EXPECT_TRUE(log.contains(QStringLiteral("velmora.library: parser version check")));
    EXPECT_TRUE(log.contains(QStringLiteral("velmora.library: duration version check")));
}

TEST_F(ManagerTest, VersionChecksRunOnTheWorkerWhileTheMainThreadGoesOn) {
    set_roots({root});
    // With the parser version current, the duration check is the one left with something to write.
    db::exec(*con, "INSERT INTO state(k, v) VALUES ('parser_version', ?)", library::PARSER_VERSION);
    db::exec(*con, "INSERT INTO bad_files(path, mtime, size) VALUES ('/k/bad.zip', 1, 1)");

    // The test holds the database's write lock: a check on the main thread would wait for it
    // here (and fail after the busy timeout); on the worker it waits there instead.
    const qsizetype log_before = test::read_log().size();
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write, and
    // this test makes none, so nothing would be held back.
    exec("BEGIN IMMEDIATE");
    mgr->start(std::nullopt);
    // No other connection can write while the lock is held, so the version is still missing
    // however far the worker has got.
    EXPECT_EQ(state("duration_version"), QStringLiteral("<none>"));
    exec("COMMIT");

    ASSERT_TRUE(test::wait_until([&] { return state("duration_version") == library::DURATION_VERSION; }));
    // Read as soon as the version appears, so the marks have to be gone by the time it is stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM bad_files"), 0);
    // A check that gave up waiting for the lock would have logged its failure.
    EXPECT_FALSE(test::read_log().mid(log_before).contains(QStringLiteral("version check")));
}

TEST_F(ManagerTest, AddAndRemoveFoldersKeepTheStoredListAndTheirSongs) {
    mgr->add_root(QStringLiteral("/k/Songs/"));
    mgr->add_root(QStringLiteral("/k/songs"));
    mgr->add_root(QStringLiteral("/k//Songs"));  // already listed: scanned again, not stored twice
    // Three added folders queue a scan each but a single "durations" task, since the first one is
    // still waiting. A repeated scan isn't merged: "/k/Songs" appears twice.
    EXPECT_EQ(drain(), (QStringList{QStringLiteral("scan /k/Songs"), QStringLiteral("durations"),
                                    QStringLiteral("scan /k/songs"), QStringLiteral("scan /k/Songs")}));
    // The new Settings object reads the file, so pending changes have to be written out first.
    settings->flush();
    config::Settings reread(settings->path());
    EXPECT_EQ(reread["library_folders"], json::Json::array({"/k/Songs", "/k/songs"}));

    add_song(QStringLiteral("/k/Songs/a.mp4"), QStringLiteral("/k/Songs"));
    add_song(QStringLiteral("/k/songs/b.mp4"), QStringLiteral("/k/songs"));
    // The path is brought to normal form before it is looked up, so the closing slash does no
    // harm, while "/k/Songs" differs in case and stays listed.
    mgr->remove_root(QStringLiteral("/k/songs/"));
    settings->flush();
    EXPECT_EQ(config::Settings(settings->path())["library_folders"], json::Json::array({"/k/Songs"}));
    // Removing a folder changes the list at once but leaves its songs to a queued task. The queue
    // was drained above, so this is that task.
    const auto task = mgr->tasks.get(std::chrono::milliseconds(0));
    ASSERT_TRUE(task);
    mgr->run_task(*con, *task);
    EXPECT_EQ(paths(), QStringList{QStringLiteral("/k/Songs/a.mp4")});
    EXPECT_EQ(changed_count, 1);

    // Songs of folders no longer listed go at the next sync; exact text counts.
    add_song(QStringLiteral("/k/SONGS/c.mp4"), QStringLiteral("/k/SONGS"));
    // "/k/SONGS" differs from the listed "/k/Songs" only in case and still counts as not listed,
    // so its song goes.
    mgr->sync_roots(*con);
    EXPECT_EQ(paths(), QStringList{QStringLiteral("/k/Songs/a.mp4")});
    EXPECT_EQ(changed_count, 2);
    mgr->sync_roots(*con);  // nothing deleted: no signal
    EXPECT_EQ(changed_count, 2);
    set_roots({});
    // An empty folder list isn't taken as a reason to skip the sync: the songs left over are
    // deleted.
    mgr->sync_roots(*con);
    EXPECT_TRUE(paths().isEmpty());
}

TEST_F(ManagerTest, WorkerReportsAFailedTaskAndGoesOn) {
    touch(root, QStringLiteral("One.mp4"));
    set_roots({root});
    // If the versions weren't current, the duration check would touch bad_files before the scan
    // does and fail first.
    db::exec(*con, "INSERT INTO state(k, v) VALUES ('parser_version', ?), ('duration_version', ?)",
             library::PARSER_VERSION, library::DURATION_VERSION);
    exec("DROP TABLE bad_files");  // the scan needs it: its task fails

    // Stays null until a status arrives, so the comparison below also fails if none was sent.
    QThread* status_thread = nullptr;
    QObject::connect(mgr.get(), &library::LibraryManager::status, mgr.get(),
                     [&](const QString&) { status_thread = QThread::currentThread(); });
    mgr->start(std::nullopt);
    // An unknown kind goes in ahead of a real task. It is passed over without a log entry, as the
    // last check expects.
    mgr->tasks.put(library::Task{QStringLiteral("no such kind"), {}, {}});
    mgr->tasks.put(library::Task{QStringLiteral("remove_root"), root, {}});
    ASSERT_TRUE(test::wait_until([&] { return changed_count >= 1; }));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Library update hit an error (see log) - continuing")));
    // The error arises on the worker, but its status text has to arrive on the thread that runs
    // the test.
    EXPECT_EQ(status_thread, QThread::currentThread());
    const QString log = test::read_log();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR [LibraryWorker] velmora.library: Library task failed: 'scan'")));
    EXPECT_FALSE(log.contains(QStringLiteral("no such kind")));
}

TEST_F(ManagerTest, StopDropsQueuedTasks) {
    db::exec(*con, "INSERT INTO state(k, v) VALUES ('parser_version', ?), ('duration_version', ?)",
             library::PARSER_VERSION, library::DURATION_VERSION);
    set_roots({QStringLiteral("/k")});
    add_song(QStringLiteral("/k/a.mp4"), QStringLiteral("/k"));
    mgr->start(std::nullopt);
    // Lets the tasks queued by start() be taken first, so the one added below is the only one left
    // in question.
    ASSERT_TRUE(test::wait_until([&] { return mgr->tasks.empty(); }));
    mgr->stop();
    // Put in after stop(). If a worker still took it, the song's row would be deleted.
    mgr->tasks.put(library::Task{QStringLiteral("remove_root"), QStringLiteral("/k"), {}});
    // The workers have ended once this returns, so the row read next can't be deleted later by a
    // task that was merely slow.
    mgr.reset();  // waits for the workers
    EXPECT_EQ(paths(), QStringList{QStringLiteral("/k/a.mp4")});
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
