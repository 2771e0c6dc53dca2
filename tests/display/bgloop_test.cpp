// Moving-background frames: loop archives written by libzip, still pictures, built-in names,
// missing choices, and real videos converted once by the real ffmpeg into the frame cache.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/display/bgloop.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using display::Frames;

namespace {

// Gives each test a folder of its own and a view of the log that starts where the test started, so
// warnings from earlier tests are not counted.
class Bgloop : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        // Measured after logging is set up, so that anything the setup itself writes falls before
        // the mark. One test expects new_log() to be empty.
        log_from = test::read_log().size();
        dir = test::make_temp_dir(QStringLiteral("bgloop"));
    }
    QString new_log() const { return test::read_log().mid(log_from); }
    QString at(const QString& name) const { return QDir(dir).filePath(name); }
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    QString zip(const QString& name, const QList<QPair<QString, QByteArray>>& members) const {
        const QString path = at(name);
        EXPECT_TRUE(test::write_zip(path, members));
        return path;
    }
    qsizetype log_from = 0;
    QString dir;
};

// The choice follows this prefix exactly as it was given.
const QString NOT_FOUND = QStringLiteral("Background video not found: ");

// A short single-colour video made by ffmpeg.
QString color_video(const QString& path, const QString& color, double seconds = 0.3) {
    // 0.3 seconds at 30 frames a second makes 9 frames. The output path is absolute so that ffmpeg
    // does not take a name such as "concat:red.mp4" for a protocol, and the container is named
    // outright instead of being left to the file's ending. A failed run gives a null string, which
    // callers check with isEmpty().
    const bool ok = test::run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("color=c=%1:size=64x36:rate=30:duration=%2").arg(color).arg(seconds),
                                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-f"),
                                      QStringLiteral("mp4"), QFileInfo(path).absoluteFilePath()});
    return ok ? path : QString();
}

QString real_ffmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }

// An ffmpeg that notes each run in `count_file`, then runs the real one.
QString counting_ffmpeg(const QString& script, const QString& count_file) {
    // exec hands the script's process over to the real ffmpeg, so its exit status reaches the
    // caller, and the quoted "$@" keeps arguments with spaces whole. Both paths go into one arg()
    // call, so a percent sign in the first is not taken for a place to fill.
    return test::write_script(script, QStringLiteral("echo run >> '%1'\nexec '%2' \"$@\"")
                                          .arg(count_file, real_ffmpeg())
                                          .toUtf8());
}

int runs(const QString& count_file) { return int(test::read_text(count_file).count(QStringLiteral("run"))); }

}  // namespace

// The whole member name is compared by character code: "10.jpg", "9.jpg", "B.jpg", "a/1.JPG".
// Sorting by number would put 9 before 10, and sorting by file name alone would put "1.JPG" first.
// The ending matches in either case, and just the last one counts, so "x.jpg.png" is left out.
TEST_F(Bgloop, ArchiveFramesInCodeOrderAnywhereInTheArchive) {
    const QString path = zip(QStringLiteral("loop.zip"), {{QStringLiteral("9.jpg"), "nine"},
                                                          {QStringLiteral("notes.txt"), "not a frame"},
                                                          {QStringLiteral("10.jpg"), "ten"},
                                                          {QStringLiteral("a/1.JPG"), "a-one"},
                                                          {QStringLiteral("B.jpg"), "bee"},
                                                          {QStringLiteral("x.jpg.png"), "no"}});
    const Frames f = display::load(path);
    EXPECT_EQ(f.frames, (QList<QByteArray>{"ten", "nine", "bee", "a-one"}));
    EXPECT_EQ(f.fps, 30.0);
    // No frames at all keeps the archive's rate.
    const Frames none = display::_from_zip(
        zip(QStringLiteral("none.zip"), {{QStringLiteral("loop.json"), R"({"fps": 12})"}}));
    EXPECT_TRUE(none.frames.isEmpty());
    EXPECT_EQ(none.fps, 12.0);
}

