// The music folder scan on a temporary tree: what is taken, what is not entered, the limit in
// walk order, and the sort.

#include "velmora/bgm/folder_scan.h"
#include "tests/support/profile.h"
#include "tests/support/special_files.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {
void touch(const QString& path) { test::write_file(path, "x"); }
}  // namespace

TEST(BgmFolderScan, TakesMusicSkipsHiddenFoldersAndSorts) {
    // The given folder is read even though its own name starts with a dot.
    const QString root = test::make_temp_dir(QStringLiteral("scan")) + QStringLiteral("/.music");
    for (const char* n : {"Zed.mp3", "alpha.mp3", "Clip.MKV", "notes.txt", "cover.jpg", "._Song.mp3", ".Song.mp3",
                          ".mp3", "Ärger.flac", "Beta/x.mp3", ".thumbnails/hidden.mp3", "deep/er/still.ogg"})
        touch(root + "/" + QString::fromUtf8(n));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/Beta"), root + QStringLiteral("/linked")));
    const QString locked = root + QStringLiteral("/locked");
    touch(locked + QStringLiteral("/y.mp3"));
    QFile::setPermissions(locked, QFile::Permissions());

    QStringList want;
    for (const char* n : {".Song.mp3", "alpha.mp3", "Beta/x.mp3", "Clip.MKV", "deep/er/still.ogg", "Zed.mp3", "Ärger.flac"})
        want << root + "/" + QString::fromUtf8(n);
    QStringList got = bgm::scan_folder(root);
    if (geteuid() == 0) got.removeAll(locked + QStringLiteral("/y.mp3"));  // root reads it anyway
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(got, want);

    // The given text stands at the start of every path; a trailing slash is not doubled.
    got = bgm::scan_folder(root + QStringLiteral("/deep/"));
    EXPECT_EQ(got, QStringList{root + QStringLiteral("/deep/er/still.ogg")});
    EXPECT_TRUE(bgm::scan_folder(root + QStringLiteral("/nowhere")).isEmpty());
    EXPECT_TRUE(bgm::scan_folder(root + QStringLiteral("/alpha.mp3")).isEmpty());
    EXPECT_TRUE(bgm::scan_folder(QString()).isEmpty());
}

TEST(BgmFolderScan, LimitKeepsTheFirstFilesOfTheWalk) {
    const QString root = test::make_temp_dir(QStringLiteral("scan_limit"));
    for (const char* n : {"b.mp3", "a.mp3", "sub/1.mp3", "sub/2.mp3", "sub/3.mp3"}) touch(root + "/" + n);
    // The top folder's files come before its subfolders'.
    const QStringList got = bgm::scan_folder(root, 3);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], root + "/a.mp3");
    EXPECT_EQ(got[1], root + "/b.mp3");
    EXPECT_TRUE(got[2].startsWith(root + "/sub/"));
    EXPECT_EQ(bgm::scan_folder(root).size(), 5);
}

TEST(BgmFolderScan, TakesOnlyPlainFilesAmongSpecialOnes) {
    const QString root = test::make_temp_dir(QStringLiteral("scan_special"));
    touch(root + QStringLiteral("/a.mp3"));
    touch(root + QStringLiteral("/sub/b.flac"));
    test::make_special_files(root);
    test::make_special_files(root + QStringLiteral("/sub"), QStringLiteral(".flac"));
    EXPECT_EQ(bgm::scan_folder(root), (QStringList{root + "/a.mp3", root + "/locked.mp3", root + "/sub/b.flac",
                                                   root + "/sub/locked.flac"}));
}
}  // namespace VELMORA_UNITY_ID
