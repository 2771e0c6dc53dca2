/*
 * Checks three helpers that put finished files or folders in place, using real temporary folders.
 * replace_file moves a temporary that is already written, write_and_replace writes it first, and
 * rename_noreplace moves only to a free name. Each test starts with a success, then forces a
 * failure and looks at the reason given and at what is left on disk.
 */
#include "velmora/platform/files/cache_files.h"

#include "tests/support/profile.h"

#include <QDir>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(ReplaceFile, ReplacesWholeOrLeavesTheTargetAlone) {
    const QString dir = test::make_temp_dir(QStringLiteral("replace"));
    const QString target = dir + QStringLiteral("/settings.json");
    test::write_file(target, "old");
    test::write_file(target + QStringLiteral(".tmp"), "new");
    QString why;
    ASSERT_TRUE(platform::replace_file(target + QStringLiteral(".tmp"), target, &why)) << why.toStdString();
    EXPECT_EQ(test::read_text(target), QStringLiteral("new"));
    // The temporary was moved, not copied, so the target is the only file left.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"settings.json"});

    // A temporary file that is gone: reported, and the target stays as it is.
    EXPECT_FALSE(platform::replace_file(target + QStringLiteral(".tmp"), target, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(test::read_text(target), QStringLiteral("new"));
}

TEST(WriteAndReplace, WritesWholeOrLeavesNoTemporary) {
    const QString dir = test::make_temp_dir(QStringLiteral("write"));
    const QString target = dir + QStringLiteral("/list.json");
    QString why;
    ASSERT_TRUE(platform::write_and_replace(target + QStringLiteral(".tmp"), target, "new", &why)) << why.toStdString();
    EXPECT_EQ(test::read_text(target), QStringLiteral("new"));

    // Nothing can be put in place of a folder that holds files: the temporary goes too.
    const QString folder = dir + QStringLiteral("/folder");
    // The file inside makes the folder non-empty, so the write succeeds and the step after it
    // fails.
    test::write_file(folder + QStringLiteral("/inside"), "x");
    EXPECT_FALSE(platform::write_and_replace(folder + QStringLiteral(".tmp"), folder, "new", &why));
    EXPECT_FALSE(why.isEmpty());
    // The list holds no folder.tmp, and the folder itself is still there.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"folder", "list.json"}));
}

TEST(RenameNoReplace, PublishesAFolderWithItsFilesOnlyWhereNothingIs) {
    const QString dir = test::make_temp_dir(QStringLiteral("publish"));
    for (const char* name : {"/a.partial/track.cdg", "/a.partial/track.mp3", "/b.partial/track.mp4"})
        test::write_file(dir + QString::fromUtf8(name), name);
    ASSERT_TRUE(platform::rename_noreplace(dir + QStringLiteral("/a.partial"), dir + QStringLiteral("/a")));
    EXPECT_EQ(QDir(dir + QStringLiteral("/a")).entryList(QDir::Files), (QStringList{"track.cdg", "track.mp3"}));

    QString why;
    // The name "a" is taken by the first move, so this one must be refused.
    EXPECT_FALSE(platform::rename_noreplace(dir + QStringLiteral("/b.partial"), dir + QStringLiteral("/a"), &why));
    EXPECT_FALSE(why.isEmpty());
    // Nothing was merged: track.mp4 did not get into "a", and its own folder stays where it was,
    // so no files are lost.
    EXPECT_EQ(QDir(dir + QStringLiteral("/a")).entryList(QDir::Files), (QStringList{"track.cdg", "track.mp3"}));
    EXPECT_TRUE(QDir(dir + QStringLiteral("/b.partial")).exists());
}
}  // namespace VELMORA_UNITY_ID
