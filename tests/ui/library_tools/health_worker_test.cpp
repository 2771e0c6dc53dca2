// The Library Health Check's worker on a real show database and real files in a temporary
// folder: which rows and files land in which group, in what order, and what it says meanwhile.

#include "tests/support/health_library.h"
#include "tests/support/profile.h"
#include "tests/support/special_files.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/ui/library_tools/health_worker.h"

#include <QDir>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::library_tools::HealthRecord;
using ui::library_tools::HealthResult;
using ui::library_tools::detail::HealthWorker;

namespace {

struct Emitted {
    QStringList progress;
    QList<HealthResult> done;
};

// Runs a whole check on this thread and collects what it emitted.
Emitted check(const QString& db_path, const QStringList& roots) {
    Emitted out;
    HealthWorker w(db_path, roots);
    QObject::connect(&w, &HealthWorker::progress, [&out](const QString& t) { out.progress << t; });
    QObject::connect(&w, &HealthWorker::done, [&out](const HealthResult& r) { out.done << r; });
    w.run();
    return out;
}

QString new_db() {
    const QString path = test::make_temp_dir(QStringLiteral("health-db")) + QStringLiteral("/velmorahost.db");
    db::init_db(path);
    return path;
}

}  // namespace

TEST(HealthWorker, SortsRowsAndFilesIntoTheirGroups) {
    const QString db_path = new_db();
    auto con = db::connect(db_path);
    const test::HealthLibrary h = test::make_health_library(test::make_temp_dir(QStringLiteral("health-lib")), *con);
    const QString L = h.lib + QLatin1Char('/');

    const Emitted run = check(db_path, h.roots);
    ASSERT_EQ(run.done.size(), 1);
    const HealthResult& res = run.done.front();
    // Keys in the order of their first record; the copies, the zips and the lone CD+G files follow the rows.
    EXPECT_EQ(res.keys(),
              (QStringList{"audio_no_cdg", "missing", "unreadable", "tiny", "dupes", "bad_zip", "cdg_no_audio"}));

    const struct {
        const char* key;
        QList<HealthRecord> records;
    } expected[] = {
        // Gone files only here, whatever else their rows say; a copy whose file is gone is no copy.
        {"missing", {{"Gone", "X", L + "Gone.mp3"}, {"Beyonce", "Halo", L + "Gone Halo.mp4"}}},
        // A length below zero; an unmeasured length or 0 is no fault.
        {"unreadable", {{"B", "Broken", L + "Broken.mp4"}, {"T", "TB", L + "Tiny Bad.mp3"}}},
        // Under 153600 bytes, not a .cdg; 153600 itself, 0 and an unknown size are not tiny.
        {"tiny", {{"S", "Small", L + "Small.ogg"}, {"T", "TB", L + "Tiny Bad.mp3"}}},
        // Only .mp3 counts (.ogg, .wav, .mp4, .cdg never do).
        {"audio_no_cdg",
         {{"A", "Song", L + "A - Song.mp3"}, {"E", "Edge", L + "Edge.mp3"}, {"T", "TB", L + "Tiny Bad.mp3"}}},
        // Same song once folded (case, accents, punctuation) and the same size; a blank artist,
        // size 0 or another size makes no copy.
        {"dupes",
         {{"Beyonce", "HALO", L + "Beyonce - HALO.mp4"}, {"Beyoncé", "Halo!", L + "sub/Beyoncé - Halo.mp4"}}},
        // Inside a library folder and still there: not beside it ("lib2"), outside it, or gone.
        {"bad_zip", {{"", "Bad.zip", L + "sub/Bad.zip"}}},
        // Top-down from the root as configured; a partner of another kind or in another folder
        // does not count, partners match in any letter case, and the folder link is not followed.
        {"cdg_no_audio",
         {{"", "Blue Harbour", L + "Blue Harbour.CDG"},
          {"", "Clip", L + "sub/Clip.cdg"},
          {"", "Far", L + "sub/deeper/Far.cdg"}}},
    };
    for (const auto& e : expected) EXPECT_EQ(res.records(QString::fromUtf8(e.key)), e.records) << e.key;

    EXPECT_EQ(run.progress,
              (QStringList{"Checking 16 songs...", "Looking for CDGs without audio in " + h.roots[0] + "...",
                           "Looking for CDGs without audio in " + h.roots[1] + "..."}));
}