TEST_F(Bgloop, RateFromLoopJson) {
    struct Case {
        QString member;
        QByteArray json;
        double fps;
    };
    // Numbers, numeric strings and booleans convert, and a zero is kept as zero. A missing or null
    // rate, text that is no number, another JSON shape or broken JSON gives 30. The member has to
    // be called exactly "loop.json" at the top of the archive: the one in a folder and the one in
    // capitals are ignored.
    const Case cases[] = {
        {QStringLiteral("loop.json"), R"({"fps": 24})", 24},
        {QStringLiteral("loop.json"), R"({"fps": "12.5"})", 12.5},
        {QStringLiteral("loop.json"), R"({"fps": 0})", 0},
        {QStringLiteral("loop.json"), R"({"fps": true})", 1},
        {QStringLiteral("loop.json"), R"({"fps": false})", 0},
        {QStringLiteral("loop.json"), R"({})", 30},
        {QStringLiteral("loop.json"), R"({"fps": null})", 30},
        {QStringLiteral("loop.json"), R"({"fps": "fast"})", 30},
        {QStringLiteral("loop.json"), R"({"fps": [24]})", 30},
        {QStringLiteral("loop.json"), R"(null)", 30},
        {QStringLiteral("loop.json"), R"([24])", 30},
        {QStringLiteral("loop.json"), R"({"fps": 24)", 30},
        {QStringLiteral("sub/loop.json"), R"({"fps": 24})", 30},
        {QStringLiteral("LOOP.json"), R"({"fps": 24})", 30},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString() + " in " + c.member.toStdString());
        // A new archive name for each row, r0.zip, r1.zip and so on. The frame is the single
        // letter "x", so loading must count frames without decoding them.
        const QString path = zip(QStringLiteral("r%1.zip").arg(i++), {{QStringLiteral("1.jpg"), "x"}, {c.member, c.json}});
        const Frames f = display::load(path);
        EXPECT_EQ(f.fps, c.fps);
        EXPECT_EQ(f.frames.size(), 1);
    }
}

TEST_F(Bgloop, ChoicesOtherThanVideos) {
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    test::write_file(at(QStringLiteral("Photo.JPEG")), "jpeg bytes");
    test::write_file(at(QStringLiteral("anim.gif")), gif);
    zip(QStringLiteral("Clip.ZIP"), {{QStringLiteral("1.jpg"), "clip"}});
    // A folder with a picture's ending, to show that the name alone does not make a choice a
    // picture.
    QDir().mkpath(at(QStringLiteral("folder.png")));

    // An empty choice means no background: no frames, the default rate and, unlike a missing file,
    // not a word in the log.
    EXPECT_TRUE(display::load(QString()).frames.isEmpty());
    EXPECT_EQ(display::load(QString()).fps, 30.0);
    EXPECT_EQ(new_log(), QString());

    // The ffmpeg path leads nowhere and the bytes are no real JPEG, so a picture has to come back
    // as its raw file content, with neither a conversion nor a decode. It is one frame at one
    // frame a second.
    const Frames photo = display::load(at(QStringLiteral("Photo.JPEG")), QStringLiteral("/no/ffmpeg"));
    EXPECT_EQ(photo.frames, QList<QByteArray>{"jpeg bytes"});
    EXPECT_EQ(photo.fps, 1.0);
    const Frames anim = display::load(at(QStringLiteral("anim.gif")));
    EXPECT_EQ(anim.frames, QList<QByteArray>{gif});
    EXPECT_EQ(anim.fps, 1.0);
    EXPECT_EQ(display::load(at(QStringLiteral("Clip.ZIP"))).frames, QList<QByteArray>{"clip"});

    // A folder, a capitalised built-in name and a missing file: the warning and nothing.
    for (const QString& choice : {at(QStringLiteral("folder.png")), QStringLiteral("Starfield"),
                                  at(QStringLiteral("gone.mp4"))}) {
        SCOPED_TRACE(choice.toStdString());
        const Frames f = display::load(choice, real_ffmpeg());
        EXPECT_TRUE(f.frames.isEmpty());
        EXPECT_EQ(f.fps, 30.0);
        // The log grows over the three passes, so the match includes the choice itself; the prefix
        // alone would be found from an earlier pass.
        EXPECT_TRUE(new_log().contains(NOT_FOUND + choice)) << new_log().toStdString();
    }
    // A damaged archive of the host's own fails.
    test::write_file(at(QStringLiteral("bad.zip")), "not a zip");
    EXPECT_THROW(display::load(at(QStringLiteral("bad.zip"))), Error);

    struct Ext {
        QString path;
        bool image;
    };
    // The last ending decides, in either case: "a.jpg.mp4" is no picture, "A.PNG" is one, and
    // "png" without a dot has no ending at all.
    for (const Ext& e : {Ext{QString(), false}, Ext{QStringLiteral("a.jpg.mp4"), false}, Ext{QStringLiteral("A.PNG"), true},
                         Ext{QStringLiteral("x.webp"), true}, Ext{QStringLiteral("x.jpeg"), true},
                         Ext{QStringLiteral("png"), false}})
        EXPECT_EQ(display::is_image(e.path), e.image) << e.path.toStdString();
}

