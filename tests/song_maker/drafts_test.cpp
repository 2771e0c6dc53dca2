// The drafts file: its exact text, lifetime, cap and order, key moves, finding, damaged files
// and a write that fails.

#include "velmora/base/log.h"
#include "velmora/song_maker/files.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace velmora::test::VELMORA_UNITY_ID {
namespace {

using json::Json;
namespace sm = song_maker;

// Runs each test on an empty drafts file with a clock that the test moves by changing now. The
// clock and the log sink both hold this, so TearDown has to take them away before the fixture
// goes.
class Drafts : public ::testing::Test {
protected:
    void SetUp() override {
        clean();
        sm::set_files_clock([this] { return now; });
        _sink = log::add_sink([this](const log::Record& r) {
            if (r.logger == QLatin1String("velmora.ui.song_maker")) lines << r.text;
        });
    }
    void TearDown() override {
        log::remove_sink(_sink);
        sm::set_files_clock({});
        clean();
    }
    // The temporary path may be a file or, after the failed-write test, a folder with contents, so
    // both ways of removing are tried.
    static void clean() {
        QFile::remove(sm::_drafts_path());
        const QString tmp = QFileInfo(sm::_drafts_path()).path() + "/song_maker_drafts.tmp";
        QDir(tmp).removeRecursively();
        QFile::remove(tmp);
    }
    // Has no "saved" field: save_draft adds it from the clock.
    static Json form(const char* artist, const char* title) {
        return Json{{"artist", artist}, {"title", title}, {"singer", ""}, {"lyrics", ""}, {"ear", false},
                    {"file", ""},       {"picked", false}, {"opened", 1000.0}};
    }
    static QByteArray file_bytes() {
        QFile f(sm::_drafts_path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Keeps the order load_drafts gives, newest first, so tests can check order as well as
    // content.
    static QStringList keys() {
        QStringList out;
        const Json d = sm::load_drafts();
        for (auto it = d.begin(); it != d.end(); ++it) out << QString::fromStdString(it.key());
        return out;
    }
    double now = 1'700'000'000.0;
    QStringList lines;
    int _sink = 0;
};

// This is full case folding, not just lower-casing: ẞ turns into ss. Runs of blanks shrink to one
// and the ends are trimmed; two empty names still leave the bar.
TEST(DraftKey, FoldsCaseAndBlanks) {
    EXPECT_EQ(sm::draft_key("Blue   HARBOR ", "Night Train"), "blue harbor|night train");
    EXPECT_EQ(sm::draft_key("", ""), "|");
    EXPECT_EQ(sm::draft_key(QString::fromUtf8("STRAẞE"), QString::fromUtf8("\tÉté\n")), QString::fromUtf8("strasse|été"));
}

TEST_F(Drafts, ExactTextOfOneAndOfTwoDrafts) {
    Json d = form("Blue Harbor", "Noël");
    d["lyrics"] = "one\ntwo";
    now = 1'700'000'000.5;
    EXPECT_EQ(sm::save_draft(d), QString::fromUtf8("blue harbor|noël"));
    const QByteArray one = "{\n"
                           " \"blue harbor|no\\u00ebl\": {\n"
                           "  \"artist\": \"Blue Harbor\",\n"
                           "  \"title\": \"No\\u00ebl\",\n"
                           "  \"singer\": \"\",\n"
                           "  \"lyrics\": \"one\\ntwo\",\n"
                           "  \"ear\": false,\n"
                           "  \"file\": \"\",\n"
                           "  \"picked\": false,\n"
                           "  \"opened\": 1000.0,\n"
                           "  \"saved\": 1700000000.5\n"
                           " }\n"
                           "}";
    EXPECT_EQ(file_bytes(), one);
    now = 1'700'000'001.0;
    Json e = form("A", "B");
    e["ear"] = true;
    sm::save_draft(e);
    // The newer draft goes in front. one.mid(2, ...) drops the opening brace and line break, so
    // the older draft must follow byte for byte, its "saved" time unchanged.
    EXPECT_EQ(file_bytes(), QByteArray("{\n"
                                       " \"a|b\": {\n"
                                       "  \"artist\": \"A\",\n"
                                       "  \"title\": \"B\",\n"
                                       "  \"singer\": \"\",\n"
                                       "  \"lyrics\": \"\",\n"
                                       "  \"ear\": true,\n"
                                       "  \"file\": \"\",\n"
                                       "  \"picked\": false,\n"
                                       "  \"opened\": 1000.0,\n"
                                       "  \"saved\": 1700000001.0\n"
                                       " },\n") +
                                  one.mid(2, one.size() - 2));
    EXPECT_EQ(sm::load_drafts()[QString::fromUtf8("blue harbor|noël").toStdString()]["title"], "Noël");
    sm::delete_draft("a|b");
    sm::delete_draft(QString::fromUtf8("blue harbor|noël"));
    EXPECT_EQ(file_bytes(), "{}");
}

TEST_F(Drafts, LiveFor21DaysToTheSecond) {
    sm::save_draft(form("A", "B"));
    // 21 days are 1814400 s; a draft of exactly that age still loads, and one second later it is
    // gone.
    now += 21 * 86400.0;
    EXPECT_EQ(keys(), QStringList({"a|b"}));
    now += 1;
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_FALSE(sm::find_draft("A", "B"));
}

TEST_F(Drafts, KeepsTheTwelveNewestAndEqualTimesInOrder) {
    // Thirteen saves, a second apart: the cap of 12 pushes out the oldest, a|0.
    for (int i = 0; i < 13; ++i) {
        now += 1;
        sm::save_draft(form("A", QByteArray::number(i).constData()));
    }
    QStringList want;
    for (int i = 12; i >= 1; --i) want << QStringLiteral("a|%1").arg(i);
    EXPECT_EQ(keys(), want);

    clean();
    sm::save_draft(form("A", "first"));
    sm::save_draft(form("A", "second"));
    EXPECT_EQ(keys(), QStringList({"a|first", "a|second"}));
    // A title of blanks counts as no song, which asks for the newest; with equal times that is the
    // first in the file.
    EXPECT_EQ(sm::find_draft("", " ")->first, "a|first");
}

TEST_F(Drafts, AChangedTitleMovesTheDraft) {
    const QString k1 = sm::save_draft(form("A", "Old"));
    now += 1;
    sm::save_draft(form("Z", "Other"));
    now += 1;
    // Handing in the old key removes a|old as a|new is written; without it both would stay.
    const QString k2 = sm::save_draft(form("A", "New"), k1);
    EXPECT_EQ(keys(), QStringList({"a|new", "z|other"}));
    now += 1;
    Json again = form(" a ", "NEW");
    again["singer"] = "Sam";
    // Case and spacing fold to the same key, so old and new key are equal here; the draft must be
    // replaced, not removed as the old one.
    EXPECT_EQ(sm::save_draft(again, k2), k2);
    EXPECT_EQ(keys(), QStringList({"a|new", "z|other"}));
    EXPECT_EQ(sm::load_drafts()["a|new"]["singer"], "Sam");
}

TEST_F(Drafts, FindingADraft) {
    EXPECT_FALSE(sm::find_draft("", ""));
    sm::save_draft(form("Blue Harbor", "Night Train"));
    now += 1;
    sm::save_draft(form("Other", "Rain"));
    now += 1;
    sm::save_draft(form("Third", "Rain"));
    // The clock goes back to 1699999992, 8 to 10 s before the three saves, so drafts dated ahead
    // of it still count.
    now -= 10;  // older "saved" values stay live
    EXPECT_EQ(sm::find_draft("", "")->first, "third|rain") << "no song: the newest";
    EXPECT_EQ(sm::find_draft("BLUE harbor", " night  train")->first, "blue harbor|night train");
    EXPECT_EQ(sm::find_draft("Someone", "night train")->first, "blue harbor|night train") << "the one draft of that title";
    EXPECT_FALSE(sm::find_draft("Someone", "Rain")) << "two drafts with that title";
    // An artist alone finds nothing, even one that has a draft; the fallback goes by title.
    EXPECT_FALSE(sm::find_draft("Blue Harbor", ""));
    EXPECT_FALSE(sm::find_draft("", "Unknown"));
}

TEST_F(Drafts, DamagedFilesAndOddDraftsAreNotRead) {
    // Broken JSON, JSON that is not an object, and a byte that is not valid UTF-8 each read as no
    // drafts.
    for (const QByteArray& text : {QByteArray("not json"), QByteArray("[1, 2]"), QByteArray("{\"a|b\": \xff}")}) {
        write_file(sm::_drafts_path(), text);
        EXPECT_TRUE(keys().isEmpty()) << text.constData();
    }
    // Only x|v has both a text title and a numeric "saved"; the other entries are skipped one by
    // one without spoiling the file.
    Json odd = Json::object();
    odd["no saved"] = form("x", "y");
    odd["not an object"] = 5;
    Json bad = form("x", "z");
    bad["saved"] = "yesterday";
    odd["text saved"] = bad;
    Json bad_title = form("x", "w");
    bad_title["title"] = 7;
    bad_title["saved"] = now;
    odd["number title"] = bad_title;
    Json good = form("x", "v");
    good["saved"] = now;
    odd["x|v"] = good;
    write_file(sm::_drafts_path(), QByteArray::fromStdString(odd.dump()));
    EXPECT_EQ(keys(), QStringList({"x|v"}));
    EXPECT_EQ(sm::find_draft("", "")->first, "x|v");
    sm::save_draft(form("A", "B"));
    EXPECT_EQ(keys(), QStringList({"x|v", "a|b"})) << "equal \"saved\": file order";
    // Saving writes back just the readable drafts, so the odd entries leave the file for good.
    EXPECT_FALSE(file_bytes().contains("number title"));
}

TEST_F(Drafts, AFailedWriteIsLoggedAndKeepsTheOldDrafts) {
    sm::save_draft(form("A", "B"));
    const QByteArray before = file_bytes();
    // A folder under the temporary file's name makes the write fail before the real file is
    // touched.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(sm::_drafts_path()).path() + "/song_maker_drafts.tmp/x"));
    now += 1;
    // The key comes back even though nothing was stored, so the return value doesn't tell a caller
    // of the failure; the log line does.
    EXPECT_EQ(sm::save_draft(form("C", "D")), "c|d");
    EXPECT_EQ(file_bytes(), before);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("couldn't save the Song Maker draft"));
    EXPECT_EQ(keys(), QStringList({"a|b"}));
}

TEST_F(Drafts, DeletingAMissingKeyWritesNothing) {
    sm::save_draft(form("A", "B"));
    now += 22 * 86400.0;  // lapsed, but still in the file
    const QByteArray before = file_bytes();
    sm::delete_draft("a|b");
    sm::delete_draft("x|y");
    // A rewrite would drop the lapsed draft and change the bytes, so equal bytes show that a
    // lapsed key, like an unknown one, causes no write.
    EXPECT_EQ(file_bytes(), before);
}

}  // namespace
}  // namespace velmora::test::VELMORA_UNITY_ID
