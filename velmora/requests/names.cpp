#include "velmora/requests/names.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/db/names.h"

#include <QMap>
#include <QRegularExpression>

namespace velmora::requests {

namespace {

constexpr double CLOSE_ENOUGH = 0.84;

QString strip_chars(const QString& s, QStringView chars) {
    qsizetype a = 0, b = s.size();
    while (a < b && chars.contains(s[a])) ++a;
    while (b > a && chars.contains(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// The first `n` characters (code points) of `s`; a surrogate pair is never split.
QString first_chars(const QString& s, int n) {
    qsizetype i = 0;
    for (int count = 0; i < s.size() && count < n; ++count) {
        i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    }
    return s.left(i);
}

// Code-point order (QString compares UTF-16 units, which puts U+E000..U+FFFF after the
// characters written as surrogate pairs).
bool code_points_less(const QString& a, const QString& b) {
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

}  // namespace

QString tidy_name(const QString& n) {
    thread_local const QRegularExpression dots(QStringLiteral("[.\u2026]+$"));
    QString s = text::split_ws(n).join(u' ');
    s.remove(dots);
    return first_chars(strip_chars(s, u" -,:;"), NAME_MAX_CHARS);
}

QString closest_singer(const QString& name, const QStringList& singer_names) {
    if (name.isEmpty()) return {};
    QMap<QString, QString> low;
    for (const QString& s : singer_names) low.insert(text::casefold(s), s);
    const QString folded = text::casefold(name);
    const auto same = low.constFind(folded);
    if (same != low.constEnd()) return *same;
    const QString* best_key = nullptr;
    double best = 0.0;
    for (auto it = low.constBegin(); it != low.constEnd(); ++it) {
        const double r = db::similarity_ratio(it.key(), folded);
        if (r < CLOSE_ENOUGH) continue;
        if (!best_key || r > best || (r == best && code_points_less(*best_key, it.key()))) {
            best_key = &it.key();
            best = r;
        }
    }
    return best_key ? low.value(*best_key) : name;
}

QStringList duet_names(const QString& name) {
    thread_local const QRegularExpression duet(QStringLiteral(R"(\s*(?:&|\+|/|,|\band\b|\bw/|\bwith\b)\s*)"),
                                               QRegularExpression::UseUnicodePropertiesOption |
                                                   QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString& piece : name.split(duet)) {
        if (strip_chars(piece, u" -.,").isEmpty()) continue;
        const QString n = tidy_name(piece);
        if (!n.isEmpty()) names << n;
    }
    return names.size() >= 2 && names.size() <= 4 ? names : QStringList{};
}

}  // namespace velmora::requests
