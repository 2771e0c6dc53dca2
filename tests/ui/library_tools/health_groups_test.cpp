// The Library Health Check's texts: the summary and the group rows for a result, the order and
// the cut of a group's table, and the CSV a group is saved as.

#include "tests/support/profile.h"
#include "velmora/base/errors.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/health_groups.h"

#include <QFile>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::library_tools;

namespace {

// Gives each key n records with artist "A", titles "0" to n-1 and paths "/k/0" onwards. Only the
// counts matter to the callers; two keys in one result share the same paths.
HealthResult result_of(const QList<QPair<QString, int>>& counts) {
    HealthResult r;
    for (const auto& [key, n] : counts)
        for (int i = 0; i < n; ++i)
            r.add(key, {QStringLiteral("A"), QString::number(i), QStringLiteral("/k/%1").arg(i)});
    return r;
}

// Empty both for an empty file and for one that can't be opened. The comparisons below still catch
// a missing file, because what they expect holds at least the header.
QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(HealthTexts, SummaryAndGroupRowsFollowTheCounts) {
    const QString ok = QStringLiteral("\u2713"), warn = QStringLiteral("\u26A0"), info = QStringLiteral("\u2139");
    // In "many", 1,234 small files and 1 CDG file give 1,235; the 5 copies are left out of the sum
    // but still get their own mark.
    const struct {
        const char* name;
        HealthResult res;
        QString summary;
        int current;
        QStringList marks;  // per group, in list order
        QString row;        // the text of the current row
    } cases[] = {
        {"nothing",
         {},
         NO_PROBLEMS,
         0,
         {ok, ok, ok, ok, ok, ok, ok},
         QStringLiteral("\u2713  Files that have moved or been deleted  (0)")},
        {"only copies",
         result_of({{"dupes", 2}}),
         NO_PROBLEMS,
         6,
         {ok, ok, ok, ok, ok, ok, info},
         QStringLiteral("\u2139  Exact copies (same song, same file size)  (2)")},
        {"one",
         result_of({{"tiny", 1}}),
         QStringLiteral("Found 1 item worth a look. Pick a group on the left to see them."),
         5,
         {ok, ok, ok, ok, ok, warn, ok},
         QStringLiteral("\u26A0  Suspiciously small files  (1)")},
        // The first group with records in list order is current, not the largest; copies are no problems.
        {"many",
         result_of({{"tiny", 1234}, {"cdg_no_audio", 1}, {"dupes", 5}}),
         QStringLiteral("Found 1,235 items worth a look. Pick a group on the left to see them."),
         2,
         {ok, ok, warn, ok, ok, warn, info},
         QStringLiteral("\u26A0  CDG files missing their MP3  (1)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary_text(c.res), c.summary);
        // With no records at all the row is 0, so the list still has a current group.
        EXPECT_EQ(first_group_row(c.res), c.current);
        QStringList marks;
        // The marks are collected in the order of HEALTH_GROUPS(), so moving a group there fails
        // this comparison too.
        for (const HealthGroup& g : HEALTH_GROUPS()) marks << group_mark(g.key, c.res.records(g.key).size());
        EXPECT_EQ(marks, c.marks);
        const HealthGroup& g = HEALTH_GROUPS()[c.current];
        EXPECT_EQ(group_row_text(g, c.res.records(g.key).size()), c.row);
    }
    EXPECT_EQ(group_row_text(HEALTH_GROUPS()[5], 1234), QStringLiteral("\u26A0  Suspiciously small files  (1,234)"));

    HealthResult failed = result_of({{"missing", 3}});
    // The message travels in the title field of a record under ERROR_KEY. It replaces the summary
    // even though three "missing" records are present.
    failed.add(ERROR_KEY, {QString(), QStringLiteral("database is locked"), QString()});
    EXPECT_EQ(summary_text(failed), QStringLiteral("The check stopped with an error: database is locked"));
    // Keys come in the order they were added; sorted as text, "_error" would be first, since the
    // underscore precedes the small letters.
    EXPECT_EQ(failed.keys(), (QStringList{"missing", "_error"}));
}

TEST(HealthTexts, TableRowsSortByArtistThenTitleInCodePointOrderAndStopAtTheCap) {
    const QList<HealthRecord> records{
        {"abba", "Zoo", "/1"}, {"ABBA", "apple", "/2"},  {"Abba", "apple", "/3"}, {"", "Zoz", "/4"},
        {"", "Zoë", "/5"},     {"", "\U0001D11E", "/6"}, {"", "\uFF5E", "/7"},
    };
    QStringList order;
    // Each path is the record's place in the input, so the list below reads as a permutation.
    // Empty artists come first. In UTF-16, U+1D11E starts with the unit D834, below FF5E, which
    // would put "/6" before "/7".
    for (const HealthRecord& r : shown_rows(records)) order << r.path;
    // Equal keys keep the result's order; ë comes after z; U+FF5E before U+1D11E (not UTF-16 order).
    EXPECT_EQ(order, (QStringList{"/4", "/5", "/7", "/6", "/2", "/3", "/1"}));

    QList<HealthRecord> many;
    // Added from t25000 down, with five digits so that text order is number order. Cutting before
    // sorting would keep t25000 to t05001 and show t05001 first.
    for (int i = 25000; i > 0; --i)
        many.append({QString(), QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')), QString()});
    const QList<HealthRecord> shown = shown_rows(many);
    ASSERT_EQ(shown.size(), TABLE_CAP);
    EXPECT_EQ(shown.front().title, "t00001");
    EXPECT_EQ(shown.back().title, "t20000");
}

TEST(HealthTexts, TooltipsShowOutsideTextAsItIs) {
    EXPECT_EQ(plain_tooltip("/k/AC,DC - T.N.T.mp3"), "/k/AC,DC - T.N.T.mp3");
    // Qt draws a tooltip that looks like HTML as rich text, so the name is escaped and its tags
    // show as typed; "pre" keeps its spaces and stops it wrapping.
    EXPECT_EQ(plain_tooltip("<b>Bold</b> & <i>x</i>.mp3"),
              "<p style='white-space:pre'>&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;i&gt;x&lt;/i&gt;.mp3</p>");
}

TEST(HealthExport, WritesEveryRecordInTheResultsOrderAsCsv) {
    const QString dir = test::make_temp_dir(QStringLiteral("health-csv"));
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray header = bom + "Artist,Title,File\r\n";
    // A field with a comma, quote or line break is quoted and its quotes doubled. The apostrophe
    // goes in before that, so it ends up inside the quotes.
    const struct {
        const char* name;
        QList<HealthRecord> records;
        QByteArray rows;
    } cases[] = {
        {"empty group", {}, ""},
        {"quoting, line breaks, result order",
         {{"Zed", "B", "/k/z.mp3"},
          {"", "Blue Harbour", "/k/a,b/Blue Harbour.CDG"},
          {"Ann \"Q\"", "Two\r\nLines", "/k/x.mp3"}},
         "Zed,B,/k/z.mp3\r\n,Blue Harbour,\"/k/a,b/Blue Harbour.CDG\"\r\n\"Ann "
         "\"\"Q\"\"\",\"Two\r\nLines\",/k/x.mp3\r\n"},
        // Values a spreadsheet would run keep a leading apostrophe.
        {"formula guard", {{"=HYPERLINK(\"x\")", "+1", "@me"}}, "\"'=HYPERLINK(\"\"x\"\")\",'+1,'@me\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same file, so a write must replace the earlier content, not add
        // to it.
        const QString path = dir + QStringLiteral("/out.csv");
        write_health_csv(c.records, path);
        EXPECT_EQ(read_bytes(path), header + c.rows);
        if (c.records.isEmpty()) {
            // 3 bytes of byte order mark, 17 of column names and 2 of line end.
            EXPECT_EQ(read_bytes(path).size(), 22);
        }
    }

    // Past the table's cap: every record.
    QList<HealthRecord> many;
    for (int i = 0; i < 25000; ++i)
        many.append({QString(), QStringLiteral("t%1").arg(i), QStringLiteral("/k/%1").arg(i)});
    write_health_csv(many, dir + QStringLiteral("/many.csv"));
    const QByteArray bytes = read_bytes(dir + QStringLiteral("/many.csv"));
    // 25,000 records and the header; no field here holds a line break of its own.
    EXPECT_EQ(bytes.count("\r\n"), 25001);
    EXPECT_TRUE(bytes.endsWith(",t24999,/k/24999\r\n"));

    // A file that cannot be written is an error; nothing is left behind.
    EXPECT_THROW(write_health_csv(many, dir + QStringLiteral("/no/such/folder.csv")), OSError);
    // Looks at the topmost missing folder, so creating parent folders before failing would show.
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/no")));
}
}  // namespace VELMORA_UNITY_ID
