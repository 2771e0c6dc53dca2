// The download watcher on real files: sizes, times (modification, birth), folder freshness,
// depth, several roots, links, order; and the in-between download names.

#include "velmora/song_maker/files.h"
#include "tests/support/profile.h"
#include "tests/support/special_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <fcntl.h>

namespace velmora::test::VELMORA_UNITY_ID {
namespace {

using song_maker::find_new_audio;
using song_maker::NewAudio;

// A moment well ahead of the files' birth times, so that the modification times we set decide.
const double T = double(std::time(nullptr)) + 100000.0;

// Sets access and modification time alike and keeps fractions: T - 5.5 needs its half second,
// 500000000 ns. AT_SYMLINK_NOFOLLOW stamps a link itself, not the file it points to.
void set_mtime(const QString& path, double when) {
    struct timespec ts[2];
    ts[0].tv_sec = time_t(when);
    ts[0].tv_nsec = long((when - double(time_t(when))) * 1e9);
    ts[1] = ts[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), ts, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

// A file of `bytes` bytes (sparse) with the given modification time.
QString song(const QString& path, qint64 bytes = 300000, double mtime = T) {
    // Creating a file also moves its folder's modification time to now, about 100000 s before T,
    // so tests stamp folders after filling them.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(f.resize(bytes));
    f.close();
    set_mtime(path, mtime);
    return path;
}

QStringList paths(const std::vector<NewAudio>& found) {
    QStringList out;
    for (const NewAudio& n : found) out << n.path;
    return out;
}

// An f mark needs two to four digits, in either case and in other scripts too: f12 and F1234
// count, f1 and f12345 do not. A temp mark counts inside the name, a part mark only at its end.
TEST(TempName, MarksInBetweenDownloadNamesOnly) {
    const std::vector<std::pair<const char*, bool>> table = {
        {"song.f251.webm", true},   {"song.temp.flac", true},   {"Song.mp3.part", true},
        {"~song.mp3", true},        {"track.f12.mp3", true},    {"song.F1234.mp3", true},
        {"song.f1.mp3", false},     {"song.f12345.mp3", false}, {"song.part1.mp3", false},
        {"a.b.part.c.mp3", false},  {"My.Temp.Song.mp3", true}, {"Track 07.mp3", false},
        {"x.tmp", true},            {"x.ytdl", true},           {"clip.f٢٥١.webm", true},
        // The own-music index also flags ".crdownload"; this pattern does not.
        {"song.mp3.crdownload", false}, {"song.crdownload", false}, {"song.crdownload.mp3", false},
    };
    for (const auto& [name, want] : table)
        EXPECT_EQ(song_maker::_temp_name(QString::fromUtf8(name)), want) << name;
}

// The size limit is exclusive: 200000 bytes is left out, 200001 kept. The names in the loop get
// 300000 bytes and time T, so only the name can rule them out.
TEST(FindNewAudio, KeepsFreshSongFilesLargerThanTheThreshold) {
    const QString root = make_temp_dir(QStringLiteral("dl-size"));
    song(root + "/exact.mp3", 200000);
    song(root + "/one-more.mp3", 200001);
    song(root + "/LOUD.MP3");
    song(root + "/older.mp3", 300000, T - 1);
    for (const char* name : {"x.mp3.part", "song.f251.webm", "~s.mp3", "song.temp.flac", "s.mp3.crdownload",
                             "s.partial", "s.wma", "s.opus", "s.aiff", "notes.txt", ".mp3"})
        song(root + "/" + name);
    const auto found = find_new_audio({root}, T);
    QStringList got = paths(found);
    got.sort();
    EXPECT_EQ(got, QStringList({root + "/LOUD.MP3", root + "/one-more.mp3"}));
    for (const NewAudio& n : found) {
        EXPECT_EQ(n.when, T) << "a file whose time equals since is kept";
        EXPECT_EQ(n.size, n.path.endsWith("LOUD.MP3") ? 300000 : 200001);
    }
}

TEST(FindNewAudio, TakesOnlyPlainFilesAmongSpecialOnes) {
    const QString root = make_temp_dir(QStringLiteral("dl-special"));
    song(root + "/new.mp3");
    make_special_files(root);
    make_special_files(root + "/sub", QStringLiteral(".m4a"));
    song(root + "/sub/b.m4a");
    set_mtime(root + "/sub", T);
    // This since lies a minute before the test program's start, so files made just now count as
    // fresh and only their kind can keep them out.
    QStringList got = paths(find_new_audio({root}, T - 100000.0 - 60));
    got.sort();
    EXPECT_EQ(got, QStringList({root + "/new.mp3", root + "/sub/b.m4a"}));
}

// A folder may be up to 5 s older than since and still be entered; at 5.5 s it is skipped, though
// b.mp3 inside is fresh. The root gets no such check: its own time is about now, far before T.
TEST(FindNewAudio, EntersOnlyFreshSubfoldersDownToTheDepth) {
    const QString root = make_temp_dir(QStringLiteral("dl-depth"));
    song(root + "/edge/a.mp3");
    set_mtime(root + "/edge", T - 5);  // at since - 5 s: walked
    song(root + "/stale/b.mp3");
    set_mtime(root + "/stale", T - 5.5);
    QString d = root;
    // Seven nested folders, one more than the default depth enters, so level7.mp3 must be absent.
    for (int level = 1; level <= 7; ++level) {
        d += QStringLiteral("/d%1").arg(level);
        song(d + QStringLiteral("/level%1.mp3").arg(level));
    }
    song(root + "/top.mp3");
    // Filling the folders has changed their times, so all seven are stamped only now; one left
    // unstamped would hide everything below it.
    for (QString p = d; p != root; p = QFileInfo(p).path()) set_mtime(p, T);

    QStringList got = paths(find_new_audio({root}, T));
    got.sort();
    QStringList want = {root + "/edge/a.mp3", root + "/top.mp3"};
    QString w = root;
    for (int level = 1; level <= 6; ++level) {
        w += QStringLiteral("/d%1").arg(level);
        want << w + QStringLiteral("/level%1.mp3").arg(level);
    }
    want.sort();
    EXPECT_EQ(got, want);
    // Depth 0 lists the root's own files and enters no subfolder.
    EXPECT_EQ(paths(find_new_audio({root}, T, 0)), QStringList({root + "/top.mp3"}));
}

TEST(FindNewAudio, AnOldModificationTimeWithAFreshBirthIsFound) {
    const QString root = make_temp_dir(QStringLiteral("dl-birth"));
    const double now = double(std::time(nullptr));
    // Only the modification time goes back, by 94608000 s; the birth time can't be set this way
    // and stays at about now, so it has to supply the value of when.
    song(root + "/unpacked.mp3", 300000, now - 3 * 365 * 86400.0);
    const auto found = find_new_audio({root}, now - 60);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GE(found[0].when, now - 60);
}

TEST(FindNewAudio, RootsTwiceNestedOrMissingAndLinks) {
    const QString root = make_temp_dir(QStringLiteral("dl-roots"));
    const QString outside = make_temp_dir(QStringLiteral("dl-outside"));
    song(root + "/a.mp3");
    song(root + "/inner/b.mp3");
    set_mtime(root + "/inner", T);
    song(outside + "/hidden/c.mp3");
    set_mtime(outside + "/hidden", T);
    const QString target = song(outside + "/target.flac", 250000, T + 1);
    ASSERT_TRUE(QFile::link(outside + "/hidden", root + "/folder-link"));
    ASSERT_TRUE(QFile::link(outside + "/hidden", root + "/folder-link.mp3"));
    ASSERT_TRUE(QFile::link(target, root + "/file-link.mp3"));
    set_mtime(root + "/file-link.mp3", T - 100);  // the link's own time does not count

    // Roots are walked one by one and not merged, so a file is listed once for each root that
    // reaches it: a.mp3 twice, inner/b.mp3 three times because inner is also a root, the file link
    // twice, 7 in all. That total also shows that neither folder link was entered or listed.
    const auto found = find_new_audio({root + "/missing", root, root, root + "/inner"}, T);
    QStringList got = paths(found);
    EXPECT_EQ(got.count(root + "/a.mp3"), 2);
    EXPECT_EQ(got.count(root + "/inner/b.mp3"), 3);
    EXPECT_EQ(got.count(root + "/file-link.mp3"), 2);
    EXPECT_EQ(got.size(), 7);
    // The link is listed under its own path but with its target's time and size; T + 1 makes it
    // the newest, so it comes first.
    EXPECT_EQ(found[0].path, root + "/file-link.mp3");
    EXPECT_EQ(found[0].when, T + 1);
    EXPECT_EQ(found[0].size, 250000);
    EXPECT_TRUE(find_new_audio({}, T).empty());
    EXPECT_TRUE(find_new_audio({root + "/missing"}, T).empty());
}

TEST(FindNewAudio, NewestFirstAndEqualTimesInWalkOrder) {
    const QString root = make_temp_dir(QStringLiteral("dl-order"));
    for (int i = 0; i < 8; ++i) song(root + QStringLiteral("/same%1.mp3").arg(i));
    song(root + "/newest.mp3", 300000, T + 10);
    song(root + "/newer.mp3", 300000, T + 5);
    QStringList walk_order;
    // Directory order need not follow names or creation, so the expected order of the ties is read
    // from the disk. Sorting by time must leave equal entries as the walk met them.
    for (const auto& e : std::filesystem::directory_iterator(QFile::encodeName(root).toStdString())) {
        const QString name = QString::fromStdString(e.path().filename().string());
        if (name.startsWith("same")) walk_order << root + "/" + name;
    }
    EXPECT_EQ(paths(find_new_audio({root}, T)), QStringList({root + "/newest.mp3", root + "/newer.mp3"}) + walk_order);
}

}  // namespace
}  // namespace velmora::test::VELMORA_UNITY_ID
