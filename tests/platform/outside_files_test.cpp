/*
 * Fills a temporary folder with plain files, special files and links, then checks how the platform
 * code sorts them. One table of expected answers drives entry_info and both path forms of
 * is_regular_file, one lookup at a time. A directory walk then puts the same folder through the
 * directory entry form, so the names it accepts must match the File rows of the table.
 */
#include "velmora/platform/files/outside_files.h"

#include "tests/support/profile.h"
#include "tests/support/special_files.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using platform::EntryKind;

TEST(OutsideFiles, OnlyRegularFilesAndLinksToThemCountAsFiles) {
    const QString dir = test::make_temp_dir(QStringLiteral("outside"));
    test::make_special_files(dir);
    test::write_file(dir + QStringLiteral("/song.mp3"), "12345");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/song.mp3"), dir + QStringLiteral("/linked.mp3")));
    struct Case {
        const char* name;
        EntryKind kind;
        bool link;
    };
    // The kind is that of whatever a link leads to, while the link flag is about the entry itself.
    // A link that leads nowhere is therefore Missing with the flag set, and absent.mp3 is Missing
    // without it.
    const Case cases[] = {
        {"song.mp3", EntryKind::File, false},      {"linked.mp3", EntryKind::File, true},
        {"locked.mp3", EntryKind::File, false},    {"pipe.mp3", EntryKind::Special, false},
        {"zero.mp3", EntryKind::Special, true},    {"socket.mp3", EntryKind::Special, false},
        {"loop.mp3", EntryKind::Missing, true},    {"dangling.mp3", EntryKind::Missing, true},
        {"up", EntryKind::Folder, true},           {"absent.mp3", EntryKind::Missing, false},
    };
    for (const Case& c : cases) {
        const QString path = dir + QLatin1Char('/') + QString::fromUtf8(c.name);
        const platform::EntryInfo info = platform::entry_info(path);
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.link, c.link) << c.name;
        const bool file = c.kind == EntryKind::File;
        EXPECT_EQ(platform::is_regular_file(path), file) << c.name;
        EXPECT_EQ(platform::is_regular_file(std::filesystem::path(QFile::encodeName(path).toStdString())), file) << c.name;
    }
    // The size is the target's five bytes, not that of the link itself.
    EXPECT_EQ(platform::entry_info(dir + QStringLiteral("/linked.mp3")).size, 5);

    // A listing's entries: the same answers, plain files told without a status read.
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(dir).toStdString())) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry.path().filename().native()));
        const bool file = name == QLatin1String("song.mp3") || name == QLatin1String("linked.mp3") ||
                          name == QLatin1String("locked.mp3");
        EXPECT_EQ(platform::is_regular_file(entry), file) << name.toStdString();
        ++seen;
    }
    // Ten rows less absent.mp3, which is never on disk; links that lead nowhere are still listed.
    EXPECT_EQ(seen, 9);
}

}  // namespace VELMORA_UNITY_ID
