// Preview pictures from real files: CD+G streams built byte by byte, videos made by the real
// ffmpeg, and stand-in ffmpeg programs that record their arguments or hang.

#include "tests/support/cdg_stream.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "velmora/ui/library_tools/health_preview.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace lt = ui::library_tools;

namespace {

QString script(const QString& path, const QByteArray& body) {
    test::write_file(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

}  // namespace

TEST(HealthPreview, CdgScreenAtHalfTheGraphicsAtMost) {
    const QString d = test::make_temp_dir(QStringLiteral("prev-cdg"));
    // 20 s of graphics: the picture is taken at 10 s (packet 3000), not at 30 s.
    test::CdgStream s;
    s.palette(false, {0x000, 0xF00, 0x0F0, 0x00F, 0, 0, 0, 0}).border_preset(3).memory_preset(1);
    s.idle(2990 - int(s.packets())).memory_preset(2).idle(10).memory_preset(3).idle(6000 - 3011);
    const QString cdg = test::write_file(d + "/song.cdg", s.bytes());
    const QImage img = lt::preview_frame(cdg, QString());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(383, 276));
    EXPECT_EQ(QColor(img.pixel(191, 138)), QColor(0, 255, 0));
    // At 5 s the first colour is still there.
    EXPECT_EQ(QColor(lt::preview_frame(cdg, QString(), 5.0).pixel(191, 138)), QColor(255, 0, 0));

    // Less than one packet: the empty screen, no error.
    const QString tiny = test::write_file(d + "/tiny.cdg", QByteArray(10, '\0'));
    EXPECT_EQ(lt::preview_frame(tiny, QString()).size(), QSize(383, 276));
    // Gone: no picture.
    EXPECT_TRUE(lt::preview_frame(d + "/gone.cdg", QString()).isNull());
}

TEST(HealthPreview, VideosAnswerAtTheFirstSeekThatHasAFrame) {
    const QString d = test::make_temp_dir(QStringLiteral("prev-video"));
    for (double secs : {12.0, 3.0}) {
        const QString v = test::make_video(d + QStringLiteral("/v%1.mp4").arg(secs), secs);
        ASSERT_FALSE(v.isEmpty());
        const QImage img = lt::preview_frame(v, QStringLiteral("ffmpeg"));
        ASSERT_FALSE(img.isNull()) << secs;
        EXPECT_EQ(img.width(), 384);
        EXPECT_EQ(img.height(), 288);
    }
    EXPECT_TRUE(lt::preview_frame(d + "/v3.mp4", QString()).isNull());  // no ffmpeg: nothing run
    EXPECT_TRUE(lt::preview_frame(d + "/nope.mp4", QStringLiteral("ffmpeg")).isNull());
}

TEST(HealthPreview, FfmpegArgumentsAndTheTimeLimit) {
    const QString d = test::make_temp_dir(QStringLiteral("prev-fake"));
    const QString video = test::write_file(d + "/clip $(x).mp4", "not a video");
    const QString log = d + "/args.txt";
    const QString rec = script(d + "/rec.sh", "for a in \"$@\"; do printf '%s|' \"$a\" >> '" + log.toUtf8() +
                                                  "'; done; echo >> '" + log.toUtf8() + "'; exit 1\n");
    EXPECT_TRUE(lt::preview_frame(video, rec).isNull());
    const QString args = test::read_text(log);
    const QString tail = "|-i|" + video + "|-frames:v|1|-vf|scale=384:-2|-f|image2pipe|-vcodec|png|-|\n";
    EXPECT_EQ(args, "-v|error|-ss|30.0" + tail + "-v|error|-ss|5.0" + tail + "-v|error|-ss|0.0" + tail);

    QFile::remove(log);
    const QString hang = script(d + "/hang.sh", "echo x >> '" + log.toUtf8() + "'; exec sleep 120\n");
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(lt::preview_frame(video, hang).isNull());
    EXPECT_LT(clock.elapsed(), 40000);
    EXPECT_EQ(test::read_text(log), "x\n");  // killed, and no second try
}
}  // namespace VELMORA_UNITY_ID
