// The Access readers' logic against an in-memory reader: telling Karma from Hoster, and
// turning each program's tables into import records.

#include "velmora/history_import/access.h"

#include "velmora/base/log.h"
#include "tests/support/access_fake.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::history_import;

namespace {

using Col = QList<Value>;
// A default-constructed Value plays the database null. It differs from t(""): value_text gives no
// text for it, so shown() prints "null" where an empty text prints nothing.
const Value NUL{};
Value t(const char* s) { return QString::fromUtf8(s); }
Value n(int64_t v) { return v; }

// Builds a table column by column, each name leading to its own list of values. Nothing evens out
// the lengths, so a test can give one column more cells than its neighbour, as HosterFiles does
// with an extra Name.
AccessTable table(std::initializer_list<std::pair<const char*, Col>> cols) {
    AccessTable out;
    for (const auto& [name, values] : cols) out.insert(QString::fromLatin1(name), values);
    return out;
}

// A short summary of a record for comparing lists.
QString shown(const ImportRecord& r) {
    // A record that carries just a singer is cut to its name under a prefix, so it can't be
    // mistaken for a history row that happens to have empty fields.
    if (r.only_singer) return QStringLiteral("singer:") + r.singer;
    // Key and tempo go through value_text, so the number 2 and the text "2" look alike here, while
    // a missing value shows as "null". The last field tells whether the tempo is an offset or a
    // percentage.
    return QStringList{r.singer, r.date, r.path, r.artist, r.title, r.discid,
                       value_text(r.key).value_or(QStringLiteral("null")),
                       value_text(r.tempo).value_or(QStringLiteral("null")),
                       r.tempo_is_offset ? QStringLiteral("offset") : QStringLiteral("percent")}
        .join(QLatin1Char('|'));
}
QStringList shown(const QList<ImportRecord>& rs) {
    QStringList out;
    for (const ImportRecord& r : rs) out << shown(r);
    return out;
}

// Log records of the import's logger while `f` runs.
template <class F>
QStringList logged(F&& f) {
    // The sink writes into this local list, so it is registered just for the run of f and removed
    // before the list is returned.
    QStringList lines;
    const int id = log::add_sink([&lines](const log::Record& r) {
        // Other loggers may speak while f runs; filtering by name keeps their lines out of the
        // exact comparisons. Just the first line of a message is kept, so details after a line
        // break, such as an error's own text, don't have to be matched.
        if (r.logger == QStringLiteral("velmora.history_import"))
            lines << QString::fromLatin1(log::level_name(r.level)) + QLatin1Char(' ') + r.text.section(QLatin1Char('\n'), 0, 0);
    });
    f();
    log::remove_sink(id);
    return lines;
}

// With no list given the progress texts are dropped, so tests that don't look at them can leave
// the argument out.
QList<ImportRecord> read_karma(const QString& path, QStringList* progress = nullptr) {
    return records_from_karma(path, [progress](const QString& s) { if (progress) *progress << s; });
}

QList<ImportRecord> read_hoster(const QString& path, QStringList* progress = nullptr) {
    return records_from_hoster(path, [progress](const QString& s) { if (progress) *progress << s; });
}

// A small Karma database in which nearly every row is an edge case. Tests take a fresh copy and
// break one part of it, so a change to these rows alters the expected lists and counts in several
// tests below.
test::FakeAccessFile karma_file() {
    test::FakeAccessFile f;
    f.tables[QStringLiteral("Singers")] = table({{"Singer", {t("Ann"), t("Never Sang"), NUL}}});
    // Two rows share one path so that the choice between them shows. The rows with an empty and a
    // null path carry the artists "Empty" and "Null": if blank paths were looked up, those names
    // would turn up in the history rows of Ann and Cy that have no path.
    f.tables[QStringLiteral("Media")] = table({
        {"Path", {t("C:\\k\\a.cdg"), t(""), NUL, t("C:\\k\\a.cdg"), t("C:\\k\\b.mp4")}},
        {"Artist", {t("Old"), t("Empty"), t("Null"), t("Abba"), NUL}},
        {"Title", {t("Old title"), t("x"), t("y"), t("Waterloo"), t("B")}},
        {"DiscID", {t("OLD-1"), t(""), t(""), t("SC-1"), n(7)}},
    });
    // The four rows cover a real date value, a US-style text, a text that is no date, and a null.
    // Pitch and Tempo mix integers, texts, a fraction and nulls, because the reader has to pass
    // each on as it stands.
    f.tables[QStringLiteral("SingerHistory")] = table({
        {"Singer", {t("Ann"), t("Bob"), t("Ann"), t("Cy")}},
        {"MediaPath", {t("C:\\k\\a.cdg"), t("C:\\k\\gone.cdg"), t(""), NUL}},
        {"TimeStamp", {Value(QDateTime(QDate(2023, 4, 5), QTime(21, 0))), t("4/6/2023 9:15 PM"), t("someday"), NUL}},
        {"Pitch", {n(2), t("-1"), NUL, Value(1.5)}},
        {"Tempo", {n(-5), NUL, t("3"), n(0)}},
    });
    return f;
}

}  // namespace

