// Song lengths: the background fill over real songs made by ffmpeg, and urgent requests answered
// by their own thread.

#include "tests/support/library_fixture.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"
#include "velmora/db/sql.h"
#include "velmora/library/durations.h"
#include "velmora/library/names.h"
#include "velmora/base/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// Rows go straight into the database, and the tests then use the manager in one of two ways. Some
// call fill_durations on the test's own connection, so the result is there when it returns; others
// start the worker threads and have to wait for a condition.
class FillTest : public LibraryTest {
protected:
    // The duration is left out and so stays NULL, the mark of a song not yet measured. The file
    // itself need not exist.
    void insert(const QString& path) {
        db::exec(*con, "INSERT INTO songs(path, root, ext) VALUES (?, ?, ?)", path, root, text::file_ext(path).toLower());
    }
    // NULL becomes -99 because -1 already means a failed measurement, and converting the text
    // "NULL" would give 0, which looks like a length.
    double duration(const QString& path) {
        const QString v = column(path, "duration");
        return v == QStringLiteral("NULL") ? -99.0 : v.toDouble();
    }
    // A stand-in for ffprobe that counts its runs in `count_file`, takes `delay` seconds, and
    // answers 3.5 s except for files named "Broken...".
    QString fake_ffprobe(const QString& count_file, double delay) {
        // The loop leaves the last argument in f, which is taken to be the song's path. The "run"
        // line is written before the sleep, so a probe counts as soon as it starts, and a "Broken"
        // file counts although it then exits with 1.
        return test::write_script(dir + QStringLiteral("/ffprobe"),
                                  QStringLiteral("for a; do f=\"$a\"; done\necho run >> '%1'\nsleep %2\n"
                                                 "case \"$f\" in */Broken*) exit 1;; esac\necho 3.5")
                                      .arg(count_file)
                                      .arg(delay)
                                      .toUtf8());
    }
    int runs(const QString& count_file) { return int(test::read_text(count_file).count(QStringLiteral("run"))); }
    // Starts the manager on the library folder `root`: its first scan and fill run at once.
    void start_manager(const QString& ffprobe) {
        // With both versions stored as current, the version checks at startup have nothing to
        // redo, so they don't reset lengths or read names again in the middle of a test.
        db::exec(*con, "INSERT INTO state(k, v) VALUES ('parser_version', ?), ('duration_version', ?)",
                 library::PARSER_VERSION, library::DURATION_VERSION);
        // The folder list has to be set before the start, since the first scan works from it.
        set_roots({root});
        mgr->start(ffprobe);
    }
};

