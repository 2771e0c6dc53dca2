// Access databases written by the test itself, read through libmdb in this process and
// through the program's reading role in a child process.

#include "velmora/history_import/access_mdb.h"

#include "velmora/base/errors.h"
#include "velmora/platform/processes/child_run.h"
#include "tests/support/jet4_writer.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/song_files.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::history_import;
namespace jet4 = velmora::test::jet4;

namespace {

// Path of the built host binary, fixed at compile time by the build directory macro. Tests that
// start the reading role run this file, so it has to be built before they run.
QString program() { return QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"); }

// Gives a local date and time, with no zone attached. Parts out of range, such as day 31 in
// February, would make an invalid value, so callers must keep them in range.
QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// A table of every column type, with nulls, letters beyond Latin-1 and enough rows for three
// data pages.
jet4::Table mixed_table() {
    // Each column goes null on its own cycle (7, 5, 4 and 6 rows), so nulls fall in changing
    // combinations. Row 3, for example, has no name but has its count, ratio, date and note.
    jet4::Table t;
    t.name = QStringLiteral("Mixed");
    t.columns = {{QStringLiteral("Name"), jet4::Type::Text},
                 {QStringLiteral("Count"), jet4::Type::Long},
                 {QStringLiteral("Ratio"), jet4::Type::Double},
                 {QStringLiteral("When"), jet4::Type::DateTime},
                 {QStringLiteral("Note"), jet4::Type::Text}};
    for (int i = 0; i < 150; ++i) {
        QList<jet4::Cell> row;
        row << (i % 7 == 3 ? jet4::Cell{} : jet4::Cell{QStringLiteral("Zoë 歌手 %1").arg(i)});
        // Runs from -70000 in row 0 through 0 in row 70 to 79000 in row 149, so negative numbers,
        // a true zero and nulls must all stay apart.
        row << (i % 5 == 1 ? jet4::Cell{} : jet4::Cell{int32_t(i * 1000 - 70000)});
        // Eighths have an exact binary form, so the readers' doubles can be compared for equality
        // without a tolerance.
        row << (i % 4 == 2 ? jet4::Cell{} : jet4::Cell{i / 8.0});
        // The remainders keep every part valid: months 1 to 12 and days 1 to 28, which exist in
        // every month. Row 1 gives 2000-02-02 01:01:07.
        row << (i % 6 == 5 ? jet4::Cell{} : jet4::Cell{at(1999 + i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60)});
        // In the other rows no cell is added at all, so the row is one shorter than the column
        // list. That tests a trailing column left out, as opposed to one given as an explicit
        // null.
        if (i % 3 == 0) row << jet4::Cell{QStringLiteral("note, \"quoted\" %1").arg(i)};
        t.rows << row;
    }
    return t;
}

// What reading mixed_table() must give.
AccessTable expected_mixed() {
    AccessTable out;
    // Every column gets an entry before any row is looked at, so a column exists in the result
    // even if it has no values.
    for (const jet4::Column& c : mixed_table().columns) out.insert(c.name, {});
    const jet4::Table t = mixed_table();
    for (const QList<jet4::Cell>& row : t.rows) {
        for (qsizetype c = 0; c < t.columns.size(); ++c) {
            // A row that ends early reads as null in the columns it lacks, so each column's list
            // has one entry per row and index i means the same row in all of them.
            const jet4::Cell cell = c < row.size() ? row[c] : jet4::Cell{};
            Value v;
            // A null cell matches none of these branches and leaves the value as
            // default-constructed, which stands for null. Long cells are widened to 64 bits
            // because that is the integer type the readers' values are compared in.
            if (auto s = std::get_if<QString>(&cell)) v = *s;
            else if (auto n = std::get_if<int32_t>(&cell)) v = int64_t(*n);
            else if (auto d = std::get_if<double>(&cell)) v = *d;
            else if (auto w = std::get_if<QDateTime>(&cell)) v = *w;
            out[t.columns[c].name] << v;
        }
    }
    return out;
}

}  // namespace

TEST(AccessFiles, WriterMadeFilesReadBackExactlyInProcess) {
    const QString path = jet4::write_file(test::make_temp_dir() + QStringLiteral("/mixed.mdb"),
                                          {mixed_table(), {QStringLiteral("Empty"), {{QStringLiteral("A"), jet4::Type::Text}}, {}}});
    // Guards the test itself: if the file were this small, the rows would not spread over several
    // pages and reading across pages would go untested.
    ASSERT_GT(QFileInfo(path).size(), 4 * jet4::PAGE_SIZE);
    MdbReader reader;
    auto db = reader.open(path);
    EXPECT_EQ(db->table_names(), (QStringList{QStringLiteral("Mixed"), QStringLiteral("Empty")}));
    const AccessTable got = db->read_table(QStringLiteral("Mixed"));
    const AccessTable want = expected_mixed();
    // Stops here on a mismatch, as the loop below looks up each wanted column in the result. The
    // length check inside the loop likewise comes before any access by row index.
    ASSERT_EQ(got.keys(), want.keys());
    for (const QString& c : want.keys()) {
        ASSERT_EQ(got[c].size(), want[c].size()) << c.toStdString();
        for (qsizetype i = 0; i < want[c].size(); ++i)
            EXPECT_EQ(got[c][i], want[c][i]) << c.toStdString() << " row " << i << ": " << value_text(got[c][i]).value_or("null").toStdString();
    }
    // The table was written as "Empty", so the name is found whatever its case. With no rows it
    // still reports its column, holding an empty list.
    EXPECT_EQ(db->read_table(QStringLiteral("empty")), (AccessTable{{QStringLiteral("A"), {}}}));
    EXPECT_THROW(db->read_table(QStringLiteral("Missing")), AccessError);
}

namespace {

jet4::Table karma_singers() {
    // The third singer has no history rows but is still expected among the three new singers after
    // the import.
    return {QStringLiteral("Singers"),
            {{QStringLiteral("SingerID"), jet4::Type::Long}, {QStringLiteral("Singer"), jet4::Type::Text}},
            {{int32_t(1), QStringLiteral("Ann")}, {int32_t(2), QStringLiteral("Zoë")}, {int32_t(3), QStringLiteral("Never Sang")}}};
}

jet4::Table karma_history() {
    // History names the singer by text, not by id. The last row has no time and its path is
    // missing from the media table; it is the one row the import test expects to be skipped.
    return {QStringLiteral("SingerHistory"),
            {{QStringLiteral("Singer"), jet4::Type::Text},
             {QStringLiteral("MediaPath"), jet4::Type::Text},
             {QStringLiteral("TimeStamp"), jet4::Type::DateTime},
             {QStringLiteral("Pitch"), jet4::Type::Long},
             {QStringLiteral("Tempo"), jet4::Type::Long}},
            {{QStringLiteral("Ann"), QStringLiteral("C:\\Karaoke\\ABBA - Waterloo.cdg"), at(2023, 4, 5, 21, 0, 0), int32_t(2), int32_t(-5)},
             {QStringLiteral("Zoë"), QStringLiteral("C:\\Karaoke\\SC1-01 - Adele - Hello.mp4"), at(2023, 4, 5, 21, 30, 15), int32_t(0), int32_t(0)},
             {QStringLiteral("Ann"), QStringLiteral("C:\\Karaoke\\gone.cdg"), jet4::Cell{}, int32_t(0), int32_t(0)}}};
}

jet4::Table karma_media() {
    // Joined to the history by the full path. The second song has a null disc id, which must come
    // out as an empty field in the dump.
    return {QStringLiteral("Media"),
            {{QStringLiteral("Path"), jet4::Type::Text},
             {QStringLiteral("Artist"), jet4::Type::Text},
             {QStringLiteral("Title"), jet4::Type::Text},
             {QStringLiteral("DiscID"), jet4::Type::Text}},
            {{QStringLiteral("C:\\Karaoke\\ABBA - Waterloo.cdg"), QStringLiteral("ABBA"), QStringLiteral("Waterloo"), QStringLiteral("SC-9")},
             {QStringLiteral("C:\\Karaoke\\SC1-01 - Adele - Hello.mp4"), QStringLiteral("Adele"), QStringLiteral("Hello"), jet4::Cell{}}}};
}

// Flattens singers, history and prefs into one list, a line per row with cells joined by a bar.
// The fixed ordering makes two dumps comparable as a whole, and a null cell prints as empty text.
QStringList table_dump(const QString& db_path) {
    SQLite::Database con(db_path.toStdString(), SQLite::OPEN_READONLY);
    QStringList out;
    for (const char* sql : {"SELECT name FROM singers ORDER BY id",
                            "SELECT singer_id, path, artist, title, discid, key, tempo, sung_at FROM history ORDER BY id",
                            "SELECT singer_id, song_key, key, tempo FROM prefs ORDER BY singer_id, song_key"}) {
        SQLite::Statement st(con, sql);
        while (st.executeStep()) {
            QStringList cells;
            for (int c = 0; c < st.getColumnCount(); ++c) cells << QString::fromStdString(st.getColumn(c).getString());
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The module reads through the reading role of the built program for the life of this object.
struct UseProgram {
    // The import functions take no reader argument, so the choice is made through this shared
    // setting. The limit is 30000 milliseconds for a run of the child.
    UseProgram() { set_access_reader(std::make_shared<ProcessAccessReader>(program(), 30000)); }
    // Runs also when a failed ASSERT returns early from the test, so the setting does not leak
    // into the next one.
    ~UseProgram() { set_access_reader(nullptr); }
};

}  // namespace

TEST(AccessFiles, TheReadingRoleAnswersAsLibmdbReads) {
    const QString path = jet4::write_file(test::make_temp_dir() + QStringLiteral("/mixed.mdb"), {mixed_table()});
    ProcessAccessReader reader(program(), 30000);
    auto db = reader.open(path);
    EXPECT_EQ(db->table_names(), QStringList{QStringLiteral("Mixed")});
    EXPECT_EQ(db->read_table(QStringLiteral("Mixed")), expected_mixed());
    // Caught by hand because the text matters too: the message must name the file without its
    // folder, and the table as it was asked for.
    try {
        db->read_table(QStringLiteral("Nope"));
        ADD_FAILURE() << "a missing table was read";
    } catch (const AccessError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("mixed.mdb has no table \"Nope\"."));
    }
    // The role's answer for a bad command line.
    const platform::ChildRun bad = platform::run_child(program(), {QStringLiteral("--read-access")}, 30000);
    // The role is started without a file to read. It must report this both by its exit code and by
    // an error entry in its output, which is where the parent looks for an answer.
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_TRUE(bad.out.contains("\"error\""));
}

TEST(AccessFiles, KarmaAndHosterFilesImportIntoAShowFile) {
    UseProgram use;
    const QString dir = test::make_temp_dir();
    const QString kdb = jet4::write_file(dir + QStringLiteral("/KDB.mdb"), {karma_singers(), karma_history(), karma_media()});
    EXPECT_EQ(detect_access_kind(kdb), QStringLiteral("karma"));
    const QString show = dir + QStringLiteral("/show.db");
    test::open_show_db(show);
    QStringList progress;
    const ImportCounts k = import_karma(kdb, [&](const QString& s) { progress << s; }, show);
    // Only the first three progress messages and their order are fixed; later ones may vary.
    EXPECT_EQ(progress.mid(0, 3), (QStringList{QStringLiteral("Reading the database..."), QStringLiteral("Reading singer history..."),
                                               QStringLiteral("Reading the song list...")}));
    EXPECT_EQ(k.singers_new, 3);
    EXPECT_EQ(k.history_imported, 2);
    EXPECT_EQ(k.history_skipped, 1);
    // Only Ann's Waterloo has a pitch or tempo other than zero, so just one preference is saved.
    EXPECT_EQ(k.keys_saved, 1);
    const QStringList rows = table_dump(show);
    // Tempo is stored as a percentage of normal speed: the source offset of -5 becomes 100 - 5 =
    // 95, and the offset 0 in the next check becomes 100.
    EXPECT_TRUE(rows.contains(QStringLiteral("1|C:\\Karaoke\\ABBA - Waterloo.cdg|ABBA|Waterloo|SC-9|2|95|2023-04-05 21:00:00")))
        << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("2|C:\\Karaoke\\SC1-01 - Adele - Hello.mp4|Adele|Hello||0|100|2023-04-05 21:30:15")))
        << rows.join('\n').toStdString();

