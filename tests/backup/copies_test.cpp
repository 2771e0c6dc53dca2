/*
 * Runs the day's database copy, the plain copy beneath it and the row counts against a real SQLite
 * database in a test profile. Most tests fill the live database, plant files in the backups
 * folder, make a copy, then check which names remain and how many singers and songs the copy
 * holds. The daily tests depend on a pinned clock, since today's file name comes from it. Counts
 * stand in for content, so each test picks numbers that tell the right source or moment from a
 * wrong one.
 */
#include "velmora/backup/copies.h"
#include "velmora/backup/machine.h"
#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Hidden files are listed too, so a leftover such as ".velmorahost-20250314.db.part" would break
// the expected list or size.
QStringList backup_names() {
    return QDir(backup::backups_folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Songs are added per singer: 3 singers with 2 songs each count as {3, 6}.
void fill_live_db(int singers, int songs_each) {
    auto con = test::open_show_db(config::DB_PATH());
    for (int s = 0; s < singers; ++s) {
        qint64 id = test::add_singer(*con, QStringLiteral("Singer %1").arg(s));
        for (int i = 0; i < songs_each; ++i) test::add_song(*con, id, QStringLiteral("Song %1").arg(i));
    }
}

// Daily copies for 1 to `days` March 2025.
void write_march_copies(int days, const QByteArray& content) {
    // The day is padded to two digits (3 gives velmorahost-20250303.db), so sorting by name is
    // also sorting by date.
    for (int day = 1; day <= days; ++day) {
        test::write_file(config::join(backup::backups_folder(),
                                      QStringLiteral("velmorahost-202503%1.db").arg(day, 2, 10, QLatin1Char('0'))),
                         content);
    }
}

class DailyCopy : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        // Five seconds into 14 March 2025, so today's copy is velmorahost-20250314.db and sorts
        // after every copy planted for early March.
        backup::set_clock([] { return QDateTime(QDate(2025, 3, 14), QTime(0, 0, 5)); });
    }
    void TearDown() override { log::shutdown_logging(); }
};

}  // namespace

TEST_F(DailyCopy, WithoutADatabaseNothingIsMade) {
    backup::backup_db();
    EXPECT_FALSE(QFileInfo::exists(backup::backups_folder()));
}

TEST_F(DailyCopy, CopiesTodayAndKeepsTheNewestSevenByName) {
    fill_live_db(3, 2);
    const QString folder = backup::backups_folder();
    write_march_copies(9, "old");
    // Fits the daily copies' name pattern without a date, so it takes one of the seven places.
    test::write_file(QDir(folder).filePath("velmorahost-notes.db"), "notes");
    // Older than every daily copy, but its prefix keeps it out of both the count and the pruning.
    test::write_file(QDir(folder).filePath("before-restore-20250101-120000.db"), "kept");
    // Left by a copy that was cut short: neither a daily copy nor in the way of today's.
    test::write_file(QDir(folder).filePath(".velmorahost-20250314.db.part"), "cut short");
    // SQLite looks for a rollback journal at the database's name plus "-journal", so a stale one
    // could be taken as belonging to a new copy written under the same partial name.
    test::write_file(QDir(folder).filePath(".velmorahost-20250314.db.part-journal"), "stale journal");

    backup::backup_db();

    // Eleven daily copies by name (nine dated, today's, "notes" sorting last): the four oldest go.
    EXPECT_EQ(backup_names(), (QStringList{"before-restore-20250101-120000.db", "velmorahost-20250305.db", "velmorahost-20250306.db",
                                           "velmorahost-20250307.db", "velmorahost-20250308.db",
                                           "velmorahost-20250309.db", "velmorahost-20250314.db",
                                           "velmorahost-notes.db"}));
    const QString today = QDir(folder).filePath("velmorahost-20250314.db");
    EXPECT_EQ(backup::counts(today), (backup::Counts{3, 6}));
}

TEST_F(DailyCopy, ASecondStartOnTheSameDayDoesNothing) {
    fill_live_db(1, 1);
    const QString folder = backup::backups_folder();
    write_march_copies(9, "old");
    test::write_file(QDir(folder).filePath("velmorahost-20250314.db"), "made earlier today");

    backup::backup_db();

    // Nine planted copies and today's make ten, over the limit of seven: when today's copy exists,
    // nothing is pruned either.
    EXPECT_EQ(backup_names().size(), 10);
    EXPECT_EQ(test::read_text(QDir(folder).filePath("velmorahost-20250314.db")), "made earlier today");
}

