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
#include "tests/support/song_files.h"
#include "velmora/backup/owned_archives.h"
#include "velmora/backup/util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>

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

// Automatic backups prune this profile's own automatic archives, the first written first:
// neither the date in a name nor a file's time decides, and nothing else in the folder goes or
// counts, however new its name or time says it is (a clock that once ran ahead, another host's
// archives, files planted there).
TEST_F(Archive, AutomaticBackupsPruneTheirOwnArchivesInTheOrderWritten) {
    config::Settings settings;
    settings.set("backup_folder", folder.toStdString());
    QStringList own;
    for (int i = 0; i < 30; ++i) {
        clock = WHEN.addSecs(60 * i);
        own << backup::make_backup(settings, true, "on close");
        set_mtime(own.last(), WHEN.addDays(-i));  // their file times run backwards
    }
    // A renamed archive of this profile's still takes part.
    const QString renamed = config::join(folder, "Velmora Host Backup old (auto).zip");
    ASSERT_TRUE(QFile::rename(own[1], renamed));
    own[1] = renamed;
    for (int i = 1; i <= 30; ++i) {
        const QString p = test::write_file(
            config::join(folder, QStringLiteral("Velmora Host Backup 2031-01-%1 1200 (auto).zip").arg(i, 2, 10, QLatin1Char('0'))), "x");
        set_mtime(p, WHEN.addDays(400));
    }
    // Another host's archive, marked as its own and newer than anything.
    const QString theirs = config::join(folder, "Velmora Host Backup 2024-05-01 2000 (auto).zip");
    ASSERT_TRUE(test::write_zip(theirs, {{"READ ME.txt", "theirs"}}, false,
                                backup::mark_comment({"0f0f0f0f-1111-2222-3333-444455556666", 9'000'000'000'000})));
    const QString stuck = config::join(folder, "Velmora Host Backup stuck (auto).zip");
    QDir().mkpath(config::join(stuck, "inside"));
    // Entries no look at an archive may open: a pipe would hold it for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(config::join(folder, "Velmora Host Backup pipe (auto).zip")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", config::join(folder, "Velmora Host Backup zero (auto).zip")));
    for (const char* other : {"Velmora Host Backup 2023-01-01 1000.zip", "Velmora Host Backup 2023-01-01 1000 (auto).zip.part",
                              "Velmora Host Backup (auto).zip", "notes.txt"})
        set_mtime(test::write_file(config::join(folder, other), "x"), WHEN.addDays(-90));
    const QStringList untouched = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    clock = WHEN.addSecs(60 * 30);
    const QString made = backup::make_backup(settings, true, "before New Night");

    QStringList gone;
    for (const QString& name : untouched)
        if (!QFileInfo::exists(config::join(folder, name))) gone << name;
    EXPECT_EQ(gone, QStringList{QFileInfo(own[0]).fileName()});
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_EQ(read_zip(theirs)[0].data, "theirs");
    settings.flush();
    EXPECT_EQ(config::Settings(config::SETTINGS_PATH())["last_backup_at"], double(clock.toMSecsSinceEpoch()) / 1000.0);

    // The archive just written stays whatever the folder holds; on demand never prunes.
    for (int i = 0; i < 5; ++i) {
        clock = WHEN.addSecs(60 * (31 + i));
        EXPECT_TRUE(QFileInfo::exists(backup::make_backup(settings, true, "on close")));
    }
    EXPECT_EQ(backup::own_archives(folder, "Velmora Host Backup ", " (auto).zip").size(), backup::AUTO_KEEP);
    const qsizetype before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    clock = WHEN.addSecs(60 * 40);
    backup::make_backup(settings);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), before + 1);
}

// A name something else holds (another host's archive in a shared folder, a folder, a link,
// any file) is never written over: the archive takes the minute's next name.
TEST_F(Archive, ANameSomethingElseHoldsIsNeverReplaced) {
    QDir().mkpath(folder);
    const QString first = config::join(folder, backup::archive_name(WHEN, true));
    const QString second = config::join(folder, backup::archive_name(WHEN, true, 2));
    EXPECT_EQ(QFileInfo(second).fileName(), "Velmora Host Backup 2024-05-03 2130 (2) (auto).zip");
    EXPECT_EQ(backup::archive_name(WHEN, false, 3), "Velmora Host Backup 2024-05-03 2130 (3).zip");
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"another host's archive",
         [&] { test::write_zip(first, {{"READ ME.txt", "theirs"}}, false, backup::mark_comment({"0f0f0f0f-1111-2222-3333-444455556666", 1})); }},
        {"a file that isn't an archive", [&] { test::write_file(first, "the host's own notes"); }},
        {"a folder", [&] { QDir().mkpath(first + "/inside"); }},
        {"a link that leads nowhere", [&] { QFile::link(config::join(folder, "gone"), first); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        const QFileInfo planted(first);
        const QByteArray bytes = planted.isFile() ? read_bytes(first) : QByteArray();
        EXPECT_EQ(backup::write_backup(folder, true, "on close"), second);
        EXPECT_EQ(QFileInfo(first).isSymLink(), planted.isSymLink());
        EXPECT_EQ(QFileInfo(first).isDir(), planted.isDir());
        if (planted.isFile()) {
            EXPECT_EQ(read_bytes(first), bytes);
        }
        EXPECT_EQ(read_zip(second).size(), 3);
        // The next backup of the minute replaces this profile's own archive under that name.
        EXPECT_EQ(backup::write_backup(folder, true, "on close"), second);
        QFile::remove(second);
        std::filesystem::remove_all(backup::detail::fs_path(first));
    }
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

    // Written whole, but every name of the minute is someone else's: the move fails, and the
    // half-way file goes with it.
    test::open_show_db(config::DB_PATH());
    QStringList taken;
    for (int n = 1; n < 100; ++n) taken << QFileInfo(test::write_file(config::join(folder, backup::archive_name(WHEN, false, n)), "x")).fileName();
    taken.sort();
    EXPECT_THROW(backup::make_backup(settings), OSError);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), taken);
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

