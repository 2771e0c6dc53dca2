/*
 * Runs import_records against a real SQLite file in a temporary folder and reads the tables back
 * through the fixture's own connection. The helpers build records, the fixture's run passes them
 * on with the database path and an optional list for progress texts, and rows turns query results
 * into strings to compare. Counts are compared as a whole, in the order singers added, singers
 * found, performances imported, performances skipped, matches to the library, keys saved.
 */
#include "velmora/history_import/writer.h"

#include "velmora/base/errors.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using history_import::ImportCounts;
using history_import::ImportRecord;
using history_import::import_records;
using history_import::Value;

namespace {

// Messages of the program's loggers while `f` runs, as "category: text".
template <class F>
QStringList logged_during(F&& f) {
    // A message handler is a plain function pointer, so the lambda can't capture anything; the
    // list has to be static and is cleared on each call.
    static QStringList lines;
    lines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
        lines << QString::fromUtf8(ctx.category) + QStringLiteral(": ") + msg;
    });
    f();
    qInstallMessageHandler(previous);
    return lines;
}

ImportRecord rec(const char* singer, const char* date, const char* title, const char* artist = "",
                 const char* path = "") {
    ImportRecord r;
    r.singer = QString::fromUtf8(singer);
    r.date = QString::fromUtf8(date);
    r.title = QString::fromUtf8(title);
    r.artist = QString::fromUtf8(artist);
    r.path = QString::fromUtf8(path);
    return r;
}

// Takes the record by value so it can wrap a rec call. Key and tempo stay text, as the import
// itself must parse and clamp them.
ImportRecord keyed(ImportRecord r, const char* key, const char* tempo = "") {
    r.key = Value(QString::fromUtf8(key));
    r.tempo = Value(QString::fromUtf8(tempo));
    return r;
}

ImportRecord singer_only(const char* singer) {
    ImportRecord r;
    r.singer = QString::fromUtf8(singer);
    r.only_singer = true;
    return r;
}

class ImportWriter : public ::testing::Test {
protected:
    // Also called directly by a test that needs a new, empty database for each case; assigning con
    // closes the earlier connection.
    void SetUp() override {
        path = test::make_temp_dir() + QStringLiteral("/show.db");
        con = test::open_show_db(path);
    }

    void add_library_song(const char* file, const char* artist = "", const char* title = "") {
        db::exec(*con, "INSERT INTO songs(path, root, artist, title) VALUES (?, '/lib', ?, ?)", QString::fromUtf8(file),
                 QString::fromUtf8(artist), QString::fromUtf8(title));
    }

    ImportCounts run(const QList<ImportRecord>& records, QStringList* texts = nullptr) {
        return import_records(
            records, [texts](const QString& t) { if (texts) *texts << t; }, path);
    }

