// The program's writers on a disk that fills up: the data folder is a small size-limited tmpfs
// mounted by the test (as root; skipped with the reason elsewhere), filled with ballast before
// each write. Each write must fail as a failure, leave what was stored before whole, and work
// again once there is room.

#include "tests/support/deflate_fixtures.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "velmora/backup/archive.h"
#include "velmora/backup/copies.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/silence.h"
#include "velmora/library/zips.h"
#include "velmora/show/manager.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

// The log test at the end picks out its own lines by this name, so lines of other loggers are not
// held to its pattern.
VELMORA_LOGGER(lcFullDisk, "velmora.test.full_disk")

namespace {

QString g_skip;          // why the small disk could not be made
// True only between a successful mount and the teardown, so that the teardown never unmounts a
// folder this suite did not mount.
bool g_mounted = false;

QString data() { return config::DATA_DIR(); }

// Holds the 2 MB disk, mounted once for the suite and shared by its tests. A test stores
// something, calls fill(), tries its writes, then calls make_room() and writes again. Nothing but
// the ballast is cleared between tests, so files left by one are still there for the next in the
// same process.
class FullDisk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (::geteuid() != 0) {
            g_skip = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        // The program's data folder itself becomes the small disk: every writer that keeps its
        // files there meets it, as on a host's full drive.
        const QByteArray where = QFile::encodeName(data());
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0700") != 0) {
            g_skip = QStringLiteral("could not mount a 2 MB tmpfs on %1: %2").arg(data(), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        g_mounted = true;
        // The new tmpfs is empty and hides whatever the folder held before, so the subfolders the
        // writers use are made on it. Logging starts after the mount so that the log file lies on
        // the small disk too.
        for (const QString& dir : {config::LOG_DIR(), config::ZIP_CACHE_DIR(), backup::backups_folder()}) QDir().mkpath(dir);
        log::setup_logging(config::LOG_DIR());
    }
    static void TearDownTestSuite() {
        if (!g_mounted) return;
        // The log is closed before its disk goes away. MNT_DETACH then takes the mount out of the
        // folder tree at once, even if some file on it is still open.
        log::shutdown_logging();
        ::umount2(QFile::encodeName(data()).constData(), MNT_DETACH);
        g_mounted = false;
    }
    void SetUp() override {
        if (!g_skip.isEmpty()) GTEST_SKIP() << g_skip.toStdString();
    }
    // Runs after a failed or skipped test as well, so ballast from a test that stopped halfway
    // does not starve the next one.
    void TearDown() override { make_room(); }

