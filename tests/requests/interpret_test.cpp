/*
 * Checks how a free-text sign-up answer is split into singer, song query and note. readings lists
 * the possible splits with a bonus for how likely each looks, and interpret looks the candidate
 * queries up in the song library and picks a split from the matches and bonuses, helped by the
 * names it is given. Answers with separate song fields skip the lookup. A MatchMemo can carry
 * search results from one call to the next without changing the outcome.
 */
#include "velmora/requests/interpret.h"

#include "tests/support/gtest_qt.h"
#include "tests/support/songs.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::Interpreted;
using requests::Reading;
using requests::SignupRow;

}  // namespace VELMORA_UNITY_ID
namespace velmora::requests {
// GoogleTest finds PrintTo through the namespace of the argument's type, which is why this sits in
// velmora::requests and the test namespace is closed around it. Without it a failed comparison
// wouldn't show the three fields as readable text.
void PrintTo(const Interpreted& r, std::ostream* os) {
    *os << "{" << r.name.toStdString() << " | " << r.query.toStdString() << " | " << r.note.toStdString() << "}";
}
}  // namespace velmora::requests

namespace VELMORA_UNITY_ID {
namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Leaves the separate name, title and artist fields empty, so the reading depends on the one box.
SignupRow one_box(const char* combined, const char* note = "") {
    SignupRow r;
    r.ts = QStringLiteral("3/4/2025 21:05:33");
    r.combined = u8(combined);
    r.note = u8(note);
    return r;
}

// The path is made from artist and title, so each different song gets its own: "/k/Juno Reed -
// Wagon Wheel.cdg".
test::Song song(const char* artist, const char* title) {
    return test::Song{u8(artist), u8(title), QString(), QString(),
                      QStringLiteral("/k/%1 - %2.cdg").arg(u8(artist), u8(title)), 200.0};
}

class Interpret : public ::testing::Test {
protected:
    void SetUp() override {
        con = test::make_song_db();
        test::insert_songs(*con, {song("Amber Ridge", "Porchlight Waltz"), song("Juno Reed", "Wagon Wheel"),
                                  song("Ironvale", "Fade To Black")});
    }
    // Reads without a memo, so each call searches the library afresh; by default no singer names
    // are known.
    Interpreted read(const SignupRow& f, const QStringList& names = {}) { return requests::interpret(*con, f, names); }
    std::unique_ptr<SQLite::Database> con;
};

}  // namespace

TEST(Readings, BuiltInOrderWithTheirBonuses) {
    struct Case {
        const char* text;
        QList<Reading> readings;
    };
    // The order of the readings is part of what is checked. In the first case the dash gives
    // "Josh" as name at 0.1 and the last part as name at 0.05, then one to three leading words
    // serve as name at 0.0 and one or two trailing words at -0.05. The same split may appear twice
    // with different bonuses. A colon after the first word lifts that split to 0.15, and a split
    // further on costs 0.3. One word can't be split, so "Josh" has no readings.
    const Case cases[] = {
        {"Josh - Amber Ridge Porchlight Waltz",
         {{"Josh", "Amber Ridge Porchlight Waltz", 0.1},
          {"Amber Ridge Porchlight Waltz", "Josh", 0.05},
          {"Josh", "Amber Ridge Porchlight Waltz", 0.0},
          {"Josh Amber", "Ridge Porchlight Waltz", 0.0},
          {"Josh Amber Ridge", "Porchlight Waltz", 0.0},
          {"Waltz", "Josh Amber Ridge Porchlight", -0.05},
          {"Porchlight Waltz", "Josh Amber Ridge", -0.05}}},
        {"Josh-Porchlight Waltz", {{"Josh", "Porchlight Waltz", 0.08}, {"Josh-Porchlight", "Waltz", 0.0}}},
        {"Billy: Porchlight Waltz",
         {{"Billy", "Porchlight Waltz", 0.1},
          {"Porchlight Waltz", "Billy", 0.05},
          {"Billy:", "Porchlight Waltz", 0.15},
          {"Billy: Porchlight", "Waltz", -0.3},
          {"Waltz", "Billy: Porchlight", -0.05}}},
        {"Fade To Black by Ironvale | Kim",
         {{"Fade To Black", "Ironvale - Kim", 0.1},
          {"Kim", "Fade To Black - Ironvale", 0.05},
          {"Fade", "To Black by Ironvale | Kim", 0.0},
          {"Fade To", "Black by Ironvale | Kim", 0.0},
          {"Fade To Black", "by Ironvale | Kim", 0.0},
          {"Kim", "Fade To Black by Ironvale |", -0.05},
          {"| Kim", "Fade To Black by Ironvale", -0.05}}},
        {"Josh Porchlight", {{"Josh", "Porchlight", 0.0}}},
        {"Josh", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const QList<Reading> got = requests::readings(u8(c.text));
        ASSERT_EQ(got.size(), c.readings.size()) << c.text;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.readings[i].name) << c.text << " #" << i;
            EXPECT_EQ(got[i].query, c.readings[i].query) << c.text << " #" << i;
            // Compared with a tolerance of a few rounding steps, as decimal bonuses such as 0.15
            // have no exact binary form.
            EXPECT_DOUBLE_EQ(got[i].bonus, c.readings[i].bonus) << c.text << " #" << i;
        }
    }
    // A slash needs spaces around it to separate, so "a/c" stays whole, as does "x-y". Separators
    // at the end leave no empty segment behind.
    EXPECT_EQ(requests::_segments(u8("a... b \u2026 c / d: e a/c x-y - ,")),
              (QStringList{"a", "b", "c", "d", "e a/c x-y"}));
}