TEST(BgloopBuiltIn, EveryBuiltInLoopHasItsDarkeningAndNothingElseDoes) {
    for (const auto& [name, label] : display::BUILT_IN()) EXPECT_TRUE(display::built_in_dim(name)) << name.toStdString();
    EXPECT_EQ(display::built_in_dim(QStringLiteral("soft-bokeh")), 50);
    EXPECT_EQ(display::built_in_dim(QStringLiteral("red-glow")), 40);
    EXPECT_FALSE(display::built_in_dim(QString()));
    // The name has to match to the letter: other capitals, or a path that ends in the name, find
    // nothing.
    EXPECT_FALSE(display::built_in_dim(QStringLiteral("Soft-Bokeh")));
    EXPECT_FALSE(display::built_in_dim(QStringLiteral("/loops/soft-bokeh")));
}

TEST_F(Bgloop, BuiltInNamesReadTheAssetsArchive) {
    // An ASSERT, because the entries at 3 and 4 are read next. They also fix the order of the
    // list.
    ASSERT_EQ(display::BUILT_IN().size(), 9u);
    EXPECT_EQ(display::BUILT_IN()[3].first, "starfield");
    EXPECT_EQ(display::BUILT_IN()[4].second, "Teal particle wave");
    const QString backgrounds = config::join(config::ASSETS_DIR(), QStringLiteral("backgrounds"));
    const QString archive = config::join(backgrounds, QStringLiteral("starfield.zip"));
    // The assets folder may or may not hold the real archive. Without it the test first sees the
    // failure, then writes a small archive in its place.
    const bool had = QFileInfo::exists(archive);
    if (!had) {
        // A built-in name whose archive is missing fails, without the not-found warning.
        EXPECT_THROW(display::load(QStringLiteral("starfield")), Error);
        EXPECT_FALSE(new_log().contains(NOT_FOUND));
        QDir().mkpath(backgrounds);
        ASSERT_TRUE(test::write_zip(archive, {{QStringLiteral("1.jpg"), "star"}, {QStringLiteral("loop.json"), R"({"fps": 24})"}}));
        const Frames f = display::load(QStringLiteral("starfield"));
        EXPECT_EQ(f.frames, QList<QByteArray>{"star"});
        EXPECT_EQ(f.fps, 24.0);
        // Left behind, the one-frame archive would be taken for the real loop by the next run.
        QFile::remove(archive);
    } else {
        EXPECT_FALSE(display::load(QStringLiteral("starfield")).frames.isEmpty());
    }
}

