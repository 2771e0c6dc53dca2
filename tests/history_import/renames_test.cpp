/*
 * Checks how renames of song files are gathered, condensed and applied to the paths stored in a
 * show database. Old and new path pairs come from the library tool's journal or from an imported
 * CSV list, which is kept in the path_moves table. The path functions are tested on their own:
 * normal forms for comparing, chains of renames that lead to a final file, and carrying a rename
 * over to a computer with other folders. The Repair tests then bring these together on a real
 * SQLite file with a simulated disk. The expected paths follow POSIX rules, where case counts.
 */
#include "velmora/history_import/renames.h"

#include "velmora/base/errors.h"
#include "velmora/db/sql.h"
#include "velmora/history_import/csv.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::history_import;

namespace {

// Messages of the program's loggers while `f` runs, as "category: text".
template <class F>
QStringList logged_during(F&& f) {
    // Qt takes a plain function pointer as its message handler, so the lambda may not capture
    // anything. A static list can be reached without a capture, but it outlives the call and has
    // to be cleared each time.
    static QStringList lines;
    lines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
        lines << QString::fromUtf8(ctx.category) + QStringLiteral(": ") + msg;
    });
    f();
    // Puts back the handler that was there before, so later tests log as usual again.
    qInstallMessageHandler(previous);
    return lines;
}

// A null pointer makes a missing side, while "" makes a side that is there but empty. The readers
// can deliver a missing side and chain has to cope with both, so the two are kept apart.
RenamePair rp(const char* o, const char* n) {
    return {o ? std::optional<QString>(QString::fromUtf8(o)) : std::nullopt,
            n ? std::optional<QString>(QString::fromUtf8(n)) : std::nullopt};
}

