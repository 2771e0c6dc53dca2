/*
 * Checks which files a walk over a folder returns, and in which order. The first two tests cover
 * the name rules and the form of a root, which need no files; the others build small trees on disk
 * and compare the paths _walk reports. Links and permissions are set through the system, so these
 * tests rely on a POSIX file system.
 */
#include "tests/music_index/fixture.h"

#include <filesystem>
#include <unistd.h>


namespace velmora::test::VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::music_index;

namespace {

// The + 1 drops the slash after the root, so `root` has to be given without one at its end.
QStringList rel_paths(const std::vector<FoundFile>& found, const QString& root) {
    QStringList out;
    for (const FoundFile& f : found) out.append(f.path.mid(root.size() + 1));
    return out;
}

}  // namespace

TEST(MusicIndexNames, SkipNameAndExtensionTable) {
    struct Case {
        const char* name;
        bool candidate;  // an audio/video extension and not skipped by the name test
    };
    // ".part" and ".tmp" count only as a whole piece of the name, so "my.party.mp3" stays. After
    // ".f" one digit is harmless, but two or more mark the file as skipped, digits of other
    // scripts included. A name that is only ".mp3" has no extension.
    const Case cases[] = {
        {"Song.MP3", true},          {".mp3", false},           {"Song.mp3.part", false},
        {"Song.part.mp3", false},    {"Song.TMP.mp3", false},   {"clip.f137.mp4", false},
        {"Song.tmp.flac", false},    {"~Song.mp3", false},      {"clip.f1.mp4", true},
        {"my.party.mp3", true},      {"Best Karaoke Hits.mp3", false}, {".intro.mp3", true},
        {"a.crdownload", false},     {"a.mp3.crdownload", false}, {"Song.alac", true},
        {"Song.cdg", false},         {"Song.mp3\n", false},     {"clip.f\u0661\u0662.mp4", false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString ext = file_ext(name);
        const bool cand = (is_audio_ext(ext) || is_video_ext(ext)) && !_skip_name(name);
        EXPECT_EQ(cand, c.candidate) << c.name;
    }
}

TEST(MusicIndexNames, NormRootIsAbsoluteCleanAndEndsInOneSlash) {
    EXPECT_EQ(_norm_root("/data/Music/"), "/data/Music/");
    EXPECT_EQ(_norm_root("/data//Music///"), "/data/Music/");
    EXPECT_EQ(_norm_root("/data/x/../Music"), "/data/Music/");
    EXPECT_EQ(_norm_root("/"), "/");
    EXPECT_NE(_norm_root("/data/music"), _norm_root("/data/Music"));  // case-sensitive here
    // An empty string becomes the current folder and not nothing, so empty entries have to be
    // dropped before they get here.
    EXPECT_EQ(_norm_root(""), QDir::currentPath() + "/");
    // The slash at the end makes a plain prefix test work: "/data/Music2/" doesn't begin with
    // "/data/Music/".
    EXPECT_FALSE(_norm_root("/data/Music2").startsWith(_norm_root("/data/Music")));
}

TEST_F(MusicIndexTest, WalkSkipsRootsHiddenFoldersAndLinks) {
    const QString root = make_temp_dir("walk");
    touch(root + "/top.mp3");
    touch(root + "/notes.txt");
    touch(root + "/Karaoke/in_skip.mp3");
    touch(root + "/Karaoke Mixes/mix.mp3");
    touch(root + "/Karaoke Mixes/Karaoke/deep.mp3");  // only the top Karaoke root is skipped
    touch(root + "/.git/hidden.mp3");
    touch(root + "/$RECYCLE.BIN/gone.mp3");
    // A leading dot hides folders from the walk, but not files.
    touch(root + "/sub/.intro.mp3");
    touch(root + "/sub/Song.mp3");
    const QString elsewhere = make_temp_dir("walk_elsewhere");
    touch(elsewhere + "/linked.mp3");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(root + "/link").constData()), 0);
    // A link to a file is listed like a file, while the link to a folder above isn't followed.
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/top.mp3").constData(), QFile::encodeName(root + "/filelink.mp3").constData()), 0);

    // _walk gets its skip list already in the form that _norm_root makes.
    const QStringList skip{_norm_root(root + "/Karaoke")};
    QStringList got = rel_paths(_walk(root, skip), root);
    // The file system decides the order of the folders, so the result is sorted before it is
    // compared.
    got.sort();
    EXPECT_EQ(got, (QStringList{"Karaoke Mixes/Karaoke/deep.mp3", "Karaoke Mixes/mix.mp3", "filelink.mp3", "sub/.intro.mp3",
                                "sub/Song.mp3", "top.mp3"}));

    // The start folder keeps the caller's text; a trailing "/" is not doubled.
    for (const FoundFile& f : _walk(root + "/sub/", {})) {
        EXPECT_TRUE(f.path.startsWith(root + "/sub/")) << f.path.toStdString();
        EXPECT_FALSE(f.path.contains("//"));
        EXPECT_TRUE(f.ok);
        EXPECT_EQ(f.size, 1);
    }
    // A start folder that is itself a skip root gives nothing, just like one that doesn't exist.
    EXPECT_TRUE(_walk(root + "/Karaoke", skip).empty());
    EXPECT_TRUE(_walk(root + "/missing", {}).empty());
    QDir(root).removeRecursively();
    QDir(elsewhere).removeRecursively();
}