// Runs detection on one fake file per case. Table names match in any case, but the column name
// SingerId has to match exactly, and Karma is tested for ahead of Hoster when a file has the
// tables of both.
TEST(AccessDetection, TellsKarmaFromHosterByTablesAndOneColumn) {
    test::UseFakeAccess fake;
    struct Case {
        const char* name;
        QStringList tables;
        QStringList singer_columns;  // the Singers table's columns
        bool singers_fail;
        const char* want;
    };
    // "no history" has Singers, Songs and SingerId yet stays unknown, while the extra table Other
    // does no harm in a Hoster file; the difference is the Media table. "singers unreadable" shows
    // that a failed read of the Singers table ends as unknown and not as an exception.
    const Case cases[] = {
        {"karma", {"Singers", "SingerHistory", "Media"}, {}, false, "karma"},
        {"karma any case", {"SINGERS", "singerhistory", "MeDiA"}, {}, false, "karma"},
        {"karma first", {"Singers", "SingerHistory", "Media", "Songs"}, {"SingerId"}, false, "karma"},
        {"no history", {"Singers", "Songs", "Media"}, {"SingerId"}, false, "unknown"},
        {"hoster", {"Singers", "Songs"}, {"Name", "SingerId"}, false, "hoster"},
        {"hoster any table case", {"singers", "SONGS", "Other"}, {"SingerId"}, false, "hoster"},
        {"id case counts", {"Singers", "Songs"}, {"SingerID"}, false, "unknown"},
        {"singers unreadable", {"Singers", "Songs"}, {"SingerId"}, true, "unknown"},
        {"neither", {"Orders"}, {}, false, "unknown"},
    };
    for (const Case& c : cases) {
        test::FakeAccessFile f;
        for (const QString& name : c.tables) {
            AccessTable tb;
            // Columns go to the Singers table alone. The others stay empty, so detection has to
            // manage with their names.
            if (name.compare(QStringLiteral("singers"), Qt::CaseInsensitive) == 0) {
                for (const QString& col : c.singer_columns) tb.insert(col, {});
                // The file still opens and lists its tables; just reading this one fails.
                if (c.singers_fail) f.fail_tables.insert(name);
            }
            f.tables[name] = tb;
        }
        // The case's name doubles as the path under which the fake reader finds the file.
        fake.reader().files[QString::fromLatin1(c.name)] = f;
        EXPECT_EQ(detect_access_kind(QString::fromLatin1(c.name)), QString::fromLatin1(c.want)) << c.name;
    }
    // A file that can't be opened at all is an error for the caller, unlike a table that can't be
    // read, which merely gives "unknown".
    test::FakeAccessFile broken;
    broken.fail_open = true;
    fake.reader().files[QStringLiteral("broken")] = broken;
    EXPECT_THROW(detect_access_kind(QStringLiteral("broken")), AccessError);
}

