#include "velmora/backup/archive.h"
#include "velmora/backup/history_csv.h"
#include "velmora/backup/leftovers.h"
#include "velmora/backup/machine.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "tests/support/full_disk.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include <sys/stat.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const QDateTime WHEN(QDate(2024, 5, 3), QTime(21, 30, 0));

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Member {
    QString name;
    int method;
    QByteArray data;
};

QList<Member> read_zip(const QString& path) {
    QList<Member> out;
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.append({QString::fromUtf8(st.name), int(st.comp_method), data});
    }
    zip_discard(z);
    return out;
}

QStringList names_of(const QList<Member>& members) {
    QStringList names;
    for (const Member& m : members) names << m.name;
    return names;
}

void set_mtime(const QString& path, const QDateTime& when) {
    const auto delta = std::chrono::milliseconds(when.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    std::filesystem::last_write_time(std::filesystem::path(path.toStdString()),
                                     std::filesystem::file_time_type::clock::now() + delta);
}

class Archive : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        backup::set_clock([this] { return clock; });
        docs = test::make_temp_dir("docs");
        backup::set_documents_dir([this] { return docs; });
        folder = config::join(test::make_temp_dir("archives"), "Backups");
        auto con = test::open_show_db(config::DB_PATH());
        const qint64 ann = test::add_singer(*con, "Ann");
        test::add_singer(*con, "Bob");
        for (int i = 0; i < 3; ++i) test::add_song(*con, ann, QStringLiteral("Song %1").arg(i));
    }
    void TearDown() override { log::shutdown_logging(); }
    QDateTime clock = WHEN;
    QString docs;
    QString folder;
};

}  // namespace

