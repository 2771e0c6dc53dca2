/*
 * Pins down how normalize_text folds names and titles, which words _artist_words keeps of an
 * artist, and what the title pattern cuts away. Most tests walk a table of UTF-8 inputs and
 * expected outputs, turned into QString by one helper. Two tests instead compare normalize_text
 * with itself, on plain ASCII and on the same text behind a combining mark, so that its fast and
 * its general path check each other.
 */
#include "velmora/base/fold.h"

#include <gtest/gtest.h>

#include <random>

namespace VELMORA_UNITY_ID {
using velmora::text::_artist_words;
using velmora::text::normalize_text;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

struct Case {
    const char* in;
    const char* out;
};

}  // namespace

TEST(NormalizeText, FoldsNamesAndTitles) {
    // An apostrophe closes up, while a slash or comma leaves a blank, and runs of blanks shrink to
    // one. Each "+" or "&" is a word of its own, so "A++" gives "a and and". Accents go from
    // Latin, Greek and Cyrillic letters, as do Hebrew points and Arabic vowel signs, but the
    // Devanagari signs and the Thai tone mark stay. Half-width kana with its voicing mark joins
    // into one full letter. A capital sigma ending a word is expected as the final form U+03C2.
    const Case cases[] = {
        {"Rock N' Roll Nights", "rock n roll nights"},
        {"AB/CD", "ab cd"},
        {"Don\u2019t Stop Dreamin'", "dont stop dreamin"},
        {"Sun, Rain & Snow", "sun rain and snow"},
        {"R&B", "r and b"},
        {"A++", "a and and"},
        {"+44", "and 44"},
        {"Party! at the Pier", "party at the pier"},
        {"100%", "100"},
        {"  Hello,   World!  ", "hello world"},
        {"M\u00f6we Br\u00fccke", "mowe brucke"},
        {"Stra\u00dfe", "strasse"},
        {"\u00c6r\u00f8sk\u00f8bing", "aeroskobing"},
        {"\u0141\u00f3d\u017a", "lodz"},
        {"\u00deingvellir", "thingvellir"},
        {"\u0130stanbul", "istanbul"},
        {"\u0131zmir", "izmir"},
        {"\u0401\u043b\u043a\u0430", "\u0435\u043b\u043a\u0430"},
        {"\u0419\u043e\u0433\u0430", "\u0438\u043e\u0433\u0430"},
        {"\u1f08\u03b8\u1fc6\u03bd\u03b1\u03b9", "\u03b1\u03b8\u03b7\u03bd\u03b1\u03b9"},
        {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"},
        {"\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd", "\u05e9\u05dc\u05d5\u05dd"},
        {"\u0643\u0650\u062a\u064e\u0627\u0628", "\u0643\u062a\u0627\u0628"},
        {"\u0639\u0640\u0631\u0628\u064a", "\u0639\u0631\u0628\u064a"},
        {"\u0928\u092e\u0938\u094d\u0924\u0947", "\u0928\u092e\u0938\u094d\u0924\u0947"},
        {"\u30c9\u30e9\u30b4\u30f3", "\u30c9\u30e9\u30b4\u30f3"},
        {"\uff76\uff9e", "\u30ac"},
        {"\uff21\uff22\uff23\u3000\uff11\uff12\uff13", "abc 123"},
        {"\u00bd Price", "1 2 price"},
        {"x\u00b2", "x2"},
        {"\ufb01sh", "fish"},
        {"\u0301abc", "abc"},
        {"caf\u00e9 \u0301x 1\u0301 -\u0301", "cafe x 1"},
        {"\u0e01\u0e48\u0e32", "\u0e01\u0e48\u0e32"},  // a Thai tone mark stays
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_text(u(c.in)), u(c.out)) << c.in;
}

TEST(NormalizeText, EmptyBlankAndPunctuationGiveEmpty) {
    for (const char* s : {"", "   ", "!?.,;", "\u00a0\u3000", "\u2014\u00bf"})
        EXPECT_EQ(normalize_text(u(s)), QString()) << s;
    // QString compares null and empty as equal, so this shows that null input is accepted, not
    // which of the two comes back.
    EXPECT_EQ(normalize_text(QString()), QString());
}

TEST(NormalizeText, EveryApostropheAndQuoteVanishes) {
    // The acute accent U+00B4 is dropped whole, not decomposed into a blank and an accent.
    for (const char* s : {"don't", "don\u2019t", "don\u2018t", "don`t", "don\u00b4t", "dont", "DON\u00b4T"})
        EXPECT_EQ(normalize_text(u(s)), QStringLiteral("dont")) << s;
    // A quote mark inside a word joins its halves, unlike the slash of "AB/CD", which parts them.
    EXPECT_EQ(normalize_text(u("ab\"cd")), QStringLiteral("abcd"));
    EXPECT_EQ(normalize_text(u("\"Hello\" \u00e9t\u00e9")), QStringLiteral("hello ete"));
    EXPECT_EQ(normalize_text(u("\u00b4T\u00fc\u00b4")), QStringLiteral("tu"));
}

TEST(NormalizeText, AsciiFastPathAgreesWithGeneralPath) {
    // A combining mark at the very start is deleted by the general path, so prefixing one sends
    // the same ASCII text down the general path.
    const QString mark = u("\u0301");
    // The fixed seed repeats the same texts from run to run, so a failure can be reproduced with
    // the same standard library.
    std::mt19937 rng(4);
    // Both bounds are included: the empty text occurs, and the characters take in NUL and the
    // other control codes.
    std::uniform_int_distribution<int> len(0, 24), ch(0, 127);
    for (int i = 0; i < 3000; ++i) {
        QString s;
        int n = len(rng);
        for (int k = 0; k < n; ++k) s.append(QChar(static_cast<char16_t>(ch(rng))));
        ASSERT_EQ(normalize_text(s), normalize_text(mark + s)) << s.toStdString();
    }
}

TEST(NormalizeText, AsciiFastPathAgreesOnEveryShortMixOfWordsBlanksAndAnds) {
    // Every text of up to five characters drawn from the kinds the fast path tells apart: letters
    // either case, a digit, blanks of two sorts, "&" and "+", quote marks, other punctuation.
    const QString mark = u("\u0301");
    // The ten kinds give 111,111 texts over lengths 0 to 5; an eleventh would make that 177,156.
    const char16_t kinds[] = {u'A', u'z', u'7', u' ', u'\t', u'&', u'+', u'\'', u'"', u'-'};
    constexpr int K = sizeof(kinds) / sizeof(kinds[0]);
    for (int len = 0, total = 1; len <= 5; ++len, total *= K) {
        for (int code = 0; code < total; ++code) {
            QString s;
            // The digits of code in base K pick the characters, lowest digit first: code 53 at
            // length 3 gives 3, 5, 0, which is a blank, "&" and "A". Digit 0 is a letter too, so
            // each length needs its own round.
            for (int k = 0, rest = code; k < len; ++k, rest /= K) s.append(QChar(kinds[rest % K]));
            ASSERT_EQ(normalize_text(s), normalize_text(mark + s)) << s.toStdString();
        }
    }
}

TEST(ArtistWords, SetOfWordsWithoutTheAndAnd) {
    using Set = QSet<QString>;
    struct W {
        const char* artist;
        Set words;
    };
    // Order and repeats don't count, so "Lane, Avery" equals "Avery Lane". "&" and "+" drop out
    // just as "and" does, but "feat" stays a word. "The The" leaves the same empty set as no
    // artist at all.
    const W cases[] = {
        {"Lane, Avery", Set{"avery", "lane"}},
        {"Avery Lane", Set{"avery", "lane"}},
        {"The Copper Lanterns", Set{"copper", "lanterns"}},
        {"Copper Lanterns, The", Set{"copper", "lanterns"}},
        {"Ash & Bell", Set{"ash", "bell"}},
        {"Ash + Bell", Set{"ash", "bell"}},
        {"Avery Lane feat. Juno", Set{"avery", "feat", "juno", "lane"}},
        {"Bell Bell", Set{"bell"}},
        {"The The", Set{}},
        {"", Set{}},
    };
    for (const auto& c : cases) EXPECT_EQ(_artist_words(u(c.artist)), c.words) << c.artist;
    EXPECT_TRUE(_artist_words(QString()).isEmpty());
}

TEST(TitleJunk, RemovesBracketedKaraokeTails) {
    // Brackets alone don't condemn a tail, as "(Live)" stays, and neither does a karaoke word
    // outside brackets, as in "Cdg Blues". The closing bracket need not match the opening one. The
    // blank before the tail goes with it, a no-break space included, so "Title Tail" keeps one
    // blank.
    const Case cases[] = {
        {"My Song (Karaoke Version)", "My Song"},
        {"Hold Me [MP3+G]", "Hold Me"},
        {"Conversion Song (Acoustic Conversion)", "Conversion Song"},
        {"Song (Live)", "Song (Live)"},
        {"Song (Live) [MP3]", "Song (Live)"},
        {"Ur Song (With Lyrics]", "Ur Song"},
        {"Title\u00a0(INSTRUMENTAL) Tail", "Title Tail"},
        {"Cdg Blues", "Cdg Blues"},
        {"[Karaoke]", ""},
    };
    for (const auto& c : cases) {
        QString t = u(c.in);
        t.remove(velmora::text::detail::TITLE_JUNK());
        EXPECT_EQ(t, u(c.out)) << c.in;
    }
}
}  // namespace VELMORA_UNITY_ID
