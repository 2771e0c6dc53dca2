// Lyrics cache files: their names, the entries as read back, writing them and their failures.

#include "tests/support/profile.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/platform/files/cache_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::bgm_lyrics;

namespace {

// Builds the expected file name apart from the code under test: the first 20 hex digits of the
// SHA-1 of the signature, then ".json".
QString name_of(const QString& sig) {
    return QString::fromLatin1(QCryptographicHash::hash(sig.toUtf8(), QCryptographicHash::Sha1).toHex().left(20)) +
           QStringLiteral(".json");
}

// Restores the working folder when a test leaves.
struct InFolder {
    // This initializer runs before the constructor's body, so it still sees the old folder. The
    // destructor puts it back even when a failed ASSERT leaves the test early; otherwise later
    // relative paths would resolve elsewhere.
    QString was = QDir::currentPath();
    explicit InFolder(const QString& dir) { QDir::setCurrent(dir); }
    ~InFolder() { QDir::setCurrent(was); }
};

}  // namespace

// The name is a hash of absolute path, size and modification time, so a changed song gets a new
// entry without the old one being looked for.
TEST(BgmLyricsCache, FileNameFollowsTheSongFile) {
    const QString dir = test::make_temp_dir(QStringLiteral("lyr_names"));
    const QString song = test::write_file(dir + QStringLiteral("/sub/Song.mp3"), "12345");
    ASSERT_TRUE(platform::set_path_times(song, 1700000000.75));
    const QString cache = dir + QStringLiteral("/cache");

    const QString name = _cache_file(cache, song);
    // The signature here is the path, then 5 for the five bytes of "12345", then the time cut to
    // 1700000000.
    EXPECT_EQ(name, cache + QStringLiteral("/") + name_of(song + QStringLiteral("|5|1700000000")));
    {
        // A relative path and one with ".." in it must reach the same entry, so the path is made
        // absolute and cleaned before it is hashed. The block ends the folder change before the
        // next checks.
        InFolder here(dir);
        EXPECT_EQ(_cache_file(cache, QStringLiteral("sub/Song.mp3")), name);
        EXPECT_EQ(_cache_file(cache, QStringLiteral("./sub/../sub/Song.mp3")), name);
    }
    // Only the whole seconds count; a new time is a new name.
    ASSERT_TRUE(platform::set_path_times(song, 1700000000.25));
    // From .75 to .25 the name stays, so the fraction is cut off: rounding would have given
    // 1700000001 for the first time.
    EXPECT_EQ(_cache_file(cache, song), name);
    ASSERT_TRUE(platform::set_path_times(song, 1700000100.0));
    EXPECT_NE(_cache_file(cache, song), name);

    // A missing file is named by the path as given.
    const QString gone = dir + QStringLiteral("/sub/Gone.mp3");
    // Without a file there is no size or time, and the path is not made absolute either. The
    // relative and the absolute spelling therefore get different names, as checked below.
    EXPECT_EQ(_cache_file(cache, gone), cache + QStringLiteral("/") + name_of(gone));
    InFolder here(dir);
    EXPECT_NE(_cache_file(cache, QStringLiteral("sub/Gone.mp3")), _cache_file(cache, gone));
    // Working out a name must not create the cache folder.
    EXPECT_FALSE(QFileInfo::exists(cache));
}