// The song fields are tidied, the note isn't: the underscore becomes a space and "karaoke" is
// dropped from the title, yet "karaoke please" survives in the note.
TEST_F(Interpret, SeparateSongFieldsNeedNoLookup) {
    SignupRow r;
    r.name = u8("  Sam ");
    r.title = u8("Porchlight_Waltz karaoke");
    r.artist = u8("Amber Ridge");
    r.note = u8("karaoke please");
    EXPECT_EQ(read(r), (Interpreted{"Sam", "Amber Ridge - Porchlight Waltz", "karaoke please"}));
    r.name.clear();
    // With the song known from its own fields and no name given, the one box is taken as the name,
    // less its final full stop.
    r.combined = u8("Sam.");
    EXPECT_EQ(read(r).name, "Sam");
    r.combined.clear();
    EXPECT_EQ(read(r).name, "");
    // The separate-fields reading works without a library at all.
    SQLite::Database empty(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    EXPECT_EQ(requests::interpret(empty, r, {}).query, "Amber Ridge - Porchlight Waltz");
}

TEST_F(Interpret, NameRuleAndShortAnswers) {
    struct Case {
        const char* combined;
        Interpreted out;
    };
    // A stated name wins wherever it stands, before or after the song. A single word is taken as
    // the song and leaves the name empty, since there is nothing to split.
    const Case cases[] = {
        {"Porchlight Waltz - my name is Billy.", {"Billy", "Porchlight Waltz", ""}},
        {"Name: Billy, Porchlight Waltz", {"Billy", "Porchlight Waltz", ""}},
        {"Billy: Porchlight Waltz", {"Billy", "Porchlight Waltz", ""}},
        {"Josh", {"", "Josh", ""}},
        {"Josh Porchlight", {"Josh", "Porchlight", ""}},
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(read(one_box(c.combined)), c.out) << c.combined;
    // "surname" is no name rule: the words are read as usual.
    EXPECT_EQ(read(one_box("surname Porchlight Waltz")).name, "surname");
    // With no one-box answer the name box is read the same way.
    SignupRow r = one_box("", "a note");
    // The title and artist fields are empty too, so this text has to hold both singer and song.
    r.name = u8("Porchlight Waltz - Josh");
    EXPECT_EQ(read(r), (Interpreted{"Josh", "Porchlight Waltz", "a note"}));
}

TEST_F(Interpret, TheLibraryDecidesWhichPartIsTheSong) {
    struct Case {
        const char* combined;
        Interpreted out;
    };
    // Where the singer stands first or last, the part that matches a song becomes the query, even
    // against the bonus for the first part. The query keeps the singer's own spelling: "Porchlite
    // Waltz" finds the song but isn't corrected. Words such as "karaoke" and "720p" are removed.
    const Case cases[] = {
        {"Josh - Porchlight Waltz", {"Josh", "Porchlight Waltz", ""}},
        {"Porchlight Waltz - Josh", {"Josh", "Porchlight Waltz", ""}},
        {"Josh Amber Ridge Porchlight Waltz karaoke 720p", {"Josh", "Amber Ridge Porchlight Waltz", ""}},
        {"Wagon Wheel Juno Reed Mary Lou", {"Mary Lou", "Wagon Wheel Juno Reed", ""}},
        {"Josh Porchlite Waltz", {"Josh", "Porchlite Waltz", ""}},
        {"Fade To Black Ironvale Kim", {"Kim", "Fade To Black Ironvale", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(read(one_box(c.combined)), c.out) << c.combined;
}

TEST_F(Interpret, TonightsSingerWinsACloseCall) {
    const SignupRow r = one_box("Kim - Porchlight Waltz - Sam");
    EXPECT_EQ(read(r).name, "Kim");
    // Without known names the first part wins and Kim is the singer. Naming "SAM" tips the choice
    // to the last part; case is ignored in the comparison, but the name comes back as typed, and
    // the rest is joined into the query.
    const Interpreted known = read(r, {u8("SAM")});
    EXPECT_EQ(known.name, "Sam");
    EXPECT_EQ(known.query, "Kim - Porchlight Waltz");
}

TEST_F(Interpret, WithNothingInTheLibraryTheShapeDecides) {
    // Two different kinds of nothing: `empty` has no tables, so a search in it throws, while
    // `bare` has the song tables without rows, so a search works and finds nothing.
    SQLite::Database empty(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    auto bare = test::make_song_db();
    // With no match to go by, "Porchlight - Josh Smith" keeps the first part as the name even
    // though the other way round would read better.
    const std::pair<const char*, Interpreted> cases[] = {
        {"Josh - Porchlight Waltz", {"Josh", "Porchlight Waltz", ""}},
        {"Porchlight Waltz - Josh", {"Josh", "Porchlight Waltz", ""}},  // a one-word name costs less
        {"Porchlight - Josh Smith", {"Porchlight", "Josh Smith", ""}},
        {"Josh-Porchlight Waltz", {"Josh", "Porchlight Waltz", ""}},
        {"Billy: Porchlight Waltz", {"Billy", "Porchlight Waltz", ""}},
    };
    for (const auto& [text, out] : cases) EXPECT_EQ(requests::interpret(*bare, one_box(text), {}), out) << text;
    // Every reading of a row is one library search: a library that cannot be read fails the call.
    EXPECT_ANY_THROW(requests::interpret(empty, one_box("Josh - Porchlight Waltz"), {}));
}

TEST_F(Interpret, TheMemoGivesTheSameAnswers) {
    // One memo serves all the texts, so later ones reuse earlier searches: the first two both need
    // "Porchlight Waltz". An answer that changed with what the memo already held would differ from
    // read(), which has none.
    requests::MatchMemo memo;
    for (const char* text : {"Josh - Porchlight Waltz", "Porchlight Waltz - Josh", "Kim - Porchlight Waltz - Sam",
                             "Fade To Black Ironvale Kim", "Josh Porchlite Waltz"}) {
        const SignupRow r = one_box(text);
        EXPECT_EQ(requests::interpret(*con, r, {u8("Sam")}, &memo), read(r, {u8("Sam")})) << text;
    }
    EXPECT_TRUE(memo.contains(QStringLiteral("Porchlight Waltz")));
    // The memo is keyed by the query text and holds the best_matches result for a limit of one, so
    // it can't stand in for a search that wants more matches.
    EXPECT_EQ(memo.value(QStringLiteral("Porchlight Waltz")), requests::best_matches(*con, QStringLiteral("Porchlight Waltz"), 1));
}
}  // namespace VELMORA_UNITY_ID
