#include "velmora/library/fits.h"

#include <gtest/gtest.h>

#include <cstring>

namespace VELMORA_UNITY_ID {
using namespace velmora::library;

namespace {

QStringList words(const char* s) { return QString::fromUtf8(s).split(' ', Qt::SkipEmptyParts); }

struct FitCase {
    const char* w;
    const char* search;
    QStringList inits;
    bool typos;
    bool fits;
};

}  // namespace

TEST(WordFits, EachWayAWordCanFit) {
    const FitCase cases[] = {
        // a piece of the text, also from the middle of a word
        {"chem", "chemical reaction", {}, false, true},
        {"mical", "chemical reaction", {}, false, true},
        // initials of a name; an empty entry never matches
        {"tlr", "riverside the long road", {"", "tlr"}, false, true},
        {"tlr", "riverside the road", {"", ""}, false, false},
        // the first letters of a run of words, inside a longer text
        {"stp", "best of stone temple pilots live", {"", ""}, false, true},
        {"1999", "one nine nine nine", {"", ""}, false, false},
        // shorthand of one word
        {"blk", "black morning", {"", ""}, false, true},
        {"chocolte", "hot chocolate", {"", ""}, false, true},
        // typos, only when allowed, bound by the length of the word
        {"chocolaet", "hot chocolate", {"", ""}, false, false},
        {"chocolaet", "hot chocolate", {"", ""}, true, true},
        {"1998", "party 1999", {"", ""}, true, true},
        {"1998", "party 1999", {"", ""}, false, false},
        {"teh", "the end", {"", ""}, true, false},       // 3 characters: no typo allowed
        {"bleck", "black cat", {"", ""}, true, true},    // 5 characters: one
        {"blaaack", "black cat", {"", ""}, true, true},  // 7 characters: two
        {"blaaaack", "black cat", {"", ""}, true, false},
        // a typo against the start of a longer word
        {"thnuder", "thunderstorms tonight", {"", ""}, true, true},
        {"thnuder", "thunderstorms tonight", {"", ""}, false, false},
    };
    for (const FitCase& c : cases) {
        const QString search = QString::fromUtf8(c.search);
        EXPECT_EQ(_word_fits(QString::fromUtf8(c.w), search, words(c.search), c.inits, c.typos), c.fits)
            << c.w << " in " << c.search << " typos " << c.typos;
    }
}

TEST(WordFits, Initials) {
    EXPECT_EQ(_initials(QStringLiteral("Stone Temple Pilots")), QStringLiteral("stp"));
    EXPECT_EQ(_initials(QStringLiteral("The Long Road")), QStringLiteral("tlr"));
    EXPECT_EQ(_initials(QStringLiteral("The Song")), QStringLiteral("ts"));
    EXPECT_EQ(_initials(QStringLiteral("Sunrise")), QString());
    EXPECT_EQ(_initials(QString()), QString());
    EXPECT_EQ(_initials(QStringLiteral("Rock & Roll 2 Nite")), QStringLiteral("rar2n"));
    EXPECT_EQ(_initials(QStringLiteral("Ärger über Öl")), QStringLiteral("auo"));
}

TEST(WordFits, InitialsRun) {
    const QStringList toks = words("live at stone temple pilots hall");
    EXPECT_TRUE(_initials_run(QStringLiteral("stp"), toks));
    EXPECT_TRUE(_initials_run(QStringLiteral("la"), toks));
    EXPECT_FALSE(_initials_run(QStringLiteral("s"), toks));            // under 2
    EXPECT_FALSE(_initials_run(QStringLiteral("lastpha"), toks));      // over 6
    EXPECT_FALSE(_initials_run(QStringLiteral("sth"), toks));          // not consecutive
    EXPECT_FALSE(_initials_run(QStringLiteral("12"), words("1 2 3")));  // digits only
    EXPECT_FALSE(_initials_run(QStringLiteral("abc"), words("apple bee")));
}

TEST(WordFits, ShorthandOfAWord) {
    struct {
        const char* w;
        const char* tok;
        bool abbr;
    } cases[] = {
        {"bk", "black", true},     {"b", "black", false},     {"black", "black", false}, {"lk", "black", false},
        {"12", "123", false},      {"blk", "black", true},    {"mrng", "morning", true}, {"rvr", "river", true},
        {"bkl", "black", false},   {"bl", "blackest", false},  // 2 of 8 is under 40 %
    };
    for (const auto& c : cases)
        EXPECT_EQ(_abbr_of(QString::fromUtf8(c.w), QString::fromUtf8(c.tok)), c.abbr) << c.w << " / " << c.tok;
    EXPECT_TRUE(_subseq(QString(), QStringLiteral("abc")));
    EXPECT_TRUE(_subseq(QStringLiteral("ac"), QStringLiteral("abc")));
    EXPECT_FALSE(_subseq(QStringLiteral("ca"), QStringLiteral("abc")));
}

TEST(WordFits, NearCountsASwapAsOneEdit) {
    struct {
        const char* a;
        const char* b;
        int most;
        bool near;
    } cases[] = {
        {"ab", "abcd", 1, false}, {"teh", "the", 1, true}, {"", "ab", 2, true},       {"abc", "", 2, false},
        {"black", "black", 0, true}, {"blakc", "black", 0, false}, {"kitten", "sitting", 2, false},
        {"kitten", "sitten", 1, true}, {"ca", "abc", 2, false},  // 3 when no substring is edited twice
        {"thnuders", "thunders", 2, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_near(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.most), c.near) << c.a << " / " << c.b;
    // Lengths are in code points: a character outside the BMP is one edit, not two.
    const QString wide = QString::fromUcs4(U"\U00020000");
    EXPECT_TRUE(_near(QStringLiteral("abcd"), QStringLiteral("ab") + wide + QStringLiteral("d"), 1));
    EXPECT_TRUE(_abbr_of(QStringLiteral("a") + wide, QStringLiteral("a") + wide + QStringLiteral("xy")));
}

TEST(WordFits, Utf8TextAsTheDatabaseHandsItOver) {
    using velmora::library::fit::from_utf8;
    const auto decode = [](const char* bytes) { return from_utf8(bytes, std::strlen(bytes)); };
    EXPECT_EQ(decode("abc"), U"abc");
    EXPECT_EQ(decode("m\xC3\xB6we \xE3\x83\x89 \xF0\xA0\x80\x80"), U"m\u00F6we \u30C9 \U00020000");
    // Broken sequences: a stray continuation byte, a cut-off sequence, an overlong form, a surrogate.
    EXPECT_EQ(decode("a\x80" "b"), U"a\uFFFDb");
    EXPECT_EQ(decode("a\xE3\x83"), U"a\uFFFD\uFFFD");
    EXPECT_EQ(decode("\xC0\xAF"), U"\uFFFD\uFFFD");
    EXPECT_EQ(decode("\xED\xA0\x80z"), U"\uFFFD\uFFFD\uFFFDz");
}
}  // namespace VELMORA_UNITY_ID
