#include "velmora/db/names.h"
#include "velmora/db/value_caps.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::db;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(NameWords, FoldsToWords) {
    struct Case {
        const char* name;
        QStringList words;
    };
    const Case cases[] = {
        {"Jos\u00e9 N\u00fa\u00f1ez", {"jose", "nunez"}},
        {"jose nunez", {"jose", "nunez"}},
        {"JOSE-NUNEZ!", {"jose", "nunez"}},
        {"Jerry S.", {"jerry", "s"}},
        {"!!!", {}},
        {"", {}},
        {"Stra\u00dfe", {"strasse"}},
        {"\ufb01fi \u2163 x\u00b2", {"fifi", "iv", "x2"}},          // ligature, Roman numeral, superscript
        {"dj_ann \u00bd", {"dj_ann", "1", "2"}},                 // "_" joins words, ½ splits at the fraction slash
        {"\u0928\u092e\u0938\u094d\u0924\u0947", {"\u0928\u092e\u0938\u0924"}},  // virama dropped, vowel sign separates
        {"ann ann", {"ann", "ann"}},
    };
    for (const auto& c : cases) EXPECT_EQ(_name_words(u(c.name)), c.words) << c.name;
    EXPECT_TRUE(_name_words(QString()).isEmpty());
}

TEST(SimilarityRatio, GestaltPatternMatching) {
    struct Case {
        const char* s;
        const char* t;
        double ratio;
    };
    const Case cases[] = {
        {"jerry", "jenny", 0.6},
        {"jery", "jerry", 8.0 / 9},
        {"kristin", "kirstin", 6.0 / 7},
        {"jerry smith", "jerry smyth", 10.0 / 11},
        {"ann lee", "anne lee", 14.0 / 15},
        {"jerry s", "jerry b", 6.0 / 7},
        {"jerry smith", "jery smyth", 6.0 / 7},
        {"rosa tom", "rosa thompson", 16.0 / 21},
        {"abcd", "bcda", 0.75},
        {"", "", 1.0},
        {"abc", "", 0.0},
        // Ties: the earliest run in s wins, then the earliest in t; the result is not symmetric.
        {"abxcd", "cdxab", 0.4},
        {"tide", "diet", 0.25},
        {"diet", "tide", 0.5},
        {"q\u00e9x", "\u00e9", 0.5},  // code points, not UTF-16 units
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(similarity_ratio(u(c.s), u(c.t)), c.ratio) << c.s << " / " << c.t;
}

TEST(SimilarityRatio, LongSecondTextsLeaveCommonCharactersOutOfTheSearch) {
    // t has 200 characters: "a" occurs 199 times (more than 200/100 + 1), so it is left out of
    // the run search, and the run found is widened over the "a" characters around it.
    QString t = QString(100, QLatin1Char('a')) + QLatin1Char('b') + QString(99, QLatin1Char('a'));
    EXPECT_DOUBLE_EQ(similarity_ratio(QStringLiteral("aaba"), t), 2.0 * 4 / 204);
    // Without "b" in s nothing can be found, and the empty run at the start widens to the right.
    EXPECT_DOUBLE_EQ(similarity_ratio(QStringLiteral("aaaa"), t), 2.0 * 4 / 204);
    EXPECT_DOUBLE_EQ(similarity_ratio(QStringLiteral("xaaa"), t), 0.0);
    // Below 200 characters nothing is left out.
    QString shorter = t.left(199);
    EXPECT_DOUBLE_EQ(similarity_ratio(QStringLiteral("xaaa"), shorter), 2.0 * 3 / 203);
}

TEST(NamesCouldMatch, PairsFromTheHostsExperience) {
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    const Case cases[] = {
        {"Jerry", "Jerry S", true},
        {"Jerry", "Jerry Smith", true},
        {"Jerry", "Jerry S.", true},
        {"Jerry S", "Jerry Smith", true},
        {"Jerry S", "Jerry S.", true},
        {"Jerry Smith", "Jerry S.", true},
        {"Jery S", "Jerry S", true},
        {"Jerry S", "Jerry Smith Jr", true},
        {"Jerry Smith", "Jerry Smyth", true},
        {"Kristin", "Kirstin", true},
        {"Ann Lee", "Anne Lee", true},
        {"Rosa T", "Rosa Thompson", true},
        {"Jerry", "jerry", true},
        {"Jos\u00e9 N\u00fa\u00f1ez", "jose nunez", true},
        {"Jo Smith", "Jo S", true},
        {"Jerry", "Jenny", false},
        {"Jerry S", "Jerry B", false},
        {"Jerry Smith", "Smith Jerry", false},
        {"Jerry Smith", "Jery Smyth", false},
        {"Rosa Tom", "Rosa Thompson", false},
        {"J", "J Smith", false},
        {"Jo", "Joe", false},
        {"Bob", "Rob", false},
        {"!!!", "...", false},
        {"", "Jerry", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_could_match(u(c.a), u(c.b)), c.match) << c.a << " / " << c.b;
        EXPECT_EQ(names_could_match(u(c.b), u(c.a)), c.match) << c.b << " / " << c.a;
    }
}

TEST(SameName, IgnoresCapitalsAccentsPunctuationAndSpacing) {
    EXPECT_TRUE(same_name(u("Jerry  S."), u("jerry s")));
    EXPECT_TRUE(same_name(u("Jos\u00e9 N\u00fa\u00f1ez"), u("JOSE-NUNEZ!")));
    EXPECT_TRUE(same_name(u("!!!"), u("...")));
    EXPECT_FALSE(same_name(u("Jerry S"), u("Jerry Smith")));
    EXPECT_FALSE(same_name(u("Jerry Smith"), u("Smith Jerry")));
}

TEST(CleanName, CollapsesWhiteSpaceDropsControlsAndStopsAtANameFieldsLength) {
    EXPECT_EQ(clean_name(u("  Jerry   S \u00a0")), QStringLiteral("Jerry S"));
    EXPECT_EQ(clean_name(u("\tJos\u00e9\u001fN\u00fa\u00f1ez!\u2028")), u("Jos\u00e9 N\u00fa\u00f1ez!"));
    EXPECT_EQ(clean_name(u(" \u3000 ")), QString());
    EXPECT_EQ(clean_name(u("a\u200bb")), u("a\u200bb"));  // a zero-width space is no white space
    // Control characters (a NUL from a phone among them) go; white space among them stays a blank.
    EXPECT_EQ(clean_name(QStringLiteral("Jes") + QChar(0) + u("sie\u0007 \u001b[1mB\u0085o\u009b\u007f")), u("Jessie [1mB o"));
    EXPECT_EQ(clean_name(QString(3, QChar(0))), QString());
    // At most a name field's length, never ending in half a character or a blank.
    const QString mic = u("\U0001F3A4");
    EXPECT_EQ(clean_name(QString(NAME_UNITS_MAX - 1, QLatin1Char('x')) + mic), QString(NAME_UNITS_MAX - 1, QLatin1Char('x')));
    EXPECT_EQ(clean_name(QString(NAME_UNITS_MAX - 1, QLatin1Char('x')) + u(" y")), QString(NAME_UNITS_MAX - 1, QLatin1Char('x')));
    EXPECT_EQ(clean_name(QString(40000, QLatin1Char('x'))).size(), NAME_UNITS_MAX);
}
}  // namespace VELMORA_UNITY_ID