TEST_F(DailyCopy, AFailedCopyLeavesNoFileAndIsTriedAgain) {
    test::write_file(config::DB_PATH(), QByteArray(8192, 'x'));  // not a database
    const QString folder = backup::backups_folder();
    write_march_copies(7, "good");

    backup::backup_db();

    QStringList names = backup_names();
    // The failure is logged, not thrown, and costs no older copy: all seven good ones stay and no
    // partial file joins them.
    EXPECT_EQ(names.size(), 7) << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains("velmorahost-20250314.db"));
    EXPECT_TRUE(test::read_log().contains("ERROR [MainThread] root: Database backup failed\n"));

    QFile::remove(config::DB_PATH());
    fill_live_db(2, 1);
    backup::backup_db();
    EXPECT_EQ(backup::counts(QDir(folder).filePath("velmorahost-20250314.db")), (backup::Counts{2, 2}));
    // The retry makes an eighth copy, so the oldest goes and seven remain.
    EXPECT_EQ(backup_names().size(), 7) << backup_names().join(", ").toStdString();
}

// Started before the start-up writes and made on a worker while it does, the day's copy holds the
// database as it was when it was started.
TEST_F(DailyCopy, HoldsTheDatabaseAsItWasWhenStarted) {
    fill_live_db(2, 1);
    const std::function<void()> copy = backup::start_daily_copy();
    ASSERT_TRUE(copy);
    {
        // These rows are written after the copy was started but before it runs: the live database
        // goes from {2, 2} to {3, 5}, while the copy must still show {2, 2}.
        auto con = test::open_show_db(config::DB_PATH());
        const qint64 late = test::add_singer(*con, QStringLiteral("Late"));
        for (int i = 0; i < 3; ++i) test::add_song(*con, late, QStringLiteral("Song %1").arg(i));
    }
    std::thread(copy).join();
    EXPECT_EQ(backup::counts(QDir(backup::backups_folder()).filePath("velmorahost-20250314.db")), (backup::Counts{2, 2}));
    EXPECT_EQ(backup::counts(config::DB_PATH()), (backup::Counts{3, 5}));
    // With today's copy in place there is nothing to run, so the returned function is empty.
    EXPECT_FALSE(backup::start_daily_copy());
}

TEST(CopyDb, ReplacesTheDestinationWithTheLiveDatabaseIncludingItsLog) {
    auto live = test::open_show_db(config::DB_PATH());
    // Without automatic checkpoints the new rows stay in the write-ahead log while this connection
    // is open, so copying the main file alone would miss them.
    live->exec("PRAGMA wal_autocheckpoint=0");
    qint64 id = test::add_singer(*live, "Ann");
    test::add_song(*live, id, "In the log only");

    const QString dest = config::join(test::make_temp_dir(), "copy.db");
    {
        // Five other singers in the destination tell replacing from merging: only a full
        // replacement gives {1, 1}.
        auto other = test::open_show_db(dest);
        for (int i = 0; i < 5; ++i) test::add_singer(*other, QStringLiteral("Other %1").arg(i));
    }
    backup::_copy_db(dest);
    EXPECT_EQ(backup::counts(dest), (backup::Counts{1, 1}));
}

TEST(CopyDb, EachCommittedChangeIsCopiedWholeOrNotAtAll) {
    auto setup = test::open_show_db(config::DB_PATH());
    const qint64 id = test::add_singer(*setup, "Ann");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        auto con = test::open_show_db(config::DB_PATH());
        while (!stop) {
            // Both songs go in under one transaction, so every committed state has an even number
            // of songs and an odd count would mean a copy caught half a change.
            SQLite::Transaction tx(*con);
            for (int i = 0; i < 2; ++i) test::add_song(*con, id, "pair");
            tx.commit();
        }
    });
    const QString dir = test::make_temp_dir();
    for (int i = 0; i < 20; ++i) {
        const QString dest = config::join(dir, QStringLiteral("copy%1.db").arg(i));
        backup::_copy_db(dest);
        EXPECT_EQ(backup::counts(dest).history % 2, 0);
    }
    // The writer loops until this is set, so it must come before the join.
    stop = true;
    writer.join();
}

TEST(Counts, CountsAShowDatabaseAndRefusesAnythingElse) {
    {
        auto con = test::open_show_db(config::DB_PATH());
        qint64 a = test::add_singer(*con, "Ann");
        test::add_singer(*con, "Bob");
        test::add_song(*con, a);
    }
    EXPECT_EQ(backup::counts(), (backup::Counts{2, 1}));

    const QString dir = test::make_temp_dir();
    const QString text_file = test::write_file(config::join(dir, "notes.db"), "just some text, not a database at all");
    const QString no_history = config::join(dir, "singers-only.db");
    // A valid SQLite file with singers but no song history: being readable as a database isn't
    // enough to be counted.
    SQLite::Database(no_history.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE singers (id INTEGER PRIMARY KEY, name TEXT)");
    for (const QString& path : {text_file, no_history, config::join(dir, "missing.db")}) {
        EXPECT_THROW(backup::counts(path), DatabaseError) << path.toStdString();
    }
    // Counting must not create the file it was asked about, which SQLite does when opened with its
    // create flag.
    EXPECT_FALSE(QFileInfo::exists(config::join(dir, "missing.db")));
}
}  // namespace VELMORA_UNITY_ID
