/*
 * Tests the helpers that turn typed singer names into known ones: tidying one name, finding the
 * closest of tonight's singers and splitting a duet into its singers. Fixed tables of input and
 * expected output pin down the edge cases. The prepared look-up and the one-call form are also
 * both held to a plain reference search over randomly edited names, so a shortcut that loses a
 * match shows up as a difference.
 */
#include "velmora/requests/names.h"

#include "tests/support/gtest_qt.h"
#include "velmora/base/fold.h"
#include "velmora/db/names.h"

#include <QMap>

#include <gtest/gtest.h>

#include <random>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(SingerNames, TidyName) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"  Billy \u00a0 Joe  ", "Billy Joe"},
        {"Billy...", "Billy"},
        {"Billy\u2026", "Billy"},
        {"- Billy:", "Billy"},
        {"...", ""},
        {"Billy.,", "Billy."},
        {"Billy -.", "Billy"},
        {"Billy: Porchlight", "Billy: Porchlight"},
    };
    // In these cases runs of spaces, the no-break space included, shrink to one, and separators go
    // from the ends but stay inside a name. "Billy.," loses its comma and keeps the dot, while
    // "Billy..." and "Billy -." lose every dot.
    for (const auto& [in, out] : cases) EXPECT_EQ(requests::tidy_name(u8(in)), u8(out)) << in;
    EXPECT_EQ(requests::tidy_name(QString()), QString(""));
    EXPECT_EQ(requests::tidy_name(QString(45, u'x')), QString(40, u'x'));
    // A cut that would fall inside a character written as two UTF-16 units keeps it whole.
    const QString emoji = u8("\U0001F3A4");
    // 39 units plus two emoji of two units each make 43. A cut at 40 would split the first emoji,
    // so the expected name runs to 41 units.
    const QString name = QString(39, u'x') + emoji + emoji;
    EXPECT_EQ(requests::tidy_name(name), QString(39, u'x') + emoji);
    // The cut comes last: a cut name may end in a separator.
    EXPECT_EQ(requests::tidy_name(QString(39, u'x') + u8(" Joe")), QString(39, u'x') + u' ');
}

// A match returns the spelling from the list, not the typed one. Without a match the typed text
// comes back untouched, outer spaces included, so callers can't assume a tidied result.
TEST(SingerNames, ClosestSinger) {
    const QStringList tonight = {u8("Farmer John"), u8("Stra\u00dfe Sam"), u8("Ann")};
    struct Case {
        const char* typed;
        QStringList names;
        const char* out;
    };
    const Case cases[] = {
        {"farmer john", tonight, "Farmer John"},
        {"Fatmer John", tonight, "Farmer John"},           // ratio 10/11
        {"STRASSE SAM", tonight, "Stra\u00dfe Sam"},      // full case folding
        {"  Zed Zulu ", tonight, "  Zed Zulu "},          // no one close: as typed
        {"Anne", tonight, "Ann"},                        // 6/7
        {"", tonight, ""},
        {"Sam", {}, "Sam"},
        {"farmer john", {u8("FARMER JOHN"), u8("Farmer John")}, "Farmer John"},  // the later entry
        // Equal ratios: the key greatest in code-point order wins.
        {"abcdefgh", {u8("abcdefgy"), u8("abcdefgx")}, "abcdefgy"},
    };
    for (const Case& c : cases) EXPECT_EQ(requests::closest_singer(u8(c.typed), c.names), u8(c.out)) << c.typed;
}

// The prepared look-up passes names over on their length and letters only: over many typed
// look-alikes (typos, dropped and doubled letters, other capitals) it gives what comparing with
// every name gives.
TEST(SingerNames, PreparedClosestSingerAgreesWithEveryComparison) {
    const QStringList tonight = {u8("Farmer John"), u8("Stra\u00dfe Sam"), u8("Ann"),    u8("Anne Marie"),
                                 u8("Jo"),          u8("Joe"),              u8("Joey B"), u8("DJ Kat"),
                                 u8("Kat"),         u8("Katie"),            u8("Bob & Sue"), u8("Zo\u00eb")};
    // Slow reference search: an exact hit on the folded name wins outright, otherwise the best
    // ratio of at least 0.84 does. "Anne" against "Ann" gives 6/7, about 0.857, and passes; "Jo"
    // against "Joe" gives 4/5 and fails.
    const auto every = [&](const QString& typed) {
        QMap<QString, QString> low;
        // Inserting an existing key replaces its value, so of two names that fold alike the later
        // one stays.
        for (const QString& n : tonight) low.insert(text::casefold(n), n);
        const QString folded = text::casefold(typed);
        if (low.contains(folded)) return low.value(folded);
        QString best_key;
        double best = -1.0;
        for (auto it = low.constBegin(); it != low.constEnd(); ++it) {
            const double r = db::similarity_ratio(it.key(), folded);
            if (r < 0.84) continue;
            // QString's own ordering goes by UTF-16 units, which can differ from code-point order
            // for characters outside the basic plane, hence toUcs4 for the tie.
            if (best < 0 || r > best || (r == best && it.key().toUcs4() > best_key.toUcs4())) {
                best_key = it.key();
                best = r;
            }
        }
        return best < 0 ? typed : low.value(best_key);
    };
    const requests::ClosestSinger prepared(tonight);
    // The fixed seed gives the same typed names on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (const QString& name : tonight) {
        for (int k = 0; k < 200; ++k) {
            // Two rounds in three start from capitals, which can also change the length: "Straße
            // Sam" becomes "STRASSE SAM", one character longer.
            QString typed = k % 3 ? name.toUpper() : name;
            // Zero to two edits. The empty check keeps the modulo below from dividing by zero.
            for (int edits = int(rng() % 3); edits > 0 && !typed.isEmpty(); --edits) {
                const int at = int(rng() % typed.size());
                switch (rng() % 3) {
                    case 0: typed.remove(at, 1); break;
                    case 1: typed.insert(at, typed[at]); break;
                    default: typed[at] = QChar(u'a' + char16_t(rng() % 26)); break;
                }
            }
            EXPECT_EQ(prepared.find(typed), every(typed)) << typed.toStdString();
            EXPECT_EQ(requests::closest_singer(typed, tonight), every(typed)) << typed.toStdString();
        }
    }
}

// An empty list means "not a duet": a single name, a missing partner as in "Sam &", or more than
// four names. "Sandy" shows that "and" inside a word doesn't split it.
TEST(SingerNames, DuetNames) {
    const QStringList sam_susan = {u8("Sam"), u8("Susan")};
    struct Case {
        const char* typed;
        QStringList names;
    };
    const Case cases[] = {
        {"Sam & Susan", sam_susan},   {"Sam and Susan", sam_susan}, {"Sam + Susan", sam_susan},
        {"Sam/Susan", sam_susan},     {"Sam w/ Susan", sam_susan},  {"Sam with Susan", sam_susan},
        {"Sam, Susan", sam_susan},    {"Sam && Susan", sam_susan},  {"SAM AND SUSAN", {u8("SAM"), u8("SUSAN")}},
        {"Sam", {}},                  {"Sandy", {}},                {"Sam &", {}},
        {"Sam - & Susan.", {u8("Sam"), u8("Susan")}},
        {"Sam, Susan, Joe, Ann", {u8("Sam"), u8("Susan"), u8("Joe"), u8("Ann")}},
        {"Sam, Susan, Joe, Ann, Bo", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(requests::duet_names(u8(c.typed)), c.names) << c.typed;
}
}  // namespace VELMORA_UNITY_ID
