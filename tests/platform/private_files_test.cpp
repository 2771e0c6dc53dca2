// The program's own files for this user only: the helpers' modes on new and existing files and
// folders (links left alone), and the show database, the log and the daily backup as the
// program makes them.

#include "tests/support/profile.h"
#include "velmora/backup/copies.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/platform/files/private_files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Reads the mode with lstat, so a link answers for itself and not for its target. The mask drops
// the file type bits and keeps the permission, setuid, setgid and sticky bits. A path that can't
// be read gives -1, which matches no expected mode.
int mode_of(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

}  // namespace

TEST(PrivateFiles, NewAndExistingFilesAndFoldersBecomeTheUsersOnly) {
    const QString root = test::make_temp_dir(QStringLiteral("private"));
    const QString fresh = root + QStringLiteral("/a/b");
    // Neither "a" nor "b" exists yet, so the helper has to make the parent as well.
    platform::make_private_folder(fresh);
    EXPECT_EQ(mode_of(fresh), 0700);
    const QString open_folder = root + QStringLiteral("/open");
    // The folder starts from an explicit 0755, so the user's umask doesn't decide what the helper
    // has to tighten.
    ASSERT_TRUE(QDir().mkdir(open_folder));
    ::chmod(QFile::encodeName(open_folder).constData(), 0755);
    platform::make_private_folder(open_folder);
    EXPECT_EQ(mode_of(open_folder), 0700);

    const QString file = fresh + QStringLiteral("/new.db");
    platform::make_private_file(file);
    EXPECT_EQ(mode_of(file), 0600);
    // A new file is made empty, whereas the existing one below must keep its four bytes: only its
    // mode may change.
    EXPECT_EQ(QFileInfo(file).size(), 0);
    const QString open_file = test::write_file(root + QStringLiteral("/open.db"), "kept");
    ::chmod(QFile::encodeName(open_file).constData(), 0644);
    platform::make_private_file(open_file);
    EXPECT_EQ(mode_of(open_file), 0600);
    EXPECT_EQ(QFileInfo(open_file).size(), 4);

    // A link is not followed: what it points at keeps its mode.
    const QString target = test::write_file(root + QStringLiteral("/target"), "t");
    ::chmod(QFile::encodeName(target).constData(), 0644);
    ASSERT_TRUE(QFile::link(target, root + QStringLiteral("/link")));
    platform::make_private_file(root + QStringLiteral("/link"));
    // The target is asked by its own path, since mode_of on the link would give the link's mode
    // and prove nothing.
    EXPECT_EQ(mode_of(target), 0644);

    // A regular file already has this name, so no folder can be made there and the helper throws.
    EXPECT_THROW(platform::make_private_folder(open_file), OSError);
}

TEST(PrivateFiles, TheShowDatabaseLogsAndBackupsAreTheUsersOnly) {
    EXPECT_EQ(mode_of(config::DATA_DIR()), 0700);
    EXPECT_EQ(mode_of(config::LOG_DIR()), 0700);

    // An old database is removed first, so the mode read below is the one init_db gives a file it
    // creates.
    QFile::remove(config::DB_PATH());
    db::init_db();
    EXPECT_EQ(mode_of(config::DB_PATH()), 0600);

    const QString log_path = config::LOG_DIR() + QStringLiteral("/private-test.log");
    // As with the database, a log left by an earlier run would hide the mode given at creation.
    QFile::remove(log_path);
    log::RotatingFile log_file(log_path, 1000, 1);
    log_file.open();
    EXPECT_TRUE(log_file.write("a line\n"));
    log_file.close();
    EXPECT_EQ(mode_of(log_path), 0600);

    // With the whole folder gone, backup_db has to make both the folder and the day's copy, and
    // both modes are its own work.
    QDir(backup::backups_folder()).removeRecursively();
    backup::backup_db();
    EXPECT_EQ(mode_of(backup::backups_folder()), 0700);
    const QString daily = backup::backups_folder() + QStringLiteral("/velmorahost-") +
                          QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".db");
    // Stops here when there is no copy, as mode_of would only report -1.
    ASSERT_TRUE(QFileInfo::exists(daily));
    EXPECT_EQ(mode_of(daily), 0600);
}
}  // namespace VELMORA_UNITY_ID