TEST(ReadMe, LinesInEnglishWithGroupedNumbers) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString tail =
        "\n"
        "To restore everything: Velmora Host > Show > Backups > Restore From Backup, then pick this .zip file.\n"
        "singer-history.csv opens in Excel, and can also be brought into Velmora Host on another computer with "
        "Show > Import Singer History.\n";
    const QString version = "Program version " + config::APP_VERSION();
    struct Case {
        QDateTime when;
        QString reason;
        qint64 singers, songs;
        QString head;
    };
    const Case cases[] = {
        {WHEN, "", 0, 0, "Velmora Host backup - Friday May 03, 2024 09:30 PM\n" + version + "\n\n0 singers, 0 songs in their history.\n"},
        {QDateTime(QDate(2025, 1, 5), QTime(0, 5)), "on close", 1234, 1234567,
         "Velmora Host backup - Sunday January 05, 2025 12:05 AM\n" + version + " - on close\n\n1,234 singers, 1,234,567 songs in their history.\n"},
        {QDateTime(QDate(2024, 12, 30), QTime(12, 0)), "before New Night", 999, 1000,
         "Velmora Host backup - Monday December 30, 2024 12:00 PM\n" + version + " - before New Night\n\n999 singers, 1,000 songs in their history.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(backup::readme_text(c.when, c.reason, c.singers, c.songs), c.head + tail);
    QLocale::setDefault(QLocale::c());
}

TEST_F(Archive, HoldsTheDatabaseHistorySettingsAndReadMeInOrder) {
    config::Settings settings;
    settings.set("backup_folder", folder.toStdString());
    ASSERT_TRUE(settings.save());
    const QByteArray settings_file = read_bytes(config::SETTINGS_PATH());
    clock = WHEN.addSecs(42);

    const QString path = backup::make_backup(settings);

    EXPECT_EQ(path, config::join(folder, "Velmora Host Backup 2024-05-03 2130.zip"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Velmora Host Backup 2024-05-03 2130.zip"});
    const QList<Member> members = read_zip(path);
    ASSERT_EQ(names_of(members), (QStringList{"velmorahost.db", "singer-history.csv", "settings.json", "READ ME.txt"}));
    for (const Member& m : members) EXPECT_EQ(m.method, ZIP_CM_DEFLATE) << m.name.toStdString();

    const QString copy = test::write_file(config::join(test::make_temp_dir(), "copy.db"), members[0].data);
    EXPECT_EQ(backup::counts(copy), (backup::Counts{2, 3}));
    const QString csv = config::join(test::make_temp_dir(), "h.csv");
    backup::export_history_csv(csv);
    EXPECT_EQ(members[1].data, read_bytes(csv));
    EXPECT_EQ(members[2].data, settings_file);
    EXPECT_EQ(QString::fromUtf8(members[3].data), backup::readme_text(clock, "", 2, 3));

    const double stamp = double(clock.toMSecsSinceEpoch()) / 1000.0;
    settings.flush();
    EXPECT_EQ(config::Settings()["last_backup_at"], stamp);
    EXPECT_TRUE(test::read_log().contains("INFO [MainThread] velmora.backup: Backup written: " + path + "\n"));
}

TEST_F(Archive, AutomaticArchivesAreNamedApartAndSameKindSameMinuteReplaces) {
    config::Settings settings;  // no settings file on disk
    settings.set("backup_folder", folder.toStdString());

    const QString automatic = backup::make_backup(settings, true, "on close");
    EXPECT_EQ(QFileInfo(automatic).fileName(), "Velmora Host Backup 2024-05-03 2130 (auto).zip");
    const QList<Member> members = read_zip(automatic);
    EXPECT_EQ(names_of(members), (QStringList{"velmorahost.db", "singer-history.csv", "READ ME.txt"}));
    EXPECT_TRUE(QString::fromUtf8(members.last().data).contains("\nProgram version " + config::APP_VERSION() + " - on close\n"));

    backup::make_backup(settings);
    test::add_singer(*test::open_show_db(config::DB_PATH()), "Carl");
    const QString again = backup::make_backup(settings);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    const QString copy = test::write_file(config::join(test::make_temp_dir(), "copy.db"), read_zip(again)[0].data);
    EXPECT_EQ(backup::counts(copy).singers, 3);
}

TEST_F(Archive, AutomaticBackupsPruneTheOldestAutomaticArchivesByAge) {
    QDir().mkpath(folder);
    // Dated names run against their ages: the age decides.
    for (int i = 0; i < 30; ++i) {
        const QString p = test::write_file(
            config::join(folder, QStringLiteral("Velmora Host Backup 2024-04-%1 2000 (auto).zip").arg(30 - i, 2, 10, QLatin1Char('0'))), "a");
        set_mtime(p, WHEN.addDays(-40 + i));
    }
    set_mtime(test::write_file(config::join(folder, "Velmora Host Backup old (auto).zip"), "o"), WHEN.addDays(-60));
    const QString stuck = config::join(folder, "Velmora Host Backup stuck (auto).zip");
    QDir().mkpath(config::join(stuck, "inside"));
    set_mtime(stuck, WHEN.addDays(-70));
    for (const char* other : {"Velmora Host Backup 2023-01-01 1000.zip", "Velmora Host Backup 2023-01-01 1000 (auto).zip.part",
                              "Velmora Host Backup (auto).zip", "notes.txt"})
        set_mtime(test::write_file(config::join(folder, other), "x"), WHEN.addDays(-90));
    const QStringList untouched = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    config::Settings settings;
    settings.set("backup_folder", folder.toStdString());
    const QString made = backup::make_backup(settings, true, "before New Night");

    QStringList gone;
    for (const QString& name : untouched)
        if (!QFileInfo::exists(config::join(folder, name))) gone << name;
    // A partial archive an older version's cut-short run left goes too.
    EXPECT_EQ(gone, (QStringList{"Velmora Host Backup 2023-01-01 1000 (auto).zip.part",
                                 "Velmora Host Backup 2024-04-30 2000 (auto).zip", "Velmora Host Backup old (auto).zip"}));
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_TRUE(QFileInfo(stuck).isDir());
    settings.flush();
    EXPECT_EQ(config::Settings(config::SETTINGS_PATH())["last_backup_at"], double(WHEN.toMSecsSinceEpoch()) / 1000.0);

    // On demand never prunes, however many automatic archives there are.
    for (int i = 0; i < 5; ++i)
        set_mtime(test::write_file(config::join(folder, QStringLiteral("Velmora Host Backup x%1 (auto).zip").arg(i)), "x"), WHEN.addDays(-100));
    const qsizetype before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    clock = WHEN.addSecs(60);
    backup::make_backup(settings);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), before + 1);
}

TEST_F(Archive, TheDefaultFolderIsInDocuments) {
    const QString expected = config::join(docs, "Velmora Host Backups");
    EXPECT_EQ(backup::default_dir(), expected);
    EXPECT_FALSE(QFileInfo::exists(expected));
    for (const json::Json& value : {json::Json(nullptr), json::Json("")}) {
        config::Settings settings;
        if (!value.is_null()) settings.set("backup_folder", value);
        EXPECT_EQ(backup::backup_dir(settings), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
    }
    config::Settings settings;
    EXPECT_EQ(QFileInfo(backup::make_backup(settings)).absolutePath(), expected);
}

TEST_F(Archive, AFailedBackupLeavesNoArchiveAndKeepsTheLastTime) {
    const QString blocker = test::write_file(config::join(test::make_temp_dir(), "a-file"), "x");
    config::Settings settings;
    settings.set("backup_folder", config::join(blocker, "Backups").toStdString());
    EXPECT_THROW(backup::make_backup(settings), OSError);

    settings.set("backup_folder", folder.toStdString());
    QFile::remove(config::DB_PATH());
    EXPECT_THROW(backup::make_backup(settings), OperationalError);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(settings["last_backup_at"], 0);

    // Written whole, but the archive's name is taken by a folder: the move fails, and the
    // half-way file goes with it.
    test::open_show_db(config::DB_PATH());
    const QString taken = backup::archive_name(WHEN, false);
    ASSERT_TRUE(QDir(folder).mkpath(taken + "/inside"));
    EXPECT_THROW(backup::make_backup(settings), OSError);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{taken});
    EXPECT_EQ(settings["last_backup_at"], 0);
}

TEST_F(Archive, NeverHoldsTheStudioKey) {
    // An older settings file with the key in the clear, backed up before any save moved it out,
    // and again after a link saved it.
    test::write_file(config::SETTINGS_PATH(), R"({"studio_key": "sk-old", "volume": 40})");
    config::Settings settings;
    settings.set("backup_folder", folder.toStdString());
    const QString before = backup::make_backup(settings);
    settings.set("studio_key", "sk-new");
    ASSERT_TRUE(settings.save());
    clock = WHEN.addSecs(120);
    const QString after = backup::make_backup(settings);
    for (const QString& path : {before, after}) {
        const QList<Member> members = read_zip(path);
        ASSERT_EQ(members.size(), 4) << path.toStdString();
        EXPECT_FALSE(members[2].data.contains("studio_key"));
        EXPECT_FALSE(members[2].data.contains("sk-"));
        EXPECT_TRUE(members[2].data.contains("\"volume\": 40"));
    }
    QFile::remove(settings.secret_path());
}

// What cut-short backups left goes with the next finished backup (the start sweeps the same way):
// job folders with the partial archives they name, wherever those are, and the partial archives
// of the backup folder, also those of older versions; what a backup writes now, and everything
// else in the folder, stays.
TEST_F(Archive, AFinishedBackupSweepsWhatCutShortOnesLeft) {
    QDir().mkpath(folder);
    const QString elsewhere = test::make_temp_dir("documents-fallback");
    // A job folder a kill left, naming its partial archive in another folder (the close's fallback).
    const QString job = config::join(backup::work_root(), "job-0123456789abcdef");
    test::write_file(config::join(job, "velmorahost.db"), "copy");
    const QString far_partial = config::join(elsewhere, ".Velmora Host Backup 2024-05-01 2000 (auto).zip.part");
    test::write_file(config::join(job, "partial-archive"), far_partial.toUtf8());
    test::write_file(far_partial, "");
    test::write_file(far_partial + ".a1B2c3", "zip library's own");
    // A note that names a file not ours is no reason to remove it.
    const QString stray_job = config::join(backup::work_root(), "job-fedcba9876543210");
    const QString host_file = test::write_file(config::join(elsewhere, "taxes.xlsx"), "host's");
    test::write_file(config::join(stray_job, "partial-archive"), host_file.toUtf8());
    for (const char* name : {".Velmora Host Backup 2024-05-02 2000.zip.part", ".Velmora Host Backup 2024-05-02 2000.zip.part.Zz9Yy8",
                             "Velmora Host Backup 2024-05-02 2100 (auto).zip.part",
                             "Velmora Host Backup 2024-05-02 2100 (auto).zip.part.Qq1Ww2"})
        test::write_file(config::join(folder, name), "left");
    const QStringList kept{"Velmora Host Backup 2024-05-01 2000.zip", "notes.txt", ".hidden-by-the-host"};
    for (const QString& name : kept) test::write_file(config::join(folder, name), "kept");
    // A backup being written now, by this process.
    backup::BackupWork writing;
    const QString writing_partial = backup::partial_path(config::join(folder, "Velmora Host Backup 2024-05-03 2129.zip"));
    writing.make_partial(writing_partial);

    const QString made = backup::write_backup(folder, false, QString());

    QStringList expected = kept;
    expected << QFileInfo(made).fileName() << QFileInfo(writing_partial).fileName();
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"taxes.xlsx"});
    EXPECT_EQ(QDir(backup::work_root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);  // `writing`'s
    // Every temporary of a backup is this user's only, whatever the process's mask.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(writing_partial).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The host's words for a full disk: which disk, that the show is safe, what to do; nothing of a
// temporary's name or the zip library's wording.
TEST(BackupDiskFull, TheHostIsToldWhichDiskIsFullAndThatTheShowIsSafe) {
    EXPECT_EQ(backup::disk_full_text("/media/stick/Backups"),
              "The disk is full, so the backup couldn't be saved. Your show itself is safe: nothing of it was lost.\n\n"
              "Free some space on the disk that holds:\n/media/stick/Backups\n\nor choose another backup folder "
              "(Show > Backups > Choose Backup Folder), then back up again.");
    EXPECT_EQ(backup::disk_full_line("/media/stick/Backups"),
              "Disk full: the backup wasn't saved - your show is safe. Free some space on the disk that holds "
              "/media/stick/Backups or choose another backup folder");
}

// A backup folder on a full disk: the failure says so, names the folder, and leaves nothing
// behind there or in the program's data folder.
TEST_F(Archive, ABackupOntoAFullDiskSaysSoAndLeavesNothing) {
    QDir().mkpath(folder);
    const test::FullDisk full(folder);
    if (!full.ok()) GTEST_SKIP() << full.why().toStdString();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (bool is_auto : {false, true}) {
        try {
            backup::write_backup(folder, is_auto, "before New Night");
            ADD_FAILURE() << "written on a full disk";
        } catch (const backup::DiskFullError& e) {
            EXPECT_EQ(e.folder(), folder);
            EXPECT_EQ(backup::full_disk_of(std::make_exception_ptr(e)), folder);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(QDir(backup::work_root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
    EXPECT_EQ(backup::full_disk_of(std::make_exception_ptr(OSError(QStringLiteral("Couldn't write")))), QString());
}
}  // namespace VELMORA_UNITY_ID