TEST(KarmaHistory, RecordsSingersFirstThenEveryHistoryRow) {
    test::UseFakeAccess fake;
    fake.reader().files[QStringLiteral("KDB.mdb")] = karma_file();
    QStringList progress;
    const QList<ImportRecord> got = read_karma(QStringLiteral("KDB.mdb"), &progress);
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Reading the database..."), QStringLiteral("Reading singer history..."),
                                     QStringLiteral("Reading the song list...")}));
    // A null singer name still gives a record with an empty name. The date value and the text
    // "4/6/2023 9:15 PM" end in the same format, while "someday" and null both become an empty
    // date without dropping the row.
    EXPECT_EQ(shown(got), (QStringList{
                              QStringLiteral("singer:Ann"),
                              QStringLiteral("singer:Never Sang"),
                              QStringLiteral("singer:"),
                              // the later of two rows with one path wins
                              QStringLiteral("Ann|2023-04-05 21:00:00|C:\\k\\a.cdg|Abba|Waterloo|SC-1|2|-5|offset"),
                              // a path the media list lacks keeps the path, nothing else
                              QStringLiteral("Bob|2023-04-06 21:15:00|C:\\k\\gone.cdg||||-1|null|offset"),
                              QStringLiteral("Ann||||||null|3|offset"),
                              QStringLiteral("Cy||||||1.5|0|offset"),
                          }));
}