    // Takes every free byte of the small disk.
    static void fill() {
        // Each round writes one file in blocks of 4096 bytes until a write fails or comes back
        // short. With 1.5 MB free, ballast-0 takes about 384 blocks; ballast-1 then gets none and
        // the loop ends. A file that cannot even be created ends it too.
        for (int n = 0;; ++n) {
            const QByteArray path = QFile::encodeName(data() + QStringLiteral("/ballast-%1").arg(n));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) return;
            static const QByteArray chunk(4096, 'x');
            qint64 written = 0;
            while (::write(fd, chunk.constData(), size_t(chunk.size())) == chunk.size()) written += chunk.size();
            ::close(fd);
            if (written == 0) return;
        }
    }
    static void make_room() {
        // Only the ballast goes. Whatever a writer left behind while the disk was full stays in
        // place for the checks that follow.
        for (const QString& f : QDir(data()).entryList({QStringLiteral("ballast-*")}, QDir::Files))
            QFile::remove(data() + QLatin1Char('/') + f);
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot does not escape
    // the checks. A folder that does not exist gives an empty list.
    static QStringList files_in(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }
};

// Opens a second, read-only connection, so it sees what is committed in the file and not what the
// show's own connection may still hold.
QStringList singer_names(const QString& db_path) {
    SQLite::Database con(db_path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(con, "SELECT name FROM singers ORDER BY id");
    QStringList out;
    while (q.executeStep()) out << QString::fromStdString(q.getColumn(0).getString());
    return out;
}

// Returns the first row of SQLite's own check, which is "ok" for a sound file and otherwise the
// first problem found.
QString integrity(const QString& db_path) {
    SQLite::Database con(db_path.toStdString(), SQLite::OPEN_READONLY);
    return QString::fromStdString(con.execAndGet("PRAGMA integrity_check").getString());
}

}  // namespace

TEST_F(FullDisk, ShowChangesFailAsFailuresAndKeepWhatWasCommitted) {
    db::init_db();
    db::ShowDB sdb;
    show::ShowManager show(sdb);
    // The names the database must hold, in order of id. It starts empty, so the test counts on a
    // database without singers after init_db().
    QStringList stored;
    for (const char* name : {"Ann", "Bo", "Cy"}) {
        const qint64 sid = *show.add_singer(QString::fromLatin1(name));
        show.add_song(sid, db::SongRecord{QStringLiteral("/songs/%1.cdg").arg(QLatin1String(name)), {}, {}, {}, {}});
        stored << QString::fromLatin1(name);
    }

    fill();
    // Changes go on until the disk refuses one; that one raises the database's own error.
    std::optional<int> code;
    QString refused, told;
    // The first change after fill() may still succeed, because the database files can have unused
    // room inside blocks they already own. Names of about 80 characters use that up, and 5000
    // rounds bound the loop if no refusal comes.
    for (int i = 0; i < 5000 && !code; ++i) {
        const QString name = QStringLiteral("Singer %1 with a long name to take room %2").arg(i).arg(QString(40, QLatin1Char('x')));
        try {
            show.add_singer(name);
            // Reached only when add_singer() did not throw, so the refused name never gets into
            // the expected list.
            stored << name;
        } catch (const DatabaseError& e) {
            code = e.code();
            refused = name;
            told = QString::fromUtf8(e.what());
        }
    }
    ASSERT_TRUE(code.has_value()) << "the full disk never refused a change";
    EXPECT_EQ(*code, SQLITE_FULL);
    EXPECT_EQ(told, refused + QStringLiteral(" was not added: the disk is full."));
    // What the show holds is what is stored: the refused singer is in neither.
    EXPECT_FALSE(sdb.singer_id_for(refused).has_value());
    EXPECT_EQ(show.rotation().size(), stored.size());

    // A song start refused by the full disk leaves nothing playing.
    const qint64 first = sdb.queue(*sdb.singer_id_for(QStringLiteral("Ann"))).front().id;
    // Whether a start still fits depends on the room left, so both outcomes are accepted: a start
    // that goes through is finished again, and a refusal must leave no playing item.
    try {
        show.start_item(first);
        show.finish_item(false);
    } catch (const DatabaseError&) {
        EXPECT_EQ(show.playing_item(), std::nullopt);
    }

    make_room();
    EXPECT_EQ(integrity(config::DB_PATH()), QStringLiteral("ok"));
    EXPECT_EQ(singer_names(config::DB_PATH()), stored);
    // The same connection writes again once there is room.
    ASSERT_TRUE(show.add_singer(QStringLiteral("After")).has_value());
    EXPECT_EQ(singer_names(config::DB_PATH()).last(), QStringLiteral("After"));
}

TEST_F(FullDisk, SettingsSaveReportsFailureAndKeepsTheFile) {
    config::Settings settings(config::SETTINGS_PATH());
    settings.set("marker", json::Json("before"));
    ASSERT_TRUE(settings.save());
    const QByteArray before = test::read_text(config::SETTINGS_PATH()).toUtf8();

    fill();
    // 200,000 characters need about 49 blocks of 4096 bytes, so the new text cannot slip into the
    // unused end of a block that the ballast could not take.
    settings.set("marker", json::Json(std::string(200000, 'y')));
    EXPECT_FALSE(settings.save());
    EXPECT_EQ(test::read_text(config::SETTINGS_PATH()).toUtf8(), before);
    // The filter keeps every name that contains "settings", so a half-written temporary file of
    // that name beside the real one fails the test.
    EXPECT_EQ(files_in(data()).filter(QStringLiteral("settings")), QStringList{QStringLiteral("settings.json")});

    make_room();
    // The same Settings object is used again, which shows that a failed save does not stop later
    // ones.
    settings.set("marker", json::Json("after"));
    EXPECT_TRUE(settings.save());
    EXPECT_TRUE(test::read_text(config::SETTINGS_PATH()).contains(QStringLiteral("\"after\"")));
}

TEST_F(FullDisk, BackupsThatDoNotFitLeaveNothingThatLooksLikeOne) {
    // The show's own connection stays open, as in the running program.
    db::init_db();
    db::ShowDB sdb;
    show::ShowManager show(sdb);
    for (int i = 0; i < 40; ++i) show.add_singer(QStringLiteral("Singer %1").arg(i));
    // Taken before the disk fills. The live database must still give these counts after the failed
    // backups, and the day's copy must give them once it succeeds.
    const backup::Counts live = backup::counts();
    const QString folder = data() + QStringLiteral("/archives");
    config::Settings settings(config::SETTINGS_PATH());
    const QString day_copy = backup::backups_folder() + QStringLiteral("/velmorahost-") +
                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".db");
    // A copy already made on the same day would make the check for a missing file fail, whatever
    // the backup did on the full disk.
    QFile::remove(day_copy);

    fill();
    // The day's copy is logged, never raised; an archive raises. Neither leaves a file under
    // its final name.
    EXPECT_NO_THROW(backup::backup_db());
    EXPECT_THROW(backup::make_backup(settings, false, QStringLiteral("test"), folder), std::exception);
    EXPECT_FALSE(QFile::exists(day_copy));
    // Only names ending in .zip count at this point, and a folder that was never made passes as
    // well. Leftovers under other names are caught at the end, where the folder must hold exactly
    // the finished archive.
    EXPECT_TRUE(files_in(folder).filter(QRegularExpression(QStringLiteral("\\.zip$"))).isEmpty()) << files_in(folder).join(' ').toStdString();
    EXPECT_EQ(backup::counts(), live);