TEST_F(FillTest, MeasuresPairsVideosAndZipsAndSetsAsideZipsWithoutKaraoke) {
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    ASSERT_FALSE(ffprobe.isEmpty());
    const QString media = test::make_temp_dir(QStringLiteral("media"));
    ASSERT_FALSE(test::make_tone(media + QStringLiteral("/s.mp3"), 2.0).isEmpty());
    ASSERT_FALSE(test::make_video(media + QStringLiteral("/v.mp4"), 1.5).isEmpty());
    test::write_file(media + QStringLiteral("/s.cdg"), test::cdg_bytes(300));

    // Both halves of the pair are copied, but only Pair.cdg gets a row below, so its 2.0 s can
    // only come from the mp3 beside it.
    QFile::copy(media + QStringLiteral("/s.mp3"), root + QStringLiteral("/Pair.mp3"));
    QFile::copy(media + QStringLiteral("/s.cdg"), root + QStringLiteral("/Pair.cdg"));
    QFile::copy(media + QStringLiteral("/v.mp4"), root + QStringLiteral("/Clip.mp4"));
    ASSERT_TRUE(test::make_zip(root + QStringLiteral("/PairZip.zip"), media, {QStringLiteral("s.cdg"), QStringLiteral("s.mp3")}));
    ASSERT_TRUE(test::make_zip(root + QStringLiteral("/VideoZip.zip"), media, {QStringLiteral("v.mp4")}));
    ASSERT_TRUE(test::make_zip(root + QStringLiteral("/AudioOnly.zip"), media, {QStringLiteral("s.mp3")}));
    touch(root, QStringLiteral("Broken.mp4"), "not a video");
    // Unplugged.mp4 gets a row but no file on disk. Broken.mp4 does exist, and its content can't
    // be measured. The two must end up with different results.
    const QStringList names{QStringLiteral("Pair.cdg"), QStringLiteral("Clip.mp4"), QStringLiteral("PairZip.zip"),
                            QStringLiteral("VideoZip.zip"), QStringLiteral("AudioOnly.zip"), QStringLiteral("Broken.mp4"),
                            QStringLiteral("Unplugged.mp4")};
    for (const QString& n : names) insert(root + QLatin1Char('/') + n);
    // The manager isn't started in this test, so the program that start() would have been given is
    // set by hand.
    mgr->ffprobe = ffprobe;

    mgr->fill_durations(*con);
    EXPECT_NEAR(duration(root + QStringLiteral("/Pair.cdg")), 2.0, 0.1);
    EXPECT_NEAR(duration(root + QStringLiteral("/PairZip.zip")), 2.0, 0.1);
    EXPECT_NEAR(duration(root + QStringLiteral("/Clip.mp4")), 1.5, 0.1);
    EXPECT_NEAR(duration(root + QStringLiteral("/VideoZip.zip")), 1.5, 0.1);
    // -1 records that the file was reached and could not be measured, unlike the NULL kept for a
    // file that is out of reach.
    EXPECT_EQ(duration(root + QStringLiteral("/Broken.mp4")), -1.0);
    // A file out of reach (its drive unplugged meanwhile) keeps an unknown length.
    EXPECT_EQ(column(root + QStringLiteral("/Unplugged.mp4"), "duration"), QStringLiteral("NULL"));
    // A zip without karaoke leaves the library and is marked with its state.
    const QString audio_only = root + QStringLiteral("/AudioOnly.zip");
    EXPECT_EQ(column(audio_only, "path"), QStringLiteral("<no row>"));
    SQLite::Statement st(*con, "SELECT mtime, size FROM bad_files WHERE path=?");
    db::bind_value(st, 1, audio_only);
    ASSERT_TRUE(st.executeStep());
    // The size and modification time stored with the mark identify the state of the file that was
    // judged.
    EXPECT_EQ(st.getColumn(1).getInt64(), QFileInfo(audio_only).size());
    // The database holds seconds as a fraction and Qt gives milliseconds, so 1500 ms compares as
    // 1.5. The tolerance allows for rounding between the two.
    EXPECT_NEAR(st.getColumn(0).getDouble(), QFileInfo(audio_only).lastModified().toMSecsSinceEpoch() / 1000.0, 0.01);
    // Five lengths were stored and one row removed, yet the whole fill sends one signal.
    EXPECT_EQ(changed_count, 1);

    // Nothing left to measure: no signal.
    mgr->fill_durations(*con);
    // Unplugged.mp4 still has no length at this point, so a row that stays unknown must not raise
    // the signal by itself.
    EXPECT_EQ(changed_count, 1);
}

TEST_F(FillTest, GivesWayToAWaitingTask) {
    touch(root, QStringLiteral("Song.mp4"));
    insert(root + QStringLiteral("/Song.mp4"));
    // The scan is already waiting when the fill begins, so the fill has to stop before it measures
    // Song.mp4.
    mgr->tasks.put(library::Task{QStringLiteral("scan"), root, {}});
    mgr->fill_durations(*con);
    EXPECT_EQ(column(root + QStringLiteral("/Song.mp4"), "duration"), QStringLiteral("NULL"));
    QStringList kinds;
    while (auto t = mgr->tasks.get(std::chrono::milliseconds(0))) kinds << t->kind;
    // The fill puts itself back as a "durations" task behind the scan. Without that, the songs it
    // skipped would stay unmeasured until something else asked for a fill.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("scan"), QStringLiteral("durations")}));
}

