#include "velmora/base/text.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::text;

TEST(Text, WhiteSpaceStripAndSplit) {
    QString s = QString::fromUtf8("\u00a0\t a  b\u3000c \u2028");
    EXPECT_EQ(strip(s), QString::fromUtf8("a  b\u3000c"));
    EXPECT_EQ(split_ws(s), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(lstrip(QStringLiteral("  x ")), QStringLiteral("x "));
    EXPECT_EQ(rstrip(QStringLiteral("  x ")), QStringLiteral("  x"));
    EXPECT_FALSE(is_space(0x200B));  // zero-width space is not white space
}

TEST(Text, NumberHabits) {
    EXPECT_EQ(round_half_even_int(2.5), 2);
    EXPECT_EQ(round_half_even_int(3.5), 4);
    EXPECT_EQ(round_half_even_int(-2.5), -2);
    EXPECT_DOUBLE_EQ(round_to(2.675, 2), 2.67);
    EXPECT_DOUBLE_EQ(round_to(0.125, 2), 0.12);
    EXPECT_EQ(group_thousands(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(group_thousands(-1000), QStringLiteral("-1,000"));
    EXPECT_EQ(group_thousands(999), QStringLiteral("999"));
    EXPECT_EQ(signed_number(2), QStringLiteral("+2"));
    EXPECT_EQ(signed_number(-3), QStringLiteral("-3"));
    EXPECT_EQ(signed_number(0), QStringLiteral("0"));
}

TEST(Text, Extensions) {
    struct Case { const char* path; const char* ext; const char* stem; };
    const Case cases[] = {{"/a/Song.MP3", ".MP3", "Song"}, {"/a.b/noext", "", "noext"}, {".bashrc", "", ".bashrc"},
                          {"x.tar.gz", ".gz", "x.tar"}, {"dir\\a.cdg", ".cdg", "a"}, {"..x", "", "..x"}};
    for (const auto& c : cases) {
        EXPECT_EQ(file_ext(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
        EXPECT_EQ(file_stem(QString::fromUtf8(c.path)), QString::fromUtf8(c.stem)) << c.path;
    }
}

TEST(Text, QuotedLiteralsForLogLines) {
    struct Case { QString in; QString out; };
    const Case cases[] = {
        {QStringLiteral("fade to black"), QStringLiteral("'fade to black'")},
        {QStringLiteral("don't"), QStringLiteral("'don\\'t'")},
        {QStringLiteral("a\\b"), QStringLiteral("'a\\\\b'")},
        {QStringLiteral("x\ny\tz\r"), QStringLiteral("'x\\ny\\tz\\r'")},
        {QString(QChar(0x1b)) + QStringLiteral("[2J"), QStringLiteral("'\\x1b[2J'")},
        {QString::fromUtf8("Beyonc\u00e9 \"Halo\""), QString::fromUtf8("'Beyonc\u00e9 \"Halo\"'")},
        {QString(), QStringLiteral("''")},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted(c.in), c.out) << c.in.toStdString();
}
}  // namespace VELMORA_UNITY_ID