TEST_F(MusicIndexTest, WalkGoesFortyLevelsDownDepthFirstLastListedFirst) {
    const QString root = make_temp_dir("deep");
    QString dir = root;
    // One file on each level and none in the root: levels 1 to 40 give 40 names, and the one on
    // level 41 is too deep.
    for (int level = 1; level <= 41; ++level) {
        dir += "/d";
        touch(dir + QStringLiteral("/f%1.mp3").arg(level));
    }
    QStringList names;
    for (const FoundFile& f : _walk(root, {})) names.append(f.name);
    EXPECT_TRUE(names.contains("f40.mp3"));
    EXPECT_FALSE(names.contains("f41.mp3"));
    EXPECT_EQ(names.size(), 40);
    // Clears the chain, so the second half starts from an empty root.
    QDir(root + "/d").removeRecursively();

    touch(root + "/own.mp3");
    for (const char* sub : {"B", "C", "D"}) {
        touch(root + "/" + sub + "/1.mp3");
        touch(root + "/" + sub + "/x/2.mp3");
    }
    QStringList listed;  // the order the file system lists the subfolders in
    // Asks the file system for its own order, because the walk doesn't sort and the order differs
    // between systems.
    for (const auto& de : std::filesystem::directory_iterator(QFile::encodeName(root).toStdString()))
        if (de.is_directory()) listed.append(QString::fromStdString(de.path().filename()));
    QStringList want{"own.mp3"};
    // The folder listed last is walked first, and each one is finished with its subfolder before
    // the next begins: its own 1.mp3, then x/2.mp3.
    for (auto it = listed.crbegin(); it != listed.crend(); ++it) want << *it + "/1.mp3" << *it + "/x/2.mp3";
    EXPECT_EQ(rel_paths(_walk(root, {}), root), want);
    QDir(root).removeRecursively();
}

TEST_F(MusicIndexTest, UnreadableFolderIsPassedOverInSilence) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    const QString root = make_temp_dir("locked");
    touch(root + "/a.mp3");
    touch(root + "/locked/b.mp3");
    QFile::setPermissions(root + "/locked", QFileDevice::Permissions());
    EXPECT_EQ(rel_paths(_walk(root, {}), root), QStringList{"a.mp3"});
    // Without these rights the folder couldn't be emptied, and the clean-up below would leave it
    // behind.
    QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(root).removeRecursively();
}

}  // namespace velmora::test::VELMORA_UNITY_ID