// A loop archive cannot fill memory: frames stop before 256 MB, judged by the sizes the
// archive states, with one warning naming it.
TEST_F(Bgloop, HugeArchiveKeepsTheFramesThatFit) {
    const QString path = zip(QStringLiteral("huge.zip"), {{QStringLiteral("1.jpg"), "one"},
                                                          {QStringLiteral("2.jpg"), "two"},
                                                          {QStringLiteral("3.jpg"), "three"}});
    // Make the central directory claim 300 MB for "2.jpg".
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // A central directory entry starts with PK\x01\x02, and there is one for each member in the
    // order written. Searching again 4 bytes past the first finds the entry of "2.jpg".
    const qsizetype cd = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    const qsizetype second = bytes.indexOf(QByteArray("PK\x01\x02", 4), cd + 4);
    ASSERT_GT(second, 0);
    const quint32 claimed = 300u * 1024 * 1024;
    // The uncompressed size is at offset 24 of the entry, lowest byte first. 300 MB is 0x12C00000,
    // so the bytes written are 00 00 C0 12. The data itself stays three bytes long.
    for (int k = 0; k < 4; ++k) bytes[second + 24 + k] = char((claimed >> (8 * k)) & 0xff);
    f.seek(0);
    f.write(bytes);
    f.close();

    const Frames got = display::load(path);
    // Loading stops at the frame that does not fit and does not skip it: "3.jpg" is small enough
    // but is left out too.
    EXPECT_EQ(got.frames, QList<QByteArray>{"one"});
    const QString log = new_log();
    EXPECT_EQ(log.count(QStringLiteral("WARNING")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(path));
}

TEST_F(Bgloop, VideoIsConvertedOnceIntoTheCache) {
    const QString video = color_video(at(QStringLiteral("clip.mp4")), QStringLiteral("red"));
    ASSERT_FALSE(video.isEmpty());
    // Caught by hand instead of with EXPECT_THROW because the message shown to the host is checked
    // as well.
    try {
        display::load(video);
        ADD_FAILURE() << "no ffmpeg must fail";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), "ffmpeg is needed to use your own background video.");
    }
    const QString count = at(QStringLiteral("count"));
    const QString ffmpeg = counting_ffmpeg(at(QStringLiteral("ffmpeg.sh")), count);

    const Frames first = display::load(video, ffmpeg);
    EXPECT_EQ(runs(count), 1);
    EXPECT_EQ(first.fps, 30.0);
    // About 9 frames are expected from 0.3 seconds; the lower bound leaves room for how ffmpeg
    // rounds the ends.
    ASSERT_GE(first.frames.size(), 5);
    const QImage frame = QImage::fromData(first.frames[0]);
    // The 64 x 36 source is scaled up to 1280 x 720. The colour is checked with a margin, since
    // YUV and JPEG both shift pure red a little.
    EXPECT_EQ(frame.size(), QSize(1280, 720));
    EXPECT_GT(qRed(frame.pixel(640, 360)), 200);
    // Each video has a folder named by its key, and the "done" file in it marks the conversion as
    // finished. The steps below remove that file to imitate a conversion that was cut short.
    const QString folder = config::join(config::join(config::CACHE_DIR(), QStringLiteral("bgloop")), display::_cache_key(video));
    EXPECT_EQ(test::read_text(config::join(folder, QStringLiteral("done"))), "ok");

    // Read back, not converted again; still refused without ffmpeg.
    EXPECT_EQ(display::load(video, ffmpeg).frames, first.frames);
    EXPECT_EQ(runs(count), 1);
    // The cached frames are complete by now, so a missing ffmpeg is refused even when it would not
    // have to run.
    EXPECT_THROW(display::load(video), UserError);

    // An unfinished folder is emptied of its frames and converted again.
    QFile::remove(config::join(folder, QStringLiteral("done")));
    // The number is far above what the conversion writes, so overwriting would not remove this
    // file. Unless the folder is emptied first, it would be read back as one frame too many.
    test::write_file(config::join(folder, QStringLiteral("9999.jpg")), "stale");
    EXPECT_EQ(display::load(video, ffmpeg).frames.size(), first.frames.size());
    EXPECT_EQ(runs(count), 2);
    EXPECT_FALSE(QFileInfo::exists(config::join(folder, QStringLiteral("9999.jpg"))));

    // Touching the video gives a new folder and a new conversion; the old one stays.
    QFile touched(video);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // An hour back is a clear difference even on a file system with coarse times. The content
    // stays the same, so the new key can come just from the file's time.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_NE(display::_cache_key(video), QFileInfo(folder).fileName());
    EXPECT_EQ(display::load(video, ffmpeg).frames.size(), first.frames.size());
    EXPECT_EQ(runs(count), 3);
    EXPECT_TRUE(QFileInfo::exists(config::join(folder, QStringLiteral("done"))));

    // A file that ffmpeg cannot read fails and leaves its folder unfinished.
    test::write_file(at(QStringLiteral("notes.txt")), "not a video");
    EXPECT_THROW(display::load(at(QStringLiteral("notes.txt")), ffmpeg), Error);
}

