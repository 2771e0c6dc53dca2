/*
 * Exercises the JSON-backed settings store from load to save. Loading fills in defaults, repairs
 * known shapes and sets an unreadable file aside; changes then stay in memory until a save writes
 * the whole table. Reads go either by key text or by typed rows, which hold a value to its range
 * or choices. save writes on the calling thread, save_async passes a copy to a writer thread, and
 * flush waits for that writer. Tests often open a second store on the same path, which stands for
 * the next start of the program.
 */
#include "velmora/config/paths.h"
#include "velmora/config/defaults.h"
#include "velmora/config/settings.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <limits>
#include <thread>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using config::Settings;
using json::Json;

namespace {

// A file that cannot be opened gives an empty array, just like an empty file, so existence has to
// be checked separately where the difference matters.
QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test a new folder, so `path` names a file that does not exist until the test or a
// save creates it. Logging runs from SetUp to TearDown, since several tests read back the messages
// the store logs.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::make_temp_dir(QStringLiteral("settings"));
        path = dir + QStringLiteral("/settings.json");
        log::setup_logging(config::LOG_DIR());
        // Renewed here because the mark made together with the fixture object is older than the
        // logging set up just above.
        mark = test::LogMark();
    }
    void TearDown() override { log::shutdown_logging(); }

    test::LogMark mark;

    // A store made from a settings file holding `text`.
    std::unique_ptr<Settings> from_file(const QByteArray& text) {
        // The text has to be on disk first, since the store reads its file in the constructor.
        // Each call overwrites the same path, so loops can go through many files one after
        // another.
        test::write_file(path, text);
        return std::make_unique<Settings>(path);
    }

    QString dir, path;
};

}  // namespace

