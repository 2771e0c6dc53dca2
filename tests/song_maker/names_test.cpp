/*
 * Checks how a song label becomes a file name that can be created and is not yet taken. safe_name
 * turns free text into a stem, and unique_path turns a folder, stem and extension into a path,
 * counting up from " (2)" past files, folders and names held by a live NameHold. The held names
 * are state shared between calls, so a name can be taken with nothing on disk. The last test runs
 * both steps on long labels and creates the files for real.
 */
#include "tests/support/profile.h"
#include "velmora/song_maker/names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::song_maker;

TEST(SafeName, MakesOneFileNameInsideTheFolder) {
    const QString long_label = QString(200, QLatin1Char('a'));
    // A label whose 120th code point is the first half of a surrogate pair.
    const QString emoji = QString(119, QLatin1Char('b')) + QStringLiteral("😀😀");
    // The length limit counts code points: 119 letters plus one whole emoji make 120, though that
    // is 121 UTF-16 units. The last row shows that the cut comes after the trimming: 119 letters
    // and " d" lose the d and keep a trailing space. The control character row is split into two
    // literals because "\x01c" would be read as one hex escape.
    const struct {
        QString in, out;
    } cases[] = {
        {QString(), QStringLiteral("Song")},
        {QStringLiteral(""), QStringLiteral("Song")},
        {QStringLiteral(" . <>:\"/\\|?* .."), QStringLiteral("Song")},
        {QStringLiteral("Mötley Crüe - Don't (Live), Rock & Roll-Part"), QStringLiteral("Mötley Crüe - Don't (Live), Rock & Roll-Part")},
        {QStringLiteral("AC/DC: Live"), QStringLiteral("ACDC Live")},
        {QStringLiteral("two\twords"), QStringLiteral("twowords")},
        {QStringLiteral(". Hello .."), QStringLiteral("Hello")},
        {QStringLiteral("a    b\u2003 c"), QStringLiteral("a b c")},
        {QStringLiteral("../x"), QStringLiteral("x")},
        {QStringLiteral(".."), QStringLiteral("Song")},
        {QStringLiteral("\u00a0.hidden"), QStringLiteral("hidden")},
        {QStringLiteral("a\nb\r\x01" "c"), QStringLiteral("abc")},
        {long_label, QString(120, QLatin1Char('a'))},
        {emoji, QString(119, QLatin1Char('b')) + QStringLiteral("😀")},
        {QString(119, QLatin1Char('c')) + QStringLiteral(" d"), QString(119, QLatin1Char('c')) + QStringLiteral(" ")},
    };
    for (const auto& c : cases) {
        const QString got = safe_name(c.in);
        EXPECT_EQ(got, c.out) << c.in.toStdString();
        // Checked on each row besides the exact text: the name can neither step into another
        // folder nor begin with a dot.
        EXPECT_FALSE(got.contains(QLatin1Char('/')) || got.startsWith(QLatin1Char('.'))) << got.toStdString();
    }
}

TEST(UniquePath, TakesTheFirstFreeNameAndPassesHeldOnesOver) {
    const QString dir = test::make_temp_dir();
    auto in = [&](const QString& name) { return QDir(dir).filePath(name); };
    EXPECT_EQ(unique_path(dir, QStringLiteral("x")), in("x.mp4"));
    test::write_file(in("x.mp4"), "v");
    EXPECT_EQ(unique_path(dir, QStringLiteral("x")), in("x (2).mp4"));
    QDir(dir).mkdir(QStringLiteral("x (2).mp4"));  // a folder counts as taken
    EXPECT_EQ(unique_path(dir, QStringLiteral("x")), in("x (3).mp4"));
    QDir(dir).rmdir(QStringLiteral("x (2).mp4"));
    test::write_file(in("x (3).mp4"), "v");
    EXPECT_EQ(unique_path(dir, QStringLiteral("x")), in("x (2).mp4"));  // a gap is filled
    // The extension is part of the comparison, so x.mkv is free although x.mp4 exists.
    EXPECT_EQ(unique_path(dir, QStringLiteral("x"), QStringLiteral(".mkv")), in("x.mkv"));
    {
        // No file named y is ever written here. The two holds alone take "y.mp4" and "y (2).mp4",
        // so the plain lookup inside the block gets number 3.
        const NameHold first(dir, QStringLiteral("y"));
        const NameHold second(dir, QStringLiteral("y"));
        EXPECT_EQ(first.path(), in("y.mp4"));
        EXPECT_EQ(second.path(), in("y (2).mp4"));
        EXPECT_EQ(unique_path(dir, QStringLiteral("y")), in("y (3).mp4"));
    }
    // Both holds ended with the block, which frees the first name again.
    EXPECT_EQ(unique_path(dir, QStringLiteral("y")), in("y.mp4"));
}

TEST(UniquePath, LongNamesInAnyScriptStayCreatableWithTheirPartAndCounter) {
    const QString dir = test::make_temp_dir();
    QString emoji;
    // Four bytes each in UTF-8 but one code point, so 70 of them stay below the limit of 120 code
    // points and yet exceed 255 bytes.
    for (int i = 0; i < 70; ++i) emoji += QStringLiteral("\U0001F3B5");
    const QString labels[] = {
        QString(95, QChar(0x6B4C)) + QStringLiteral(" - ") + QString(8, QChar(0x661F)),  // 309 bytes in UTF-8
        emoji,                                                                          // 280 bytes
        QStringLiteral("Caf\u00e9 ") + QString(40, QChar(0x97F3)) + emoji.left(40),      // mixed
    };
    for (const QString& label : labels) {
        const QString stem = safe_name(label);
        for (int copy = 0; copy < 2; ++copy) {
            const QString path = unique_path(dir, stem);
            const QString name = QFileInfo(path).fileName();
            EXPECT_TRUE(name.endsWith(copy == 0 ? QStringLiteral(".mp4") : QStringLiteral(" (2).mp4"))) << name.toStdString();
            // 255 bytes is the usual limit for one file name. The temporary ".part" ending has to
            // fit as well, since that longer name is created first.
            EXPECT_LE((name + QStringLiteral(".part")).toUtf8().size(), 255);
            // What remains after removing the ending must be a prefix of the stem. On the first
            // pass there is no " (2)", so section returns the whole name and 4 characters, ".mp4",
            // are chopped; on the second, section has already dropped everything from " (2)" on.
            EXPECT_TRUE(stem.startsWith(name.section(QStringLiteral(" (2)"), 0, 0).chopped(copy == 0 ? 4 : 0)));
            QFile part(path + QStringLiteral(".part"));
            ASSERT_TRUE(part.open(QIODevice::WriteOnly)) << part.errorString().toStdString();
            part.close();
            // Puts a real file under the first name, so the second pass has to count up to " (2)".
            ASSERT_TRUE(QFile::rename(path + QStringLiteral(".part"), path));
        }
    }
}
}  // namespace VELMORA_UNITY_ID