    // Hoster: the singers database, and the song book beside it for file names.
    const QString hdir = test::make_temp_dir(QStringLiteral("hoster"));
    // The first song has its artist inside the title and "unknown" as artist, and its book id is
    // the double 101.0, while the song book holds the long 101 under "BookID". The second has no
    // book id, key or tempo, so it must import without them.
    const QString singers = jet4::write_file(
        hdir + QStringLiteral("/singers.mdb"),
        {{QStringLiteral("Singers"),
          {{QStringLiteral("SingerId"), jet4::Type::Long}, {QStringLiteral("Name"), jet4::Type::Text}},
          {{int32_t(5), QStringLiteral("Ann")}, {int32_t(6), QStringLiteral("Bo")}}},
         {QStringLiteral("Songs"),
          {{QStringLiteral("SingerId"), jet4::Type::Long},
           {QStringLiteral("Title"), jet4::Type::Text},
           {QStringLiteral("Artist"), jet4::Type::Text},
           {QStringLiteral("BookId"), jet4::Type::Double},
           {QStringLiteral("SongDate"), jet4::Type::DateTime},
           {QStringLiteral("Key"), jet4::Type::Long},
           {QStringLiteral("Tempo"), jet4::Type::Long}},
          {{int32_t(5), QStringLiteral("Queen - Bohemian Rhapsody"), QStringLiteral("unknown"), 101.0, at(2022, 12, 31, 23, 59, 0), int32_t(-2), int32_t(3)},
           {int32_t(6), QStringLiteral("Hello"), QStringLiteral("Adele"), jet4::Cell{}, at(2023, 1, 1, 0, 5, 0), jet4::Cell{}, jet4::Cell{}}}}});
    jet4::write_file(hdir + QStringLiteral("/songs.mdb"),
                     {{QStringLiteral("Songs"),
                       {{QStringLiteral("BookID"), jet4::Type::Long}, {QStringLiteral("Path"), jet4::Type::Text}},
                       {{int32_t(101), QStringLiteral("D:\\Songs\\Queen - Bohemian Rhapsody.KMH")}}}});
    // The song book alone is not recognised as an importable file, but the singers database beside
    // it can be found from its path.
    EXPECT_EQ(detect_access_kind(hdir + QStringLiteral("/songs.mdb")), QStringLiteral("unknown"));
    EXPECT_EQ(hoster_singers_file(hdir + QStringLiteral("/songs.mdb")), singers);
    EXPECT_EQ(detect_access_kind(singers), QStringLiteral("hoster"));
    // Goes into the show file the Karma import has already filled, so the counts below depend on
    // that order. Singers match by name: Ann is 5 here but keeps id 1 in the show.
    const ImportCounts h = import_hoster(singers, {}, show);
    EXPECT_EQ(h.singers_new, 1);  // Bo; Ann is known
    EXPECT_EQ(h.singers_existing, 1);
    EXPECT_EQ(h.history_imported, 2);
    const QStringList after = table_dump(show);
    // The path comes from the song book with its .KMH ending dropped, artist and title are split
    // out of "Queen - Bohemian Rhapsody", and the tempo is 100 + 3 = 103.
    EXPECT_TRUE(after.contains(QStringLiteral("1|D:\\Songs\\Queen - Bohemian Rhapsody|Queen|Bohemian Rhapsody||-2|103|2022-12-31 23:59:00")))
        << after.join('\n').toStdString();
}

TEST(AccessFiles, DamagedFilesGiveOneClearErrorAndChangeNothing) {
    UseProgram use;
    const QString dir = test::make_temp_dir();
    const jet4::Written good = jet4::write({karma_singers(), karma_history(), karma_media()});
    const QString show = dir + QStringLiteral("/show.db");
    test::open_show_db(show);
    // Proves that the undamaged bytes import, so the failures below come from the damage alone. It
    // also leaves rows in the show file, so a lost or altered row would be noticed.
    ASSERT_EQ(import_karma(test::write_file(dir + QStringLiteral("/good.mdb"), good.bytes), {}, show).history_imported, 2);
    const QStringList before = table_dump(show);

    auto changed = [&](qint64 at_byte, char value) {
        // Works on a copy, so each case starts from the good bytes.
        QByteArray b = good.bytes;
        b[at_byte] = value;
        return b;
    };
    QByteArray past_end = good.bytes;  // the history table's usage map said to lie on page 0xFFFFFF
    // Index 1 is the history table, second in the written list. The length 4 must be given because
    // the bytes start with a zero, which would otherwise end the string at once. Replacing four
    // bytes by four keeps all later offsets in place.
    past_end.replace(good.table_pages[1] * jet4::PAGE_SIZE + 55, 4, QByteArray("\x00\xff\xff\xff", 4));
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated to two pages", good.bytes.left(2 * jet4::PAGE_SIZE)},
        {"truncated mid-page", good.bytes.left(good.bytes.size() - 1000)},
        {"a text file", QByteArray("Singer,Title\r\nAnn,Waterloo\r\n").repeated(200)},
        {"empty", QByteArray()},
        {"broken catalogue usage map", changed(good.usage_maps[0] + 1, char(0x40))},
        {"page pointer past the end", past_end},
    };
    for (const Case& c : cases) {
        const QString path = test::write_file(dir + QStringLiteral("/%1.mdb").arg(QString::fromLatin1(c.name)), c.bytes);
        try {
            import_karma(path, {}, show);
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const AccessError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Access database")) || e.message().contains(QStringLiteral(".mdb")))
                << c.name << ": " << e.message().toStdString();
        }
        // Compared after every case, so a partly done import is reported under the case that
        // caused it.
        EXPECT_EQ(table_dump(show), before) << c.name;
    }
}

