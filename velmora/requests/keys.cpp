/*
 * Finds a key change with four regular expressions tried in a fixed order, then cuts the matched
 * words out of the text they came from. find_key works on a normalised copy (plain dashes, a blank
 * before a glued "+") and returns words from that copy, so remove_words has to loosen them again
 * to find them in the original. Both public movers first check the note, so a key already written
 * there wins and nothing is moved. The capture group numbers in the patterns and the switch in
 * find_key have to change together.
 */
#include "velmora/requests/keys.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"

#include <QRegularExpression>

#include <array>

namespace velmora::requests {

namespace {

constexpr QRegularExpression::PatternOptions UNICODE = QRegularExpression::UseUnicodePropertiesOption;
constexpr QRegularExpression::PatternOptions CASELESS = UNICODE | QRegularExpression::CaseInsensitiveOption;

// These values index Patterns::keys and set the order of trial in find_key, so the enum and the
// array must list the patterns in the same order.
enum Which { KEY_W, KEY_A, KEY_B, KEY_C };

struct Patterns {
    // In the order they are tried.
    std::array<QRegularExpression, 4> keys{
        QRegularExpression(key_patterns::KEY_W(), CASELESS), QRegularExpression(key_patterns::KEY_A(), CASELESS),
        QRegularExpression(key_patterns::KEY_B(), CASELESS), QRegularExpression(key_patterns::KEY_C(), CASELESS)};
    // A "+" glued to a word, bracket or parenthesis before a final amount ("Wine+2").
    QRegularExpression glued_plus{QStringLiteral(R"((?<=[A-Za-z)\]])\+(?=\d{1,2}\s*$))"), UNICODE};
    // Anchored at the start because it is run on a captured direction alone; a direction that does
    // not match counts as up.
    QRegularExpression starts_down{QStringLiteral(R"(\A(?:)") + key_patterns::DOWN() + u')', CASELESS};
    // Unanchored, so "semitones" counts through its "tones", while "frets" and "notes" do not.
    QRegularExpression unit{QStringLiteral("keys?|steps?|tones?"), CASELESS};
    QRegularExpression empty_brackets{QStringLiteral(R"(\(\s*\)|\[\s*\])"), UNICODE};
};

// Compiled once per thread on first use; later calls on that thread reuse the same set.
const Patterns& patterns() {
    thread_local const Patterns p;
    return p;
}

// Walks code points, so a digit stored as a surrogate pair is judged whole. Empty text is not a
// number.
bool all_digits(const QString& s) {
    if (s.isEmpty()) return false;
    for (const char32_t c : s.toUcs4()) {
        if (!QChar::isDigit(c)) return false;
    }
    return true;
}

// Only the characters of " )].,!" (or nothing): what may follow a word amount at the end.
bool only_closing(QStringView rest) {
    for (const QChar c : rest) {
        if (!QStringView(u" )].,!").contains(c)) return false;
    }
    return true;
}

QString strip_chars(const QString& s, QStringView chars) {
    qsizetype a = 0, b = s.size();
    while (a < b && chars.contains(s[a])) ++a;
    while (b > a && chars.contains(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// Every occurrence of the words in `s` as typed, with one blank each. The words come from the
// text as find_key reads it (dashes made "-", a blank put before a glued "+"), so a "-" also
// finds an en or em dash, and a blank before "+" may be missing.
QString remove_words(const QString& s, const QString& words) {
    // The pattern is built character by character so that everything but dashes and the blank
    // before "+" is matched literally. "key+2" is read as "key +2", and the optional blank lets
    // those words still find "key+2" in the original.
    QString pattern;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QChar c = words[i];
        if (c == u'-') {
            pattern += QStringLiteral("[\\-\u2013\u2014]");
        } else if (c == u' ' && i + 1 < words.size() && words[i + 1] == u'+') {
            pattern += QStringLiteral(" ?");
        } else {
            pattern += QRegularExpression::escape(QString(c));
        }
    }
    QString out = s;
    return out.replace(QRegularExpression(pattern), QStringLiteral(" "));
}

// The parentheses keep the note readable for key_change: "early slot" and "-2" give "early slot
// (-2)", and KEY_C accepts a sign right after "(" and a number right before ")".
QString with_key_note(const QString& note, const QString& words) {
    return note.isEmpty() ? words : note + QStringLiteral(" (") + words + u')';
}

}  // namespace

const QHash<QString, int>& _NUMS() {
    static const QHash<QString, int> nums{
        {QStringLiteral("one"), 1},   {QStringLiteral("two"), 2},     {QStringLiteral("three"), 3},
        {QStringLiteral("four"), 4},  {QStringLiteral("five"), 5},    {QStringLiteral("six"), 6},
        {QStringLiteral("seven"), 7}, {QStringLiteral("eight"), 8},   {QStringLiteral("nine"), 9},
        {QStringLiteral("ten"), 10},  {QStringLiteral("eleven"), 11}, {QStringLiteral("twelve"), 12},
        {QStringLiteral("a"), 1},     {QStringLiteral("an"), 1},      {QStringLiteral("half"), 1},
    };
    return nums;
}

namespace key_patterns {

// The only piece with a capture group of its own. Another group here, or one in any other piece,
// would shift the numbers find_key reads.
QString N() { return QStringLiteral(R"((\d{1,2}|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|an?|half))"); }
// Optional, and it never scales the amount: "down 2 steps" and "down 2" are both -2.
QString UNIT() {
    return QStringLiteral(R"((?:\s*(?:half[\s-]*)?(?:keys?|steps?|semi[\s-]*tones?|tones?|notes?|frets?|pitch(?:es)?))?)");
}
QString DOWN() { return QStringLiteral(R"((?:down|lower(?:ed)?|minus|drop(?:ped)?|flat|decrease|reduce|deeper))"); }
QString UP() { return QStringLiteral(R"((?:up|raise[ds]?|higher|plus|sharp|increase|bump(?:ed)?))"); }
// Lets filler stand between direction and amount: "lower the key by 3" is read as "lower", the
// filler " the key by", then 3.
QString FILL() { return QStringLiteral(R"((?:\s+(?:it|the\s+key|key|by|me|that|this|song|please|pls))*)"); }

// Two word orders in one pattern: "down a whole step" fills groups 1 and 2, "whole step down"
// fills groups 3 (size) and 4 (direction).
QString KEY_W() {
    return QStringLiteral(R"((?<![\w])(?:()") + DOWN() + u'|' + UP() +
           QStringLiteral(R"()\s+(?:a\s+)?(whole|half)[\s-]*step|(?:a\s+)?(whole|half)[\s-]*step\s+()") + DOWN() +
           u'|' + UP() + QStringLiteral(R"())(?![\w]))");
}
// Group 1 is the direction, group 2 the amount. A leading "take it" belongs to the match so that
// it is removed along with the key. The closing look-ahead stops "down another" from being read as
// "down an".
QString KEY_A() {
    return QStringLiteral(R"((?<![\w])(?:(?:take|bring|put|turn|move|set|knock|key|pitch)\s+(?:it\s+)?)?()") + DOWN() +
           u'|' + UP() + u')' + FILL() + QStringLiteral(R"(\s*)") + N() + UNIT() + QStringLiteral(R"((?![\w]))");
}
// The amount comes first here, so the groups are the reverse of KEY_A: 1 is the amount, 2 the
// direction.
QString KEY_B() {
    return QStringLiteral(R"((?<![\w]))") + N() + UNIT() + QStringLiteral(R"(\s*()") + DOWN() + u'|' + UP() +
           QStringLiteral(R"()(?![\w]))");
}
// The sign must open the text or follow white space or an opening bracket, so the hyphen in
// "Apollo-8" is not a key change.
QString KEY_C() {
    return QStringLiteral(
        "(?:(?<=\\s)|(?<=^)|(?<=[(\\[]))(?:key\\s*)?([+-]|\u2212)\\s?(\\d{1,2})"
        "(?:\\s*(?:keys?|steps?|semitones?))?(?=$|[\\s)\\],.;!])");
}

}  // namespace key_patterns

// An unknown word gives 0, which find_key rejects as out of range.
int _num(const QString& t) {
    if (all_digits(t)) {
        int v = 0;
        for (const char32_t c : t.toUcs4()) {
            v = v * 10 + QChar::digitValue(c);
            if (v > 1000000) break;  // far past any key; keeps the sum in range
        }
        return v;
    }
    return _NUMS().value(text::lower(t), 0);
}

KeyFound find_key(const QString& text, bool strict) {
    const Patterns& p = patterns();
    QString t = text;
    t.replace(QChar(0x2013), u'-').replace(QChar(0x2014), u'-');
    t.replace(p.glued_plus, QStringLiteral(" +"));
    // KEY_W has to come before KEY_A: in "down a whole step" KEY_A would stop at "down a" and
    // answer -1 instead of -2. Only the first match of each pattern is examined, and a "continue"
    // inside the switch moves on to the next pattern.
    for (int which = KEY_W; which <= KEY_C; ++which) {
        const QRegularExpressionMatch m = p.keys[size_t(which)].match(t);
        if (!m.hasMatch()) continue;
        const QStringView rest = QStringView(t).mid(m.capturedEnd(0));
        QString direction;
        int amount = 0;
        switch (which) {
        case KEY_W: {
            // Strict reading leaves step phrases to the later patterns, so "down a half step" at
            // the end of a song text is still read, by KEY_A, as -1.
            if (strict) continue;
            direction = m.captured(1).isEmpty() ? m.captured(4) : m.captured(1);
            const QString size = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
            amount = size.toLower() == QLatin1String("whole") ? 2 : 1;
            break;
        }
        case KEY_A:
            direction = m.captured(1);
            amount = _num(m.captured(2));
            // In a song text a digit amount counts anywhere, but a word amount only at the end:
            // "up one" followed by more title words is left alone.
            if (strict && !all_digits(m.captured(2)) && !only_closing(rest)) continue;
            break;
        case KEY_B:
            amount = _num(m.captured(1));
            direction = m.captured(2);
            // Strict also wants digits here, and either the end of the text or a unit: "2 steps
            // down tonight" passes, "2 down tonight" does not.
            if (strict && !(all_digits(m.captured(1)) && (only_closing(rest) || p.unit.match(m.captured(0)).hasMatch())))
                continue;
            break;
        case KEY_C:
            direction = m.captured(1) == u"+" ? QStringLiteral("up") : QStringLiteral("down");
            amount = _num(m.captured(2));
            break;
        }
        // An amount out of range does not end the search: in "up 20 -2" KEY_A gives 20 and is
        // dropped, then KEY_C finds -2.
        if (amount <= 0 || amount > 12) continue;
        const bool down = p.starts_down.match(direction).hasMatch();
        return KeyFound{down ? -amount : amount, text::strip(m.captured(0))};
    }
    return {};
}

int key_change(const QString& note) { return find_key(note, false).semitones; }

// "Wagon Wheel (down 2)" becomes "Wagon Wheel ( )" once the words are out; the empty brackets and
// spare blanks then go, leaving "Wagon Wheel" and the note "down 2".
std::pair<QString, QString> move_key_to_note(const QString& query, const QString& note) {
    if (key_change(note) != 0) return {query, note};
    const KeyFound k = find_key(query, true);
    if (k.semitones == 0) return {query, note};
    QString q = remove_words(query, k.words);
    q.replace(patterns().empty_brackets, QStringLiteral(" "));
    q = strip_chars(text::split_ws(q).join(u' '), u" -,");
    return {q, with_key_note(note, k.words)};
}

// Reads the name non-strictly, unlike move_key_to_note. Brackets emptied at the end of the name go
// with the final trim: "Sam (down 2)" gives "Sam".
std::pair<QString, QString> key_out_of_name(const QString& name, const QString& note) {
    if (name.isEmpty() || key_change(note) != 0) return {name, note};
    const KeyFound k = find_key(name, false);
    if (k.semitones == 0) return {name, note};
    const QString rest = strip_chars(text::split_ws(remove_words(name, k.words)).join(u' '), u" -,()[]");
    if (rest.isEmpty()) return {name, note};
    return {rest, with_key_note(note, k.words)};
}

}  // namespace velmora::requests
