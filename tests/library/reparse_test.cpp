// Re-reading stored song names from their paths, in chunked writes.

#include "tests/support/library_fixture.h"
#include "velmora/db/sql.h"
#include "velmora/library/names.h"
#include "velmora/library/reparse.h"
#include "velmora/library/search/search.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::LibraryTest;

namespace {

using ReparseTest = LibraryTest;

// The 1,500 rows exist only in the database, so the expected names can come from nowhere but the
// path column. Every row starts as "Old" by "Old", which makes any row the re-read skipped easy to
// tell.
TEST_F(ReparseTest, NamesComeFromStoredPathsAndNothingElseChanges) {
    // 1,500 songs: stale names, one with a NULL category, files that do not exist.
    for (int i = 0; i < 1500; ++i) {
        // Row 0 binds no value for its category, which stores NULL; the others get "Pop". The
        // index is in the path twice, so row 7 must end up as "Singer 7" with "Title 7".
        db::exec(*con,
                 "INSERT INTO songs(path, root, artist, title, category, duration, mtime, size, ext) "
                 "VALUES (?, '/k', 'Old', 'Old', ?, 123.5, 99.5, 7, '.mp4')",
                 QStringLiteral("/k/Pop/Singer %1 - Title %1.mp4").arg(i),
                 i == 0 ? std::optional<QString>() : std::optional<QString>(QStringLiteral("Pop")));
    }
    const int commits = test::LibraryTest::commits_during(*con, [&] { mgr->reparse_all(*con); });
    EXPECT_EQ(commits, 8 + 1);  // seven pieces of 200, one of 100, then the version stamp

    const QString first = QStringLiteral("/k/Pop/Singer 0 - Title 0.mp4");
    const QString other = QStringLiteral("/k/Pop/Singer 7 - Title 7.mp4");
    EXPECT_EQ(column(other, "artist"), QStringLiteral("Singer 7"));
    EXPECT_EQ(column(other, "title"), QStringLiteral("Title 7"));
    // The search text has to be rebuilt along with the names, from the stored category and the
    // file name without its extension.
    EXPECT_EQ(column(other, "search"),
              library::build_search_text(QStringLiteral("Singer 7"), QStringLiteral("Title 7"), QString(),
                                         QStringLiteral("Pop"), QStringLiteral("Singer 7 - Title 7")));
    // A NULL category must stay NULL, not turn into empty text, and adds nothing to the search
    // text.
    EXPECT_EQ(column(first, "category"), QStringLiteral("NULL"));
    EXPECT_EQ(column(first, "search"),
              library::build_search_text(QStringLiteral("Singer 0"), QStringLiteral("Title 0"), QString(), QString(),
                                         QStringLiteral("Singer 0 - Title 0")));
    // One count guards four columns: a row with any of them altered drops out of the 1,500.
    EXPECT_EQ(count("SELECT COUNT(*) FROM songs WHERE duration=123.5 AND mtime=99.5 AND size=7 AND ext='.mp4'"), 1500);
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Re-read song names for 1,500 songs")});
    // Listeners hear of the change once for the whole run, not once per written piece.
    EXPECT_EQ(changed_count, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM state WHERE k='parser_version' AND v='5'"), 1);
}

TEST_F(ReparseTest, EmptyLibraryStillStampsTheVersion) {
    // A first start: no "Re-read song names for 0 songs", nothing changed.
    mgr->reparse_all(*con);
    EXPECT_EQ(statuses, QStringList{});
    EXPECT_EQ(changed_count, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM state WHERE k='parser_version'"), 1);
}

// The same row is re-read under each pattern in turn, so a run must overwrite the names of the run
// before, even with the version already stamped.
TEST_F(ReparseTest, TheChosenPatternIsUsed) {
    db::exec(*con, "INSERT INTO songs(path, root, ext) VALUES ('/k/Title Here - Some Artist.mp4', '/k', '.mp4')");
    for (const QString& pattern : library::PATTERNS()) {
        SCOPED_TRACE(pattern.toStdString());
        settings->set("filename_pattern", pattern.toStdString());
        mgr->reparse_all(*con);
        // The expected names come from the parser itself, given the name without folder or
        // extension, so the loop also covers patterns added later.
        const auto expected = library::parse_filename(QStringLiteral("Title Here - Some Artist"), pattern);
        EXPECT_EQ(column(QStringLiteral("/k/Title Here - Some Artist.mp4"), "artist"), expected.artist);
        EXPECT_EQ(column(QStringLiteral("/k/Title Here - Some Artist.mp4"), "title"), expected.title);
    }
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