TEST(HealthWorker, LoneCdgsAreOnlyPlainFiles) {
    const QString db_path = new_db();
    auto con = db::connect(db_path);
    const test::HealthLibrary h = test::make_health_library(test::make_temp_dir(QStringLiteral("health-special")), *con);
    const QString L = h.lib + QLatin1Char('/');
    test::make_special_files(h.lib, QStringLiteral(".cdg"));
    test::make_special_files(L + QStringLiteral("sub"), QStringLiteral(".cdg"));

    const Emitted run = check(db_path, h.roots);
    ASSERT_EQ(run.done.size(), 1);
    QStringList lone;
    for (const HealthRecord& r : run.done.front().records(QStringLiteral("cdg_no_audio"))) lone << r.path;
    lone.sort();
    EXPECT_EQ(lone, (QStringList{L + "Blue Harbour.CDG", L + "locked.cdg", L + "sub/Clip.cdg",
                                 L + "sub/deeper/Far.cdg", L + "sub/locked.cdg"}));
}

TEST(HealthWorker, FoldsTheLibraryFolderBeforeTellingWhatLiesInside) {
    const QString cwd = QDir::currentPath();
    const struct {
        QString folder, key;
    } cases[] = {
        {"/k/songs", "/k/songs/"}, {"/k/songs/", "/k/songs/"}, {"/k//songs/./x/..", "/k/songs/"}, {"/", "/"},
        {"/K/Songs", "/K/Songs/"},  // letter case counts here
        {"rel", cwd + "/rel/"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::library_tools::root_key(c.folder), c.key) << c.folder.toStdString();
    EXPECT_EQ(ui::library_tools::path_key("/k//songs/../songs/a.zip"), "/k/songs/a.zip");
}

TEST(HealthWorker, SaysHowFarItGotEveryTwoThousandRows) {
    const QString db_path = new_db();
    {
        auto con = db::connect(db_path);
        SQLite::Transaction tx(*con);
        for (int i = 0; i < 4001; ++i)
            test::add_song_row(*con, QStringLiteral("/nowhere/%1.mp3").arg(i), "A", QString::number(i), 1.0, 200000);
        tx.commit();
    }
    const Emitted run = check(db_path, {"/nowhere/a", "/nowhere/b"});
    EXPECT_EQ(run.progress,
              (QStringList{"Checking 4,001 songs...", "Checking songs... 2,000 of 4,001",
                           "Checking songs... 4,000 of 4,001", "Looking for CDGs without audio in /nowhere/a...",
                           "Looking for CDGs without audio in /nowhere/b..."}));
    ASSERT_EQ(run.done.size(), 1);
    EXPECT_EQ(run.done.front().keys(), QStringList{"missing"});
    EXPECT_EQ(run.done.front().records("missing").size(), 4001);

    // Nothing stored and no folders: one text and an empty result.
    const Emitted empty = check(new_db(), {});
    EXPECT_EQ(empty.progress, QStringList{"Checking 0 songs..."});
    ASSERT_EQ(empty.done.size(), 1);
    EXPECT_TRUE(empty.done.front().empty());
}

TEST(HealthWorker, ADatabaseWithoutSongsEndsWithTheErrorAlone) {
    const QString db_path = new_db();
    db::connect(db_path)->exec("DROP TABLE songs");
    log::setup_logging(config::LOG_DIR());
    const Emitted run = check(db_path, {test::make_temp_dir(QStringLiteral("health-err"))});
    EXPECT_TRUE(run.progress.isEmpty());
    ASSERT_EQ(run.done.size(), 1);
    const HealthResult& res = run.done.front();
    EXPECT_EQ(res.keys(), QStringList{"_error"});
    EXPECT_EQ(res.records("_error"), (QList<HealthRecord>{{"", "no such table: songs", ""}}));
    EXPECT_TRUE(test::read_log().contains(" velmora.ui.library_tools: health check\n"));
    log::shutdown_logging();
}

TEST(HealthWorker, AStoppedCheckEndsWithoutAResult) {
    const QString db_path = new_db();
    {
        auto con = db::connect(db_path);
        SQLite::Transaction tx(*con);
        for (int i = 0; i < 10; ++i)
            test::add_song_row(*con, QStringLiteral("/nowhere/%1.mp3").arg(i), "A", QString::number(i), 1.0, 200000);
        tx.commit();
    }
    HealthWorker w(db_path, {});
    int done = 0;
    QObject::connect(&w, &HealthWorker::done, [&done](const HealthResult&) { ++done; });
    bool started = false;
    QObject::connect(&w, &HealthWorker::progress, [&](const QString&) {
        if (!started) w.stop();
        started = true;
    });
    w.run();
    EXPECT_TRUE(started);
    EXPECT_EQ(done, 0);
}
}  // namespace VELMORA_UNITY_ID