// Lines that were found stay valid at any age, a miss lasts less than 14 days, and whatever does
// not read as an entry counts as no entry.
TEST(BgmLyricsCache, EntriesAsRead) {
    const QString dir = test::make_temp_dir(QStringLiteral("lyr_entries"));
    const double now = 1800000000.0;
    const double day = 86400.0;
    // One hour short of the 14-day limit, printed with one decimal as in a written entry.
    const QByteArray fresh_miss = QByteArray::number(now - 13 * day - 23 * 3600, 'f', 1);
    struct Case {
        const char* name;
        // The "empty file" case has empty text as well, so the loop decides by the case's name,
        // not by this field, whether a file is written.
        QByteArray text;  // empty: no file
        EntryKind kind;
        Lines lines;
    };
    // At exactly 14 days a miss is already stale. One dated 30 days ahead has a negative age and
    // still counts as a miss, while one without a date is treated as old.
    const Case cases[] = {
        {"no file", {}, EntryKind::None, {}},
        {"found years ago", R"({"at": 1000.0, "lines": [[62.0, "x"], [63, "y"]]})", EntryKind::Found, {{62.0, "x"}, {63.0, "y"}}},
        {"a miss 13 d 23 h old", R"({"at": )" + fresh_miss + R"(, "lines": []})", EntryKind::Miss, {}},
        {"a miss 14 d old", R"({"at": )" + QByteArray::number(now - 14 * day, 'f', 1) + R"(, "lines": []})", EntryKind::Stale, {}},
        {"a miss from the future", R"({"at": )" + QByteArray::number(now + 30 * day, 'f', 1) + R"(, "lines": []})", EntryKind::Miss, {}},
        {"no at", R"({"lines": []})", EntryKind::Stale, {}},
        {"no lines", R"({"at": )" + fresh_miss + "}", EntryKind::Miss, {}},
        {"at as numeric text", R"({"at": " )" + fresh_miss + R"( ", "lines": []})", EntryKind::Miss, {}},
        {"at as letters", R"({"at": "yesterday", "lines": []})", EntryKind::None, {}},
        {"empty file", "", EntryKind::None, {}},
        {"truncated", R"({"at": 1000.0, "lines": [[62.0, "x)", EntryKind::None, {}},
        {"byte-order mark", "\xEF\xBB\xBF{\"at\": 1000.0, \"lines\": [[1.0, \"x\"]]}", EntryKind::None, {}},
        {"not UTF-8", "{\"at\": 1000.0, \"lines\": [[1.0, \"\xE9\"]]}", EntryKind::None, {}},
        {"a list", "[1, 2]", EntryKind::None, {}},
        {"lines not pairs", R"({"at": 1000.0, "lines": [[1.0]]})", EntryKind::None, {}},
        {"lines not a list", R"({"at": 1000.0, "lines": "x"})", EntryKind::None, {}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, so nothing carries over from the one before.
        const QString file = dir + QStringLiteral("/%1.json").arg(i++);
        if (std::string(c.name) != "no file") test::write_file(file, c.text);
        const CacheEntry got = read_entry(file, now);
        // Compared as numbers so that a failure prints readable values.
        EXPECT_EQ(int(got.kind), int(c.kind));
        EXPECT_EQ(got.lines, c.lines);
    }
}

// Pins the exact bytes of an entry, then checks that reading them gives the same lines back.
TEST(BgmLyricsCache, WrittenOnOneLineInAsciiAndReadBack) {
    const QString dir = test::make_temp_dir(QStringLiteral("lyr_write"));
    const QString file = dir + QStringLiteral("/deeper/still/0123456789abcdef0123.json");
    const Lines lines{{62.0, QString::fromUtf8("Caf\xC3\xA9")}, {63.25, QString::fromUtf8("\xE6\x84\x9B \xF0\x9F\x8E\xA4")}};
    // Neither folder on the way exists yet, so the write has to make both.
    ASSERT_TRUE(write_entry(file, lines, 1700000000.5));
    EXPECT_EQ(test::read_text(file).toStdString(),
              R"({"at": 1700000000.5, "lines": [[62.0, "Caf\u00e9"], [63.25, "\u611b \ud83c\udfa4"]]})");
    EXPECT_EQ(QDir(dir + QStringLiteral("/deeper/still")).entryList(QDir::Files), QStringList{"0123456789abcdef0123.json"});
    const CacheEntry back = read_entry(file, 1700000001.0);
    EXPECT_EQ(int(back.kind), int(EntryKind::Found));
    EXPECT_EQ(back.lines, lines);

    // A new entry replaces the old one whole.
    ASSERT_TRUE(write_entry(file, {}, 1700000002.0));
    // The new text is shorter than the old, so a remainder of the old entry would show here.
    EXPECT_EQ(test::read_text(file), QStringLiteral(R"({"at": 1700000002.0, "lines": []})"));
}

// Both failures must come back as false, without an exception, and leave the folder as it was.
TEST(BgmLyricsCache, FailedWriteLeavesNothing) {
    const QString dir = test::make_temp_dir(QStringLiteral("lyr_fail"));
    // A file where the cache folder should be: the folder can't be made (this holds for every
    // user, the superuser too, unlike a folder without write permission).
    const QString blocker = test::write_file(dir + QStringLiteral("/bgm_lyrics"), "not a folder");
    EXPECT_FALSE(write_entry(blocker + QStringLiteral("/x.json"), {{1.0, "a"}}, 1.0));
    EXPECT_EQ(test::read_text(blocker), QStringLiteral("not a folder"));

    // A folder in place of the file itself: the rename fails and no temporary file is left.
    const QString taken = dir + QStringLiteral("/taken.json");
    // The subfolder makes the target a folder with content, which a rename cannot replace.
    ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/inside")));
    EXPECT_FALSE(write_entry(taken, {{1.0, "a"}}, 1.0));
    // Hidden files are listed too, so a temporary file with a leading dot would be seen. The
    // folder taken.json is not listed, being no file.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"bgm_lyrics"});
}
}  // namespace VELMORA_UNITY_ID
