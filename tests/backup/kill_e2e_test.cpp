// Backups killed (kill -9) at random moments while they are written, as Back Up Now, New Night's
// archive and the close's archive write them: the live show stays whole, nothing under an
// archive's own name is anything but a whole archive, every temporary the kill left is
// owner-only, and the sweep every start runs leaves none of them.

#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/song_files.h"
#include "velmora/backup/archive.h"
#include "velmora/backup/copies.h"
#include "velmora/backup/leftovers.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

constexpr int SINGERS = 40;

// Every file and folder under `dir` (hidden ones too) whose mode lets anyone but the owner in.
QStringList open_to_others(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 077) != 0)
            out << QStringLiteral("%1 (%2)").arg(path, QString::number(st.st_mode & 0777, 8));
    }
    return out;
}

// What a backup left that isn't an archive: the job folders, and the hidden or partial files in
// the backup folder.
QStringList leftovers(const QString& folder) {
    QStringList out = QDir(backup::work_root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(u'.') || name.contains(QStringLiteral(".part"))) out << name;
    return out;
}

// An empty string when the archive is whole: every member reads back with its checksum, and its
// database holds the show's singers.
QString whole(const QString& archive) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) return QStringLiteral("doesn't open as a zip (%1)").arg(code);
    QString why;
    const QString db = test::make_temp_dir(QStringLiteral("whole")) + QStringLiteral("/velmorahost.db");
    QFile out(db);
    if (!out.open(QIODevice::WriteOnly)) why = QStringLiteral("no scratch file");
    for (zip_int64_t i = 0; why.isEmpty() && i < zip_get_num_entries(z, 0); ++i) {
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f) {
            why = QStringLiteral("member %1 doesn't open").arg(i);
            break;
        }
        const bool is_db = QByteArray(zip_get_name(z, zip_uint64_t(i), 0)) == "velmorahost.db";
        char buf[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            if (is_db) out.write(buf, n);
        if (n < 0) why = QStringLiteral("member %1 is damaged").arg(i);
        zip_fclose(f);
    }
    zip_discard(z);
    out.close();
    if (why.isEmpty() && backup::counts(db).singers != SINGERS) why = QStringLiteral("its database lacks singers");
    return why;
}

}  // namespace

TEST(BackupKills, AKilledBackupLeavesNothingHalfDoneAndTheNextSweepLeavesNothing) {
    log::setup_logging(config::LOG_DIR());
    db::init_db(config::DB_PATH());
    {
        // Enough of a show that writing its archive takes a while: random bytes pack slowly.
        auto con = test::open_show_db(config::DB_PATH());
        for (int i = 0; i < SINGERS; ++i) test::add_singer(*con, QStringLiteral("Singer %1").arg(i));
        con->exec("CREATE TABLE IF NOT EXISTS ballast(b BLOB);"
                  "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<24) "
                  "INSERT INTO ballast SELECT randomblob(1048576) FROM c");
    }
    const QString folder = test::make_temp_dir(QStringLiteral("kill-backups"));
    QElapsedTimer timer;
    timer.start();
    QFile::remove(backup::write_backup(folder, false, QStringLiteral("timing")));
    const qint64 one = std::max<qint64>(timer.elapsed(), 50);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", one backup " << one << " ms");
    const char* const kinds[] = {"now", "night", "close"};
    int cut_short = 0;
    for (int round = 0; round < 6; ++round) {
        const char* kind = kinds[round % 3];
        SCOPED_TRACE(testing::Message() << "round " << round << " (" << kind << ")");
        QProcess hand;
        hand.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        hand.start(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_backup_hand"), {folder, QString::fromLatin1(kind)});
        ASSERT_TRUE(hand.waitForStarted(10000));
        while (!hand.canReadLine() && hand.waitForReadyRead(60000)) {
        }
        ASSERT_EQ(hand.readLine(), "ready\n");
        // The moment of the kill is the test's random input: anywhere in the first two backups.
        QThread::msleep(std::uniform_int_distribution<qint64>(0, 2 * one)(random));
        hand.kill();
        ASSERT_TRUE(hand.waitForFinished(10000));

        EXPECT_EQ(open_to_others(backup::work_root()), QStringList());
        for (const QString& name : leftovers(folder)) {
            if (!QFileInfo::exists(QDir(folder).filePath(name))) continue;  // a job folder's name
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << name.toStdString();
        }
        if (!leftovers(folder).isEmpty()) ++cut_short;
        // What a file dialog lists (no hidden file) is whole archives only.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System)) {
            EXPECT_TRUE(name.startsWith(QStringLiteral("Velmora Host Backup ")) && name.endsWith(QStringLiteral(".zip")))
                << name.toStdString();
            EXPECT_EQ(whole(QDir(folder).filePath(name)), QString()) << name.toStdString();
        }
        EXPECT_EQ(backup::counts().singers, SINGERS);
        EXPECT_EQ(SQLite::Database(config::DB_PATH().toStdString(), SQLite::OPEN_READONLY)
                      .execAndGet("PRAGMA integrity_check")
                      .getString(),
                  "ok");

        // What the next start does first.
        backup::sweep_start_leftovers();
        backup::sweep_backup_leftovers();
        EXPECT_EQ(leftovers(folder), QStringList());
    }
    // The kills did land while backups were written.
    EXPECT_GT(cut_short, 0);
    log::shutdown_logging();
}