// A missing table, or a missing column that rows depend on, makes the read throw AccessError
// instead of returning a partial list. The last case shows the exception to this.
TEST(KarmaHistory, MissingPiecesFail) {
    test::UseFakeAccess fake;
    struct Case {
        const char* name;
        std::function<void(test::FakeAccessFile&)> change;
        bool fails;
    };
    const Case cases[] = {
        {"no Singers table", [](test::FakeAccessFile& f) { f.tables.remove(QStringLiteral("Singers")); }, true},
        {"no Media table", [](test::FakeAccessFile& f) { f.tables.remove(QStringLiteral("Media")); }, true},
        {"no Pitch", [](test::FakeAccessFile& f) { f.tables[QStringLiteral("SingerHistory")].remove(QStringLiteral("Pitch")); }, true},
        {"no DiscID", [](test::FakeAccessFile& f) { f.tables[QStringLiteral("Media")].remove(QStringLiteral("DiscID")); }, true},
        // absent driving columns give no rows, and then nothing else is needed
        {"no Singer columns",
         [](test::FakeAccessFile& f) {
             // Without a Singer column the history has no rows, so the absence of MediaPath,
             // TimeStamp, Pitch and Tempo goes unnoticed.
             f.tables[QStringLiteral("SingerHistory")] = table({{"Other", {t("x")}}});
             // The table is emptied and not removed: the first case shows that a missing Singers
             // table throws, whereas one without columns merely yields no singers.
             f.tables[QStringLiteral("Singers")] = AccessTable{};
             // Path is the column that drives the song list. Without it there are no songs, and
             // the missing Title and DiscID don't matter.
             f.tables[QStringLiteral("Media")] = table({{"Artist", {t("a")}}});
         },
         false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so one case's damage doesn't carry over into the
        // next.
        test::FakeAccessFile f = karma_file();
        c.change(f);
        fake.reader().files[QStringLiteral("KDB.mdb")] = f;
        if (c.fails) EXPECT_THROW(read_karma(QStringLiteral("KDB.mdb")), AccessError) << c.name;
        else EXPECT_TRUE(read_karma(QStringLiteral("KDB.mdb")).isEmpty()) << c.name;
    }
    fake.reader().files[QStringLiteral("KDB.mdb")] = karma_file();
    // An exception from the progress callback comes out of the reader instead of being swallowed,
    // which gives a caller a way to stop a running read.
    EXPECT_THROW(records_from_karma(QStringLiteral("KDB.mdb"), [](const QString&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
}

// Takes the same data through to the show database. The read has to be complete before the first
// write, otherwise a column found missing late would leave half an import behind.
TEST(KarmaHistory, ImportWritesWhatWasReadAndAFailedReadWritesNothing) {
    test::UseFakeAccess fake;
    fake.reader().files[QStringLiteral("KDB.mdb")] = karma_file();
    const QString db = test::make_temp_dir() + QStringLiteral("/show.db");
    // The returned connection is dropped at once, so none is held here when the import opens the
    // same file by its path.
    test::open_show_db(db);
    const ImportCounts counts = import_karma(QStringLiteral("KDB.mdb"), {}, db);
    // The null singer name creates nobody, and Ann counts once although she is in both tables. Cy
    // counts as new even though his one history row is skipped.
    EXPECT_EQ(counts.singers_new, 4);  // Ann, Never Sang, Bob, Cy
    // Ann's first row and Bob's. Bob's song has neither artist nor title, so a date and a path are
    // enough for a row to be imported.
    EXPECT_EQ(counts.history_imported, 2);
    EXPECT_EQ(counts.history_skipped, 2);  // no date; no date and no song
    EXPECT_EQ(test::count_rows(db, "history"), 2);

    test::FakeAccessFile f = karma_file();
    f.tables[QStringLiteral("SingerHistory")].remove(QStringLiteral("Tempo"));
    fake.reader().files[QStringLiteral("KDB2.mdb")] = f;
    const QString other = test::make_temp_dir() + QStringLiteral("/show.db");
    test::open_show_db(other);
    EXPECT_THROW(import_karma(QStringLiteral("KDB2.mdb"), {}, other), AccessError);
    // Singer records lead the list, so they would be the first to be stored. An empty singers
    // table therefore shows that the missing Tempo column stopped the import before it wrote
    // anything.
    EXPECT_EQ(test::count_rows(other, "singers"), 0);
}

// A picked file whose name looks like a singers database is returned as it stands; for other files
// the answer is singers.mdb in the same folder, or nothing when there is none.
TEST(HosterHistory, FindsTheSingersDatabaseBesideAPickedFile) {
    const QString dir = test::make_temp_dir();
    const QString lone = test::make_temp_dir(QStringLiteral("lone"));
    // Singers2024.Mdb is left out on purpose: the test expects it back although it was never
    // written, so the disk isn't consulted for such a name. Singers-backup.txt begins the same way
    // but lacks the extension, so its neighbour is returned.
    for (const char* f : {"singers.mdb", "songs.mdb", "PlaylistLog.mdb", "Singers-backup.txt"})
        test::write_file(dir + QLatin1Char('/') + QString::fromLatin1(f), "x");
    test::write_file(lone + QStringLiteral("/songs.mdb"), "x");
    struct Case {
        QString picked;
        std::optional<QString> want;
    } cases[] = {
        {dir + QStringLiteral("/SINGERS.MDB"), dir + QStringLiteral("/SINGERS.MDB")},  // by name alone
        {dir + QStringLiteral("/Singers2024.Mdb"), dir + QStringLiteral("/Singers2024.Mdb")},
        {dir + QStringLiteral("/songs.mdb"), dir + QStringLiteral("/singers.mdb")},
        {dir + QStringLiteral("/PlaylistLog.mdb"), dir + QStringLiteral("/singers.mdb")},
        {dir + QStringLiteral("/Singers-backup.txt"), dir + QStringLiteral("/singers.mdb")},
        {lone + QStringLiteral("/songs.mdb"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(hoster_singers_file(c.picked), c.want) << c.picked.toStdString();
}

namespace {

// Hoster's two databases in a real folder (the song book is found by file), read by the fake.
struct HosterFiles {
    // Members are initialised in the order they are declared, and both paths below are built from
    // dir, so it has to stay first.
    QString dir = test::make_temp_dir(QStringLiteral("hoster"));
    QString singers = dir + QStringLiteral("/singers.mdb");
    QString songs = dir + QStringLiteral("/songs.mdb");

    HosterFiles(test::FakeAccessReader& reader, bool with_book) {
        // The real file holds a mere placeholder so that a look at the disk finds it; the tables
        // come from the fake reader under the same path.
        test::write_file(singers, "x");
        test::FakeAccessFile s;
        // Id 1 occurs twice, id 2 has an empty name, and id 7 is stored as text. Name has one cell
        // more than SingerId, so "no id" belongs to nobody and must not appear in the result.
        s.tables[QStringLiteral("Singers")] = table({
            {"SingerId", {n(1), n(2), n(3), n(1), t("7")}},
            {"Name", {t("Ann"), t(""), t("Cy"), t("Anne"), t("Seven"), t("no id")}},
        });
        // The ids mix integers, the fraction type (3.0 has to find Cy) and text, and 9 belongs to
        // no singer. In the second and third rows the Artist cell is "Unknown" or blank, so the
        // artist has to be split out of the title.
        s.tables[QStringLiteral("Songs")] = table({
            {"SingerId", {n(1), n(2), n(9), Value(3.0), t("7")}},
            {"Title", {t(" Waterloo "), t("Abba - Mamma Mia"), t("SC1234-05 - Queen - Bohemian"), t("x"), t("Hello")}},
            {"Artist", {t(" Abba "), t("Unknown"), t("  "), NUL, t("Adele")}},
            {"BookId", {n(10), Value(11.0), t("0012"), NUL, n(13)}},
            {"SongDate", {t("2024-01-02 20:00"), t("bad"), NUL, NUL, t("2024-01-03")}},
            {"Key", {n(1), NUL, NUL, NUL, t("+2")}},
            {"Tempo", {n(0), NUL, NUL, NUL, t("5")}},
        });
        reader.files[singers] = s;
        if (with_book) {
            // The book is written to disk and registered with the fake together; without both
            // there would be nothing to find or nothing to read.
            test::write_file(songs, "x");
            test::FakeAccessFile b;
            // The id column is spelled BookID here but BookId in the singers database. Id 13
            // occurs twice, once with an empty path, and the row with a real path has to supply
            // the file.
            b.tables[QStringLiteral("Songs")] = table({
                {"BookID", {n(10), t("11"), n(12), NUL, n(13), n(13)}},
                {"Path", {t("D:\\a.KMH"), t("D:\\b.cdg"), t("D:\\c.mp3"), t("D:\\null.cdg"), t(""), t("D:\\e.kmh.zip")}},
            });
            reader.files[songs] = b;
        }
    }
};

}  // namespace

TEST(HosterHistory, RecordsWithNamesFilesAndSplitTitles) {
    test::UseFakeAccess fake;
    HosterFiles files(fake.reader(), true);
    QStringList progress;
    const QStringList lines = logged([&] {
        // Three singers and five songs. Singer 2 has no name, so there is no singer record for it
        // and its song keeps an empty singer. The ending .KMH is cut from D:\a.KMH whatever its
        // case, but .kmh.zip stays whole.
        EXPECT_EQ(shown(read_hoster(files.singers, &progress)),
                  (QStringList{
                      QStringLiteral("singer:Anne"),  // a repeated id: the later name, the first place
                      QStringLiteral("singer:Cy"),
                      QStringLiteral("singer:Seven"),
                      QStringLiteral("Anne|2024-01-02 20:00:00|D:\\a|Abba|Waterloo||1|0|offset"),
                      QStringLiteral("||D:\\b.cdg|Abba|Mamma Mia||null|null|offset"),
                      // an id that is not a singer's; "0012" is not 12
                      QStringLiteral("|||Queen|Bohemian|SC1234-05|null|null|offset"),
                      QStringLiteral("Cy||||x||null|null|offset"),
                      QStringLiteral("Seven|2024-01-03 00:00:00|D:\\e.kmh.zip|Adele|Hello||+2|5|offset"),
                  }));
    });
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Reading Hoster's singers..."),
                                     QStringLiteral("Reading Hoster's song list (file names)...")}));
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// The song book merely adds file names, so its loss leaves the records usable. The singers
// database is required, and a missing part of it throws.
TEST(HosterHistory, TheSongBookMissingIsSilentAndFailingIsLogged) {
    {
        test::UseFakeAccess fake;
        HosterFiles files(fake.reader(), false);
        QStringList progress;
        QList<ImportRecord> got;
        const QStringList lines = logged([&] { got = read_hoster(files.singers, &progress); });
        EXPECT_EQ(progress, QStringList{QStringLiteral("Reading Hoster's singers...")});
        EXPECT_TRUE(lines.isEmpty());
        for (const ImportRecord& r : got) EXPECT_TRUE(r.path.isEmpty());
        // Still three singers and five songs: without the book the rows lose their paths, not
        // their place.
        EXPECT_EQ(got.size(), 8);
    }
    {
        test::UseFakeAccess fake;
        HosterFiles files(fake.reader(), true);
        // The file is on disk but opening it fails, which earns a log line, whereas a book that
        // isn't there is passed over without one.
        fake.reader().files[files.songs].fail_open = true;
        QList<ImportRecord> got;
        const QStringList lines = logged([&] { got = read_hoster(files.singers); });
        EXPECT_EQ(lines, QStringList{QStringLiteral("ERROR Couldn't read Hoster's songs.mdb; matching by artist and title only")});
        ASSERT_EQ(got.size(), 8);
        // Index 3 is the first song after the three singers. With a readable book its path would
        // be D:\a.
        EXPECT_TRUE(got[3].path.isEmpty());
        // and the import still completes
        const QString db = test::make_temp_dir() + QStringLiteral("/show.db");
        test::open_show_db(db);
        // Just the songs of Anne and Seven have a date that can be read; the other three rows have
        // none and aren't imported.
        EXPECT_EQ(import_hoster(files.singers, {}, db).history_imported, 2);
    }
    {
        test::UseFakeAccess fake;
        HosterFiles files(fake.reader(), true);
        // The column is taken from the Songs table of the singers database, not from the book, and
        // so the read fails. Removing the whole table below has the same result.
        fake.reader().files[files.singers].tables[QStringLiteral("Songs")].remove(QStringLiteral("SongDate"));
        EXPECT_THROW(read_hoster(files.singers), AccessError);
        fake.reader().files[files.singers].tables.remove(QStringLiteral("Songs"));
        EXPECT_THROW(read_hoster(files.singers), AccessError);
    }
}

// Book ids are compared as text. The whole number 123 and 123.0 give the same text and so match
// across column types, while a text id is trimmed but keeps its leading zero: "0123" doesn't match
// 123. A null has no id, which is different from an empty one.
TEST(AccessValues, BookIdsAndTexts) {
    struct Case {
        Value v;
        std::optional<QString> want;
    } cases[] = {
        {n(123), QStringLiteral("123")},       {Value(123.0), QStringLiteral("123")},
        {Value(12.5), QStringLiteral("12.5")}, {t(" 0123 "), QStringLiteral("0123")},
        {t(""), QString()},                    {NUL, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(_book_id_text(c.v), c.want) << value_text(c.v).value_or("null").toStdString();
    // as_text is for fields where a null and an empty text mean the same, so null becomes empty
    // instead of staying apart.
    EXPECT_EQ(as_text(NUL), QString());
    EXPECT_EQ(as_text(n(-4)), QStringLiteral("-4"));
}
}  // namespace VELMORA_UNITY_ID
