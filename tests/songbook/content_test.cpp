/*
 * Pins down what a songbook publishes: its web address, its look, its song list and the
 * fingerprint taken over them. The address, look and wording tests are tables of inputs with the
 * exact results expected. The song list tests write a real database file and read it back through
 * collect_songs, once on a connection the test hands over and once on one the function opens
 * itself. The last test is a sequence on a single file, from an empty table to one song to a
 * missing table, so its steps can't be reordered.
 */
#include "tests/support/profile.h"
#include "velmora/base/json.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/songbook/songbook.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using songbook::SongList;

TEST(SongbookAddress, SlugifyMakesAnAddressFromAName) {
    struct Case { QString name, slug; };
    // Apostrophes, straight or curly, vanish without leaving a dash, while other runs of blanks
    // and signs become one dash, and none stays at the ends. Accented letters keep their base
    // letter, but ß is dropped, so "Straße" gives "strae" and not "strasse". A name with nothing
    // usable left gives an empty address.
    const Case cases[] = {
        {QStringLiteral("Sam's Karaoke Night!"), QStringLiteral("sams-karaoke-night")},
        {QStringLiteral("Sam\u2019s Place"), QStringLiteral("sams-place")},
        {QStringLiteral("Caf\u00e9 Ol\u00e9"), QStringLiteral("cafe-ole")},
        {QStringLiteral("Stra\u00dfe S\u00e4nger"), QStringLiteral("strae-sanger")},
        {QStringLiteral("  --Rock & Roll--  "), QStringLiteral("rock-roll")},
        {QStringLiteral("!!! ???"), QString()},
        {QStringLiteral("\u041a\u0430\u0440\u0430\u043e\u043a\u0435"), QString()},
        {QString(), QString()},
        // the cut falls right after a dash: 39 characters, no dash at the end
        {QString(39, QLatin1Char('a')) + QStringLiteral(" bcd"), QString(39, QLatin1Char('a'))},
        {QStringLiteral("\uff21\uff22\uff23 Night"), QStringLiteral("abc-night")},
    };
    for (const Case& c : cases) EXPECT_EQ(songbook::slugify(c.name), c.slug) << c.name.toStdString();
}

