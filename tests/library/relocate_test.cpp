// Looking for a queued song's missing file in the library, over a real show database and real
// files: by file name (whole name, any ASCII case, either separator, wildcard characters taken
// literally), then by artist and title (song key), passing over library rows whose file is gone.

#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "velmora/db/sql.h"
#include "velmora/library/relocate.h"

#include <QFile>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Gives each test its own folder and database. The folder has to be made first, since the database
// file lies in it.
class Relocate : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::make_temp_dir(QStringLiteral("relocate"));
        con = test::open_show_db(dir + QStringLiteral("/show.db"));
    }
    // A library row; with `on_disk` its file is made too.
    QString song(const QString& rel, const QString& artist, const QString& title, bool on_disk = true) {
        const QString path = dir + QLatin1Char('/') + rel;
        if (on_disk) test::write_file(path, "x");
        // The row is added whether or not the file exists, which is how a test gets a song that is
        // gone from disk. The values are bound, so a % or a quote in a name reaches the table as
        // it stands.
        db::exec(*con, "INSERT INTO songs (path, root, artist, title) VALUES (?, ?, ?, ?)", path, dir, artist, title);
        return path;
    }
    // Builds the queue row in memory only; the tests vary its path and names.
    static db::QueueRow queued(const QString& path, const QString& artist, const QString& title) {
        db::QueueRow r;
        r.id = 1;
        r.path = path;
        r.artist = artist;
        r.title = title;
        return r;
    }
    QString dir;
    std::unique_ptr<SQLite::Database> con;
};

}  // namespace

TEST_F(Relocate, ByFileNameThenByArtistAndTitle) {
    // This path also ends in jolene.mp3, so comparing the end of the path alone would return it;
    // the separator before the name has to match as well.
    const QString longer = song(QStringLiteral("a/xJolene.mp3"), QStringLiteral("Dolly"), QStringLiteral("Jolene"));
    // Has the wanted name in another case and is stored before c/, but without a file, so the
    // search must go on past it.
    song(QStringLiteral("b/JOLENE.MP3"), QStringLiteral("Dolly"), QStringLiteral("Jolene"), /*on_disk=*/false);
    const QString same = song(QStringLiteral("c/jolene.mp3"), QStringLiteral("Dolly"), QStringLiteral("Jolene"));
    // Reached by artist and title alone. Case and the blanks around the artist do not count, while
    // the f/ row below shows that blanks around a title do.
    const QString key_match =
        song(QStringLiteral("d/DP - Crown.mp3"), QStringLiteral(" dolly "), QStringLiteral("THE CROWN"));
    song(QStringLiteral("e/Other - Crown.mp3"), QStringLiteral("Other"), QStringLiteral("The Crown"));
    song(QStringLiteral("f/spaced.mp3"), QStringLiteral("Ann"), QStringLiteral(" Spaced "));
    song(QStringLiteral("g/100% Pure_Love.mp3"), QStringLiteral("X"), QStringLiteral("Pure"));
    const QString pct = song(QStringLiteral("h/100% Pure_Love.mp3"), QStringLiteral("X"), QStringLiteral("Pure"));

    struct Case {
        const char* what;
        db::QueueRow row;
        std::optional<QString> want;
    };
    // The cases share all rows above, so a new row can change the answer of an existing case. With
    // an empty path, the Dolly and Jolene rows in a/, b/ and c/ fit alike, and a/ is expected: it
    // is stored first and its file exists.
    const Case cases[] = {
        {"same name in another folder (the gone row and the longer name passed over)",
         queued(QStringLiteral("C:\\Old\\Jolene.mp3"), QStringLiteral("Dolly"), QStringLiteral("Jolene")), same},
        {"a longer name that merely ends alike is not the file",
         queued(QStringLiteral("/old/lene.mp3"), QString(), QString()), std::nullopt},
        {"same artist and title under another name",
         queued(QStringLiteral("/old/crown-karaoke.mp3"), QStringLiteral("Dolly"), QStringLiteral("the crown")),
         key_match},
        {"same title by another artist does not count",
         queued(QStringLiteral("/old/x.mp3"), QStringLiteral("Nobody"), QStringLiteral("The Crown")), std::nullopt},
        {"a library title with blanks around it is not the queued title",
         queued(QStringLiteral("/old/y.mp3"), QStringLiteral("Ann"), QStringLiteral("Spaced")), std::nullopt},
        {"an empty path is looked up by artist and title only",
         queued(QString(), QStringLiteral("Dolly"), QStringLiteral("Jolene")), longer},
        {"nothing anywhere", queued(QStringLiteral("/old/none.mp3"), QString(), QStringLiteral("None")), std::nullopt},
        {"\"%\" and \"_\" in the name stand for themselves (the first such row is gone)",
         queued(QStringLiteral("/old/100% Pure_Love.mp3"), QString(), QString()), pct},
    };
    // The g/ copy of the "%" song is removed from disk: only h/ qualifies.
    QFile::remove(dir + QStringLiteral("/g/100% Pure_Love.mp3"));
    for (const Case& c : cases) EXPECT_EQ(library::find_moved_song(c.row, *con), c.want) << c.what;
}

TEST(RelocateLike, LiteralPattern) {
    // Each of the three special characters gains a backslash. The backslash itself must be
    // doubled, or it would act as the escape of the character after it. SQLite has no default
    // escape character, so a LIKE using this text has to name the backslash in an ESCAPE clause.
    EXPECT_EQ(library::like_literal(QStringLiteral("a%b_c\\d")), QStringLiteral("a\\%b\\_c\\\\d"));
    EXPECT_EQ(library::like_literal(QString()), QString());
}
}  // namespace VELMORA_UNITY_ID
