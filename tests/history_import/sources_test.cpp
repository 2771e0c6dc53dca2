// The reader a chosen history file goes to, by extension and content.

#include "velmora/history_import/sources.h"
#include "tests/support/access_fake.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::history_import;

namespace {

// Builds a database whose tables hold no rows, so the reader can only be chosen by table names and
// by the columns of Singers. singer_columns is ignored for every other table:
// with_tables({"Singers", "Songs"}, {"SingerId"}) gives Singers one empty SingerId column and
// leaves Songs with no columns at all.
test::FakeAccessFile with_tables(const QStringList& names, const QStringList& singer_columns = {}) {
    test::FakeAccessFile f;
    for (const QString& name : names) {
        AccessTable t;
        if (name == QLatin1String("Singers"))
            for (const QString& c : singer_columns) t.insert(c, {});
        f.tables[name] = t;
    }
    return f;
}

}  // namespace

// Each case pairs the chosen file with the file that ends up being read; they differ when an
// archive is unpacked or a neighbouring database is taken instead. KDB.MDB and photos.ZIP have
// capital extensions, so the extension must be compared without regard to case.
TEST(HistorySources, EachFileGoesToTheReaderOfItsKind) {
    test::UseFakeAccess fake;
    const QString dir = test::make_temp_dir(QStringLiteral("sources"));
    fake.reader().files[dir + QStringLiteral("/KDB.MDB")] = with_tables({"Singers", "SingerHistory", "Media"});
    fake.reader().files[dir + QStringLiteral("/singers.mdb")] = with_tables({"Singers", "Songs"}, {"SingerId"});
    fake.reader().files[dir + QStringLiteral("/orders.mdb")] = with_tables({"Orders"});
    const QString own_zip = dir + QStringLiteral("/backup.zip");
    ASSERT_TRUE(test::write_zip(own_zip, {{QStringLiteral("singer-history.csv"), "Singer\r\nAnn\r\n"}}));
    // A database of an unknown layout with a Hoster singers database beside it.
    const QString beside = test::make_temp_dir(QStringLiteral("beside"));
    // Unlike the other databases, this one also gets a real file on disk. The text in it is no
    // database; the tables come from the fake entry for the same path.
    test::write_file(beside + QStringLiteral("/singers.mdb"), "fake");
    fake.reader().files[beside + QStringLiteral("/songs.mdb")] = with_tables({"Songs"});
    fake.reader().files[beside + QStringLiteral("/singers.mdb")] = with_tables({"Singers", "Songs"}, {"SingerId"});
    const QString other_zip = dir + QStringLiteral("/photos.ZIP");
    ASSERT_TRUE(test::write_zip(other_zip, {{QStringLiteral("a.jpg"), "x"}}));

    struct Case {
        QString chosen;
        QString path;  // the file read
        const char* kind;  // nullptr: refused
        const char* refusal_start;
    };
    const QString folder = test::make_temp_dir(QStringLiteral("unpacked"));
    const Case cases[] = {
        {dir + QStringLiteral("/KDB.MDB"), dir + QStringLiteral("/KDB.MDB"), "karma", ""},
        {dir + QStringLiteral("/singers.mdb"), dir + QStringLiteral("/singers.mdb"), "hoster", ""},
        {dir + QStringLiteral("/orders.mdb"), dir + QStringLiteral("/orders.mdb"), nullptr,
         "This database layout isn't supported"},
        {beside + QStringLiteral("/songs.mdb"), beside + QStringLiteral("/singers.mdb"), "hoster", ""},
        {own_zip, folder + QStringLiteral("/singer-history.csv"), "csv", ""},
        {other_zip, other_zip, nullptr, "That .zip isn't a Velmora Host or Hoster backup."},
        {dir + QStringLiteral("/history.txt"), dir + QStringLiteral("/history.txt"), "csv", ""},
        {dir + QStringLiteral("/export"), dir + QStringLiteral("/export"), "csv", ""},
    };
    for (const Case& c : cases) {
        const HistorySource s = find_source(c.chosen, folder);
        // The path is checked for refused files too: a refusal still names the chosen file.
        EXPECT_EQ(s.path, c.path) << c.chosen.toStdString();
        // A refused source has no reader, so the checks below, which follow the reader pointer,
        // must be skipped.
        if (!c.kind) {
            EXPECT_EQ(s.reader, nullptr) << c.chosen.toStdString();
            EXPECT_TRUE(s.refusal.startsWith(QString::fromLatin1(c.refusal_start))) << s.refusal.toStdString();
            continue;
        }
        ASSERT_NE(s.reader, nullptr) << c.chosen.toStdString();
        EXPECT_EQ(s.reader->kind, QString::fromLatin1(c.kind)) << c.chosen.toStdString();
        EXPECT_TRUE(s.refusal.isEmpty());
    }
    // True even for the archive that find_source refuses above, so a true answer doesn't promise a
    // usable source.
    EXPECT_TRUE(unpacks(other_zip));
    EXPECT_FALSE(unpacks(dir + QStringLiteral("/KDB.MDB")));
}

// The csv reader exists but has an empty display name and an empty read function, so a caller must
// test read before calling it. An unknown kind gives nullptr instead of a default reader.
TEST(HistorySources, DatabaseReadersAreNamedAndExportsAreMappedFirst) {
    ASSERT_NE(reader_of(QStringLiteral("karma")), nullptr);
    EXPECT_EQ(reader_of(QStringLiteral("karma"))->display_name, QStringLiteral("Karma"));
    EXPECT_TRUE(bool(reader_of(QStringLiteral("karma"))->read));
    EXPECT_EQ(reader_of(QStringLiteral("hoster"))->display_name, QStringLiteral("MTU Hoster"));
    EXPECT_TRUE(bool(reader_of(QStringLiteral("hoster"))->read));
    EXPECT_TRUE(reader_of(QStringLiteral("csv"))->display_name.isEmpty());
    EXPECT_FALSE(bool(reader_of(QStringLiteral("csv"))->read));
    EXPECT_EQ(reader_of(QStringLiteral("unknown")), nullptr);
}
}  // namespace VELMORA_UNITY_ID
