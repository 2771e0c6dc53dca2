// Backup zips: the wanted members found by base name and copied out under fixed names.

#include "velmora/history_import/zips.h"

#include "velmora/base/errors.h"
#include "tests/support/deflate_fixtures.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::history_import;

namespace {

// An unopenable file reads as "<missing>" instead of as empty bytes, so the "empty member" case
// can't pass when nothing was written.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sorted by name, so the lists built from it have a fixed order. The expected lists below must be
// written in that order too.
QStringList files_in(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

using Members = QList<QPair<QString, QByteArray>>;

QString zip_of(const Members& members) {
    const QString path = test::make_temp_dir(QStringLiteral("zips")) + QStringLiteral("/backup.zip");
    EXPECT_TRUE(test::write_zip(path, members));
    return path;
}

}  // namespace

TEST(BackupZips, FindsMembersByBaseNameAndWritesFixedNames) {
    const QByteArray big = test::make_random(3 * 1024 * 1024 + 17);
    // One archive goes through both extractors, with one expectation for each. std::nullopt means
    // that the extractor returns nothing and also leaves the destination as it was.
    struct Case {
        const char* name;
        Members members;
        std::optional<QStringList> hoster;  // files written, none when nothing is returned
        std::optional<QStringList> velmora;
    };
    const Case cases[] = {
        {"hoster in folders",
         {{"Backup/Data/Singers.MDB", "S"}, {"Backup/Data/Songs.mdb", "B"}, {"readme.txt", "r"}},
         QStringList{"singers.mdb=S", "songs.mdb=B"},
         std::nullopt},
        {"singers only", {{"singers.mdb", "S"}}, QStringList{"singers.mdb=S"}, std::nullopt},
        {"songs only", {{"songs.mdb", "B"}}, std::nullopt, std::nullopt},
        {"later duplicate wins", {{"a/singers.mdb", "first"}, {"b/SINGERS.mdb", "second"}}, QStringList{"singers.mdb=second"},
         std::nullopt},
        {"folder entry is no match", {{"singers.mdb/", ""}, {"singers.mdb/x.txt", "x"}}, std::nullopt, std::nullopt},
        {"own backup", {{"show.db", "db"}, {"settings.json", "{}"}, {"singer-history.csv", "Singer\r\n"}}, std::nullopt,
         QStringList{"singer-history.csv=Singer\r\n"}},
        {"empty member", {{"singers.mdb", ""}}, QStringList{"singers.mdb="}, std::nullopt},
        {"3 MiB member", {{"x/singers.mdb", big}}, QStringList{"singers.mdb=big"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString zip = zip_of(c.members);
        // `extract` is `auto` so that either extractor fits. `first` is both the name of the file
        // planted beforehand and the file whose path the extractor must return.
        const auto check = [&](auto extract, const std::optional<QStringList>& want, const QString& first) {
            const QString dest = test::make_temp_dir(QStringLiteral("dest"));
            // The old content also shows whether a write truncates: putting "S" over "stale"
            // without truncating would read back as "Stale".
            test::write_file(dest + QLatin1Char('/') + first, "stale");  // replaced when written
            const std::optional<QString> got = extract(zip, dest);
            if (!want) {
                EXPECT_EQ(got, std::nullopt) << c.name;
                EXPECT_EQ(files_in(dest), QStringList{first}) << c.name;
                EXPECT_EQ(read(dest + QLatin1Char('/') + first), "stale") << c.name;
                // Leaves the lambda only, so the other extractor is still checked on the same
                // archive.
                return;
            }
            // The path returned is that of `first`, even when songs.mdb was written beside it.
            EXPECT_EQ(got, QDir(dest).filePath(first)) << c.name;
            QStringList written;
            for (const QString& f : files_in(dest)) {
                const QByteArray data = read(dest + QLatin1Char('/') + f);
                // The 3,145,745 random bytes are replaced by the word "big", which keeps the
                // expected text and a failure message short while data == big still compares the
                // whole content.
                written << f + QLatin1Char('=') + QString::fromLatin1(data == big ? QByteArray("big") : data);
            }
            EXPECT_EQ(written, *want) << c.name;
        };
        check(extract_hoster_zip, c.hoster, QStringLiteral("singers.mdb"));
        check(extract_velmora_zip, c.velmora, QStringLiteral("singer-history.csv"));
    }
}

TEST(BackupZips, Deflate64MembersAndRefusals) {
    // A member 7-Zip packed with Deflate64 comes out whole.
    const QString dir = test::make_temp_dir(QStringLiteral("d64"));
    const QByteArray content = test::make_text(300000);
    const QString zip = test::make_7z_zip(dir, QStringLiteral("singers.mdb"), content);
    // Without an archive the checks below would have no input, so the test ends here.
    ASSERT_FALSE(zip.isEmpty());
    const QString dest = test::make_temp_dir(QStringLiteral("dest"));
    EXPECT_EQ(extract_hoster_zip(zip, dest), QDir(dest).filePath(QStringLiteral("singers.mdb")));
    EXPECT_EQ(read(dest + QStringLiteral("/singers.mdb")), content);

    // Not a zip, or missing: both fail before writing.
    const QString not_zip = test::write_file(dir + QStringLiteral("/notes.zip"), "just text, not an archive");
    // The four failing calls below share this folder, so the single check at the end shows that
    // none of them left a file behind.
    const QString empty_dest = test::make_temp_dir(QStringLiteral("empty"));
    EXPECT_THROW(extract_hoster_zip(not_zip, empty_dest), Error);
    EXPECT_THROW(extract_velmora_zip(not_zip, empty_dest), Error);
    EXPECT_THROW(extract_velmora_zip(dir + QStringLiteral("/gone.zip"), empty_dest), Error);

    // A member declaring more than 2 GiB is refused before anything is written, even the
    // small member beside it.
    test::ZipMember songs;
    // This member is consistent in itself: method 0 is stored, and the checksum and size agree
    // with its one byte "B". Nothing about it gives a reason to refuse the archive.
    songs.name = "songs.mdb";
    songs.method = 0;
    songs.data = "B";
    songs.crc = test::crc32_of("B");
    songs.size = 1;
    test::ZipMember singers = songs;
    singers.name = "singers.mdb";
    // 0x80000001 is 2,147,483,649, one byte over 2 GiB. The data is still a single byte, so the
    // refusal has to come from the declared size and not from the amount read.
    singers.size = 0x80000001u;
    // songs.mdb comes first, so an extractor that checked sizes while copying would already have
    // written it when it reached singers.mdb.
    const QString huge = test::write_zip(dir + QStringLiteral("/huge.zip"), std::vector<test::ZipMember>{songs, singers});
    EXPECT_THROW(extract_hoster_zip(huge, empty_dest), UserError);
    EXPECT_TRUE(files_in(empty_dest).isEmpty());
}
}  // namespace VELMORA_UNITY_ID
