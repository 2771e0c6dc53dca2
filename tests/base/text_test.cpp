/*
 * Pins down the text helpers by fixed input and output pairs: white space, rounding and number
 * display, path extensions, quoting for log lines, and file names cut to a byte limit. Most tests
 * walk a table of cases and name the failing input in the message. The extension code is checked
 * twice, first on chosen paths and then against a plain reference function over every short path
 * from a small alphabet.
 */
#include "velmora/base/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora::text;

TEST(Text, WhiteSpaceStripAndSplit) {
    // No-break, ideographic and line-separator spaces count as white space along with tab and
    // blank. Stripping touches only the ends, so the double blank and the ideographic space inside
    // stay, while splitting treats a run of them as one break and gives no empty parts.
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
    // 2.675 is stored as a double slightly below that value, so it goes down to 2.67; 0.125 is
    // stored exactly, a true tie, and goes to the even digit.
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
    // Dots that open a name belong to the stem, so "..x" has no extension but ".x.y" has ".y".
    // Both slash kinds end a folder, and a closing dot is an extension of one character.
    const Case cases[] = {{"/a/Song.MP3", ".MP3", "Song"}, {"/a.b/noext", "", "noext"}, {".bashrc", "", ".bashrc"},
                          {"x.tar.gz", ".gz", "x.tar"}, {"dir\\a.cdg", ".cdg", "a"}, {"..x", "", "..x"},
                          {"a.b\\c/d.e", ".e", "d"},  {"a/b.c\\d", "", "d"},   {"dir/.x.y", ".y", ".x"},
                          {"name.", ".", "name"},      {"...", "", "..."},        {"", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(file_ext(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
        EXPECT_EQ(file_ext_size(QString::fromUtf8(c.path)), qsizetype(std::strlen(c.ext))) << c.path;
        EXPECT_EQ(file_stem(QString::fromUtf8(c.path)), QString::fromUtf8(c.stem)) << c.path;
    }
}

// The extension's length as the whole name is read for it: the last dot after the last slash
// or backslash, unless only dots come before it in the name.
qsizetype reference_ext_size(QStringView path) {
    qsizetype start = path.size();
    while (start > 0 && path[start - 1] != u'/' && path[start - 1] != u'\\') --start;
    const QStringView name = path.sliced(start);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers no dot (-1) and a single leading dot (0).
    if (dot <= 0) return 0;
    qsizetype k = 0;
    while (k < dot && name[k] == u'.') ++k;
    // For "..x" the last dot is at 1 and k reaches 1, giving 0; for ".x.y" k stops at 1 before the
    // dot at 2, giving 4 - 2 = 2.
    return k == dot ? 0 : name.size() - dot;
}

// Every path of up to eight characters over a letter, a dot, both separators and a character
// outside ASCII: the extension found from the end is the one the whole name gives.
TEST(Text, ExtensionFromTheEndAsFromTheWholeName) {
    const QString chars = QStringLiteral("a./\\\u00e9");
    QString s;
    int tried = 0;
    const std::function<void(int)> walk = [&](int left) {
        // A failed ASSERT leaves only this call, so its longer paths are skipped while the callers
        // carry on and still chop their character.
        ASSERT_EQ(file_ext_size(s), reference_ext_size(s)) << s.toStdString();
        ++tried;
        if (left == 0) return;
        for (const QChar c : chars) {
            s.append(c);
            walk(left - 1);
            s.chop(1);
        }
    };
    walk(8);
    // Five characters at lengths 0 to 8 make 488281 paths; the bound shows that the walk really
    // ran.
    EXPECT_GT(tried, 400000);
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

TEST(Text, FileNamesFitTheFileSystemCutOnACharacter) {
    const QString kana = QString(100, QChar(0x6B4C));                  // 3 bytes each: 300 bytes
    QString emoji;
    for (int i = 0; i < 75; ++i) emoji += QString::fromUcs4(U"\U0001F3A4");  // 4 bytes each: 300
    QString mixed;
    for (int i = 0; i < 30; ++i) mixed += QString::fromUcs4(U"a\u00e9\u6B4C\U0001F3A4");  // 1+2+3+4 bytes: 300
    struct Case {
        QString stem;
        QString tail;
        qsizetype max;
        QString want;
    };
    // The tail's bytes come off the limit first: 250 - 8 leaves 242, room for 60 emoji of two
    // UTF-16 units each. An unpaired surrogate counts as 3 bytes and is kept as it is.
    const Case cases[] = {
        {kana, QStringLiteral(".mp4"), 255, QString(83, QChar(0x6B4C)) + QStringLiteral(".mp4")},  // 249 + 4
        {emoji, QStringLiteral(" (2).mp4"), 250, emoji.left(2 * 60) + QStringLiteral(" (2).mp4")},  // 240 + 8
        {mixed, QStringLiteral(".m3u8"), 253, mixed.left(5 * 24) + QStringLiteral("a\u00e9\u6B4C.m3u8")},  // 240 + 6 + 5
        {QStringLiteral("short"), QStringLiteral(".mp4"), 255, QStringLiteral("short.mp4")},
        {QStringLiteral("ab. c"), QStringLiteral(".x"), 6, QStringLiteral("ab.x")},  // ". " bared at the cut go
        {QStringLiteral("abc"), QStringLiteral(".toolong"), 4, QStringLiteral(".toolong")},
        {QString(QChar(0xD83C)) + QStringLiteral("bc"), QString(), 4, QString(QChar(0xD83C)) + QStringLiteral("b")},
    };
    for (const Case& c : cases) {
        const QString got = fit_file_name(c.stem, c.tail, c.max);
        EXPECT_EQ(got, c.want) << c.want.toStdString();
        // The tail is never shortened, so a tail longer than the limit is returned whole and
        // exceeds it.
        if (c.tail.toUtf8().size() <= c.max) {
            EXPECT_LE(got.toUtf8().size(), c.max) << c.want.toStdString();
        }
        EXPECT_FALSE(got.contains(QChar::ReplacementCharacter));
    }
    // Without a tail or limit given, 85 characters of 3 bytes fill the 255 bytes exactly.
    EXPECT_EQ(fit_file_name(kana).toUtf8().size(), 255);
}
}  // namespace VELMORA_UNITY_ID