TEST(SongbookAddress, SlugProblemSaysWhatIsWrong) {
    const QString empty = QStringLiteral("Pick a web address for your songbook.");
    const QString format = QStringLiteral(
        "Use 3-40 lowercase letters, numbers or dashes (no spaces), starting and ending with a letter or number.");
    const QString reserved = QStringLiteral("That name is reserved. Try something like your show or KJ name.");
    struct Case { QString slug, problem; };
    // The empty address has its own message and comes before the format rule. 40 characters pass
    // and 41 don't. The line break in "abc\n" is there because a pattern ending in $ can accept
    // one at the end. Reserved names count only as a whole, so "songs2" is free, and a double dash
    // is allowed even though slugify wouldn't make one.
    const Case cases[] = {
        {QString(), empty},
        {QStringLiteral("ab"), format},          {QStringLiteral("-abc"), format},
        {QStringLiteral("abc-"), format},        {QStringLiteral("Abc"), format},
        {QStringLiteral("my show"), format},     {QString(41, QLatin1Char('a')), format},
        {QStringLiteral("abc\n"), format},       {QStringLiteral("caf\u00e9"), format},
        {QStringLiteral("a-b"), QString()},      {QStringLiteral("a--b"), QString()},
        {QString(40, QLatin1Char('a')), QString()},
        {QStringLiteral("songs"), reserved},     {QStringLiteral("www"), reserved},
        {QStringLiteral("velmora"), reserved},   {QStringLiteral("songs2"), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(songbook::slug_problem(c.slug), c.problem) << c.slug.toStdString();
}

TEST(SongbookLooks, ThemeOfFallsBackToTheFirstLook) {
    // Stops the test if the number differs, so that at(5) below can't reach past the end of the
    // list.
    ASSERT_EQ(songbook::THEMES().size(), 8);
    EXPECT_EQ(songbook::THEMES().first().first, QStringLiteral("velmora"));
    EXPECT_EQ(songbook::THEMES().at(5).second, QStringLiteral("Violet Lights"));
    struct Case { json::Json settings; const char* look; };
    // The setting is trimmed and lower-cased before the look-up, so "  NEON \t" finds "neon". An
    // unknown name, an empty text, null, a number and a missing key all give the first look.
    const Case cases[] = {
        {json::Json{{"songbook_theme", "  NEON \t"}}, "neon"},
        {json::Json{{"songbook_theme", "silver"}}, "silver"},
        {json::Json{{"songbook_theme", "plaid"}}, "velmora"},
        {json::Json{{"songbook_theme", ""}}, "velmora"},
        {json::Json{{"songbook_theme", nullptr}}, "velmora"},
        {json::Json{{"songbook_theme", 3}}, "velmora"},
        {json::Json::object(), "velmora"},
    };
    for (const Case& c : cases) EXPECT_EQ(songbook::theme_of(c.settings), QString::fromLatin1(c.look)) << c.settings.dump();
}

TEST(SongbookContent, FingerprintHashesThePublishedTextAsWritten) {
    const SongList songs{{QStringLiteral("Zo\u00eb \"Z\""), QStringLiteral("Back\\slash\ttab\x7f")}};
    const std::string text = songbook::fingerprint_text(QStringLiteral("Show"), QStringLiteral("my-show"), QString(), songs);
    // The text is JSON with a blank after each comma. The quote, the backslash and the tab are
    // escaped, but ë stays as its two UTF-8 bytes and the 7f character goes in raw. The hash is
    // taken over these bytes, so any change in the writing gives a different fingerprint for the
    // same songs.
    EXPECT_EQ(text, "[\"Show\", \"my-show\", \"\", [[\"Zo\xc3\xab \\\"Z\\\"\", \"Back\\\\slash\\ttab\x7f\"]]]");
    // A look other than the first is added as a fifth element; without one the list ends after the
    // songs.
    EXPECT_EQ(songbook::fingerprint_text(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {},
                                         QStringLiteral("neon")),
              "[\"a\", \"b\", \"c\", [], \"neon\"]");
    // SHA-256 of hand-written texts
    EXPECT_EQ(songbook::fingerprint(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {}),
              QStringLiteral("cc1a47a955fcbd5ced9e9d774466727462cf4877e687d584d13cdce153becfda"));
    EXPECT_EQ(songbook::fingerprint(QStringLiteral("Show"), QStringLiteral("my-show"), QString(),
                                    {{QStringLiteral("Zo\u00eb"), QStringLiteral("\u00c9t\u00e9")}}),
              QStringLiteral("6c8a0390f79cddd27107a7d5d54b23d0ac6ccd7b0dbf18eb2149a4afe483dd12"));
    const QString base = songbook::fingerprint(QStringLiteral("T"), QStringLiteral("s-1"), QString(), songs);
    // Naming the first look outright must hash the same as leaving it out, while "ocean" must not.
    EXPECT_EQ(base, songbook::fingerprint(QStringLiteral("T"), QStringLiteral("s-1"), QString(), songs,
                                          QStringLiteral("velmora")));
    EXPECT_NE(base, songbook::fingerprint(QStringLiteral("T"), QStringLiteral("s-1"), QString(), songs,
                                          QStringLiteral("ocean")));
    SongList changed = songs;
    // Only the last letter of the artist changes, from Z to z: a correction in spelling alone
    // counts as a change.
    changed[0].first = QStringLiteral("zo\u00eb \"Z\"");
    EXPECT_NE(base, songbook::fingerprint(QStringLiteral("T"), QStringLiteral("s-1"), QString(), changed));
}

namespace {

// A fresh show database file with the given (artist, title) rows; a null pointer is NULL.
QString library_file(const QString& name, const std::vector<std::pair<const char*, const char*>>& rows) {
    const QString path = test::make_temp_dir(name) + QStringLiteral("/show.db");
    db::init_db(path);
    auto con = db::connect(path);
    int n = 0;
    for (const auto& [artist, title] : rows) {
        SQLite::Statement ins(*con, "INSERT INTO songs (path, root, artist, title) VALUES (?, '/r', ?, ?)");
        // Paths are numbered /r/1.mp3, /r/2.mp3 and so on, so rows with the same artist and title
        // are still separate files.
        ins.bind(1, "/r/" + std::to_string(++n) + ".mp3");
        // bind with only an index stores NULL, which is not the same as an empty text.
        if (artist) ins.bind(2, artist); else ins.bind(2);
        if (title) ins.bind(3, title); else ins.bind(3);
        ins.exec();
    }
    return path;
}

// How many open file handles of this process point at `path`.
int open_handles(const QString& path) {
    // The links under /proc/self/fd show resolved paths, so the path is resolved as well before
    // comparing. Only an exact match counts; a side file such as show.db-wal doesn't.
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target) ++n;
    return n;
}

}  // namespace

TEST(SongbookContent, CollectSongsCleansFoldsAndSortsByCodePoint) {
    // 122 characters. The title is cut to 120 after its blanks were cleaned, which leaves 119 x
    // and the blank; the result below keeps that blank at the end.
    const std::string long_title = std::string(119, 'x') + " yz";
    const QString path = library_file(QStringLiteral("collect"), {
        {"Avery  Lane", "Blue\u00a0 Skies"},
        {"avery lane", "BLUE SKIES"},          // same song: the first spelling stays
        {nullptr, "Intro"},                    // no artist sorts first
        {"Zed", "Last"},
        {"\xc3\x89mile", "Accent"},            // É (U+00C9) after Z
        {"\xf0\x9f\x8e\xa4 Mic", "Beyond"},    // U+1F3A4: after U+FFxx in code points
        {"\xef\xbd\x9a Wide", "Wide z"},       // U+FF5A, a UTF-16 unit above the surrogates
        {"Stra\xc3\x9f" "e", "One"},
        {"STRASSE", "one"},                    // ß folds to ss: a duplicate
        {"Tabs", "\t\t"},                      // passes the query, dropped after cleaning
        {"Spaces", "   "},                     // never read
        {"Long", long_title.c_str()},
        {"Nulltitle", nullptr},
    });
    auto con = db::connect(path);
    // Only the bare pointer is passed, so the connection still belongs to this test.
    const SongList songs = songbook::collect_songs(con.get());
    // Thirteen rows give eight songs: two are duplicates and three have no usable title. The last
    // two entries show the sort order: in UTF-16 the microphone starts with the unit D83C, which
    // is below FF5A, so a plain QString comparison would put them the other way round.
    const SongList want{
        {QString(), QStringLiteral("Intro")},
        {QStringLiteral("Avery Lane"), QStringLiteral("Blue Skies")},
        {QStringLiteral("Long"), QString(119, QLatin1Char('x')) + QLatin1Char(' ')},
        {QStringLiteral("Stra\u00dfe"), QStringLiteral("One")},
        {QStringLiteral("Zed"), QStringLiteral("Last")},
        {QStringLiteral("\u00c9mile"), QStringLiteral("Accent")},
        {QStringLiteral("\uff5a Wide"), QStringLiteral("Wide z")},
        {QString::fromUtf8("\xf0\x9f\x8e\xa4 Mic"), QStringLiteral("Beyond")},
    };
    EXPECT_EQ(songs, want);
    // A given connection stays open.
    EXPECT_NO_THROW(con->exec("SELECT 1"));
}

TEST(SongbookContent, CollectSongsOnItsOwnConnection) {
    const QString db_path = config::DB_PATH();
    // The default path may hold a file from earlier, so the test starts by removing it and making
    // an empty database.
    QFile::remove(db_path);
    db::init_db(db_path);
    EXPECT_TRUE(songbook::collect_songs().empty());
    {
        // The inner scope closes this connection before collect_songs opens its own.
        auto con = db::connect(db_path);
        con->exec("INSERT INTO songs (path, root, artist, title) VALUES ('/a.mp3', '/', 'A', 'B')");
    }
    EXPECT_EQ(songbook::collect_songs(), (SongList{{QStringLiteral("A"), QStringLiteral("B")}}));
    // The query fails: the error reaches the caller and the connection opened here is closed.
    {
        auto con = db::connect(db_path);
        con->exec("DROP TABLE songs");
    }
    // Counted once the connection above is closed. The later check compares with this number and
    // not with zero, so handles held elsewhere in the process don't disturb it.
    const int before = open_handles(db_path);
    {
        auto probe = db::connect(db_path);
        probe->exec("SELECT 1");
        ASSERT_GT(open_handles(db_path), before);  // the count sees an open connection
    }
    EXPECT_ANY_THROW(songbook::collect_songs());
    // The same count as before the failed call: a connection left open on the error path would
    // make it higher.
    EXPECT_EQ(open_handles(db_path), before);
}
}  // namespace VELMORA_UNITY_ID
