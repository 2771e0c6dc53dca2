// History exports: encodings built byte by byte, the column guess, the sniffer and its
// fallback, rows into records, and this program's own history CSV read back.

#include "velmora/history_import/csv.h"

#include "velmora/backup/history_csv.h"
#include "velmora/base/errors.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <QFile>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::history_import;

namespace {

// Writes each 16-bit unit as two bytes in the chosen order and adds no byte order mark. Callers
// prepend the mark where a case needs one, so the same helper also builds the file without it.
QByteArray utf16(const QString& s, bool little) {
    QByteArray b;
    for (QChar c : s) {
        const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
        if (little) b.append(lo).append(hi);
        else b.append(hi).append(lo);
    }
    return b;
}

// Every call makes its own temporary folder, so files of one name don't overwrite each other
// between cases.
QString write(const char* name, const QByteArray& bytes) {
    return test::write_file(test::make_temp_dir() + QLatin1Char('/') + QString::fromLatin1(name), bytes);
}

// The mapping as "field=index" for mapped fields, in FIELDS order.
QString shown(const ColumnMapping& m) {
    // Fields without a column are left out, so a name missing from an expected string is itself a
    // check: that field must stay unmapped.
    QStringList out;
    for (const QString& f : FIELDS()) {
        if (m.value(f)) out << QStringLiteral("%1=%2").arg(f).arg(*m.value(f));
    }
    return out.join(QLatin1Char(' '));
}

}  // namespace

