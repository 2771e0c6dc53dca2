/*
 * Checks how the index is turned into one line of JSON, read back and kept on disk. _write_index
 * and _read_index work on bytes alone, while _save and _load move the shared table to and from
 * INDEX_PATH() and log what goes wrong. The tests therefore hold `_lock` when they touch `_files`
 * or call _load, but let it go before _save.
 */
#include "tests/music_index/fixture.h"

#include "velmora/base/errors.h"
#include "velmora/config/paths.h"

namespace velmora::test::VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::music_index;

namespace {

// Takes `h` as given and doesn't derive it from the path, so a test sees exactly the text that was
// stored.
EntryPtr entry(qint64 s, double m, const QString& a = {}, const QString& t = {}, const QString& h = {}) {
    auto e = std::make_shared<Entry>();
    e->s = s;
    e->m = m;
    e->a = a;
    e->t = t;
    e->h = h;
    return e;
}

QByteArray write(const std::vector<std::pair<QString, EntryPtr>>& snap) { return _write_index(snap); }

QStringList keys(const Files& f) { return f.paths(); }

}  // namespace

TEST_F(MusicIndexTest, WritesTheOneLineFormatAndReadsItBack) {
    EXPECT_EQ(write({}), QByteArray(R"({"v":1,"files":{}})"));
    EXPECT_EQ(_read_index(write({})).size(), 0);

    // One path with a letter outside ASCII, a character beyond U+FFFF, a quote, a backslash and a
    // control character.
    const QString odd = QStringLiteral("/m/caf\u00e9 ") + QString::fromUcs4(U"\U0001F3B5") + QStringLiteral("\"\\\x7f.mp3");
    const QByteArray text = write({{QStringLiteral("/m/a.mp3"), entry(12, 1700000000.0, "Ann", "Song", "a mp3")},
                                   {odd, entry(3, 1.25, QStringLiteral("\u00c9"), "", "")}});
    // The text is pure ASCII: the character beyond U+FFFF becomes a surrogate pair, and 0x7f is
    // escaped as well. A whole number of seconds keeps its ".0".
    EXPECT_EQ(text, QByteArray(R"({"v":1,"files":{"/m/a.mp3":{"s":12,"m":1700000000.0,"a":"Ann","t":"Song","h":"a mp3"},)"
                               R"("/m/caf\u00e9 \ud83c\udfb5\"\\\u007f.mp3":{"s":3,"m":1.25,"a":"\u00c9","t":"","h":""}}})"));

    const Files back = _read_index(text);
    ASSERT_EQ(keys(back), (QStringList{"/m/a.mp3", odd}));
    const EntryPtr e = back.get(odd);
    EXPECT_EQ(e->s, 3);
    EXPECT_EQ(e->m, 1.25);
    EXPECT_EQ(e->a, QStringLiteral("\u00c9"));
    EXPECT_EQ(back.get("/m/a.mp3")->h, "a mp3");
}

