// The sweeps over the whole song table go range by range of rows, a write each, and change
// exactly what one statement over the table changes: the same rows, the same stamp moves, and
// journal notes that cover them.

#include "tests/support/library_fixture.h"
#include "velmora/db/sql.h"
#include "velmora/library/row_sweeps.h"
#include "velmora/library/song_writes.h"

#include <SQLiteCpp/Statement.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::LibraryTest;

namespace {

using RowSweepsTest = LibraryTest;

TEST_F(RowSweepsTest, SweepsGoRangeByRangeAndChangeWhatOneStatementChanges) {
    struct Case {
        const char* name;
        int (*sweep)(SQLite::Database&);
        const char* one_statement;
        int changed;
    };
    const Case cases[] = {
        {"forget scan times", library::forget_scan_times, "UPDATE songs SET mtime = 0", 600},
        {"drop plain audio", library::drop_plain_audio_rows,
         "DELETE FROM songs WHERE lower(ext) IN ('.mp3', '.ogg', '.wav', '.flac', '.m4a', '.wma', '.aac')", 300},
    };
    for (const Case& c : cases) {
        const QString copy = dir + QStringLiteral("/%1.db").arg(QString::fromUtf8(c.name).replace(u' ', u'_'));
        db::init_db(copy);
        auto one = db::connect(copy);
        for (SQLite::Database* on : {con.get(), one.get()}) {
            db::Transaction fill(*on);
            db::exec(*on, "DELETE FROM songs");
            // 600 rows, ids with gaps; every third a plain audio file, some in capitals.
            for (int i = 0; i < 900; ++i) {
                const char* ext = i % 3 == 0 ? (i % 2 ? ".MP3" : ".mp3") : ".mp4";
                db::exec(*on, "INSERT INTO songs(id, path, root, mtime, ext) VALUES (?, ?, '/k', 5, ?)", qint64(i * 2 + 1),
                         QStringLiteral("/k/%1%2").arg(i).arg(QString::fromLatin1(ext)), QString::fromLatin1(ext));
            }
            db::exec(*on, "DELETE FROM songs WHERE id % 3 = 0");
            fill.commit();
        }
        const int64_t from = *library::song_journal::stamp(*con);
        int changed = -1;
        const int commits = LibraryTest::commits_during(*con, [&] { changed = c.sweep(*con); });
        const int64_t to = *library::song_journal::stamp(*con);
        const int64_t one_from = *library::song_journal::stamp(*one);
        db::exec(*one, c.one_statement);
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_EQ(commits, 3) << c.name;  // 600 rows in ranges of 250
        EXPECT_EQ(test::songs_table_text(*con), test::songs_table_text(*one)) << c.name;
        EXPECT_EQ(to - from, *library::song_journal::stamp(*one) - one_from) << c.name;
        const auto noted = library::song_journal::changed_between(library::song_journal::file_of(*con), from, to);
        ASSERT_TRUE(noted) << c.name;
        EXPECT_EQ(qsizetype(noted->size()), c.changed) << c.name;
    }
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