// Decodes the same short text from several encodings. The hard cases are the files without a mark,
// where the bytes fit more than one encoding and the order of attempts decides.
TEST(CsvDecoding, EachEncodingAndTheFilesThatFoolTheOrder) {
    // The accented letter sets the encodings apart. In cp1252 it is the single byte 0xE9 followed
    // by a comma, which is not valid UTF-8, so a plain UTF-8 attempt has to fail and the decoder
    // must look further.
    const QString accented = QStringLiteral("Singer,Title\nZo\u00e9,Songs\n");
    QByteArray cp1252_odd = accented.toLatin1();  // 23 bytes
    // UTF-16 needs two bytes per unit, so an odd length rules it out. The assertion guards the
    // sample: an edit to the text could otherwise make this case test something else.
    ASSERT_EQ(cp1252_odd.size() % 2, 1);
    // Now 24 bytes, which would also divide into 12 UTF-16 units. The decoder has to see that the
    // outcome is not sensible text and settle for cp1252.
    QByteArray cp1252_even = cp1252_odd + "x";  // even length: also "valid" UTF-16
    // Byte 0x81 has no character in cp1252, so this text has to fall through to Latin-1, where it
    // becomes U+0081. The odd length keeps UTF-16 out of the question.
    QByteArray with_0x81 = QByteArray("Singer\nAb\x81") + "\n";
    ASSERT_EQ(with_0x81.size() % 2, 1);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf-8 with BOM", QByteArray("\xEF\xBB\xBF") + accented.toUtf8(), accented},
        {"utf-8 plain", accented.toUtf8(), accented},
        {"utf-16le BOM", QByteArray("\xFF\xFE") + utf16(accented, true), accented},
        {"utf-16be BOM", QByteArray("\xFE\xFF") + utf16(accented, false), accented},
        {"utf-16le BOM, beyond Latin", QByteArray("\xFF\xFE") + utf16(QStringLiteral("Singer\n\u6b4c\u624b\n"), true),
         QStringLiteral("Singer\n\u6b4c\u624b\n")},
        {"utf-16le without BOM", utf16(accented, true), accented},
        {"cp1252 odd length", cp1252_odd, accented},
        {"cp1252 even length", cp1252_even, accented + QLatin1Char('x')},
        {"cp1252 euro and quotes", QByteArray("Singer\n\x80 \x93hi\x94\n"), QStringLiteral("Singer\n\u20ac \u201chi\u201d\n")},
        {"0x81 is latin-1", with_0x81, QStringLiteral("Singer\nAb\u0081\n")},
        {"empty", QByteArray(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_export(c.bytes), c.text) << c.name;

    // And through the whole reader: the BOM never reaches the first header.
    const CsvContents got = read_csv(write("bom.csv", QByteArray("\xEF\xBB\xBF") + "Singer,Title\r\nAnn,Song\r\n"));
    // A mark left in place would become part of the first cell, and the header would no longer
    // equal "Singer".
    EXPECT_EQ(got.headers, (QStringList{QStringLiteral("Singer"), QStringLiteral("Title")}));
    EXPECT_EQ(*guess_mapping(got.headers).value(QStringLiteral("singer")), 0);
}

// The guess depends on which headers stand together. "Song ID" is the disc id when another column
// can be the title, as in Song ID, Singer, Title, but becomes the title in Singer, Song ID, where
// nothing else can. In Track Name, Track ID the first column is used up as the singer, so the
// second serves as title.
TEST(CsvMapping, GuessesFromColumnNames) {
    struct Case {
        QStringList headers;
        const char* want;
    } cases[] = {
        {{"Singer", "Date", "Artist", "Title", "Disc ID", "Key", "Tempo", "File"},
         "singer=0 date=1 artist=2 title=3 path=7 key=5 tempo=6 discid=4"},
        {{"Name", "Song", "Song ID", "Date Sung", "Key", "Tempo"}, "singer=0 date=3 title=1 key=4 tempo=5 discid=2"},
        {{"Song ID", "Singer", "Title"}, "singer=1 title=2 discid=0"},
        {{"Singer", "Song ID"}, "singer=0 title=1"},
        {{"File Name", "Date"}, "singer=0 date=1"},
        {{"Singer", "Track Name", "Track ID"}, "singer=0 title=1 discid=2"},
        {{"Track Name", "Track ID"}, "singer=0 title=1"},
        {{"Singer_Name", "Date/Time", "DiscID", "Song #2", "Last Sung (UTC)"}, "singer=0 date=1 title=3 discid=2"},
        {{"", "123", "Key"}, "key=2"},
        {{"Column 1", "Column 2"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(guess_mapping(c.headers)), QString::fromLatin1(c.want)) << c.headers.join(',').toStdString();

    // Case, punctuation and outer blanks are levelled before names are compared. The accented
    // letter counts as a separator too, so "Café Name" becomes "caf name", and a header that is
    // missing is treated as empty.
    EXPECT_EQ(_norm_header(QStringLiteral("  Last Sung (UTC) ")), QStringLiteral("last sung utc"));
    EXPECT_EQ(_norm_header(QStringLiteral("Caf\u00e9 Name")), QStringLiteral("caf name"));
    EXPECT_EQ(_norm_header(std::nullopt), QString());
}

TEST(CsvReading, HeadersBlankRowsDialectsAndBrokenFiles) {
    // A header-less file: numbered headers, every row is data.
    CsvContents c = read_csv(write("plain.csv", "Ann,Hello,2024-01-01\nBob,Hi,2024-01-02\n"));
    // No cell of the first row resembles a column name, so headers are made up, one per column,
    // and both lines stay data.
    EXPECT_EQ(c.headers, (QStringList{QStringLiteral("Column 1"), QStringLiteral("Column 2"), QStringLiteral("Column 3")}));
    EXPECT_EQ(c.rows.size(), 2);
    // A first row with a hint inside a cell is taken for the header.
    c = read_csv(write("love.csv", "Ann,Love Song\nBob,Hi\n"));
    EXPECT_EQ(c.headers, (QStringList{QStringLiteral("Ann"), QStringLiteral("Love Song")}));
    EXPECT_EQ(c.rows, (QList<QStringList>{{QStringLiteral("Bob"), QStringLiteral("Hi")}}));
    // Blank lines, rows of delimiters and of blanks go wherever they stand; cells stay untrimmed.
    c = read_csv(write("blank.csv", "\n ,\nSinger,Title\n,,\n   \nAnn , Song\n\n"));
    // The header is the first line with content, here the third in the file; the blank lines above
    // it must not be taken for it.
    EXPECT_EQ(c.headers, (QStringList{QStringLiteral("Singer"), QStringLiteral("Title")}));
    EXPECT_EQ(c.rows, (QList<QStringList>{{QStringLiteral("Ann "), QStringLiteral(" Song")}}));
    // Semicolons with decimal commas, quoted cells holding delimiters, quotes and line breaks.
    c = read_csv(write("semi.csv", "Singer;Title;Tempo\r\n\"Smith; Ann\";\"Say \"\"Hi\"\"\r\nagain\";1,5\r\nBob;X;2,0\r\n"));
    // Two quotes inside a quoted cell stand for one, and the line break is kept as \r\n. The comma
    // in 1,5 must not win over the semicolon. Asking with value(0) gives an empty row if nothing
    // was read, so the test fails without crashing.
    EXPECT_EQ(c.rows.value(0), (QStringList{QStringLiteral("Smith; Ann"), QStringLiteral("Say \"Hi\"\r\nagain"), QStringLiteral("1,5")}));
    // Tabs, and blanks after the delimiter skipped when the file writes them everywhere.
    c = read_csv(write("tabs.tsv", "Singer\tTitle\nAnn\tHello, world\n"));
    // The comma inside the title stays in its cell because the tab is the delimiter.
    EXPECT_EQ(c.rows.value(0), (QStringList{QStringLiteral("Ann"), QStringLiteral("Hello, world")}));
    c = read_csv(write("spaced.csv", "Singer, Title, Artist\nAnn, \"Hi, there\", Bo\n"));
    // The blank before the opening quote has to be skipped first. Otherwise the quote would be
    // ordinary text and "Hi, there" would fall apart at its comma.
    EXPECT_EQ(c.rows.value(0), (QStringList{QStringLiteral("Ann"), QStringLiteral("Hi, there"), QStringLiteral("Bo")}));
    // The fallback when the sniffer cannot tell (one column): tabs only when more than commas.
    c = read_csv(write("one.txt", "Singer\nAnn\tB\n"));
    // One tab against no comma, so the tab splits the row. The next sample has one of each, and
    // the tie goes to the comma.
    EXPECT_EQ(c.rows.value(0), (QStringList{QStringLiteral("Ann"), QStringLiteral("B")}));
    c = read_csv(write("one2.txt", "Singer\nAnn,B\tC\n"));
    EXPECT_EQ(c.rows.value(0), (QStringList{QStringLiteral("Ann"), QStringLiteral("B\tC")}));
    // Nothing at all, or a header alone.
    EXPECT_TRUE(read_csv(write("empty.csv", "\r\n\r\n")).headers.isEmpty());
    c = read_csv(write("header.csv", "Singer,Title\n"));
    // A header without data still gives its names, so an empty export is told apart from a file
    // with nothing in it.
    EXPECT_EQ(c.headers.size(), 2);
    EXPECT_TRUE(c.rows.isEmpty());

    // A quote that is still open at the end of the file is an error of the content, reported by
    // another exception type than a file that can't be opened.
    EXPECT_THROW(read_csv(write("open.csv", "Singer,Title\nAnn,\"never closed\n")), ValueError);
    EXPECT_THROW(read_csv(test::make_temp_dir() + QStringLiteral("/missing.csv")), OSError);
    const QString huge = write("huge.csv", "Singer\n");
    {
        // The inner block closes the file before it is read. One byte past the limit is enough for
        // a refusal, which comes as a UserError.
        QFile f(huge);
        ASSERT_TRUE(f.resize(MAX_CSV_BYTES + 1));  // sparse: nothing is written
    }
    EXPECT_THROW(read_csv(huge), UserError);
}

TEST(CsvRecords, RowsBecomeRecordsWithTheFileDateWhereNoneIsRead) {
    // The path field is present but unmapped, while artist and discid are absent from the mapping
    // altogether. Both have to work as "no such column".
    const ColumnMapping m{{QStringLiteral("singer"), 0}, {QStringLiteral("date"), 1}, {QStringLiteral("title"), 2},
                          {QStringLiteral("key"), 3},    {QStringLiteral("tempo"), 4}, {QStringLiteral("path"), std::nullopt}};
    const QString file_date = QStringLiteral("2020-02-02 10:00:00");
    // Rows may be shorter or longer than the mapping: missing cells count as empty and the extra
    // cell is ignored. An empty row still gives a record, so five rows in means five records out.
    const QList<ImportRecord> got = records_from_csv(
        {{QStringLiteral(" Ann "), QStringLiteral("2024-03-01 21:15:00"), QStringLiteral("Song"), QStringLiteral("+2"), QStringLiteral("95%")},
         {QStringLiteral("Bob"), QStringLiteral("yesterday"), QStringLiteral("'=Formula")},
         {QStringLiteral("'@Cat"), QStringLiteral("")},
         {},
         {QStringLiteral("Dee"), QStringLiteral("3/4/2024"), QStringLiteral("'Quoted'"), QStringLiteral("'-1"), QStringLiteral("x"), QStringLiteral("extra")}},
        m, file_date);
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got[0].singer, QStringLiteral("Ann"));
    EXPECT_EQ(got[0].date, QStringLiteral("2024-03-01 21:15:00"));
    EXPECT_EQ(got[0].key, Value(QStringLiteral("+2")));
    EXPECT_EQ(got[0].tempo, Value(QStringLiteral("95%")));
    // Tempo in a CSV export is a percentage such as 95%, whereas the Access readers mark theirs as
    // an offset.
    EXPECT_FALSE(got[0].tempo_is_offset);
    // "yesterday" can't be read as a date, so the record takes the file's date, as it does for the
    // empty or missing cells in the next two rows.
    EXPECT_EQ(got[1].date, file_date);
    // The apostrophe in front of an equals sign is a guard against spreadsheets reading the cell
    // as a formula, and it is taken off again.
    EXPECT_EQ(got[1].title, QStringLiteral("=Formula"));
    EXPECT_EQ(got[2].singer, QStringLiteral("@Cat"));
    EXPECT_EQ(got[2].date, file_date);
    EXPECT_TRUE(got[3].singer.isEmpty());
    EXPECT_EQ(got[3].date, file_date);
    EXPECT_EQ(got[4].title, QStringLiteral("'Quoted'"));  // only a guard apostrophe goes
    EXPECT_EQ(got[4].key, Value(QStringLiteral("-1")));
    // Numeric dates are read month first, so 3/4/2024 is the fourth of March, and a date without a
    // time gets midnight.
    EXPECT_EQ(got[4].date, QStringLiteral("2024-03-04 00:00:00"));
}

// Sends one row through this program's own export and back. The text fields start with characters
// a spreadsheet could take for a formula, and hold quotes, commas, a line break and letters beyond
// Latin, so guarding, quoting and encoding are all exercised together.
TEST(CsvRecords, ThisProgramsHistoryExportReadsBackUnchanged) {
    const QString db = test::make_temp_dir() + QStringLiteral("/show.db");
    auto con = test::open_show_db(db);
    const qint64 ann = test::add_singer(*con, QStringLiteral("=Ann, \"the voice\""));
    test::HistoryRow row;
    row.singer_id = ann;
    row.sung_at = QStringLiteral("2024-05-01 20:15:03");
    row.artist = QStringLiteral("+Plus");
    row.title = QStringLiteral("-Minus\r\nline");
    row.discid = QStringLiteral("@SC-01");
    row.key = -3;
    row.tempo = 95;
    row.path = QStringLiteral("\tC:\\Karaoke\\Zo\u00eb, \u6b4c.cdg");
    test::add_history(*con, row);
    const QString out = test::make_temp_dir() + QStringLiteral("/singer-history.csv");
    ASSERT_EQ(backup::_write_history_csv(*con, out), 1);

    const CsvContents c = read_csv(out);
    EXPECT_EQ(c.headers, backup::HISTORY_HEADERS());
    const ColumnMapping m = guess_mapping(c.headers);
    // Each of the eight fields finds its column from the exported header names alone, so renaming
    // a header in the export can break reading it back.
    EXPECT_EQ(shown(m), QStringLiteral("singer=0 date=1 artist=2 title=3 path=7 key=5 tempo=6 discid=4"));
    // The fallback date differs from the row's date on purpose: if the exported date could not be
    // read, the comparison below would show it.
    const QList<ImportRecord> got = records_from_csv(c.rows, m, QStringLiteral("2000-01-01 00:00:00"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].singer, QStringLiteral("=Ann, \"the voice\""));
    EXPECT_EQ(got[0].date, row.sung_at);
    EXPECT_EQ(got[0].artist, QStringLiteral("+Plus"));
    EXPECT_EQ(got[0].title, QStringLiteral("-Minus\r\nline"));
    EXPECT_EQ(got[0].discid, QStringLiteral("@SC-01"));
    // The number -3 went out but a text comes back, because a CSV cell has no type. The comparison
    // is therefore made with text values.
    EXPECT_EQ(got[0].key, Value(QStringLiteral("-3")));
    EXPECT_EQ(got[0].tempo, Value(QStringLiteral("95")));
    // The guard survives, but the tab behind it is white space that trimming takes.
    EXPECT_EQ(got[0].path, QStringLiteral("C:\\Karaoke\\Zo\u00eb, \u6b4c.cdg"));
}
}  // namespace VELMORA_UNITY_ID