TEST_F(MusicIndexTest, ReadsCutAndWholeTextsAndRefusesDamagedOnes) {
    // Ends right after the first entry, without the closing braces, so by itself it's already a
    // file that was cut off.
    const QByteArray one = R"({"v":1,"files":{"/a.mp3":{"s":1,"m":2.0,"a":"","t":"","h":"a"})";
    const QByteArray two = one + R"(,"/b.mp3":{"s":2,"m":3.5,"a":"","t":"","h":"b"}}})";
    struct Case {
        const char* what;
        QByteArray text;
        int entries;  // -1: refused
    };
    // A text cut between two entries keeps those before the cut; one cut inside an entry, or after
    // a path, is refused as a whole. A wrong or missing version isn't damage and reads as an empty
    // index.
    const Case cases[] = {
        {"whole", two, 2},
        {"cut after an entry", one, 1},
        {"cut after the comma", one + ",", 1},
        {"cut inside an entry", one + R"(,"/b.mp3":{"s":2,"m")", -1},
        {"cut after a path", one + R"(,"/b.mp3")", -1},
        {"missing colon", one + R"(,"/b.mp3"{"s":2})", -1},
        {"byte-order mark", "\xEF\xBB\xBF" + two, -1},
        {"not UTF-8", R"({"v":1,"files":{"/a)" "\xff" R"(.mp3":{}}})", -1},
        {"leading blanks", "  \n" + two, 2},
        {"spaces between members", R"({"v": 1, "files": {"/a.mp3": {"s": 1}, "/b.mp3": {}}})", 2},
        {"another version", R"({"v":2,"files":{"/a.mp3":{}}})", 0},
        {"no version", R"({"files":{"/a.mp3":{}}})", 0},
        {"not an object", R"([1,2])", -1},
        {"path twice keeps the later", R"({"v":1,"files":{"/a.mp3":{"s":1},"/b.mp3":{},"/a.mp3":{"s":9}}})", 2},
    };
    for (const Case& c : cases) {
        if (c.entries < 0) {
            EXPECT_THROW(_read_index(c.text), ValueError) << c.what;
            continue;
        }
        // Without the catch, one unexpected exception would end the test and hide which case it
        // came from.
        try {
            EXPECT_EQ(_read_index(c.text).size(), c.entries) << c.what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
    // The table already demands that this text throws; here only the message is compared.
    try {
        _read_index(one + R"(,"/b.mp3"{"s":2})");
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "music index: expected ':'");
    }
    // Index 13 is the last row of the table, so new rows belong after it. The path keeps its first
    // place but takes the later values.
    const Files twice = _read_index(cases[13].text);
    EXPECT_EQ(twice.paths().first(), "/a.mp3");
    EXPECT_EQ(twice.get("/a.mp3")->s, 9);

    // Odd types read as defaults; an empty object is marked empty.
    const Files odd = _read_index(R"({"v":1,"files":{"/a.mp3":{"s":"1","m":"x","h":3},"/b.mp3":{}}})");
    // A size of the wrong type stays unset and doesn't become 0, so it can be told from an empty
    // file.
    EXPECT_FALSE(odd.get("/a.mp3")->s.has_value());
    EXPECT_EQ(odd.get("/a.mp3")->m, 0.0);
    EXPECT_EQ(odd.get("/a.mp3")->h, "");
    EXPECT_TRUE(odd.get("/b.mp3")->empty);
}

TEST_F(MusicIndexTest, ReaderAndWriterPauseEveryTwoHundredEntries) {
    // 199 entries give no pause, 200 give one and 400 give two.
    for (int n : {199, 200, 400}) {
        std::vector<std::pair<QString, EntryPtr>> snap;
        for (int i = 0; i < n; ++i) snap.emplace_back(QStringLiteral("/m/%1.mp3").arg(i), entry(i, i));
        clear_sleeps();
        const QByteArray text = write(snap);
        // Taken before the list is cleared, because reader and writer record their pauses in the
        // same place.
        const size_t written = sleeps().size();
        clear_sleeps();
        EXPECT_EQ(_read_index(text).size(), n);
        EXPECT_EQ(sleeps().size(), size_t(n / 200)) << n;
        EXPECT_EQ(written, size_t(n / 200)) << n;
        for (double s : sleeps()) EXPECT_EQ(s, 0.0005);
        clear_sleeps();
        QByteArray spaced = text;
        // One blank is enough to leave the exact form the writer produces, and the reader then
        // parses the text in one go.
        spaced.replace("{\"v\":1,", "{\"v\": 1,");
        EXPECT_EQ(_read_index(spaced).size(), n);  // the whole-text parse never pauses
        EXPECT_TRUE(sleeps().empty());
    }
}

TEST_F(MusicIndexTest, SaveAndLoadRoundTrip) {
    {
        std::lock_guard lock(_lock);
        _load();
        // Put in as b before a, to show that the file keeps the order of the table and doesn't
        // sort.
        _files.put("/m/b.mp3", entry(2, 2.5, "B", "T", "b"));
        _files.put("/m/a.mp3", entry(1, 1.0));
    }
    _save();
    EXPECT_FALSE(QFile::exists(config::DATA_DIR() + "/music_index.tmp"));
    _reset_for_tests();
    std::lock_guard lock(_lock);
    _load();
    EXPECT_EQ(_files.paths(), (QStringList{"/m/b.mp3", "/m/a.mp3"}));
    EXPECT_EQ(_files.get("/m/b.mp3")->t, "T");
    // A save and a load that succeed log nothing.
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(MusicIndexTest, DamagedFileLoadsEmptyOnceAndIsNotReadAgain) {
    // Cut after a path, one of the forms the reader refuses.
    write_file(INDEX_PATH(), R"({"v":1,"files":{"/a.mp3":{"s":1},"/b.mp3")");
    {
        std::lock_guard lock(_lock);
        _load();
        EXPECT_EQ(_files.size(), 0);
    }
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].startsWith("music index: couldn't read " + INDEX_PATH() + ", starting fresh")) << lines()[0].toStdString();

    // The file is good now, so a table that stays empty shows that the failed load counts as done.
    write_file(INDEX_PATH(), R"({"v":1,"files":{"/a.mp3":{"s":1}}})");
    std::lock_guard lock(_lock);
    _load();
    EXPECT_EQ(_files.size(), 0);
}

TEST_F(MusicIndexTest, FailedSaveKeepsTheOldFile) {
    write_file(INDEX_PATH(), R"({"v":1,"files":{}})");
    const QString tmp = config::DATA_DIR() + "/music_index.tmp";
    // With something inside, the folder can't be opened as a file or removed like an empty one, so
    // the save has to fail.
    QDir().mkpath(tmp + "/blocker");  // a folder where the temporary file would go
    {
        std::lock_guard lock(_lock);
        _files.put("/m/a.mp3", entry(1, 1.0));
    }
    _save();
    // Cleared away before the checks, so that a failing one doesn't leave later saves blocked.
    QDir(tmp).removeRecursively();
    EXPECT_EQ(read_text(INDEX_PATH()), R"({"v":1,"files":{}})");
    ASSERT_FALSE(lines().isEmpty());
    EXPECT_TRUE(lines().last().startsWith("music index: save failed"));
}

}  // namespace velmora::test::VELMORA_UNITY_ID
