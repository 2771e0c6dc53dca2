#include "velmora/singer_clean/names.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/singer_clean/caps.h"

#include <unicode/uchar.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace velmora::singer_clean {
namespace {

bool is_name_punct(char32_t c) {
    switch (c) {
    case U'.': case U'-': case U'_': case U'\'': case U'\u2019': case U'`':
    case U',': case U'!': case U'?': case U'"': case U'(': case U')':
        return true;
    default:
        return false;
    }
}

bool is_digit_char(char32_t c) {
    const int type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
    return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

bool all_digits(const std::u32string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), is_digit_char);
}

std::u32string ucs4(const QString& s) {
    const QList<uint> v = s.toUcs4();
    return std::u32string(v.begin(), v.end());
}

}  // namespace

bool code_point_less(const QString& a, const QString& b) { return ucs4(a) < ucs4(b); }

QString fold(const QString& name) {
    if (name.isEmpty()) return QString(QLatin1String(""));
    QList<uint> kept;
    for (uint c : text::nfkd(name).toUcs4())
        if (u_getCombiningClass(static_cast<UChar32>(c)) == 0) kept.append(c);
    const QList<uint> folded = text::casefold(QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()),
                                                                kept.size()))
                                   .toUcs4();
    QList<uint> out;
    bool in_run = false;
    for (uint c : folded) {
        if (is_name_punct(c)) {
            if (!in_run) out.append(U' ');
            in_run = true;
        } else {
            out.append(c);
            in_run = false;
        }
    }
    const QString spaced = QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
    return text::split_ws(spaced).join(QLatin1Char(' '));
}

namespace {

// The bounded distance over code points, with rows kept per thread between calls.
int distance_u32(const std::u32string& a, const std::u32string& b, int limit) {
    const auto la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
    if (std::abs(la - lb) > limit) return limit + 1;
    thread_local std::vector<int> before_last, last, current;
    before_last.assign(lb + 1, 0);
    last.resize(lb + 1);
    current.assign(lb + 1, 0);
    for (int j = 0; j <= lb; ++j) last[j] = j;
    bool have_before = false;
    for (int i = 1; i <= la; ++i) {
        current[0] = i;
        int row_min = i;
        for (int j = 1; j <= lb; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({last[j] + 1, current[j - 1] + 1, last[j - 1] + cost});
            if (have_before && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before_last[j - 2] + 1);
            row_min = std::min(row_min, current[j]);
        }
        if (row_min > limit) return limit + 1;
        std::swap(before_last, last);
        std::swap(last, current);
        have_before = true;
    }
    return last[lb];
}

// A fold key with what the typo rule reads of it.
struct Key {
    std::u32string cps;
    QString text;
    std::vector<std::u32string> words;
    quint64 chars = 0;                  // a 64-bit sketch of the characters it holds
    std::array<quint8, 32> counts{};    // how often each of 32 character classes occurs
};

// At most `most` characters of one key are missing from the other, counted with repeats over
// the 32 classes: an edit adds or removes at most one character each way, so keys within two
// edits always pass.
bool within_counts(const Key& a, const Key& b, int most) {
    int more = 0, fewer = 0;
    for (size_t i = 0; i < a.counts.size(); ++i) {
        const int d = int(a.counts[i]) - int(b.counts[i]);
        if (d > 0) more += d; else fewer -= d;
    }
    return more <= most && fewer <= most;
}

Key key_of(const QString& key) {
    Key k;
    k.cps = ucs4(key);
    k.text = key;
    for (const QString& w : text::split_ws(key)) k.words.push_back(ucs4(w));
    for (char32_t c : k.cps) {
        k.chars |= quint64(1) << (c % 64);
        quint8& n = k.counts[c % 32];
        if (n < 255) ++n;
    }
    return k;
}

bool probably_same(const Key& a, const Key& b) {
    if (a.cps == b.cps) return false;
    if (a.words.size() != b.words.size()) return false;
    for (size_t i = 0; i < a.words.size(); ++i) {
        const std::u32string& x = a.words[i];
        const std::u32string& y = b.words[i];
        if (x == y) continue;
        if (x.size() <= 2 || y.size() <= 2 || all_digits(x) || all_digits(y)) return false;
    }
    const auto n = static_cast<int>(std::min(a.cps.size(), b.cps.size()));
    if (n < 5) return false;
    const int allowed = n < 9 ? 1 : 2;
    if (distance_u32(a.cps, b.cps, allowed) > allowed) return false;
    return a.cps.front() == b.cps.front();
}

}  // namespace

