// A log file that several processes write and rotate on their own (the marquee helpers' one
// "marquee.log"): each writer follows a rotation made by another, and the size limit counts
// every writer's lines.

#include "velmora/base/log.h"
#include "tests/support/profile.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(SharedLogFile, WritersFollowEachOthersRotation) {
    const QString path = test::make_temp_dir(QStringLiteral("shared-log")) + QStringLiteral("/marquee.log");
    log::RotatingFile a(path, 40, 1);
    log::RotatingFile b(path, 40, 1);
    a.set_shared(true);
    b.set_shared(true);
    a.open();
    b.open();
    ASSERT_TRUE(a.write("a1 0123456789\n"));  // 14 bytes
    ASSERT_TRUE(b.write("b1 0123456789\n"));  // 28: b counts a's line too
    ASSERT_TRUE(a.write("a2 0123456789\n"));  // would reach 42: a rotates
    EXPECT_EQ(test::read_text(path + ".1"), QStringLiteral("a1 0123456789\nb1 0123456789\n"));
    ASSERT_TRUE(b.write("b2 0123456789\n"));  // b reopens the new file instead of writing into ".1"
    EXPECT_EQ(test::read_text(path), QStringLiteral("a2 0123456789\nb2 0123456789\n"));
    EXPECT_EQ(test::read_text(path + ".1"), QStringLiteral("a1 0123456789\nb1 0123456789\n"));
    EXPECT_FALSE(QFile::exists(path + ".2"));
}

TEST(SharedLogFile, HelperLinesHaveNoThreadName) {
    const QString dir = test::make_temp_dir(QStringLiteral("shared-log-lines"));
    const QString path = log::setup_shared_logging(dir, QStringLiteral("marquee.log"), 300000, 1);
    log::write(log::Level::Info, QStringLiteral("velmora.marquee_proc"), QStringLiteral("marquee helper started for window 7"));
    log::shutdown_logging();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/marquee.log")));
    const QString text = test::read_text(path);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} INFO velmora.marquee_proc: "
                                                  "marquee helper started for window 7\\n$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}
}  // namespace VELMORA_UNITY_ID