TEST(AccessFiles, AChildThatFailsIsOneClearError) {
    const QString dir = test::make_temp_dir();
    const QString mdb = jet4::write_file(dir + QStringLiteral("/any.mdb"), {mixed_table()});
    // Each script stands in for the program and fails in its own way. The exec in the time-out and
    // too-much scripts replaces the shell, so the process the reader started is itself the one
    // that sleeps or floods.
    struct Case {
        const char* name;
        QByteArray script;
        int timeout_ms;
        qint64 cap;
        const char* says;
    } cases[] = {
        {"crash", "kill -SEGV $$\n", 30000, 1 << 20, "damaged or is not an Access database"},
        {"time-out", "exec sleep 30\n", 300, 1 << 20, "took longer than"},
        {"nonsense", "echo '{\"tables\": 5'\n", 30000, 1 << 20, "makes no sense"},
        {"wrong shape", "echo '{\"tables\": [1]}'\n", 30000, 1 << 20, "makes no sense"},
        {"odd exit", "exit 7\n", 30000, 1 << 20, "stopped with code 7"},
        {"too much", "exec yes '\"x\",'\n", 30000, 100000, "too large"},
    };
    for (const Case& c : cases) {
        const QString script = test::write_script(dir + QStringLiteral("/") + QString::fromLatin1(c.name).remove(' '), c.script);
        ProcessAccessReader reader(script, c.timeout_ms, c.cap);
        try {
            // Opening alone must fail, before any table is asked for, since the child is already
            // needed to answer at this point.
            reader.open(mdb);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AccessError& e) {
            // All failures share this opening with the bare file name; only the reason after it
            // differs by case.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Couldn't read the Access database any.mdb: ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.says))) << c.name << ": " << e.message().toStdString();
        }
    }
    ProcessAccessReader missing(dir + QStringLiteral("/no-such-program"));
    // A program that cannot be started at all must surface as the same error type as one that
    // starts and fails.
    EXPECT_THROW(missing.open(mdb), AccessError);
    // The cap also stops a real answer that is too long.
    ProcessAccessReader capped(program(), 30000, 2000);
    // The 150 mixed rows need far more than 2000 bytes as text, so their answer cannot fit under
    // the cap.
    EXPECT_THROW(capped.open(mdb)->read_table(QStringLiteral("Mixed")), AccessError);
}
}  // namespace VELMORA_UNITY_ID