// The file is closed when f goes out of scope, so its bytes are on disk before the caller gets the
// path. Writing to an existing name replaces the old content.
QString write_file(const QString& dir, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(RenamePaths, CompareFormsOfBothPlatforms) {
    // Exactly two leading slashes are kept, but three become one. A ".." at the root disappears,
    // while in a relative path it stays once nothing is left to remove: a/../../b gives ../b. Case
    // is kept.
    const std::pair<const char*, const char*> posix[] = {
        {"", "."},           {"/a//b/./c", "/a/b/c"},   {"//a/b", "//a/b"},  {"///a", "/a"},
        {"/../a", "/a"},     {"a/../../b", "../b"},     {"a/b/..", "a"},     {"./", "."},
        {"Songs/A.MP3", "Songs/A.MP3"},
    };
    for (const auto& [in, want] : posix) EXPECT_EQ(_norm_posix(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
    // Both slashes become backslashes and letters are lowered, so two spellings of one Windows
    // file compare equal. The double backslash that starts a network path survives, though doubled
    // separators further in are merged.
    const std::pair<const char*, const char*> windows[] = {
        {"", "."},
        {"C:/Songs//Pop/./a.mp3", "c:\\songs\\pop\\a.mp3"},
        {"D:\\Karaoke\\Old\\..\\New\\b.cdg", "d:\\karaoke\\new\\b.cdg"},
        {"C:/A//B/./c.MP3", "c:\\a\\b\\c.mp3"},
        {"C:\\..\\a", "c:\\a"},
        {"\\\\NAS\\Music\\\\x.mp3", "\\\\nas\\music\\x.mp3"},
        {"a\\..\\..\\b", "..\\b"},
    };
    for (const auto& [in, want] : windows) EXPECT_EQ(_norm_windows(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
    // A missing path gets the same form as an empty one.
    EXPECT_EQ(_norm(std::nullopt), QStringLiteral("."));
    // Splits at either slash, whatever platform the path came from, drops empty pieces and keeps
    // the case.
    EXPECT_EQ(_parts(QStringLiteral("E:/Karaoke//Pop/")), (QStringList{"E:", "Karaoke", "Pop"}));
    EXPECT_TRUE(_parts(QStringLiteral("\\//")).isEmpty());
}

// Each old path has to lead straight to where the file ended up, so that a stored path needs a
// single lookup however often the file was renamed.
TEST(RenamePaths, ChainFollowsEveryRenameToTheFinalFile) {
    struct Case {
        QList<RenamePair> pairs;
        QHash<QString, QString> want;
    };
    // In the second case the file moves away and back, so both names lead to /A. In the third, /A
    // is renamed twice, and the first pair counts: /A to /B to /D, with /C nowhere in the result.
    // The fifth holds pairs that change nothing or lack a side, and these give no entry. The last
    // shows that the key is normalised while the destination keeps its spelling.
    const Case cases[] = {
        {{rp("/A", "/B"), rp("/B", "/C")}, {{"/A", "/C"}, {"/B", "/C"}}},
        {{rp("/A", "/B"), rp("/B", "/A")}, {{"/A", "/A"}, {"/B", "/A"}}},
        {{rp("/A", "/B"), rp("/A", "/C"), rp("/B", "/D")}, {{"/A", "/D"}, {"/B", "/D"}}},
        {{rp("/A", "/C"), rp("/B", "/C"), rp("/C", "/D")}, {{"/A", "/D"}, {"/B", "/D"}, {"/C", "/D"}}},
        {{rp("/x/./A", "/x/A"), rp(nullptr, "/B"), rp("/A", ""), rp("/A", nullptr)}, {}},
        {{rp("/k//a", "/K/New A")}, {{"/k/a", "/K/New A"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(chain(c.pairs), c.want);
}

// Looks files up by name alone, which is safe from mix-ups just as long as a name has a single
// final destination. Names are compared in lower case: the two Song.MP3 rows agree on their end
// and are kept with the first old path, while split.mp3 has two ends and is dropped.
TEST(RenamePaths, ByNameKeepsOnlyNamesWithOneDestination) {
    const auto named = _by_name({
        rp("/one/Song.MP3", "/final/song.mp3"), rp("/two/song.mp3", "/final/song.mp3"),  // same end
        rp("/a/split.mp3", "/x/split.mp3"), rp("/b/split.mp3", "/y/split.mp3"),          // two ends
        rp(nullptr, "/z/lost.mp3"),
    });
    EXPECT_EQ(named.size(), 1);
    EXPECT_EQ(named.value(QStringLiteral("song.mp3")),
              std::make_pair(QStringLiteral("/one/Song.MP3"), QStringLiteral("/final/song.mp3")));
}

TEST(RenamePaths, TranslateCarriesARenameOverToThisPc) {
    struct Case {
        // p is the path as stored on this computer; old_path and new_path describe the rename as
        // it was recorded on another.
        const char *p, *old_path, *new_path, *want;
    };
    // In the first case p and the old path share the tail Songs\Pop and the file name, which
    // leaves the heads E:\Karaoke and D:. The new path begins with D:, so that head is swapped for
    // E:\Karaoke and the rest is taken over. Tails match regardless of case and slash, and the
    // result uses the slashes of p. When the new path lies outside the old head, as with
    // F:\Backup, or the file names differ, there is no answer.
    const Case cases[] = {
        {"E:\\Karaoke\\Songs\\Pop\\Mira Colt - Lanterns.mp3", "D:\\Songs\\Pop\\Mira Colt - Lanterns.mp3",
         "D:\\Songs\\Archive\\Pop\\Mira Colt - Lanterns.mp3", "E:\\Karaoke\\Songs\\Archive\\Pop\\Mira Colt - Lanterns.mp3"},
        {"\\\\NAS\\Music\\karaoke\\ROCK\\Old Name.cdg", "C:\\Karaoke\\Rock\\Old Name.cdg", "C:\\Karaoke\\Rock\\New Name.cdg",
         "\\\\NAS\\Music\\Karaoke\\Rock\\New Name.cdg"},
        {"/mnt/media/Karaoke/Pop/a.mp3", "D:\\Karaoke\\Pop\\a.mp3", "D:\\Karaoke\\Pop\\2019\\a.mp3",
         "/mnt/media/Karaoke/Pop/2019/a.mp3"},
        {"E:\\Karaoke\\Songs\\Pop\\a.mp3", "D:\\Songs\\Pop\\a.mp3", "F:\\Backup\\Pop\\a.mp3", nullptr},
        {"E:\\Karaoke\\Songs\\Pop\\a.mp3", "D:\\K\\b.mp3", "D:\\K\\c.mp3", nullptr},
        {"a.mp3", "D:\\Deep\\Down\\a.mp3", "D:\\b.mp3", nullptr},  // new is shorter than the old head
        {"", "", "", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = translate(QString::fromUtf8(c.p), QString::fromUtf8(c.old_path), QString::fromUtf8(c.new_path));
        // A null want means that no translation may be given, which is checked as nullopt and not
        // as an empty path.
        if (c.want) {
            EXPECT_EQ(got, std::optional<QString>(QString::fromUtf8(c.want))) << c.p;
        } else {
            EXPECT_EQ(got, std::nullopt) << c.p;
        }
    }
}

// The library tool's database as that tool writes it.
void make_library_db(const QString& path) {
    SQLite::Database lib(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Five moves, of which three should come back. Number 3 is still pending and number 4 belongs
    // to a dedupe batch, so both are passed over. Number 2 has no destination but is still a
    // finished archive move. The batches alternate so that order by id differs from order by
    // batch.
    lib.exec("CREATE TABLE batches (batch INTEGER PRIMARY KEY, kind TEXT);"
             "CREATE TABLE journal (id INTEGER PRIMARY KEY, batch INTEGER, src TEXT, dst TEXT, state TEXT);"
             "INSERT INTO batches VALUES (1, 'archive'), (2, 'rename'), (3, 'dedupe');"
             "INSERT INTO journal VALUES (1, 2, '/old/a.mp3', '/new/a.mp3', 'done');"
             "INSERT INTO journal VALUES (2, 1, '/old/b.mp3', NULL, 'done');"
             "INSERT INTO journal VALUES (3, 2, '/old/c.mp3', '/new/c.mp3', 'pending');"
             "INSERT INTO journal VALUES (4, 3, '/old/d.mp3', '/new/d.mp3', 'done');"
             "INSERT INTO journal VALUES (5, 1, '/old/e.mp3', '/new/e.mp3', 'done');");
}

TEST(RenameJournal, DoneMovesOfFollowedKindsInJournalOrder) {
    // In an SQLite file URI, # and ? end the path and %41 stands for A. A folder with these
    // characters shows that the path reaches SQLite unaltered.
    const QString dir = test::make_temp_dir() + QStringLiteral("/odd #1 %41 ?x");
    QDir().mkpath(dir);
    make_library_db(dir + QStringLiteral("/library.db"));
    // The order is by journal id: a, b, e. Grouped by batch it would be b, e, a, and the order
    // matters because chain follows renames one after another.
    EXPECT_EQ(moves_from_library(dir + QStringLiteral("/library.db")),
              (QList<RenamePair>{rp("/old/a.mp3", "/new/a.mp3"), rp("/old/b.mp3", nullptr), rp("/old/e.mp3", "/new/e.mp3")}));

    // looked for under VELMORALIB_DATA
    const QString base = test::make_temp_dir();
    QDir().mkpath(base + QStringLiteral("/VelmoraLibrary"));
    make_library_db(base + QStringLiteral("/VelmoraLibrary/library.db"));
    // The variable names the folder above VelmoraLibrary, not the database itself.
    qputenv("VELMORALIB_DATA", base.toUtf8());
    EXPECT_EQ(library_db_path(), base + QStringLiteral("/VelmoraLibrary/library.db"));
    EXPECT_EQ(moves_from_library().size(), 3);
    // The environment belongs to the whole test process, so the variable must go before other
    // tests run. Without it no database is found here, and an empty path gives no moves instead of
    // an error.
    qunsetenv("VELMORALIB_DATA");
    EXPECT_EQ(library_db_path(), QString());
    EXPECT_TRUE(moves_from_library().isEmpty());
}

// The journal is an optional source, so one that can't be used yields an empty list and never an
// exception. The cases are a text file, a database without the tables, a folder and a missing
// file.
TEST(RenameJournal, UnreadableJournalGivesNoPairs) {
    const QString dir = test::make_temp_dir();
    const QString text_file = write_file(dir, QStringLiteral("library.db"), "not a database at all, just words\n");
    const QStringList lines = logged_during([&] { EXPECT_TRUE(moves_from_library(text_file).isEmpty()); });
    // Comparing the whole list also shows that the failure is reported once and under the renames
    // category.
    EXPECT_EQ(lines, QStringList{"velmora.renames: Couldn't read Velmora Library's rename journal: file is not a database"});

    const QString no_tables = dir + QStringLiteral("/empty.db");
    // The connection is a temporary that closes at the end of this statement, before the file is
    // read.
    SQLite::Database(no_tables.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE x(y)");
    EXPECT_TRUE(moves_from_library(no_tables).isEmpty());
    EXPECT_TRUE(moves_from_library(dir).isEmpty());
    EXPECT_TRUE(moves_from_library(dir + QStringLiteral("/missing.db")).isEmpty());
}

TEST(RenameLists, ReadForgivingly) {
    const QString dir = test::make_temp_dir();
    // The sample mixes good rows with ones to pass over: a header at the top and another in the
    // middle, a blank line, a lone cell, and rows with one side empty or blank. Outer blanks are
    // trimmed and the third column is ignored. Quoted cells may hold commas, doubled quotes and a
    // line break.
    const QString list = write_file(dir, QStringLiteral("moves.csv"),
                                    "\xEF\xBB\xBFOld Path,New Path,Size\r\n"
                                    "/a/one.mp3, /b/one.mp3 ,123\r\n"
                                    "\r\n"
                                    "just one cell\n"
                                    ",/b/empty-old.mp3\n"
                                    "/a/empty-new.mp3,   \n"
                                    "FROM,TO\n"
                                    "\"/a/x, y.mp3\",\"/b/x \"\"y\"\".mp3\"\n"
                                    "/a/bad\xff.mp3,/b/bad.mp3\n"
                                    "\"/a/multi\nline.mp3\",/b/m.mp3");
    // Four pairs remain. The byte 0xFF is not valid UTF-8, and it turns into the replacement
    // character instead of costing the whole row or file.
    EXPECT_EQ(read_rename_list(list),
              (QList<RenamePair>{rp("/a/one.mp3", "/b/one.mp3"), rp("/a/x, y.mp3", "/b/x \"y\".mp3"),
                                 rp("/a/bad\xEF\xBF\xBD.mp3", "/b/bad.mp3"), rp("/a/multi\nline.mp3", "/b/m.mp3")}));
    EXPECT_THROW(read_rename_list(dir + QStringLiteral("/missing.csv")), OSError);

    // A pipe is not opened (the open would wait for a writer), a file past the history files'
    // size is not read.
    const QString pipe = dir + QStringLiteral("/pipe.csv");
    // Stops the test here if no pipe could be made, since the next check would then merely repeat
    // the one for a missing file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_THROW(read_rename_list(pipe), OSError);
    const QString big = write_file(dir, QStringLiteral("big.csv"), "/a/one.mp3,/b/one.mp3\n");
    // The content is a valid pair, so the size alone is the reason for the refusal. It is an
    // OSError here, while read_csv reports the same excess as a UserError.
    ASSERT_TRUE(QFile(big).resize(MAX_CSV_BYTES + 1));
    EXPECT_THROW(read_rename_list(big), OSError);
}

// Importing a list appends its pairs without looking for earlier copies, so the same file read
// twice gives four rows from two pairs.
TEST(RenameLists, ImportedTwiceStoredTwice) {
    const QString dir = test::make_temp_dir();
    auto con = test::open_show_db(dir + QStringLiteral("/show.db"));
    EXPECT_TRUE(imported_moves(*con).isEmpty());  // creates the table
    const QString header_only = write_file(dir, QStringLiteral("empty.csv"), "old,new\n");
    // A list with nothing but a header is not an error; it stores no row and returns 0.
    EXPECT_EQ(import_rename_list(*con, header_only), 0);
    const QString list = write_file(dir, QStringLiteral("moves.csv"), "/a/1.mp3,/b/1.mp3\n/a/2.mp3,/b/2.mp3\n");
    EXPECT_EQ(import_rename_list(*con, list), 2);
    SQLite::Statement st(*con, "SELECT min(source), count(DISTINCT source), count(DISTINCT at) FROM path_moves");
    ASSERT_TRUE(st.executeStep());  // one source and one time for the whole list
    // The source is the bare file name, without its folder.
    EXPECT_EQ(db::text(st.getColumn(0)), QStringLiteral("moves.csv"));
    EXPECT_EQ(st.getColumn(1).getInt(), 1);
    EXPECT_EQ(st.getColumn(2).getInt(), 1);
    EXPECT_EQ(import_rename_list(*con, list), 2);
    EXPECT_EQ(imported_moves(*con).size(), 4);
}

// Each test gets a new show database with one singer. The helpers add rows that differ by path,
// and the disk is simulated: on_disk holds the files that exist, and asked records each path that
// repair inquired about.
class Repair : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::make_temp_dir();
        con = test::open_show_db(dir + QStringLiteral("/show.db"));
        ann = test::add_singer(*con, QStringLiteral("Ann"));
    }
    void history(const char* path) {
        // The values are given by position, so they have to follow the order of the members in
        // HistoryRow.
        test::add_history(*con, {ann, QStringLiteral("2024-01-01 20:00:00"), {}, QStringLiteral("T"), {}, 0, 100,
                                 QString::fromUtf8(path)});
    }
    void queue(const char* path) {
        db::exec(*con, "INSERT INTO queue(singer_id, path, pos) VALUES (?, ?, 0)", ann, QString::fromUtf8(path));
    }
    // Goes through the real import, so the pairs reach repair by way of path_moves. The file m.csv
    // is overwritten by each call, but pairs already stored remain.
    void moves(const QByteArray& csv) { import_rename_list(*con, write_file(dir, QStringLiteral("m.csv"), csv)); }
    QStringList paths(const char* table) {
        // A table name can't be bound as a parameter, so it is joined into the text; the tests
        // pass fixed names. Ordering by rowid returns the rows as they were inserted.
        SQLite::Statement st(*con, std::string("SELECT path FROM ") + table + " ORDER BY rowid");
        QStringList out;
        while (st.executeStep()) out << db::text(st.getColumn(0));
        return out;
    }
    RepairCounts run() {
        // The library path points to no file, so the imported list is the sole source of renames
        // in these tests.
        return repair(*con, dir + QStringLiteral("/no-library.db"), [this](const QString& p) {
            asked << p;
            return on_disk.contains(p);
        });
    }

    QString dir;
    std::unique_ptr<SQLite::Database> con;
    qint64 ann = 0;
    QSet<QString> on_disk;
    QStringList asked;
};

TEST_F(Repair, NoRenamesReadsNothing) {
    // Starts without the table to show that repair creates it itself, even when there is nothing
    // to repair.
    con->exec("DROP TABLE IF EXISTS path_moves");
    history("/gone/a.mp3");
    EXPECT_EQ(run(), (RepairCounts{0, 0, 0}));
    // With no renames known, the stored path is not even checked on disk, although its file is
    // gone.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(con->tableExists("path_moves"));
}

TEST_F(Repair, RepointsRowsWhoseFileMovedAndExists) {
    // Three rows with one path show that the row counts rise with each row, while the last count
    // does not.
    for (int i = 0; i < 3; ++i) history("/old/a.mp3");
    queue("/old/a.mp3");
    history("HTTPS://example.invalid/old/a.mp3");
    // A file that is still at its old place keeps its row, even though the new path exists as
    // well.
    history("/old/still-here.mp3");
    // The rename is known but its destination isn't on disk, so the row keeps the old path instead
    // of being pointed at another missing file.
    history("/old/nowhere.mp3");
    // No rename names this path, but the one for D:\Karaoke\Pop\b.mp3 ends in the same folder and
    // file. Swapping the head D:\Karaoke for /other-pc gives /other-pc/Pop/2019/b.mp3, which
    // on_disk contains.
    history("/other-pc/Pop/b.mp3");
    history("");
    moves("/old/a.mp3,/new/a.mp3\n"
          "/old/still-here.mp3,/new/still-here.mp3\n"
          "/old/nowhere.mp3,/new/nowhere.mp3\n"
          "D:\\Karaoke\\Pop\\b.mp3,D:\\Karaoke\\Pop\\2019\\b.mp3\n");
    on_disk = {"/new/a.mp3", "/old/still-here.mp3", "/new/still-here.mp3", "/other-pc/Pop/2019/b.mp3"};

    // Four history rows changed, three for a.mp3 and one for b.mp3, and one queue row. The 2 fits
    // the two distinct old paths behind them.
    EXPECT_EQ(run(), (RepairCounts{4, 1, 2}));
    EXPECT_EQ(paths("history"),
              (QStringList{"/new/a.mp3", "/new/a.mp3", "/new/a.mp3", "HTTPS://example.invalid/old/a.mp3",
                           "/old/still-here.mp3", "/old/nowhere.mp3", "/other-pc/Pop/2019/b.mp3", ""}));
    EXPECT_EQ(paths("queue"), QStringList{"/new/a.mp3"});
    // A web address is no file and must not be looked up on disk, whatever the case of its scheme
    // and even though it ends like a renamed path.
    for (const QString& p : std::as_const(asked)) EXPECT_FALSE(p.startsWith(QStringLiteral("HTTPS"))) << p.toStdString();

    // A second run finds nothing more to change. The rows left alone before are still there, yet
    // they add to none of the counts.
    EXPECT_EQ(run(), (RepairCounts{0, 0, 0}));
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