    make_room();
    backup::backup_db();
    ASSERT_TRUE(QFile::exists(day_copy));
    EXPECT_EQ(backup::counts(day_copy), live);
    const QString archive = backup::make_backup(settings, false, QStringLiteral("test"), folder);
    EXPECT_TRUE(archive.endsWith(QStringLiteral(".zip")));
    EXPECT_GT(QFileInfo(archive).size(), 0);
    // Only the finished files remain.
    EXPECT_EQ(files_in(backup::backups_folder()), QStringList{QFileInfo(day_copy).fileName()});
    EXPECT_EQ(files_in(folder), QStringList{QFileInfo(archive).fileName()});
}

TEST_F(FullDisk, CachesRefuseOrSkipAndKeepTheirFiles) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    const QString songs = test::make_temp_dir(QStringLiteral("songs"));
    // One song for each stage: the first is measured before the disk fills, the second while it is
    // full and the third once there is room. Each call therefore has a new result to save.
    const QString one = test::make_tone(songs + QStringLiteral("/one.mp3"), 1.0, 0.6);
    const QString two = test::make_tone(songs + QStringLiteral("/two.mp3"), 1.0, 0.6, 660);
    const QString three = test::make_tone(songs + QStringLiteral("/three.mp3"), 1.0, 0.6, 880);
    for (const QString& song : {one, two, three}) ASSERT_FALSE(song.isEmpty());
    ASSERT_TRUE(library::silence::measure(ffmpeg, one).has_value());
    const QString silence_file = data() + QStringLiteral("/song_silence.json");
    const QString kept = test::read_text(silence_file);
    ASSERT_FALSE(kept.isEmpty());

    // Method 0 means "stored" in the ZIP format: the bytes lie in the archive uncompressed, so the
    // data, checksum and size all come straight from the input.
    const auto stored = [](const char* name, const QByteArray& bytes) {
        test::ZipMember m;
        m.name = name;
        m.method = 0;
        m.data = bytes;
        m.crc = test::crc32_of(bytes);
        m.size = quint32(bytes.size());
        return m;
    };
    // Unpacking the 300,000-byte member needs about 74 blocks of 4096 bytes, far more than the
    // filled disk can give.
    const QString zip = test::write_zip(songs + QStringLiteral("/Band - Song.zip"),
                                        {stored("Band - Song.mp3", QByteArray(300000, 'a')),
                                         stored("Band - Song.cdg", QByteArray(2400, '\0'))});

    fill();
    // The silence found is still given; only the list could not be saved, and the old list stays.
    EXPECT_TRUE(library::silence::measure(ffmpeg, two).has_value());
    EXPECT_EQ(test::read_text(silence_file), kept);
    // A zipped song is refused with the host's reason and leaves nothing in the cache.
    try {
        library::extract_zip(zip);
        ADD_FAILURE() << "a song was unpacked onto a full disk";
    } catch (const OSError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("disk space"))) << e.message().toStdString();
    }
    // Folders are listed as well as files, so even an empty folder made for the song would count
    // as something left behind.
    EXPECT_TRUE(QDir(config::ZIP_CACHE_DIR()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    make_room();
    ASSERT_TRUE(library::silence::measure(ffmpeg, three).has_value());
    const QString now = test::read_text(silence_file);
    // The result for two.mp3 could not be saved when it was found, yet it is in the file now. It
    // was kept in memory, and the save after three.mp3 wrote both.
    EXPECT_TRUE(now.contains(QStringLiteral("three.mp3")) && now.contains(QStringLiteral("two.mp3"))) << now.toStdString();
}

TEST_F(FullDisk, LogLinesLostToAFullDiskLeaveNoBrokenLine) {
    const QString log_file = config::LOG_DIR() + QStringLiteral("/velmorahost.log");
    log::info(lcFullDisk(), QStringLiteral("before the disk filled"));
    fill();
    // The messages alone come to more than 23,000 bytes, over five blocks of 4096, so they run
    // well past any free end of the log file's last block.
    for (int i = 0; i < 300; ++i) log::info(lcFullDisk(), QStringLiteral("line %1 while full %2").arg(i).arg(QString(60, QLatin1Char('z'))));
    make_room();
    log::info(lcFullDisk(), QStringLiteral("after the disk had room again"));

    // Empty parts are dropped, so the newline that ends the file does not make lines.last() an
    // empty string.
    const QStringList lines = test::read_text(log_file).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.endsWith(QStringLiteral("before the disk filled")); }));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("after the disk had room again"))) << lines.last().toStdString();
    // A whole line has the time, level, thread, logger name and one of the three endings used
    // above. A line cut after 30 of its 60 "z" does not match.
    const QRegularExpression whole(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} [A-Z]+ \\[[^\\]]+\\] [a-z_.]+: .*(filled|full z{60}|room again)$"));
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("velmora.test.full_disk"))) {
            EXPECT_TRUE(whole.match(line).hasMatch()) << "a broken log line: " << line.toStdString();
        }
    }
}
}  // namespace VELMORA_UNITY_ID
