/*
 * Pins down the patterns made from a word to catch its misspellings: their exact list, order and
 * lack of duplicates. Four edits produce them: swapping two neighbours, dropping a character,
 * putting an underscore in its place, and adding an underscore at any position. Forms with fewer
 * than three real characters are left out, and the rest is sorted by code point.
 */
#include "velmora/library/search/typo_patterns.h"

#include <QSet>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using velmora::library::typo_patterns;

TEST(TypoPatterns, FourLetterWordGivesSixteenPatternsInCodePointOrder) {
    // Four characters give 3 swaps, 4 removals, 4 replacements and 5 insertions: 16, or 4n for n
    // characters before duplicates collapse.
    const QStringList expected{
        "_blak", "_lak", "b_ak", "b_lak", "bak",  "balk",  "bl_ak", "bl_k",
        "bla",   "bla_", "bla_k", "blak_", "blk", "blka", "lak",   "lbak",
    };
    EXPECT_EQ(typo_patterns(QStringLiteral("blak")), expected);
}

TEST(TypoPatterns, DuplicatesCollapseAndDoubledLetterKeepsTheWord) {
    const QStringList p = typo_patterns(QStringLiteral("hello"));
    EXPECT_TRUE(p.contains(QStringLiteral("hello")));  // swapping the two l's
    EXPECT_EQ(p.count(QStringLiteral("helo")), 1);      // removing either l
    EXPECT_EQ(QSet<QString>(p.begin(), p.end()).size(), p.size());
    EXPECT_LT(p.size(), 4 * 5);
}

TEST(TypoPatterns, ShortFormsNeedThreeRealCharacters) {
    // A three-letter word keeps only its swapped and missing-letter forms.
    EXPECT_EQ(typo_patterns(QStringLiteral("abc")),
              (QStringList{"_abc", "a_bc", "ab_c", "abc_", "acb", "bac"}));
    // "_ab" is three characters long but holds two real ones, so underscores are removed before
    // counting.
    for (const QString& p : typo_patterns(QStringLiteral("ab"))) EXPECT_GE(QString(p).remove('_').size(), 3) << qPrintable(p);
}

TEST(TypoPatterns, OrderIsByCodePointAndAWideCharacterCountsOnce) {
    // U+20000 lies above U+FF5A although its UTF-16 form (a surrogate pair) sorts below it.
    const QString wide = QString::fromUcs4(U"\U00020000");
    const QString fullwidth_z = QString(QChar(0xFF5A));
    const QStringList p = typo_patterns(wide + fullwidth_z + QStringLiteral("xy"));
    qsizetype last_z = -1, first_wide = p.size();
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p[i].startsWith(fullwidth_z)) last_z = i;
        if (p[i].startsWith(wide) && i < first_wide) first_wide = i;
    }
    ASSERT_GE(last_z, 0);
    EXPECT_LT(last_z, first_wide);
    EXPECT_TRUE(p.contains(QStringLiteral("_") + fullwidth_z + QStringLiteral("xy")));  // the pair replaced whole
}

TEST(TypoPatterns, DigitsSortBeforeTheUnderscore) {
    // The underscore (U+005F) lies above the digits and below the small letters, so 1984_ precedes
    // 198_ here, while _blak leads the list for blak.
    EXPECT_EQ(typo_patterns(QStringLiteral("1984")),
              (QStringList{"184", "1894", "194", "1948", "198", "1984_", "198_", "198_4", "19_4", "19_84", "1_84",
                           "1_984", "9184", "984", "_1984", "_984"}));
}
}  // namespace VELMORA_UNITY_ID
