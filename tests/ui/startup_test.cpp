/*
 * Compares the start-up texts letter for letter and tries the two decisions that go with them:
 * which ffprobe path to use, and whether an error means a full disk. The ffprobe lookup runs on
 * files in a temporary directory, the rest on plain values.
 */
#include "velmora/ui/startup.h"
#include "tests/support/profile.h"
#include "velmora/base/errors.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui;

TEST(StartupText, ScreenLines) {
    struct Case { double dpi, ratio; bool whole; const char* text; };
    // In these rows the dpi is 96 times the ratio, so both figures agree: 144 / 96 = 1.5 gives
    // 150% and Qt 1.50.
    const Case cases[] = {
        {144, 1.5, false, "screen 1: HDMI-1 1920x1080, desktop scaling 150% (Qt 1.50)"},
        {96, 1.0, true, "screen 1: HDMI-1 1920x1080, desktop scaling 100% (Qt 1.00)  [whole steps]"},
        {120, 1.25, false, "screen 1: HDMI-1 1920x1080, desktop scaling 125% (Qt 1.25)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screen_line(1, QStringLiteral("HDMI-1"), 1920, 1080, c.dpi, c.ratio, c.whole), QString::fromUtf8(c.text));
    // A monitor's own name is outside text: a "%N" in it stays as it is.
    EXPECT_EQ(screen_line(2, QStringLiteral("%1 %3%4"), 1280, 720, 96, 1.0, false),
              QStringLiteral("screen 2: %1 %3%4 1280x720, desktop scaling 100% (Qt 1.00)"));
}

TEST(StartupText, ToolsAndFfprobeBesideFfmpeg) {
    QString dir = velmora::test::make_temp_dir();
    QString ffmpeg = velmora::test::write_file(dir + "/ffmpeg", "x");
    // This has to run before ffprobe is written: with only ffmpeg in the directory, the result is
    // empty.
    EXPECT_EQ(ffprobe_beside(ffmpeg, QString()), QString());
    QString ffprobe = velmora::test::write_file(dir + "/ffprobe", "x");
    EXPECT_EQ(ffprobe_beside(ffmpeg, QString()), ffprobe);
    // A path passed in wins over the neighbour, even though ffprobe now exists beside ffmpeg.
    EXPECT_EQ(ffprobe_beside(ffmpeg, QStringLiteral("/other/ffprobe")), QStringLiteral("/other/ffprobe"));
    EXPECT_EQ(ffprobe_beside(QString(), QStringLiteral("/x/ffprobe")), QStringLiteral("/x/ffprobe"));
    EXPECT_EQ(tools_line(QStringLiteral("/usr/bin/mpv"), QString(), QString()),
              QStringLiteral("mpv=/usr/bin/mpv ffmpeg=None ffprobe=None"));
    // The version is spelled out here, so it has to change together with the banner's.
    EXPECT_TRUE(start_banner().startsWith(QStringLiteral("==== Velmora Host 1.5.90 starting (")));
    EXPECT_TRUE(start_banner().endsWith(QStringLiteral(") ====")));
    EXPECT_EQ(database_failed_text(QStringLiteral("disk I/O error"), QStringLiteral("/d/backups")),
              QStringLiteral("Could not open the database:\ndisk I/O error\n\nA daily backup is kept in:\n/d/backups"));
    EXPECT_EQ(disk_full_text(QStringLiteral("/home/ann/.config/VelmoraHost")),
              QStringLiteral("Velmora Host can't start: the disk is full.\n\nIt keeps your show on the disk that holds:\n"
                             "/home/ann/.config/VelmoraHost\n\nFree some space on that disk, then start Velmora Host "
                             "again. Nothing of your show was lost."));
    struct Case {
        int code;
        qint64 free_bytes;
        bool full;
    };
    // Code 13 counts as full even at -1 free bytes. Code 10 depends on the count: 4096 is full,
    // 50,000,000 and -1 are not. Code 5 is not full even at 0.
    for (const Case& c : {Case{13, -1, true}, Case{10, 4096, true}, Case{10, 50'000'000, false}, Case{10, -1, false},
                          Case{5, 0, false}}) {
        const auto e = std::make_exception_ptr(velmora::OperationalError(QStringLiteral("x"), c.code, c.code));
        EXPECT_EQ(disk_full(e, c.free_bytes), c.full) << c.code << " " << c.free_bytes;
    }
}
}  // namespace VELMORA_UNITY_ID