int _distance(const QString& a, const QString& b, int limit) { return distance_u32(ucs4(a), ucs4(b), limit); }

bool _probably_same(const QString& a, const QString& b) { return probably_same(key_of(a), key_of(b)); }

RankKey _rank(const SingerRow& s) {
    return {s.sung, s.last_sung.value_or(QString()), s.name == nice_caps(s.name), s.name != text::lower(s.name)};
}

QList<LookalikeGroup> find_lookalikes(const QList<SingerRow>& rows, const QSet<qint64>& busy) {
    // Fold keys in order of first appearance, each with its rows in their order.
    QStringList order;
    QHash<QString, QList<SingerRow>> by_key;
    for (const SingerRow& r : rows) {
        if (busy.contains(r.id)) continue;
        const QString key = fold(r.name);
        auto it = by_key.find(key);
        if (it == by_key.end()) {
            order.append(key);
            it = by_key.insert(key, {});
        }
        it->append(r);
    }
    auto best_first = [](QList<SingerRow> members) {
        std::stable_sort(members.begin(), members.end(),
                         [](const SingerRow& x, const SingerRow& y) { return _rank(x) > _rank(y); });
        return members;
    };

    QList<LookalikeGroup> groups;
    for (const QString& key : order) {
        const QList<SingerRow>& members = by_key[key];
        if (!key.isEmpty() && members.size() >= 2) groups.append({best_first(members), true});
    }

    // Typo pairs: only keys with the same first character, and lengths at most 2 apart. Two cheap
    // necessary conditions run before the typo rule: the same number of words (its own first
    // test) and at most two characters that one key has and the other lacks (an edit changes at
    // most one each way, and the rule allows two edits at most), read from a 64-bit sketch of
    // each key's characters. Pairs run in the same order as without them.
    std::vector<Key> keys;
    for (const QString& key : order)
        if (!key.isEmpty()) keys.push_back(key_of(key));
    std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) { return x.cps < y.cps; });
    std::vector<size_t> js;
    for (size_t start = 0; start < keys.size();) {
        size_t end = start;
        while (end < keys.size() && keys[end].cps.front() == keys[start].cps.front()) ++end;
        // The bucket's keys by (words, length), each list in key order.
        QHash<QPair<qsizetype, qsizetype>, std::vector<size_t>> by_shape;
        for (size_t i = start; i < end; ++i) by_shape[{qsizetype(keys[i].words.size()), qsizetype(keys[i].cps.size())}].push_back(i);
        for (size_t i = start; i < end; ++i) {
            const Key& a = keys[i];
            js.clear();
            for (qsizetype len = qsizetype(a.cps.size()) - 2; len <= qsizetype(a.cps.size()) + 2; ++len) {
                auto it = by_shape.constFind({qsizetype(a.words.size()), len});
                if (it == by_shape.constEnd()) continue;
                for (size_t j : *it) {
                    if (j <= i) continue;
                    const quint64 other = keys[j].chars;
                    if (std::popcount(a.chars & ~other) > 2 || std::popcount(other & ~a.chars) > 2) continue;
                    if (!within_counts(a, keys[j], 2)) continue;
                    js.push_back(j);
                }
            }
            std::sort(js.begin(), js.end());
            for (size_t j : js) {
                const Key& b = keys[j];
                if (!probably_same(a, b)) continue;
                groups.append({best_first(by_key[a.text] + by_key[b.text]), false});
            }
        }
        start = end;
    }

    std::stable_sort(groups.begin(), groups.end(), [](const LookalikeGroup& x, const LookalikeGroup& y) {
        if (x.sure != y.sure) return x.sure;
        return code_point_less(text::casefold(x.members.first().name), text::casefold(y.members.first().name));
    });
    return groups;
}

}  // namespace velmora::singer_clean
