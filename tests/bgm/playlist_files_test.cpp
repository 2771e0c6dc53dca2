// Playlist files on disk: what is written byte for byte, what is read from ordinary M3U files,
// and that a failed load or save changes nothing.

#include "velmora/base/errors.h"
#include "velmora/bgm/engine.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;

namespace {

QByteArray read_all(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void write_all(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

}  // namespace

TEST(BgmPlaylistFiles, ReadingLines) {
    const QString folder = QStringLiteral("/lists/mine");
    struct Case { const char* why; QByteArray data; QStringList want; };
    const QStringList plain{"/m/a.mp3", "/m/b.flac"};
    const std::vector<Case> cases = {
        {"plain", "#EXTM3U\n/m/a.mp3\n/m/b.flac\n", plain},
        {"BOM and CRLF", "\xEF\xBB\xBF#EXTM3U\r\n/m/a.mp3\r\n/m/b.flac\r\n", plain},
        {"CR only, no last line end", "#EXTM3U\r/m/a.mp3\r/m/b.flac", plain},
        {"info lines, blanks and white space", "#EXTM3U\n#EXTINF:215,Artist - Title\n  /m/a.mp3 \t\n\n#x\n/m/b.flac\n",
         plain},
        {"a picture is dropped", "/m/cover.jpg\n/m/a.mp3\n/m/b.flac\n", plain},
        {"a duplicate keeps its first place", "/m/a.mp3\n/m/b.flac\n/m/a.mp3\n", plain},
        {"relative lines", "Songs/a.mp3\n../b.flac\n./x/../c.ogg\n",
         {"/lists/mine/Songs/a.mp3", "/lists/b.flac", "/lists/mine/c.ogg"}},
        {"a file address keeps its root", "FILE:///home/u/My%20Song.mp3\nfile:///C:/Music/My%20Song.mp3\n",
         {"/home/u/My Song.mp3", "C:/Music/My Song.mp3"}},
        {"plus stays, bad escapes stay, bad UTF-8 is replaced", "file:///m/a+b%zz.mp3\nfile:///m/%FFx.mp3\n",
         {"/m/a+b%zz.mp3", QStringLiteral("/m/\uFFFDx.mp3")}},
        {"undecodable bytes", "/m/\xFF\xFEz.mp3\n", {QStringLiteral("/m/\uFFFD\uFFFDz.mp3")}},
        {"absolute forms kept as written", "D:\\Music\\a.mp3\n\\\\server\\share\\b.mp3\nC:/x.wma\n",
         {"D:\\Music\\a.mp3", "\\\\server\\share\\b.mp3", "C:/x.wma"}},
        {"a web address is a relative path", "http://host/x.mp3\n", {"/lists/mine/http:/host/x.mp3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(bgm::parse_playlist(c.data, folder), c.want) << c.why;
}

TEST(BgmPlaylistFiles, SaveAndLoadAgain) {
    const QString dir = test::make_temp_dir(QStringLiteral("lists"));
    const QString a = dir + "/a.mp3", b = dir + "/Bé b.flac", c = dir + "/c.mp4";
    write_all(a, "x");
    BackgroundMusic m(nullptr, QStringLiteral("mpv"));
    m.set_order({a, b, c});
    const QString file = dir + "/show.m3u8";
    m.save_playlist(file);
    EXPECT_EQ(read_all(file), ("#EXTM3U\n" + a + "\n" + b + "\n" + c + "\n").toUtf8());
    EXPECT_FALSE(QFile::exists(file + ".tmp"));

    // A second save over the file replaces it whole.
    m.set_order({c});
    m.save_playlist(file);
    EXPECT_EQ(read_all(file), ("#EXTM3U\n" + c + "\n").toUtf8());
    m.set_order({a, b, c});
    m.save_playlist(file);

    // Loading it back: the same songs; the two that don't exist are counted and stay.
    BackgroundMusic n(nullptr, QStringLiteral("mpv"));
    QSignalSpy messages(&n, &BackgroundMusic::message);
    EXPECT_EQ(n.load_playlist(file), 3);
    EXPECT_EQ(n.tracks(), QStringList({a, b, c}));
    EXPECT_EQ(n.seam().opt["bgm_playlist"].size(), 3u);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), "2 song(s) in that playlist weren't found (moved or on another drive).");

    // An empty list: one line; loading it empties the playlist quietly, the song on stays.
    m.set_order({});
    m.save_playlist(file);
    EXPECT_EQ(read_all(file), QByteArray("#EXTM3U\n"));
    n.seam().decks[0].path = a;
    messages.clear();
    EXPECT_EQ(n.load_playlist(file), 0);
    EXPECT_TRUE(n.tracks().isEmpty());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(n.current(), a);
}

TEST(BgmPlaylistFiles, LoadKeepsBadSongsAndThePlayOrderAndFailuresChangeNothing) {
    const QString dir = test::make_temp_dir(QStringLiteral("lists"));
    const QString list = dir + "/l.m3u";
    write_all(list, "/m/x.mp3\n/m/y.mp3\n/m/z.mp3\n");
    BackgroundMusic m(nullptr, QStringLiteral("mpv"));
    m.set_order({"/m/y.mp3", "/m/old.mp3"});
    m.seam().bad = {"/m/y.mp3", "/m/old.mp3"};

    // The song on is in the new list: the order goes on after it.
    m.seam().decks[0].path = "/m/y.mp3";
    QSignalSpy messages(&m, &BackgroundMusic::message);
    EXPECT_EQ(m.load_playlist(list), 3);
    EXPECT_EQ(messages[0][0].toString(), "3 song(s) in that playlist weren't found (moved or on another drive).");
    EXPECT_EQ(m.bad(), QSet<QString>{"/m/y.mp3"});
    EXPECT_EQ(m.seam()._last, "/m/y.mp3");
    EXPECT_EQ(m.upcoming(), "/m/z.mp3");
    // Not in it: from the first playable song.
    m.seam().decks[0].path = "/m/gone.mp3";
    m.load_playlist(list);
    EXPECT_TRUE(m.seam()._last.isEmpty());
    EXPECT_EQ(m.upcoming(), "/m/x.mp3");

    // A file that is not there, or a folder: an error and no change at all.
    m.seam()._last = "/m/z.mp3";
    const QStringList before = m.tracks();
    const auto bad_before = m.bad();
    const auto opt_before = m.opt();
    // A pipe (the open would wait for a writer) and a file far larger than any playlist too.
    const QString pipe = dir + "/pipe.m3u";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = dir + "/big.m3u";
    write_all(big, "/m/x.mp3\n");
    ASSERT_TRUE(QFile(big).resize((qint64(64) << 20) + 1));
    for (const QString& p : {dir + "/none.m3u", dir, pipe, big}) {
        EXPECT_THROW(m.load_playlist(p), OSError) << p.toStdString();
        EXPECT_EQ(m.tracks(), before);
        EXPECT_EQ(m.bad(), bad_before);
        EXPECT_EQ(m.seam()._last, "/m/z.mp3");
        EXPECT_EQ(m.opt(), opt_before);
    }

    // A save that can't replace its target (a folder of that name) fails and leaves it.
    QDir(dir).mkdir("taken.m3u");
    EXPECT_THROW(m.save_playlist(dir + "/taken.m3u"), OSError);
    EXPECT_TRUE(QFileInfo(dir + "/taken.m3u").isDir());
    EXPECT_THROW(m.save_playlist(dir + "/no/such/folder.m3u"), OSError);
}
}  // namespace VELMORA_UNITY_ID
