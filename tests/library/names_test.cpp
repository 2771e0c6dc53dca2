#include "velmora/library/names.h"

#include "velmora/base/text.h"

#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora::library;

namespace {
struct NameCase {
    const char* stem;
    const char* pattern;
    const char* artist;
    const char* title;
    const char* discid;
};

using TextCheck = std::function<void(const QString&)>;

// Every text of up to `longest` characters over `chars`, the empty one first.
void every_text(const QString& chars, int longest, const TextCheck& check) {
    QString s;
    const std::function<void(int)> walk = [&](int left) {
        check(s);
        if (left == 0) return;
        for (const QChar c : chars) {
            s.append(c);
            walk(left - 1);
            s.chop(1);
        }
    };
    walk(longest);
}

// `count` texts from a fixed seed, each of `shortest` plus up to `spread` - 1 characters: every
// `wide_every`-th over `wide`, the others over `plain`.
void random_texts(uint32_t seed, int count, int shortest, uint32_t spread, const QString& plain, const QString& wide,
                  int wide_every, const TextCheck& check) {
    const auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < count; ++i) {
        QString t;
        const int len = shortest + int(next(spread));
        const QString& from = i % wide_every == 0 ? wide : plain;
        for (int j = 0; j < len; ++j) t.append(from[qsizetype(next(uint32_t(from.size())))]);
        check(t);
    }
}
}  // namespace

TEST(Names, FileNamesUnderEveryPattern) {
    const NameCase cases[] = {
        {"QX123-05 - Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", "QX123-05"},
        {"Glass Orchard - Lantern Road - QX123-05", "auto", "Glass Orchard", "Lantern Road", "QX123-05"},
        {"QX123-05 - Lantern Road", "auto", "", "Lantern Road", "QX123-05"},
        {"Lantern Road - QX123-05", "auto", "Lantern Road", "QX123-05", ""},
        {"Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", ""},
        {"Lantern Road", "auto", "", "Lantern Road", ""},
        {"Glass Orchard - Lantern Road - Live - Encore", "auto", "Glass Orchard", "Lantern Road - Live - Encore", ""},
        {"QX123-05 - Glass Orchard - Lantern Road - Live", "auto", "Glass Orchard", "Lantern Road - Live", "QX123-05"},
        {"QX-7-12 - Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", "QX-7-12"},
        {"07 - Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", "07"},
        {"123 - Glass Orchard - Lantern Road", "auto", "123", "Glass Orchard - Lantern Road", ""},
        {"07 - Lantern Road", "auto", "07", "Lantern Road", ""},
        {"01. Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", ""},
        {"01. Lantern Road-Glass Orchard", "auto", "Glass Orchard", "Lantern Road", ""},
        {"01. Lantern Road-", "auto", "", "Lantern Road-", ""},
        {"05 Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", ""},
        {"12 Lantern Road", "auto", "", "Lantern Road", ""},
        {"10 Lanterns - Lantern Road", "auto", "10 Lanterns", "Lantern Road", ""},
        {"Glass_Orchard-Lantern_Road", "auto", "", "Glass Orchard-Lantern Road", ""},
        {"Glass_Orchard_-_Lantern_Road", "auto", "Glass_Orchard", "Lantern_Road", ""},
        {"Glass Orchard \u2013 Lantern Road", "auto", "Glass Orchard", "Lantern Road", ""},
        {"Glass Orchard \u2014 Lantern Road", "auto", "", "Glass Orchard \u2014 Lantern Road", ""},  // em dash
        {"Glass Orchard - Lantern Road - Qx123", "auto", "Glass Orchard", "Lantern Road - Qx123", ""},
        {"Lantern Road - Glass Orchard", "Title - Artist", "Glass Orchard", "Lantern Road", ""},
        {"Glass Orchard - Lantern Road - Live", "Artist - Title", "Glass Orchard", "Lantern Road - Live", ""},
        {"Glass Orchard - Lantern Road - Live - QX123-05", "Artist - Title - DiscID", "Glass Orchard", "Lantern Road",
         "Live - QX123-05"},
        {"QX123-05 - Lantern Road", "DiscID - Artist - Title", "", "Lantern Road", "QX123-05"},
        {"QX123-05 - Glass Orchard - Lantern Road", "DiscID - Title - Artist", "Lantern Road", "Glass Orchard",
         "QX123-05"},
        {"01. Lantern Road", "Artist - Title", "", "01. Lantern Road", ""},
        {"Glass_Orchard_Lantern_Road", "Title only", "", "Glass Orchard Lantern Road", ""},
        {"Glass Orchard - Lantern Road", "Title only", "", "Glass Orchard - Lantern Road", ""},
        {"Glass Orchard - Lantern Road", "Genre", "", "", ""},
        {" - ", "auto", "", " - ", ""},
        {"", "auto", "", "", ""},
        {"", "Artist - Title", "", "", ""},
        // Disc-id shapes and track numbers.
        {"qx-123-5 - Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", "qx-123-5"},
        {"Glass Orchard - Lantern Road - 123-05", "auto", "Glass Orchard", "Lantern Road", "123-05"},
        {"Qx123-05 - Lantern Road", "auto", "", "Lantern Road", "Qx123-05"},
        {"QX 123 - Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", "QX 123"},
        {"QX12 - Glass Orchard - Lantern Road", "auto", "QX12", "Glass Orchard - Lantern Road", ""},
        {"3. Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", ""},
        {"10 Lantern Road", "auto", "", "Lantern Road", ""},
        {"007 Glass Orchard - Lantern Road", "auto", "Glass Orchard", "Lantern Road", ""},
        {"1234 Lantern Road", "auto", "", "1234 Lantern Road", ""},
        // Track numbers in other scripts' digits, and names that only look numbered further in.
        {"\u0660\u0667. Lantern Road-Glass Orchard", "auto", "Glass Orchard", "Lantern Road", ""},
        {"\u0661\u0662 Lantern Road", "auto", "", "Lantern Road", ""},
        {" 01. Lantern Road-Glass Orchard", "auto", "", "01. Lantern Road-Glass Orchard", ""},
        {"A01. Lantern Road", "auto", "", "A01. Lantern Road", ""},
        // Names without a hyphen or en dash (no separator to look for).
        {"   ", "auto", "", "   ", ""},
        {" Lantern Road ", "auto", "", "Lantern Road", ""},
        {"QX123\u201405 Lantern Road", "auto", "", "QX123\u201405 Lantern Road", ""},
        {" Lantern Road ", "Artist - Title", "", "Lantern Road", ""},
    };
    for (const auto& c : cases) {
        const NameRecord got = parse_filename(QString::fromUtf8(c.stem), QString::fromUtf8(c.pattern));
        const NameRecord want{QString::fromUtf8(c.artist), QString::fromUtf8(c.title), QString::fromUtf8(c.discid)};
        EXPECT_EQ(got.artist, want.artist) << c.stem << " / " << c.pattern;
        EXPECT_EQ(got.title, want.title) << c.stem << " / " << c.pattern;
        EXPECT_EQ(got.discid, want.discid) << c.stem << " / " << c.pattern;
    }
}