TEST_F(FillTest, UrgentRequestsAnswerOnTheMainThreadAndDoNotProbeAFailedFileAgain) {
    const QString count_file = dir + QStringLiteral("/runs.txt");
    const QString song = touch(root, QStringLiteral("Song.mp4"), "x");
    const QString broken = touch(root, QStringLiteral("Broken.mp4"), "x");
    QList<QPair<QString, double>> ready;
    bool main_thread = true;
    // With mgr as the context object, Qt delivers the signal in mgr's thread, so `ready` can be
    // filled and read without a lock.
    QObject::connect(mgr.get(), &library::LibraryManager::duration_ready, mgr.get(), [&](const QString& p, double s) {
        ready << qMakePair(p, s);
        // Once false, the flag stays false, so a single answer on another thread is enough to fail
        // the check.
        main_thread = main_thread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // Changes made below (a replaced file) must not reach the library through the watcher: its
    // fill would probe that file once more.
    mgr->debounce_interval = std::chrono::hours(1);
    start_manager(fake_ffprobe(count_file, 0.0));
    // The first fill measures Song and marks Broken with -1; Song is then made unknown again.
    ASSERT_TRUE(test::wait_until([&] { return count("SELECT COUNT(*) FROM songs WHERE duration IS NOT NULL") == 2; }));
    // The startup tasks have to be taken first, or a fill still queued could measure Song again
    // after the next line clears it.
    ASSERT_TRUE(test::wait_until([&] { return mgr->tasks.empty(); }));
    // Only positive lengths are cleared, so Broken keeps its -1.
    exec("UPDATE songs SET duration=NULL WHERE duration > 0");
    // Drops the runs made by the first fill, so the counts below cover urgent requests alone.
    QFile::remove(count_file);

    mgr->request_duration(song);
    ASSERT_TRUE(test::wait_until([&] { return ready.size() == 1; }));
    EXPECT_EQ(ready[0], qMakePair(song, 3.5));
    EXPECT_TRUE(main_thread);
    EXPECT_EQ(duration(song), 3.5);
    mgr->request_duration(song);  // stored now: answered without a probe
    ASSERT_TRUE(test::wait_until([&] { return ready.size() == 2; }));
    EXPECT_EQ(runs(count_file), 1);

    // Broken sends no answer that could be waited for. The request for Song behind it serves as
    // the end mark: when its answer arrives as the third, the three requests for Broken have been
    // dealt with.
    for (int i = 0; i < 3; ++i) mgr->request_duration(broken);
    mgr->request_duration(song);
    ASSERT_TRUE(test::wait_until([&] { return ready.size() == 3; }));
    EXPECT_EQ(runs(count_file), 2);  // the failed file was probed once
    // The content grows from 1 byte to 22, so the change shows in the size even if the
    // modification time is too coarse to differ.
    touch(root, QStringLiteral("Broken.mp4"), "replaced by a new copy");
    mgr->request_duration(broken);
    mgr->request_duration(song);
    ASSERT_TRUE(test::wait_until([&] { return ready.size() == 4; }));
    EXPECT_EQ(runs(count_file), 3);  // changed since it failed: probed again
}

TEST_F(FillTest, UrgentRequestIsAnsweredWhileTheFillIsStillRunning) {
    const QString count_file = dir + QStringLiteral("/runs.txt");
    // Twelve files at 0.3 s each take 3.6 s if measured one after another, which leaves time for
    // the urgent request to overtake the fill.
    for (int i = 0; i < 12; ++i) touch(root, QStringLiteral("Fill %1.mp4").arg(i));
    const QString wanted = touch(root, QStringLiteral("Wanted.mp4"));
    bool answered = false;
    qint64 unmeasured_then = -1;
    QObject::connect(mgr.get(), &library::LibraryManager::duration_ready, mgr.get(), [&](const QString& p, double) {
        if (p != wanted) return;
        answered = true;
        // Counted at the moment of the answer. Counting after the wait below could find the fill
        // already finished.
        unmeasured_then = count("SELECT COUNT(*) FROM songs WHERE duration IS NULL");
    });
    start_manager(fake_ffprobe(count_file, 0.3));
    ASSERT_TRUE(test::wait_until([&] { return runs(count_file) >= 1; }));  // the fill has begun
    mgr->request_duration(wanted);
    ASSERT_TRUE(test::wait_until([&] { return answered; }));
    // The starting value -1 fails here too, so the check can't pass without a count having been
    // taken.
    EXPECT_GT(unmeasured_then, 0);
    // The urgent answer must not end the fill: the remaining songs still get their lengths.
    EXPECT_TRUE(test::wait_until([&] { return count("SELECT COUNT(*) FROM songs WHERE duration IS NULL") == 0; }));
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