TEST(ClampVolume, TurnsAnyValueIntoAWholePercentage) {
    struct Case { Json v; int fallback; int want; };
    const double inf = std::numeric_limits<double>::infinity();
    // Halves go to the even neighbour: 74.5 gives 74 and 75.5 gives 76. Text counts if it reads as
    // a finite decimal number, blanks around it allowed, so "1e999" and "0x10" give the fallback.
    // The fallback is held to 0..100 too: 150 becomes 100 and -5 becomes 0. Booleans count as 1
    // and 0 here, while the number settings further down replace them with the default.
    const std::vector<Case> cases = {
        {74.5, 100, 74},  {75.5, 100, 76},  {2.5, 100, 2},     {-3, 100, 0},      {250, 100, 100},
        {"75.5", 100, 76}, {" 42 ", 100, 42}, {"1e1", 100, 10}, {"-.4", 100, 0},   {true, 100, 1},
        {false, 100, 0},  {nullptr, 100, 100}, {"loud", 100, 100}, {Json::array({1}), 100, 100},
        {Json::object(), 90, 90}, {"", 60, 60}, {"nan", 100, 100}, {"1e999", 7, 7}, {inf, 100, 100},
        {"0x10", 5, 5},   {nullptr, 150, 100}, {nullptr, -5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config::clamp_volume(c.v, config::WholeSetting<int>{"volume", c.fallback, 0, 100}), c.want)
            << json::dumps(c.v) << " / " << c.fallback;
}

// Only a dot in the file name counts, so the one in "/a.d/settings" is left alone, and whatever
// extension is removed, the new ending is ".bad.json".
TEST(BadCopyPath, ReplacesTheLastExtension) {
    EXPECT_EQ(config::bad_copy_path("/a/b/settings.json"), "/a/b/settings.bad.json");
    EXPECT_EQ(config::bad_copy_path("/a.d/settings"), "/a.d/settings.bad.json");
    EXPECT_EQ(config::bad_copy_path("/a/x.tar.gz"), "/a/x.tar.bad.json");
}

TEST_F(SettingsTest, MissingFileGivesTheDefaultsAndCreatesNothing) {
    Settings s(path);
    EXPECT_EQ(s.data(), config::DEFAULT_SETTINGS());
    // Loading must not write: the file appears only with the save below.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(s.path(), path);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(read_bytes(path), QByteArray::fromStdString(json::dumps_indent(config::DEFAULT_SETTINGS(), 2)));
}

TEST_F(SettingsTest, LoadRepairsWhatTheRestOfTheProgramReliesOn) {
    const Json blank = {{"path", ""}, {"label", ""}};
    const Json off = {{"enabled", false}, {"screen", -1}};
    auto blanks = [&](size_t n) { return Json(std::vector<Json>(n, blank)); };
    // The paths run from "0" to "11", so the expected result shows that a list that is too long
    // keeps its first nine entries and loses the rest.
    Json twelve = Json::array();
    for (int i = 0; i < 12; ++i) twelve.push_back({{"path", std::to_string(i)}, {"label", ""}});
    Json first_nine = twelve;
    first_nine.erase(first_nine.begin() + 9, first_nine.end());
    // Stored colours are laid over the default theme: a known key changes in its place, and an
    // unknown one follows after the known keys.
    Json theme = config::DEFAULT_THEME();
    theme["accent"] = "#123456";
    theme["extra"] = "#000001";

    // Outputs come to exactly three entries, and the first is switched on whatever was stored:
    // {"enabled": false, "screen": 1} becomes enabled with screen 1. A fourth entry is dropped,
    // and entries that are not objects become the default for their place.
    struct Case { std::string file; const char* key; Json want; };
    // Volumes become whole numbers from 0 to 100, and a value that is no number gives that
    // volume's own default, such as 60 for a null bgm_volume. The repair does not add what is
    // absent: a bgm without bgm_volume gains none, and a bgm that is no object, such as 5, stays
    // as it is.
    const std::vector<Case> cases = {
        {R"({"volume": 74.5})", "volume", 74},
        {R"({"volume": "loud"})", "volume", 100},
        {R"({"soundboard_volume": {}})", "soundboard_volume", 90},
        {R"({"soundboard_volume": "12"})", "soundboard_volume", 12},
        {R"({"bgm": {"a": 1, "bgm_volume": 500}})", "bgm", {{"a", 1}, {"bgm_volume", 100}}},
        {R"({"bgm": {"bgm_volume": null}})", "bgm", {{"bgm_volume", 60}}},
        {R"({"bgm": {"a": 1}})", "bgm", {{"a", 1}}},
        {R"({"bgm": {"bgm_zoom": 9.0, "bgm_folder": "/m", "bgm_list_name": "F", "bgm_pins": ["/m"], "bgm_cols": "x"}})",
         "bgm",
         {{"bgm_zoom", 9.0},
          {"bgm_folder", "/m"},
          {"bgm_list_name", "F"},
          {"bgm_pins", Json::array({"/m"})},
          {"bgm_cols", "x"}}},
        {R"({"bgm": 5})", "bgm", 5},
        {R"({"theme": {"accent": "#123456", "extra": "#000001"}})", "theme", theme},
        {R"({"theme": null})", "theme", config::DEFAULT_THEME()},
        {R"({"theme": {}})", "theme", config::DEFAULT_THEME()},
        {R"({"theme": "gold"})", "theme", config::DEFAULT_THEME()},
        {R"({"soundboard": []})", "soundboard", blanks(9)},
        {R"({"soundboard": "x"})", "soundboard", blanks(9)},
        {"{\"memes\": " + json::dumps(twelve) + "}", "memes", first_nine},
        {R"({"memes": [{"path": "a.mp4"}, 3, "x"]})", "memes",
         [&] { Json m = blanks(9); m[0] = {{"path", "a.mp4"}}; return m; }()},
        {R"({"soundboard": [{"path": "a", "label": "A", "volume": "150"}, {"volume": 33.5}]})", "soundboard",
         [&] {
             // Missing slots are filled with blanks up to nine, but a stored slot gains no keys:
             // the second one keeps only its volume. "150" is held to 100, and 33.5 goes to the
             // even neighbour 34.
             Json m = blanks(9);
             m[0] = {{"path", "a"}, {"label", "A"}, {"volume", 100}};
             m[1] = {{"volume", 34}};
             return m;
         }()},
        {R"({"outputs": [{"enabled": false, "screen": 1}]})", "outputs",
         Json::array({{{"enabled", true}, {"screen", 1}}, off, off})},
        {R"({"outputs": [{"screen": 0}, {"enabled": true, "screen": 1}, {"enabled": true, "screen": 2}, {"screen": 3}]})",
         "outputs",
         Json::array({{{"screen", 0}, {"enabled", true}}, {{"enabled", true}, {"screen", 1}}, {{"enabled", true}, {"screen", 2}}})},
        {R"({"outputs": 0})", "outputs", Json::array({{{"enabled", true}, {"screen", -1}}, off, off})},
        {R"({"outputs": {"a": 1}})", "outputs", Json::array({{{"enabled", true}, {"screen", -1}}, off, off})},
        {R"({"outputs": [7, "x"]})", "outputs", Json::array({{{"enabled", true}, {"screen", -1}}, off, off})},
        {R"({"eq": {"low": 3}})", "eq", {{"low", 3}}},  // replaced whole, not merged
    };
    for (const Case& c : cases) {
        auto s = from_file(QByteArray::fromStdString(c.file));
        // Text is compared so that key order and number form count as well: a bgm_zoom of 9.0 must
        // not come back as 9.
        EXPECT_EQ(json::dumps((*s)[c.key]), json::dumps(c.want)) << c.file;
    }
}

TEST_F(SettingsTest, UnreadableFileIsKeptAsideAndTheDefaultsStand) {
    // Each entry fails in its own way: no value at all, a byte order mark, a second value after
    // the first, a missing brace, an array at the top, a byte that is not UTF-8. In the MAX_DEPTH
    // case the outer object is itself a level, so the arrays inside it go one over the limit. In
    // the last one the text alone fills the size limit and the characters around it exceed it.
    const std::vector<QByteArray> files = {
        "", "   ", "\xEF\xBB\xBF{}", "{\"volume\": 5} {}", "{\"volume\": 5", "[1, 2]", "{\"label\": \"\xff\"}",
        // Nesting that would need a stack as deep as the file, and a file of a sane form but no
        // sane size.
        "{\"a\": " + QByteArray(200'000, '[') + QByteArray(200'000, ']') + "}",
        "{\"a\": " + QByteArray(json::MAX_DEPTH, '[') + QByteArray(json::MAX_DEPTH, ']') + "}",
        "{\"a\": \"" + QByteArray(config::SETTINGS_MAX_BYTES, 'x') + "\"}",
    };
    const QString bad = dir + QStringLiteral("/settings.bad.json");
    for (const QByteArray& bytes : files) {
        // Without this, the copy left by the previous pass would satisfy the existence check even
        // if no new one were made.
        QFile::remove(bad);
        auto s = from_file(bytes);
        EXPECT_EQ(s->data(), config::DEFAULT_SETTINGS()) << bytes.toStdString();
        EXPECT_TRUE(QFileInfo::exists(bad)) << bytes.toStdString();
        EXPECT_EQ(read_bytes(bad), bytes);
        EXPECT_EQ(read_bytes(path), bytes);  // left in place until the next save
    }
    // The count must match exactly, so each load logs its failure once and not again for the copy.
    EXPECT_EQ(mark.text().count(QStringLiteral("ERROR [MainThread] velmora.config: Settings file unreadable; "
                                                    "backing up and using defaults")),
              int(files.size()));

    // The copy keeps the file times; the next save replaces the bad file.
    QFile::remove(bad);
    test::write_file(path, "{oops");
    // setFileTime works only on an open file. Three days back is far enough that a copy stamped
    // with the current time would be noticed.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QDateTime old = QDateTime::currentDateTime().addDays(-3);
    f.setFileTime(old, QFileDevice::FileModificationTime);
    f.close();
    Settings s(path);
    // Whole seconds are compared because a file system may keep times more coarsely than the clock
    // gives them.
    EXPECT_EQ(QFileInfo(bad).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    ASSERT_TRUE(s.save());
    EXPECT_EQ(json::loads(read_bytes(path)), config::DEFAULT_SETTINGS());
    EXPECT_EQ(read_bytes(bad), QByteArray("{oops"));
}

TEST_F(SettingsTest, FolderInPlaceOfTheFileCountsAsUnreadable) {
    QDir().mkpath(path);
    Settings s(path);
    EXPECT_EQ(s.data(), config::DEFAULT_SETTINGS());
    EXPECT_TRUE(mark.text().contains(QStringLiteral("Settings file unreadable")));
    // The save cannot replace a folder: it fails and leaves no temporary file behind.
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(QFileInfo(path).isDir());
    // The list takes in files only, so the folder named settings.json is not in it and any entry
    // would be a leftover.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{});
}

// A named pipe in place of the file (or of the key file) would hold the start in open() for
// ever: it is passed over at once, counted as unreadable, and the next save puts a file there.
TEST_F(SettingsTest, NamedPipeInPlaceOfTheFileIsPassedOverWithoutWaiting) {
    if (config::IS_WINDOWS) GTEST_SKIP() << "POSIX named pipes";
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    Settings s(path);
    EXPECT_EQ(s.data(), config::DEFAULT_SETTINGS());
    EXPECT_TRUE(mark.text().contains(QStringLiteral("Settings file unreadable"))) << mark.text().toStdString();
    // Copying would mean opening the pipe for reading, which waits for a writer, so this one case
    // of an unreadable file leaves no copy.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/settings.bad.json"))) << "a pipe was copied";
    ASSERT_TRUE(s.save());
    // isFile is false for a pipe, so this shows that the save put a new file in its place and did
    // not write into the pipe.
    EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(SettingsTest, SaveKeepsKeyOrderUnknownKeysAndTheFileForm) {
    auto s = from_file(R"({"zz_owner_key": {"n": 1}, "volume": 40, "songbook_title": "Caf\u00e9 \ud83c\udfa4"})");
    s->set("layout_locked", true);
    s->set("ratio", 4.0);
    ASSERT_TRUE(s->save());

    QByteArray text = read_bytes(path);
    EXPECT_FALSE(text.endsWith('\n'));
    // The table's order wins over the file's: zz_owner_key came first in the text loaded, yet the
    // saved file begins with library_folders. Unknown keys follow the listed ones, and keys set
    // later come after those, in the order they were set.
    EXPECT_TRUE(text.startsWith("{\n  \"library_folders\": [],\n  \"filename_pattern\": \"auto\",\n"));
    EXPECT_TRUE(text.contains("\n  \"songbook_title\": \"Caf\\u00e9 \\ud83c\\udfa4\",\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n  \"stop_fade_seconds\": 4.0,\n"));
    EXPECT_TRUE(text.contains("\n  \"eq\": {\n    \"low\": 0,\n    \"mid\": 0,\n    \"mid_f\": 1000,\n    \"high\": 0\n  },\n"));
    EXPECT_TRUE(text.endsWith("\n  \"zz_owner_key\": {\n    \"n\": 1\n  },\n  \"layout_locked\": true,\n  \"ratio\": 4.0\n}"));
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above the
    // upper bound.
    for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
    // Neither the group nor other users may read the saved file.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});

    Settings again(path);
    EXPECT_EQ(again.data(), s->data());
    EXPECT_EQ(again["volume"], 40);
    EXPECT_EQ(again["songbook_title"], "Caf\xc3\xa9 \xf0\x9f\x8e\xa4");
}

TEST_F(SettingsTest, ChangesReachTheFileOnlyThroughSave) {
    Settings s(path);
    s.set("volume", 12);
    s.update({{"songbook_title", "Tonight"}, {"new_key", 1}});
    Settings other(path);
    // No file exists yet, so the second store shows the default of 100 and not the 12 held by the
    // first.
    EXPECT_EQ(other["volume"], 100);
    EXPECT_FALSE(other.contains("new_key"));
    ASSERT_TRUE(s.save());
    Settings third(path);
    EXPECT_EQ(third["volume"], 12);
    EXPECT_EQ(third["songbook_title"], "Tonight");
    EXPECT_EQ(third["new_key"], 1);
}

TEST_F(SettingsTest, ItemAccessFallsBackToTheDefaultsAndGetToTheCaller) {
    auto s = from_file(R"({"qr_url": null})");
    // A stored null must be told apart from a missing key: it is returned as it is, and neither
    // the default nor the caller's value takes its place.
    EXPECT_TRUE((*s)["qr_url"].is_null());  // stored null is a value
    EXPECT_TRUE(s->get("qr_url", "x").is_null());
    EXPECT_TRUE((*s)["not_a_setting"].is_null());
    EXPECT_EQ(s->get("not_a_setting", 5), 5);
    EXPECT_TRUE(s->get("not_a_setting").is_null());

    // Loading fills in the listed keys, so a listed key can only be missing after it is erased in
    // memory. The two reads then differ: the index gives the table's 10, while get gives the
    // caller's 7.
    s->edit([](Json& d) { d.erase("font_size"); });
    EXPECT_EQ((*s)["font_size"], 10);
    EXPECT_EQ(s->get("font_size", 7), 7);
}

// Each kind of setting has one reader: the store reads a row through it, and so does a copy of
// the settings (the Settings dialog's, a snapshot) through read_in.
TEST_F(SettingsTest, EachKindOfSettingReadsWhatIsStoredOneWay) {
    using namespace config::setting;
    // A null pointer means that the key is missing, the text "null" that a JSON null is stored.
    // Leaving the key out of the file would not be enough, since loading puts the default in, so
    // it is erased afterwards.
    const auto stored_as = [&](const char* key, const char* value) {
        Json data = Json::object();
        if (value) data[key] = Json::parse(value);
        auto s = from_file(QByteArray::fromStdString(data.dump()));
        if (!value) s->edit([&](Json& d) { d.erase(key); });
        return s;
    };
    // For the plain text only a missing key gives the default, and a stored 5 or null reads as
    // empty text. The choice is matched with regard to case, so "LEFT" is not "left" and gives the
    // default "right".
    struct Text { const char* stored; const char* colour; const char* hwdec; const char* side; };
    // qr_caption_color is a plain text, hwdec one whose blank reads as its default, qr_side a choice.
    for (const Text& c : {Text{nullptr, "#e3262f", "auto-safe", "right"}, Text{R"("left")", "left", "left", "left"},
                          Text{R"("vaapi")", "vaapi", "vaapi", "right"}, Text{R"("")", "", "auto-safe", "right"},
                          Text{"5", "", "auto-safe", "right"}, Text{"null", "", "auto-safe", "right"},
                          Text{R"("LEFT")", "LEFT", "LEFT", "right"}}) {
        const std::string what = c.stored ? c.stored : "missing";
        for (const auto& [row, want] : {std::pair{&QrCaptionColor, c.colour}, std::pair{&Hwdec, c.hwdec}}) {
            auto s = stored_as(row->key, c.stored);
            EXPECT_EQ(s->get(*row), QString::fromUtf8(want)) << row->key << " = " << what;
            // read_in works on a bare Json copy and must agree with the store, or a dialog would
            // show another value than the one in use.
            EXPECT_EQ(config::read_in(s->data(), *row), s->get(*row)) << row->key << " = " << what;
        }
        EXPECT_EQ(stored_as(QrSide.key, c.stored)->get(QrSide), QString::fromUtf8(c.side)) << what;
    }
    struct Flag { const char* stored; bool want; };
    // A flag goes by whether the value is empty or zero and not by its wording: "no" is text with
    // something in it and reads as true, while "", 0, null and [] are false. [0] is true because
    // it has an element.
    for (const Flag& c : {Flag{nullptr, true}, Flag{"false", false}, Flag{"0", false}, Flag{R"("no")", true},
                          Flag{R"("")", false}, Flag{"null", false}, Flag{"[]", false}, Flag{"[0]", true}})
        EXPECT_EQ(stored_as(TipShowQr.key, c.stored)->get(TipShowQr), c.want) << (c.stored ? c.stored : "missing");
    struct List { const char* stored; QStringList want; };
    // Entries that are not text are dropped one by one, while an empty text stays in the list. A
    // lone text is not taken as a list of one.
    for (const List& c : {List{nullptr, {}}, List{R"(["/a", 5, "", "/b"])", {"/a", "", "/b"}}, List{R"("/a")", {}},
                          List{"{}", {}}})
        EXPECT_EQ(stored_as(LibraryFolders.key, c.stored)->get(LibraryFolders), c.want) << (c.stored ? c.stored : "missing");
    // A value of its own shape is the owner's to read: as stored, or its default.
    EXPECT_TRUE(stored_as(EqPresets.key, nullptr)->get(EqPresets).is_null());
    EXPECT_EQ(stored_as(EqPresets.key, R"({"Warm": {"low": 2}})")->get(EqPresets), Json::parse(R"({"Warm": {"low": 2}})"));
    EXPECT_EQ(stored_as(Outputs.key, nullptr)->get(Outputs), config::DEFAULT_SETTINGS().at("outputs"));
}

// The one reading of a number setting, for the show and the Settings dialog alike: a number or
// a text that reads as one, held to the row's range and kept to its decimals; anything else,
// a missing key included, is the row's default.
TEST_F(SettingsTest, NumberSettingsReadOneWayWithTheirRowsDefaultAndRange) {
    using namespace config::setting;
    struct Case {
        const char* stored;  // null: the key is missing
        double delay;        // auto_play_delay: 15, 3..300
        double fade;         // stop_fade_seconds: 4.0, 0..10, one decimal
        double key;          // max_key_steps: 4, 1..12
        double font;         // font_size: 10, 8..18
    };
    // Whole-number rows cut the fraction off and then apply the range: 12.7 gives a delay of 12,
    // and 2.26 gives 2, raised to the minimum of 3. The decimal row rounds, so 2.26 gives 2.3. A
    // number that is too large is held at the maximum, but the text "1e999" is no finite number
    // and gives the default. Booleans are not numbers here.
    const Case cases[] = {
        {R"("20")", 20, 10, 12, 18},  {"20", 20, 10, 12, 18},       {R"("abc")", 15, 4, 4, 10},
        {R"("")", 15, 4, 4, 10},      {R"("   ")", 15, 4, 4, 10},    {"true", 15, 4, 4, 10},
        {"false", 15, 4, 4, 10},      {"null", 15, 4, 4, 10},        {nullptr, 15, 4, 4, 10},
        {"[]", 15, 4, 4, 10},         {"-5", 3, 0, 1, 8},            {"1e9", 300, 10, 12, 18},
        {R"("1e999")", 15, 4, 4, 10}, {"2.26", 3, 2.3, 2, 8},        {"12.7", 12, 10, 12, 12},
        {R"(" 7.5 ")", 7, 7.5, 7, 8}, {"0.04", 3, 0.0, 1, 8},
    };
    const char* keys[] = {AutoPlayDelay.key, StopFadeSeconds.key, MaxKeySteps.key, FontSize.key};
    for (const Case& c : cases) {
        Json stored = Json::object();
        if (c.stored)
            for (const char* key : keys) stored[key] = Json::parse(c.stored);
        auto s = from_file(QByteArray::fromStdString(stored.dump()));
        // The file is then an empty object and loading fills the four rows in, so they have to be
        // taken out again to test a missing key.
        if (!c.stored) s->edit([&](Json& d) {
            for (const char* key : keys) d.erase(key);
        });
        const std::string what = c.stored ? c.stored : "missing";
        EXPECT_EQ(s->get(AutoPlayDelay), int(c.delay)) << what;
        EXPECT_DOUBLE_EQ(s->get(StopFadeSeconds), c.fade) << what;
        EXPECT_EQ(s->get(MaxKeySteps), int(c.key)) << what;
        EXPECT_EQ(s->get(FontSize), int(c.font)) << what;
        EXPECT_EQ(config::read_in(s->data(), MaxKeySteps), s->get(MaxKeySteps)) << what;
    }
    // A setting whose stored 0 means "none", held rather than replaced when far off: the
    // learned changeover (20..150, one decimal) and the phones' alert distance (1..6).
    struct Unset { const char* stored; double changeover; int notify_at; };
    // Zero lies below both ranges yet gives the defaults 75 and 2, while 4 is raised to 20 for the
    // changeover and kept for the alert distance. A half goes up here: 69.25 is exact in binary
    // and gives 69.3, where going to the even digit would give 69.2.
    for (const Unset& c : {Unset{nullptr, 75, 2}, Unset{"0", 75, 2}, Unset{R"("0")", 75, 2}, Unset{R"("")", 75, 2},
                           Unset{"false", 75, 2}, Unset{R"("abc")", 75, 2}, Unset{"4", 20, 4}, Unset{R"(" 30 ")", 30, 6},
                           Unset{"3.7", 20, 3}, Unset{"168", 150, 6}, Unset{"1e300", 150, 6}, Unset{"-3", 20, 1},
                           Unset{"69.25", 69.3, 6}}) {
        Json stored = Json::object();
        if (c.stored) stored = {{ChangeoverSeconds.key, Json::parse(c.stored)}, {LiveNotifyAt.key, Json::parse(c.stored)}};
        auto s = from_file(QByteArray::fromStdString(stored.dump()));
        EXPECT_DOUBLE_EQ(s->get(ChangeoverSeconds), c.changeover) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(s->get(LiveNotifyAt), c.notify_at) << (c.stored ? c.stored : "missing");
    }
    // What a write stores: a whole number as a JSON integer, a decimal rounded to its decimals.
    auto s = from_file("{}");
    // 2.55 has no exact binary form and lies slightly below that value, yet it has to be stored as
    // 2.6.
    s->set(StopFadeSeconds, 2.55);
    s->set(MaxKeySteps, 7);
    EXPECT_EQ(json::dumps(s->data()[StopFadeSeconds.key]), "2.6");
    EXPECT_TRUE(s->data()[MaxKeySteps.key].is_number_integer());
}

// Every row's default is the one a fresh file lists, within its range: a whole number as a JSON
// integer, a decimal as a decimal unless the file always listed it whole.
TEST(SettingRows, AFreshFileListsEveryRowsDefaultAndReadsItBack) {
    for (const config::SettingRow& row : config::LISTED_SETTINGS) {
        const char* key = config::key_of(row);
        // at throws on a missing key, so a row without an entry in the table fails the test here.
        const Json& listed = config::DEFAULT_SETTINGS().at(key);
        EXPECT_EQ(listed, config::listed_default(row)) << key;
        EXPECT_EQ(config::held_value(row, listed), listed) << key << ": the check leaves a default as it is";
    }
    // The loop found an entry for each row, so with equal sizes no listed key is left without a
    // row, as long as no two rows share a key.
    EXPECT_EQ(config::DEFAULT_SETTINGS().size(), config::LISTED_SETTINGS.size());
    EXPECT_EQ(config::STATE_DEFAULTS().size(), config::STATE_SETTINGS.size());
    EXPECT_EQ(config::DEFAULT_SETTINGS().at("changeover_seconds"), 75);
    EXPECT_EQ(json::dumps(config::DEFAULT_SETTINGS().at("audio_buffer_seconds")), "0.5");
    // The defaults an earlier version wrote to a fresh file, key for key and in the same forms.
    QFile earlier(QStringLiteral(VELMORA_TEST_SOURCE_DIR "/tests/fuzz/corpus/settings/defaults.json"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const Json written = json::loads(earlier.readAll());
    // Compared as text, so a default that is added, moved or written in another number form fails
    // until the corpus file says the same.
    EXPECT_EQ(json::dumps(config::DEFAULT_SETTINGS()), json::dumps(written));
}

// Keys the program stores later are not in a fresh file, yet read their rows' defaults until a
// value is stored; a stored value, null included, wins.
TEST_F(SettingsTest, KeysStoredLaterReadTheirDefaultsWithoutBeingInAFreshFile) {
    using namespace config::setting;
    auto s = from_file(R"({"columns_version": null, "marquee_numbers": 0})");
    // The two tables must not overlap: a key in both would be written to a fresh file, which is
    // what keeping these apart prevents.
    for (auto it = config::STATE_DEFAULTS().begin(); it != config::STATE_DEFAULTS().end(); ++it)
        EXPECT_FALSE(config::DEFAULT_SETTINGS().contains(it.key())) << it.key() << " is in both tables";
    Settings fresh(dir + QStringLiteral("/fresh.json"));
    for (const char* key : {"layout_locked", "layout_version", "crash_day_count"}) {
        EXPECT_FALSE(fresh.data().contains(key)) << key;
        // The index also falls back to this second table, so the key has a value for readers
        // although data() does not contain it.
        EXPECT_EQ(fresh[key], config::STATE_DEFAULTS()[key]) << key;
    }
    EXPECT_EQ(fresh.get(LayoutVersion), 1);
    EXPECT_FALSE(fresh.get(LayoutLocked));
    EXPECT_EQ(fresh.get(HistoryFontPx), 20);
    EXPECT_EQ(fresh.get(FeedbackEmail), QString());
    EXPECT_EQ(s->get(ColumnsVersion), 1);  // a stored null is no number
    EXPECT_FALSE(s->get(MarqueeNumbers));
    EXPECT_TRUE(s->get(SongbookPicks));
}

// The check of stored values the Settings dialog's Save makes: a value its row refuses is held as
// the program reads it, a text the dialog offers from a list to that list; every other value
// stays exactly as stored, and a setting a fresh file lists gets its default when missing.
TEST(SettingRows, TheCheckHoldsOnlyWhatItsRowRefuses) {
    // Out-of-range numbers are mixed with values that only look wrong. "no" is a readable flag,
    // the blanks around qr_url are kept, and the 5 among the folders stays because the list as a
    // whole is accepted. hwdec is different: get returns "vaapi" as stored, but this check holds
    // it to the offered list and stores "auto-safe".
    Json data = Json::parse(R"({"qr_size": 150, "font_size": 12, "stop_fade_seconds": 4.0, "max_key_steps": "6",
        "auto_play_delay": 20.9, "changeover_seconds": 168, "live_notify_at": 0, "qr_side": "middle",
        "new_singer_position": "fair", "hwdec": "vaapi", "filename_pattern": "Artist - DiscID - Title",
        "crash_reports": "no", "qr_url": " https://x ", "library_folders": ["/a", 5], "sync_ms": 5000})");
    const Json want = Json::parse(R"({"qr_size": 100, "font_size": 12, "stop_fade_seconds": 4.0, "max_key_steps": 6,
        "auto_play_delay": 20, "changeover_seconds": 150.0, "live_notify_at": 2, "qr_side": "right",
        "new_singer_position": "fair", "hwdec": "auto-safe", "filename_pattern": "Artist - DiscID - Title",
        "crash_reports": "no", "qr_url": " https://x ", "library_folders": ["/a", 5], "sync_ms": 2000,
        "loudness_mode": "off", "crash_day_count": "lots", "layout_version": 2.0})");
    data["loudness_mode"] = "LOUD";
    data["crash_day_count"] = "lots";  // refused by its reader: its owner reports it
    data["layout_version"] = 2.0;
    config::hold_stored_values(data);
    for (const auto& [key, value] : want.items()) EXPECT_EQ(data[key], value) << key;
    EXPECT_EQ(data.size(), config::LISTED_SETTINGS.size() + 2);  // the two stored-later keys above
    // The key was not in the input, so this default was added by the check.
    EXPECT_EQ(data["long_song_seconds"], 300);
    // The comparison above treats 12 and 12.0 as equal, so the number form of the two values has
    // to be checked on its own.
    EXPECT_TRUE(data["font_size"].is_number_integer());
    EXPECT_TRUE(data["stop_fade_seconds"].is_number_float());
}

// The program reads and writes its settings by their rows, so that a misspelled or removed
// setting stops the compile; none of it goes by a key's text.
TEST(SettingsKeys, TheProgramReadsNoSettingByItsKeysText) {
    // Three forms are caught: the get_bool, get_string and get_number calls, an index on a
    // settings object, and get or set with a literal, a std::string or a name ending in KEY. The
    // scan works on plain text, so a match inside a comment counts too.
    const QRegularExpression by_key(QStringLiteral(
        R"re(\bget_(bool|string|number)\(|(settings|_settings|settings\(\))\s*\)?\s*\[|settings(\(\))?(\.|->)(get|set)\(\s*("|std::string|[a-z_]*KEY))re"));
    int files = 0;
    QStringList found;
    QDirIterator it(QStringLiteral(VELMORA_TEST_SOURCE_DIR "/velmora"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(QLatin1String("/velmora/config/settings."))) continue;  // the store itself
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        ++files;
        int line = 0;
        for (const QString& text : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            ++line;
            if (by_key.match(text).hasMatch()) found << file.mid(file.indexOf(QLatin1String("velmora/"))) + QLatin1Char(':') + QString::number(line);
        }
    }
    EXPECT_GT(files, 500);  // the scan saw the program
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SettingsTest, StoredValuesShareNothingWithTheDefaults) {
    Settings s(path);
    s.edit([](Json& d) {
        d["theme"]["accent"] = "#000000";
        d["soundboard"][0]["path"] = "/a.mp3";
        d["outputs"][1]["enabled"] = true;
    });
    Json data = s.data();
    // The nine slots start out equal, so this also shows that they do not share one blank entry:
    // only slot 0 was changed.
    for (int i = 1; i < 9; ++i) EXPECT_EQ(data["soundboard"][size_t(i)]["path"], "");
    EXPECT_EQ(data["memes"][0]["path"], "");
    EXPECT_EQ(config::DEFAULT_THEME()["accent"], "#f0a020");
    // The first preset equals the default theme, which makes it another place where a shared value
    // would show the black accent.
    EXPECT_EQ(config::THEME_PRESETS().front()["accent"], "#f0a020");
    EXPECT_EQ(config::DEFAULT_SETTINGS()["theme"]["accent"], "#f0a020");
    EXPECT_EQ(config::DEFAULT_SETTINGS()["soundboard"][0]["path"], "");
    EXPECT_EQ(config::DEFAULT_SETTINGS()["outputs"][1]["enabled"], false);
}

TEST_F(SettingsTest, FailedSaveIsLoggedReportedAndChangesNothing) {
    // The folder "gone" is never made, and save does not create it, which is what makes the write
    // fail.
    const QString missing = dir + QStringLiteral("/gone/settings.json");
    Settings s(missing);
    s.set("volume", 3);
    EXPECT_FALSE(s.save());
    EXPECT_EQ(s["volume"], 3);
    EXPECT_TRUE(mark.text().contains(QStringLiteral("ERROR [MainThread] velmora.config: Could not save settings")));

}

TEST_F(SettingsTest, DataTheReaderWouldRefuseIsNeverSaved) {
    test::write_file(path, "{}");
    struct Case { const char* what; Json value; };
    Json deep = Json::array();
    // The array before the loop is one level and the loop adds MAX_DEPTH - 1, so `deep` reaches
    // the limit by itself and the object around it goes one over. deep[0] is one level less and
    // just fits.
    for (int i = 1; i < json::MAX_DEPTH; ++i) deep = Json::array({deep});
    const Case cases[] = {
        {"too deep", deep},
        {"too large", Json(std::string(config::SETTINGS_MAX_BYTES, 'x'))},
    };
    for (const Case& c : cases) {
        Settings s(path);
        s.set("x", c.value);
        EXPECT_FALSE(s.save()) << c.what;
        // The old content must still be there, so the refusal has to come before the file is
        // replaced.
        EXPECT_EQ(read_bytes(path), QByteArray("{}")) << c.what;
    }
    // One level less than the limit is written and read back whole.
    Settings s(path);
    s.set("x", deep[0]);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(Settings(path)["x"], deep[0]);
}

TEST_F(SettingsTest, NumbersThatAreNotFiniteAreSavedAsNullSoTheFileStaysReadable) {
    Settings s(path);
    s.set("volume", 33);
    // JSON has no form for NaN or infinity. Written out as such, they would make the whole file
    // unreadable at the next start and cost the user the other settings too.
    s.set("audio_buffer_seconds", std::numeric_limits<double>::quiet_NaN());
    s.edit([](Json& d) { d["eq"]["low"] = -std::numeric_limits<double>::infinity(); });
    ASSERT_TRUE(s.save());
    EXPECT_TRUE(std::isnan(s["audio_buffer_seconds"].get<double>()));  // memory keeps what was set

    Settings again(path);
    EXPECT_FALSE(mark.text().contains(QStringLiteral("Settings file unreadable")));
    EXPECT_EQ(again["volume"], 33);
    EXPECT_TRUE(again["audio_buffer_seconds"].is_null());
    EXPECT_EQ(json::dumps(again["eq"]), R"({"low": null, "mid": 0, "mid_f": 1000, "high": 0})");
    // The warning names the top-level key, so the bad number at eq.low is reported as "eq".
    EXPECT_TRUE(mark.text().contains(QStringLiteral(
        "WARNING [MainThread] velmora.config: Settings saved with null for a number that is not finite in: "
        "audio_buffer_seconds, eq")));
}

TEST_F(SettingsTest, ConcurrentChangesAndSavesLeaveAWholeFile) {
    Settings s(path);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&s, w] {
            for (int i = 0; i < 50; ++i) {
                s.set("crash_day_count", i);
                // Adding to the list is a read and a write in one, so it has to happen inside
                // edit. Done as a separate get and set, two threads could start from the same list
                // and one entry would be lost.
                s.edit([&](Json& d) { d["songmaker_watch"].push_back(std::to_string(w)); });
                if (i % 10 == 0) s.save();
                (void)s["songmaker_watch"];
            }
        });
    }
    for (auto& t : workers) t.join();
    ASSERT_TRUE(s.save());
    Settings reread(path);
    // Four threads with 50 additions each make 200. A smaller number would mean a lost change, and
    // the save after the joins makes the file hold the final state.
    EXPECT_EQ(reread["songmaker_watch"].size(), 200u);
    EXPECT_EQ(reread.data(), s.data());
}

TEST_F(SettingsTest, SaveAsyncWritesOnTheWriterWithoutTheLiveData) {
    const QString folder = dir + QStringLiteral("/later");
    Settings s(folder + QStringLiteral("/settings.json"));
    s.set("volume", 7);
    // The folder is missing: the failure is the writer's, logged as a save logs it.
    s.save_async();
    // Waits until the writer has dealt with the save, without which the log line might not be
    // there yet.
    s.flush();
    // The name in brackets is the thread that logged the message, so this pair of checks shows
    // which thread did the writing.
    EXPECT_TRUE(mark.text().contains(QStringLiteral("ERROR [SettingsWriter] velmora.config: Could not save settings")));
    EXPECT_FALSE(mark.text().contains(QStringLiteral("[MainThread] velmora.config: Could not save settings")));

    // The writer writes its copy while another thread holds the live data.
    ASSERT_TRUE(QDir().mkpath(folder));
    s.save_async();
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, written = false;
    std::thread holder([&] {
        // The callback stays inside edit until `written` is set, and that happens only after flush
        // has returned. If the writer or flush needed the live data, the test would hang here.
        s.edit([&](Json&) {
            std::unique_lock lock(m);
            locked = true;
            cv.notify_all();
            cv.wait(lock, [&] { return written; });
        });
    });
    {
        std::unique_lock lock(m);
        // Without this wait, flush could be finished before the other thread is inside edit, and
        // the test would prove nothing.
        cv.wait(lock, [&] { return locked; });
    }
    s.flush();
    EXPECT_EQ(Settings(folder + QStringLiteral("/settings.json"))["volume"], 7);
    {
        // The flag is changed under the mutex so that the holder cannot miss the notification
        // between checking the flag and going to sleep.
        std::lock_guard lock(m);
        written = true;
    }
    cv.notify_all();
    holder.join();
}

// Holds the settings writer in a save's `done` until released.
class WriterGate {
public:
    // The returned function keeps a pointer to the gate, so the gate must exist until that
    // function has returned. It ignores whether the save succeeded.
    std::function<void(bool)> hold() {
        return [this](bool) {
            std::unique_lock lock(_m);
            _held = true;
            _cv.notify_all();
            _cv.wait(lock, [this] { return _open; });
        };
    }
    // The flag stays set, so this returns at once if the writer reached the gate before the call.
    void wait_held() {
        std::unique_lock lock(_m);
        _cv.wait(lock, [this] { return _held; });
    }
    // The gate never closes again: once it is open, a later call of the held function passes
    // straight through.
    void open() {
        std::lock_guard lock(_m);
        _open = true;
        _cv.notify_all();
    }

private:
    // Guards both flags, which only ever go from false to true.
    std::mutex _m;
    std::condition_variable _cv;
    bool _held = false, _open = false;
};

TEST_F(SettingsTest, SavesKeepTheirOrderSoTheNewestEndsOnDisk) {
    Settings s(path);
    WriterGate gate;
    s.set("crash_day_count", 1);
    s.save_async(gate.hold());
    // `done` runs after the write, so from here on the file holds 1 and the writer cannot begin
    // another save until the gate opens.
    gate.wait_held();
    EXPECT_EQ(Settings(path)["crash_day_count"], 1);

    // The writer is busy: saves return at once and only the newest copy waits.
    for (int i = 2; i <= 200; ++i) {
        s.set("crash_day_count", i);
        s.save_async();
    }
    // None of the 199 requests has reached the disk, since the only thread that would write them
    // is still held.
    EXPECT_EQ(Settings(path)["crash_day_count"], 1);

    // A synchronous save meanwhile is written at once, and the older copy still waiting never
    // lands over it.
    s.set("crash_day_count", 201);
    // This save must not wait for the writer: the gate is opened only further down, so waiting
    // would never end.
    ASSERT_TRUE(s.save());
    EXPECT_EQ(Settings(path)["crash_day_count"], 201);
    gate.open();
    s.flush();
    // The copy left waiting holds 200 and is older than the 201 on disk, so the writer has to drop
    // it when it is released.
    EXPECT_EQ(Settings(path)["crash_day_count"], 201);

    // Dropping the old copy must not block later ones: an asynchronous save made after the
    // synchronous one is written again.
    s.set("crash_day_count", 202);
    s.save_async();
    s.flush();
    Settings reread(path);
    EXPECT_EQ(reread["crash_day_count"], 202);
    EXPECT_EQ(reread.data(), s.data());
}

TEST_F(SettingsTest, FlushAndTheEndOfTheStoreLeaveTheNewestOnDisk) {
    {
        Settings s(path);
        s.set("volume", 12);
        // No flush follows in this block, so the end of the store has to see the pending save
        // through, and 13 must win over 12.
        s.save_async();
        s.set("volume", 13);
        s.set("studio_key", "sk-async");
        s.save_async();
    }
    Settings s(path);
    EXPECT_EQ(s["volume"], 13);
    EXPECT_EQ(s.get("studio_key"), "sk-async");
    // studio_key comes back through get in a new store, but its text must not appear in
    // settings.json. Code that reads that file directly will not find it there.
    EXPECT_FALSE(read_bytes(path).contains("sk-async"));

    s.set("volume", 14);
    s.save_async();
    s.flush();
    EXPECT_EQ(Settings(path)["volume"], 14);
}
}  // namespace VELMORA_UNITY_ID