TEST(Names, DiscIdShapes) {
    const std::pair<const char*, bool> cases[] = {
        {"QX123-05", true}, {"QX 123", true},   {"QX123A", true},   {"QX123-5B", true}, {"QX-7-12", true},
        {"QX12-3", true},   {"QX12", false},    {"qx123", true},    {"qx-123-5", true}, {"qx123-567", true},
        {"qx123-5678", false}, {"123-05", true}, {"12-345", false}, {"123", false},     {"07", false},
        {"Qx123-05", true}, {"Qx123", false},   {" QX123-05 ", true}, {"", false},      {"QXABC", false},
        {"QX2222222222222222222222", true},     // 24 characters
        {"QX22222222222222222222222", false},   // 25 characters: too long whatever the shape
    };
    for (const auto& [s, want] : cases) EXPECT_EQ(looks_like_discid(QString::fromUtf8(s)), want) << s;
}

// The hand-written disc-id shapes answer as the regex does: every text of up to seven
// characters over letters of both cases, digits and the three separator characters, then
// longer random texts over the same characters and some that leave the plain set.
TEST(Names, DiscIdShapesAnswerAsTheRegex) {
    const QString chars = QStringLiteral("Ab1 -_");
    int tried = 0, matched = 0;
    const auto check = [&](const QString& s) {
        const bool want = _looks_like_discid_by_regex(s);
        EXPECT_EQ(looks_like_discid(s), want) << s.toStdString();
        ++tried;
        matched += want;
    };
    every_text(chars, 7, check);
    random_texts(12345, 200000, 3, 24, QStringLiteral("ABQXqx0123456789 -_"),
                 QStringLiteral("AQxz0189 -_.\t\u0661\u00e9"), 4, check);
    EXPECT_GT(matched, 500);  // the shapes were reached, not only the early refusals
    EXPECT_GT(tried, 400000);
}

// Names are cut at their separators as the separator regex cuts them: every text of up to
// seven characters over a letter, white space, '-' and '_', then random longer ones, some with
// an en dash or other non-ASCII characters (those go through the regex itself).
TEST(Names, SeparatorCutsAnswerAsTheRegex) {
    const QString chars = QStringLiteral("a -_	");
    int tried = 0, cut = 0;
    const auto check = [&](const QString& s) {
        const QStringList want = s.split(velmora::library::detail::SPLIT_RE());
        EXPECT_EQ(velmora::library::detail::separator_pieces(s), want) << s.toStdString();
        ++tried;
        cut += want.size() > 1;
    };
    every_text(chars, 7, check);
    random_texts(777, 50000, 8, 32, QStringLiteral("ab -_\t"),
                 QStringLiteral("ab -_\t\n\r\v\f\x1c\u2013\u00a0\u3000"), 5, check);
    EXPECT_GT(cut, 10000);
    EXPECT_GT(tried, 100000);
}

// A name's parts are its separator pieces trimmed of white space (0x1C-0x1F among it, which
// does not cut) with the empty ones dropped, for plain and non-ASCII names alike.
TEST(Names, PartsAreTheTrimmedPieces) {
    int tried = 0, several = 0;
    const auto check = [&](const QString& s) {
        QStringList want;
        for (const QString& piece : s.split(velmora::library::detail::SPLIT_RE())) {
            const QString p = velmora::text::strip(piece);
            if (!p.isEmpty()) want << p;
        }
        EXPECT_EQ(velmora::library::detail::separator_parts(s), want) << s.toStdString();
        ++tried;
        several += want.size() > 1;
    };
    every_text(QStringLiteral("a -_\t\x1c"), 7, check);
    random_texts(4242, 50000, 6, 32, QStringLiteral("ab -_\t\x1f"),
                 QStringLiteral("ab -_\t\x1c\u2013\u00a0\u3000\u00e9"), 5, check);
    EXPECT_GT(several, 10000);
    EXPECT_GT(tried, 300000);
}

TEST(Names, PatternChoices) {
    ASSERT_EQ(PATTERNS().size(), 7);
    EXPECT_EQ(PATTERNS().front(), QStringLiteral("auto"));
    EXPECT_EQ(PATTERNS().back(), QStringLiteral("Title only"));
    EXPECT_EQ(PARSER_VERSION, QStringLiteral("5"));
}
}  // namespace VELMORA_UNITY_ID