    QStringList rows(const char* sql) {
        SQLite::Statement st(*con, sql);
        QStringList out;
        while (st.executeStep()) {
            QStringList cells;
            for (int c = 0; c < st.getColumnCount(); ++c) cells << db::text(st.getColumn(c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // Every row the import may touch, to compare before and after.
    QStringList everything() {
        return rows("SELECT id, name, created FROM singers ORDER BY id") +
               rows("SELECT singer_id, path, artist, title, discid, key, tempo, sung_at FROM history ORDER BY id") +
               rows("SELECT singer_id, song_key, key, tempo FROM prefs ORDER BY singer_id, song_key");
    }

    QString path;
    std::unique_ptr<SQLite::Database> con;
};

TEST_F(ImportWriter, SecondRunImportsNothing) {
    add_library_song("/lib/Avery Lane - Blue Road.mp3", "Avery Lane", "Blue Road");
    const QList<ImportRecord> records = {
        keyed(rec("Ann", "2024-03-09 21:00:00", "Blue Road", "Avery Lane"), "+2"),
        rec("Ann", "2024-03-09 21:30:00", "Other Song", "Someone"),
        rec("Bob", "2024-03-09 22:00:00", "Blue Road", "Avery Lane"),
        singer_only("Cleo"),
    };
    QStringList texts;
    // Cleo has no performance but still counts as an added singer. Two of the three performances
    // match the one library song, and only Ann's has a key to save.
    const QStringList lines = logged_during([&] { EXPECT_EQ(run(records, &texts), (ImportCounts{3, 0, 3, 0, 2, 1})); });
    EXPECT_TRUE(lines.contains(QStringLiteral("velmora.history_import: History import: Done")));
    EXPECT_EQ(texts, (QStringList{"Matching songs to your library...", "Importing singers and song history...",
                                  "Saving each singer's key changes...", "Done"}));
    EXPECT_EQ(rows("SELECT s.name, h.path, h.key, h.tempo FROM history h JOIN singers s ON s.id=h.singer_id "
                   "ORDER BY h.id"),
              (QStringList{"Ann|/lib/Avery Lane - Blue Road.mp3|2|100", "Ann|Someone - Other Song|0|100",
                           "Bob|/lib/Avery Lane - Blue Road.mp3|0|100"}));
    EXPECT_EQ(rows("SELECT song_key, key, tempo FROM prefs"), QStringList{"avery lane|blue road|2|100"});

    const QStringList before = everything();
    // Matches are counted for skipped performances too, hence 2 again although nothing is written.
    EXPECT_EQ(run(records), (ImportCounts{0, 3, 0, 3, 2, 0}));
    EXPECT_EQ(everything(), before);
}

// Names are compared with case folded and inner spaces squeezed: STRASSE finds Straße, and "dana
// r." finds Dana R. Found singers are counted once per spelling, so "dana  r." and STRASSE make 2,
// while the repeated "Dana R." adds nothing. Blank singer-only records aren't counted, but the
// performance without a singer is the 1 skipped.
TEST_F(ImportWriter, SingersFoundByFoldedName) {
    test::add_singer(*con, QStringLiteral("Straße"));
    const ImportCounts got = run({singer_only("Dana R."), singer_only("dana  r."), singer_only("Dana R."),
                                  singer_only(""), singer_only("  "), singer_only("STRASSE"),
                                  rec("", "2024-03-09 21:00:00", "Song")});
    EXPECT_EQ(got, (ImportCounts{1, 2, 0, 1, 0, 0}));
    EXPECT_EQ(rows("SELECT name FROM singers ORDER BY id"), (QStringList{"Straße", "Dana R."}));
    EXPECT_EQ(rows("SELECT count(*) FROM history"), QStringList{"0"});
}

// A performance is a duplicate when singer, time and song agree, with the song compared without
// regard to case. This holds within one run as well as against stored rows. The four skips are the
// missing date, the missing title and path, SAME TIME and stored song.
TEST_F(ImportWriter, IncompleteAndDuplicatePerformancesAreSkipped) {
    const qint64 ann = test::add_singer(*con, QStringLiteral("Ann"));
    test::add_history(*con, {ann, QStringLiteral("2024-01-01 20:00:00"), {}, QStringLiteral("Stored Song"), {}, 0, 100, {}});
    const ImportCounts got = run({
        rec("Ann", "", "No Date"),
        rec("Ann", "2024-03-09 21:00:00", ""),                     // neither title nor path
        rec("Ann", "2024-03-09 21:00:00", "Same Time"),
        rec("Ann", "2024-03-09 21:00:00", "SAME TIME"),            // the same performance
        rec("Ann", "2024-03-09 21:00:00", "Another Title"),        // same time, another song
        rec("Ann", "2024-01-01 20:00:00", "stored song"),          // already stored
        rec("Ann", "2024-03-09 21:00:00", "", "", "x/a.mp3"),      // a path alone is enough
    });
    EXPECT_EQ(got, (ImportCounts{0, 1, 3, 4, 0, 0}));
    // The last title, a, comes from the file name in x/a.mp3.
    EXPECT_EQ(rows("SELECT title FROM history ORDER BY id"), (QStringList{"Stored Song", "Same Time", "Another Title", "a"}));
}

// A path matches on its file name alone, without folder or case; of two library files with the
// same name the first added wins. Without a path, artist and title are compared with the library's
// tags or with those in its file name. On a match the library's path is stored, but artist and
// title keep the record's spelling, as TAGGED ARTIST shows. Unmatched songs keep their own path or
// get one made as "artist - title".
TEST_F(ImportWriter, SongsMatchedToTheLibrary) {
    add_library_song("/lib/disc/ARTIST - TITLE.CDG");
    add_library_song("/lib/mp3/Avery Lane - Blue Road.mp3");
    add_library_song("/lib/tagged/track01.mp3", "Tagged Artist", "Tagged Title");
    add_library_song("/lib/other/artist - title.cdg");  // a later file of the same name loses
    struct Case {
        ImportRecord r;
        const char* stored;  // path|artist|title|discid
        bool matched;
    };
    const Case cases[] = {
        {rec("A", "2024-03-09 21:00:01", "", "", "D:\\Karaoke\\Artist - Title.cdg"),
         "/lib/disc/ARTIST - TITLE.CDG|Artist|Title|", true},
        {rec("A", "2024-03-09 21:00:02", "", "", "D:\\Karaoke\\SC1234-05 - Gone Band - Lost Song.cdg"),
         "D:\\Karaoke\\SC1234-05 - Gone Band - Lost Song.cdg|Gone Band|Lost Song|SC1234-05", false},
        {rec("A", "2024-03-09 21:00:03", "Blue Road", "Avery Lane"), "/lib/mp3/Avery Lane - Blue Road.mp3|Avery Lane|Blue Road|",
         true},
        {rec("A", "2024-03-09 21:00:04", " tagged title ", "TAGGED ARTIST"),
         "/lib/tagged/track01.mp3|TAGGED ARTIST|tagged title|", true},
        {rec("A", "2024-03-09 21:00:05", "Lonely Title"), " - Lonely Title||Lonely Title|", false},
        {rec("A", "2024-03-09 21:00:06", "Unknown", "Nobody"), "Nobody - Unknown|Nobody|Unknown|", false},
    };
    QList<ImportRecord> records;
    int matched = 0;
    for (const auto& c : cases) {
        records << c.r;
        matched += c.matched;
    }
    EXPECT_EQ(run(records).matched_to_library, matched);
    // The dates differ by one second per case, so this order gives the rows in table order.
    const QStringList stored = rows("SELECT path, artist, title, discid FROM history ORDER BY sung_at");
    ASSERT_EQ(stored.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(stored[static_cast<qsizetype>(i)], cases[i].stored) << i;
}

// Keys are held between -12 and 12, so "+15" gives 12 and "-40" gives -12; the unreadable "sharp"
// gives 0. Preferences come from the latest performance of a song, with titles compared without
// regard to case: Went Back ends at 0 and normal tempo, so it saves nothing. Unread still saves,
// since its tempo of 90 is a change. An existing preference under "the avery lane" blocks one for
// Avery Lane.
TEST_F(ImportWriter, KeyChangesClampedAndLatestPerformanceSaved) {
    const qint64 bob = test::add_singer(*con, QStringLiteral("Bob"));
    db::exec(*con, "INSERT INTO prefs(singer_id, song_key, key, tempo) VALUES (?, 'avery lane|kept exact', 5, 100)", bob);
    db::exec(*con, "INSERT INTO prefs(singer_id, song_key, key, tempo) VALUES (?, 'the avery lane|kept loose', 4, 100)", bob);
    const ImportCounts got = run({
        keyed(rec("Bob", "2024-03-01 20:00:00", "Up High", "A"), "+15"),
        keyed(rec("Bob", "2024-03-01 20:00:01", "Down Low", "A"), "-40", "95%"),
        keyed(rec("Bob", "2024-03-01 20:00:02", "Unread", "A"), "sharp", "90"),
        // the latest performance had no change: nothing saved
        keyed(rec("Bob", "2024-03-01 20:00:00", "Went Back", "A"), "2"),
        keyed(rec("Bob", "2024-03-02 20:00:00", "Went back", "A"), "0"),
        // settings the singer already has stay
        keyed(rec("Bob", "2024-03-01 20:00:00", "Kept Exact", "Avery Lane"), "1"),
        keyed(rec("Bob", "2024-03-01 20:00:00", "Kept Loose", "Avery Lane"), "1"),
    });
    EXPECT_EQ(got.keys_saved, 3);
    EXPECT_EQ(rows("SELECT title, key, tempo FROM history WHERE title LIKE 'up%' OR title LIKE 'down%' OR title='Unread' "
                   "ORDER BY sung_at"),
              (QStringList{"Up High|12|100", "Down Low|-12|95", "Unread|0|90"}));
    // In byte order '|' comes after the letters, which puts "avery lane|" before "a|".
    EXPECT_EQ(rows("SELECT song_key, key, tempo FROM prefs ORDER BY song_key"),
              (QStringList{"avery lane|kept exact|5|100", "a|down low|-12|95", "a|unread|0|90", "a|up high|12|100", "the avery lane|kept loose|4|100"}));
}

// A batch fills after 2000 performances, but the text reports the position among all records. With
// a singer-only record before performances 0 and 1000, the 2000th performance is record 2,002.
TEST_F(ImportWriter, BatchProgressGivesTheRecordThatFilledTheBatch) {
    const auto make = [](int n, int singer_only_every) {
        QList<ImportRecord> out;
        for (int i = 0; i < n; ++i) {
            if (singer_only_every && i % singer_only_every == 0) out << singer_only("Ann");
            // The padded number isn't a clock time; it only makes each date text different, so no
            // performance is taken for a duplicate.
            out << rec("Ann", qPrintable(QStringLiteral("2024-03-09 %1").arg(i, 8, 10, QLatin1Char('0'))), "Song");
        }
        return out;
    };
    struct Case {
        int records, singer_only_every;
        QStringList batch_texts;
    };
    const Case cases[] = {
        {2000, 0, {"Importing song history... 2,000 of 2,000"}},
        {1999, 0, {}},
        {2000, 1000, {"Importing song history... 2,002 of 2,002"}},  // singer-only records take places too
    };
    for (const auto& c : cases) {
        // Every case reuses the same singer, dates and title, so an old database would turn the
        // performances into duplicates.
        SetUp();
        QStringList texts;
        const ImportCounts got = run(make(c.records, c.singer_only_every), &texts);
        EXPECT_EQ(got.history_imported, c.records);
        QStringList batch;
        for (const QString& t : texts)
            if (t.startsWith(QStringLiteral("Importing song history"))) batch << t;
        EXPECT_EQ(batch, c.batch_texts) << c.records;
        EXPECT_EQ(texts.last(), QStringLiteral("Done"));
    }
    EXPECT_EQ(history_import::grouped(12345), QStringLiteral("12,345"));
    EXPECT_EQ(history_import::grouped(999), QStringLiteral("999"));
    EXPECT_EQ(history_import::grouped(1234567), QStringLiteral("1,234,567"));
}

// The progress callback throws when the first batch fills, after 2000 performances by new singers
// have been handled. The error must reach the caller unchanged and the whole import must be
// undone, singers included.
TEST_F(ImportWriter, FailureMidImportLeavesEverythingAsItWas) {
    test::add_singer(*con, QStringLiteral("Ann"));
    const QStringList before = everything();
    QList<ImportRecord> records;
    for (int i = 0; i < 2500; ++i)
        records << keyed(rec(qPrintable(QStringLiteral("New %1").arg(i)), "2024-03-09 21:00:00", "Song"), "2");
    const auto fail_at_batch = [](const QString& t) {
        if (t.startsWith(QStringLiteral("Importing song history"))) throw std::runtime_error("cancelled");
    };
    // EXPECT_THROW looks only at the type, so the inner catch checks the message and throws the
    // same exception on.
    EXPECT_THROW(
        {
            try {
                import_records(records, fail_at_batch, path);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "cancelled");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(everything(), before);
}

TEST_F(ImportWriter, WriteLockHeldElsewhereFailsWithoutChanges) {
    const QStringList before = everything();
    auto other = db::connect(path);
    db::Transaction hold(*other);
    // The insert makes sure the write lock is really held, however the transaction was begun.
    db::exec(*other, "INSERT INTO singers(name) VALUES ('Holder')");
    EXPECT_THROW(run({rec("Brand New", "2024-03-09 21:00:00", "Song")}), OperationalError);
    hold.commit();
    EXPECT_EQ(everything().size(), before.size() + 1);  // only the other connection's singer
    EXPECT_EQ(rows("SELECT name FROM singers"), QStringList{"Holder"});
}

// Unlike a throw during a batch, one at Done comes too late to undo anything: it is swallowed, the
// counts are returned and the performance stays stored.
TEST_F(ImportWriter, FailingDoneStillReturnsTheCounts) {
    const auto fail_when_done = [](const QString& t) {
        if (t == QStringLiteral("Done")) throw std::runtime_error("window closed");
    };
    const ImportCounts got = import_records({rec("Ann", "2024-03-09 21:00:00", "Song")}, fail_when_done, path);
    EXPECT_EQ(got, (ImportCounts{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(rows("SELECT count(*) FROM history"), QStringList{"1"});
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