TEST_F(Bgloop, CacheFolderWithPercentSign) {
    const QString video = color_video(at(QStringLiteral("clip.mp4")), QStringLiteral("green"));
    ASSERT_FALSE(video.isEmpty());
    // ffmpeg reads a percent sign in the name of an image sequence as the pattern for the frame
    // number. The folder's own "%d" and "%s" must therefore reach it as plain text, or the frames
    // would not land in the folder checked below.
    const QString root = at(QStringLiteral("100%d %s"));
    const Frames f = display::_from_video(video, real_ffmpeg(), root);
    ASSERT_FALSE(f.frames.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(root).filePath(display::_cache_key(video) + QStringLiteral("/0001.jpg"))));
}

// A chosen relative name that looks like an ffmpeg protocol is still just that file.
TEST_F(Bgloop, ProtocolLookingNameIsReadAsAFile) {
    // The two files tell the readings apart: taken as ffmpeg's concat protocol, "concat:red.mp4"
    // would open the red video, while the file of that very name is blue.
    ASSERT_FALSE(color_video(at(QStringLiteral("red.mp4")), QStringLiteral("red")).isEmpty());
    ASSERT_FALSE(color_video(at(QStringLiteral("concat:red.mp4")), QStringLiteral("blue")).isEmpty());
    const QString before = QDir::currentPath();
    // The name has to stay relative, as a full path in front would hide the protocol-like start.
    ASSERT_TRUE(QDir::setCurrent(dir));
    Frames f;
    // Whatever is thrown is swallowed here so that the working folder is restored before any check
    // can leave the test. A failed load then shows as empty frames.
    try {
        f = display::load(QStringLiteral("concat:red.mp4"), real_ffmpeg());
    } catch (...) {
    }
    QDir::setCurrent(before);
    ASSERT_FALSE(f.frames.isEmpty());
    const QImage frame = QImage::fromData(f.frames[0]);
    const QRgb c = frame.pixel(640, 360);
    EXPECT_GT(qBlue(c), 200);
    EXPECT_LT(qRed(c), 60);
}

TEST_F(Bgloop, ReadBackStopsAt600Frames) {
    // The video is not a real one and the ffmpeg given below does not exist, so frames can come
    // just from the folder prepared here.
    const QString video = test::write_file(at(QStringLiteral("long.mkv")), "never converted");
    const QString root = at(QStringLiteral("frames"));
    const QString folder = QDir(root).filePath(display::_cache_key(video));
    // Four digits make name order equal to number order, and each file holds its own number. Of
    // 605 frames the first 600 must come back, so the last one reads "600".
    for (int i = 1; i <= 605; ++i)
        test::write_file(QDir(folder).filePath(QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'))),
                         QByteArray::number(i));
    test::write_file(QDir(folder).filePath(QStringLiteral("done")), "ok");
    const Frames f = display::_from_video(video, QStringLiteral("/no/such/ffmpeg"), root);
    ASSERT_EQ(f.frames.size(), display::MAX_FRAMES);
    EXPECT_EQ(f.frames.front(), "1");
    EXPECT_EQ(f.frames.back(), "600");
}

// The loops that come with the program: every built-in name has its archive, with frames of
// about 960 x 540 that decode, at the rate its "loop.json" gives.
TEST_F(Bgloop, ShippedLoopsAreComplete) {
    // Reads the archives from the source tree by full path, so neither the assets folder in use
    // nor what another test put there matters.
    const QString folder = QStringLiteral(VELMORA_TEST_SOURCE_DIR "/assets/backgrounds");
    for (const auto& [name, label] : display::BUILT_IN()) {
        SCOPED_TRACE(name.toStdString());
        const Frames f = display::_from_zip(QDir(folder).filePath(name + QStringLiteral(".zip")));
        // At the 24 frames a second checked next, 24 frames are a loop of at least one second.
        EXPECT_GE(f.frames.size(), 24);
        EXPECT_EQ(f.fps, 24.0);
        const QImage first = QImage::fromData(f.frames.front());
        const QImage last = QImage::fromData(f.frames.back());
        EXPECT_EQ(first.size(), QSize(960, 540));
        EXPECT_EQ(last.size(), QSize(960, 540));
    }
}
}  // namespace VELMORA_UNITY_ID
