#include "velmora/library/names.h"

#include "velmora/base/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora::library {
namespace {

using Re = QRegularExpression;
constexpr auto RE_OPTIONS = Re::UseUnicodePropertiesOption;

const Re& DISC_RE() {
    static const Re re(QStringLiteral(
                           "^(?:[A-Z]{2,8}[ _-]?(?:\\d{3,}[A-Z]?(?:[-_ ]?\\d{1,3}[A-Z]?)?|\\d{1,2}[A-Z]?[-_]\\d{1,3}[A-Z]?)"
                           "|[a-z]{2,8}[_-]?\\d{3,}(?:[-_]\\d{1,3})?|\\d{3,}[-_]\\d{1,3}|[A-Za-z]{2,8}\\d{3,}[-_]\\d{1,3}[A-Za-z]?)$"),
                       RE_OPTIONS);
    return re;
}
const Re& TRACK_DOT() {
    static const Re re(QStringLiteral("^(\\d{1,3})\\.\\s*(\\S.*)$"), RE_OPTIONS);
    return re;
}
const Re& TRACK_SPACE() {
    static const Re re(QStringLiteral("^(\\d{1,3})\\s+(?!-)(\\S.*)$"), RE_OPTIONS);
    return re;
}

const QString SEP = QStringLiteral(" - ");

using detail::SPLIT_RE;

bool has_separator(const QString& s) { return SPLIT_RE().match(s).hasMatch(); }

// The stem cut at every separator, pieces trimmed, empty pieces dropped.
QStringList split_parts(const QString& stem) {
    QStringList parts;
    for (const QString& piece : stem.split(SPLIT_RE())) {
        QString p = text::strip(piece);
        if (!p.isEmpty()) parts << p;
    }
    return parts;
}

bool one_or_two_digits(const QString& s) {
    return (s.size() == 1 || s.size() == 2) && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

QString join_from(const QStringList& parts, qsizetype from, qsizetype to = -1) {
    return (to < 0 ? parts.mid(from) : parts.mid(from, to - from)).join(SEP);
}

NameRecord parse_auto(const QStringList& parts) {
    const qsizetype n = parts.size();
    if (n >= 3 && (looks_like_discid(parts[0]) || one_or_two_digits(parts[0])))
        return {parts[1], join_from(parts, 2), parts[0]};
    if (n >= 3 && looks_like_discid(parts[n - 1])) return {parts[0], join_from(parts, 1, n - 1), parts[n - 1]};
    if (n == 2 && looks_like_discid(parts[0])) return {QString(), parts[1], parts[0]};
    if (n >= 2) return {parts[0], join_from(parts, 1), QString()};
    return {QString(), parts[0], QString()};
}

}  // namespace

namespace detail {
const QRegularExpression& SPLIT_RE() {
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("\\s+-\\s+|\\s*_-_\\s*|\\s+\u2013\\s+"), RE_OPTIONS);
        r.optimize();  // compiled before any thread shares it
        return r;
    }();
    return re;
}
}  // namespace detail

const QStringList& PATTERNS() {
    static const QStringList p{QStringLiteral("auto"),          QStringLiteral("DiscID - Artist - Title"),
                               QStringLiteral("DiscID - Title - Artist"), QStringLiteral("Artist - Title"),
                               QStringLiteral("Title - Artist"), QStringLiteral("Artist - Title - DiscID"),
                               QStringLiteral("Title only")};
    return p;
}

bool looks_like_discid(const QString& s) {
    const QString t = text::strip(s);
    if (t.isEmpty() || t.size() > 24) return false;
    if (std::none_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); })) return false;
    return DISC_RE().match(t).hasMatch();
}

NameRecord parse_filename(const QString& stem, const QString& pattern) {
    if (pattern != QLatin1String("auto")) return _parse_filename(stem, pattern);
    QString s = stem;
    // Both track forms start with a digit: a name starting with any other ASCII character
    // skips the two matches.
    const bool may_have_track = !s.isEmpty() && (s[0].unicode() >= 0x80 || (s[0] >= u'0' && s[0] <= u'9'));
    if (!may_have_track) return _parse_filename(s, pattern);
    if (auto m = TRACK_DOT().match(s); m.hasMatch()) {
        const QString rest = m.captured(2);
        if (!has_separator(rest) && rest.count(QLatin1Char('-')) == 1) {
            // "01. Title-Artist": the title comes first in this form.
            const qsizetype cut = rest.indexOf(QLatin1Char('-'));
            QString title = text::strip(rest.left(cut));
            QString artist = text::strip(rest.mid(cut + 1));
            if (!title.isEmpty() && !artist.isEmpty()) return {artist, title, QString()};
        }
        s = rest;
    } else if (auto m2 = TRACK_SPACE().match(s); m2.hasMatch()) {
        if (m2.captured(1).startsWith(QLatin1Char('0')) || !has_separator(s)) s = m2.captured(2);
    }
    return _parse_filename(s, pattern);
}

NameRecord _parse_filename(const QString& stem_in, const QString& pattern) {
    QString stem = stem_in;
    if (!stem.contains(QLatin1Char(' ')) && stem.contains(QLatin1Char('_')) && !stem.contains(QLatin1String("_-_")))
        stem.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QStringList parts = split_parts(stem);
    if (parts.isEmpty()) return {QString(), stem, QString()};
    if (pattern == QLatin1String("auto")) return parse_auto(parts);
    if (pattern == QLatin1String("Title only")) return {QString(), stem, QString()};

    QStringList fields;
    for (const QString& f : pattern.split(QLatin1Char('-'))) fields << text::strip(f).toLower();
    if (parts.size() < fields.size()) return _parse_filename(stem, QStringLiteral("auto"));
    QStringList taken = parts;
    if (taken.size() > fields.size()) {
        const qsizetype last = fields.size() - 1;
        taken = parts.mid(0, last);
        taken << join_from(parts, last);
    }
    NameRecord r;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i] == QLatin1String("artist")) r.artist = taken[i];
        else if (fields[i] == QLatin1String("title")) r.title = taken[i];
        else if (fields[i] == QLatin1String("discid")) r.discid = taken[i];
    }
    return r;
}

}  // namespace velmora::library