// A history import killed while it unpacks another program's backup: what it unpacked lies in the
// program's private work folder, never in the shared temporary folder, and the next start leaves
// nothing of it, nor of what older versions left in the temporary folder.
TEST(BackupKills, AnImportKilledWhileItUnpacksLeavesNothingAfterTheNextStart) {
    log::setup_logging(config::LOG_DIR());
    // A temporary folder of this test's own (the hand inherits it): other tests' start sweeps
    // run at the same time in the shared one and would take the older version's folder planted
    // below.
    const QByteArray shared_temp = qgetenv("TMPDIR");
    qputenv("TMPDIR", test::make_temp_dir(QStringLiteral("systemp")).toLocal8Bit());
    const auto restore_temp = qScopeGuard([&] {
        if (shared_temp.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", shared_temp);
    });
    const QString zip = test::make_temp_dir(QStringLiteral("import")) + QStringLiteral("/hoster-backup.zip");
    ASSERT_TRUE(test::write_zip(zip, {{QStringLiteral("Backup/Singers.mdb"), QByteArray(8 * 1024 * 1024, 's')}}));
    const QString older = QDir::temp().filePath(QStringLiteral("vlm-hoster-%1").arg(::getpid() % 1000000, 6, 10, QLatin1Char('0')));
    test::write_file(older + QStringLiteral("/singers.mdb"), "an older version's");
    const auto ours_in_temp = [] {
        QStringList out;
        for (const QFileInfo& fi : QDir::temp().entryInfoList({QStringLiteral("vlm-hoster-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
            if (fi.ownerId() == ::geteuid()) out << fi.fileName();
        return out;
    };
    const QStringList temp_before = ours_in_temp();

    QProcess hand;
    hand.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hand.start(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_backup_hand"), {zip, QStringLiteral("unpack")});
    ASSERT_TRUE(hand.waitForStarted(10000));
    ASSERT_TRUE(hand.waitForFinished(60000));
    ASSERT_EQ(hand.exitStatus(), QProcess::CrashExit) << "the unpacking ended before the kill";
    const QStringList said = QString::fromLocal8Bit(hand.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(said.size(), 2);
    ASSERT_TRUE(said[1].startsWith(QStringLiteral("unpacking "))) << said.join(u'|').toStdString();
    const QString job = said[1].mid(10);
    EXPECT_EQ(QFileInfo(job).absolutePath(), backup::work_root());
    EXPECT_TRUE(QFileInfo(job + QStringLiteral("/singers.mdb")).isFile());
    EXPECT_EQ(open_to_others(backup::work_root()), QStringList());
    EXPECT_EQ(ours_in_temp(), temp_before);

    // What the next start does first.
    backup::sweep_start_leftovers();
    backup::sweep_backup_leftovers();
    EXPECT_EQ(QDir(backup::work_root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(older));
    log::shutdown_logging();
}

}  // namespace VELMORA_UNITY_ID