// What a job's note says it made of a file: its identity.
QString made_by(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return QStringLiteral("made %1 %2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
}

// A job folder as a kill leaves it: its copy, and the note of its partial archive.
void leave_job(const QString& name, const QString& partial, const QString& made) {
    const QString job = config::join(backup::work_root(), name);
    test::write_file(config::join(job, "velmorahost.db"), "copy");
    test::write_file(config::join(job, "partial-archive"), (made.isEmpty() ? partial : partial + "\n" + made).toUtf8());
}

// What cut-short jobs left goes with the next finished backup (the start sweeps the same way):
// job folders with the partial archives they made, wherever those are. Only what a job made goes:
// a partial archive no note names (another host's being written in a shared folder, one an older
// version left) stays, and so does a file at the name a note gives that the job didn't make.
TEST_F(Archive, AFinishedBackupSweepsWhatCutShortOnesLeft) {
    QDir().mkpath(folder);
    const QString elsewhere = test::make_temp_dir("documents-fallback");
    // A job a kill left, with the partial archive it made in another folder (the close's
    // fallback) and the zip library's temporaries beside it (libzip 1.7's name, and 1.11's).
    const QString far_partial = test::write_file(config::join(elsewhere, ".Velmora Host Backup 2024-05-01 2000 (auto).zip.part"), "");
    test::write_file(far_partial + ".a1B2c3", "zip library's own");
    test::write_file(far_partial + ".k3x9q0.part", "zip library's own");
    leave_job("job-0123456789abcdef", far_partial, made_by(far_partial));
    // A job cut short before it made its partial archive, whose name another host's holds.
    const QString held = test::write_file(config::join(folder, ".Velmora Host Backup 2024-05-02 1900 (auto).zip.part"), "theirs");
    leave_job("job-00000000000000aa", held, QString());
    // A note that names a file no backup makes is no reason to remove it.
    const QString host_file = test::write_file(config::join(elsewhere, "taxes.xlsx"), "host's");
    leave_job("job-fedcba9876543210", host_file, made_by(host_file));
    // Partial archives no note names, the first at the very name this backup writes under.
    const QStringList unnamed{".Velmora Host Backup 2024-05-03 2130.zip.part", ".Velmora Host Backup 2024-05-02 2000.zip.part.Zz9Yy8",
                              "Velmora Host Backup 2024-05-02 2100 (auto).zip.part"};
    for (const QString& name : unnamed) test::write_file(config::join(folder, name), "theirs");
    const QStringList kept{"Velmora Host Backup 2024-05-01 2000.zip", "notes.txt", ".hidden-by-the-host"};
    for (const QString& name : kept) test::write_file(config::join(folder, name), "kept");
    // A backup being written now, by this process.
    backup::BackupWork writing;
    const QString writing_partial = writing.make_partial(config::join(folder, "Velmora Host Backup 2024-05-03 2129.zip"));
    EXPECT_EQ(writing_partial, backup::partial_path(config::join(folder, "Velmora Host Backup 2024-05-03 2129.zip")));

    const QString made = backup::write_backup(folder, false, QString());

    QStringList expected = kept + unnamed;
    expected << QFileInfo(made).fileName() << QFileInfo(writing_partial).fileName() << QFileInfo(held).fileName();
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    for (const QString& name : unnamed + QStringList{QFileInfo(held).fileName()})
        EXPECT_EQ(read_bytes(config::join(folder, name)), "theirs") << name.toStdString();
    EXPECT_EQ(read_zip(made).size(), 3);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"taxes.xlsx"});
    EXPECT_EQ(QDir(backup::work_root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);  // `writing`'s
    // Every temporary of a backup is this user's only, whatever the process's mask.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(writing_partial).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The record of which archives are this profile's is written through a temporary that is this
// user's only from its creation; the one a kill left mid-write is gone at the next start, and the
// next backup writes the record again.
TEST_F(Archive, TheOwnersRecordIsPrivateAndWhatAKillLeftOfItGoesAtTheNextStart) {
    const mode_t mask = ::umask(022);
    const QString part = backup::record_part_path();
    test::write_file(part, "{\"profile\": \"cut sh");  // a rewrite cut short
    ::chmod(QFile::encodeName(part).constData(), 0644);
    const QString first = backup::write_backup(folder, true, QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(part).path() + "/backup-owner.json").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    test::write_file(part, "{\"profile\": \"cut sh");
    backup::sweep_start_leftovers();
    EXPECT_FALSE(QFileInfo::exists(part));
    const std::optional<backup::ArchiveMark> mark = backup::own_mark(first);
    ASSERT_TRUE(mark);
    EXPECT_GT(backup::new_mark().serial, mark->serial);
    EXPECT_FALSE(QFileInfo::exists(part));
    ::umask(mask);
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
