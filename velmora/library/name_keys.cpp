/*
 * Reduces titles, file names and disc ids to forms that can be compared despite differences in
 * spelling. _title_key gives a text to be tested for equality, _name_pairs lists the artist and
 * title readings of a row, and _disc_bonus grades the disc from the strongest evidence to the
 * weakest. The three do not call one another; a caller combines their results into a score. The
 * shared patterns and the word table are built on first use and only read afterwards.
 */
#include "velmora/library/name_keys.h"

#include "velmora/base/fold.h"
#include "velmora/library/names.h"
#include "velmora/base/text.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace velmora::library {

namespace {

using Re = QRegularExpression;
// Makes \b and \d follow Unicode, so an accented letter counts as part of a word and not as its
// edge.
constexpr auto RE_OPTIONS = Re::UseUnicodePropertiesOption;

// Compiled at once, so that threads that share the pattern afterwards only read it.
Re compiled(const QString& pattern) {
    Re re(pattern, RE_OPTIONS);
    re.optimize();
    return re;
}

// Junk words standing alone in a folded title; "mp3" and "cdg" count only inside brackets.
const Re& LOOSE_JUNK() {
    static const Re re = compiled(QStringLiteral("\\b(karaoke|instrumental|vocal|version|with lyrics)\\b"));
    return re;
}

// Brand letters and catalogue number at the start of a lower-cased disc id.
const Re& DISC_SPLIT() {
    // There is no end anchor, so a track suffix is left out: "abc1234-05" gives "abc" and "1234".
    static const Re re = compiled(QStringLiteral("^([a-z]{1,8})[ _-]?(\\d{3,})"));
    return re;
}

bool all_digits(const QString& s) {
    // Empty text must give false: _name_pairs passes a null string as the part after the last one.
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

bool ascii_letters(const QString& s, qsizetype least, qsizetype most) {
    return s.size() >= least && s.size() <= most && std::all_of(s.begin(), s.end(), [](QChar c) {
               return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
           });
}

// The file name without folders and extension: "Avery Lane - Hold Me" of "D:\\K\\Avery Lane - Hold Me.zip".
QString bare_name(const QString& path) {
    // With no separator both searches give -1, and the cut starts at 0, keeping the whole text.
    QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1);
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0) name.truncate(dot);
    return name;
}

}  // namespace

namespace detail {
const QHash<QString, QString>& TITLE_SAME() {
    // Keys are single folded words, while a value may be several. Values are not looked up again,
    // so each must already be in its final form.
    static const QHash<QString, QString> map{
        {QStringLiteral("u"), QStringLiteral("you")},          {QStringLiteral("ur"), QStringLiteral("your")},
        {QStringLiteral("r"), QStringLiteral("are")},          {QStringLiteral("n"), QStringLiteral("and")},
        {QStringLiteral("til"), QStringLiteral("till")},       {QStringLiteral("tho"), QStringLiteral("though")},
        {QStringLiteral("thru"), QStringLiteral("through")},   {QStringLiteral("nite"), QStringLiteral("night")},
        {QStringLiteral("luv"), QStringLiteral("love")},       {QStringLiteral("cuz"), QStringLiteral("because")},
        {QStringLiteral("cause"), QStringLiteral("because")},  {QStringLiteral("gonna"), QStringLiteral("going to")},
        {QStringLiteral("wanna"), QStringLiteral("want to")},  {QStringLiteral("gotta"), QStringLiteral("got to")},
        {QStringLiteral("ok"), QStringLiteral("okay")},
    };
    return map;
}
}  // namespace detail

QString _title_key(const QString& t) {
    if (t.isEmpty()) return {};
    QString key = text::normalize_text(QString(t).remove(text::detail::TITLE_JUNK()));
    // Runs before the split because "with lyrics" spans two words. The space put in keeps the
    // neighbours apart, and split_ws drops the surplus.
    key.replace(LOOSE_JUNK(), QStringLiteral(" "));
    const QHash<QString, QString>& same = detail::TITLE_SAME();
    QStringList words = text::split_ws(key);
    for (QString& w : words)
        if (auto it = same.constFind(w); it != same.constEnd()) w = *it;
    return words.join(QLatin1Char(' '));
}

QList<NamePair> _name_pairs(const LibraryRow& row) {
    // The stored reading must stay first: _best_match gives index 0 a small extra score.
    QList<NamePair> pairs{{row.artist, row.title}, {row.title, row.artist}};

    QString name = bare_name(row.path);
    // Only a name without spaces has its underscores read as spaces: "Avery_Lane_-_Hold_Me"
    // becomes "Avery Lane - Hold Me", which SPLIT_RE can cut.
    if (!name.contains(QLatin1Char(' '))) name.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList parts;
    for (const QString& piece : name.split(detail::SPLIT_RE())) {
        QString p = text::strip(piece);
        if (!p.isEmpty()) parts << p;
    }
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        // Looks ahead in parts, not kept, because the number that marks a brand code is itself
        // dropped. "ABC - 1234 - Avery Lane - Hold Me" loses "ABC" and "1234" and keeps the last
        // two.
        const QString next = i + 1 < parts.size() ? parts[i + 1] : QString();
        const bool brand_code = ascii_letters(p, 2, 4) && all_digits(next);
        if (looks_like_discid(p) || all_digits(p) || brand_code) continue;
        kept << p;
    }
    if (kept.size() == 2) pairs << NamePair{kept[0], kept[1]} << NamePair{kept[1], kept[0]};
    return pairs;
}

double _disc_bonus(const QString& discid, const LibraryRow& row) {
    const QString wanted = text::lower(text::strip(discid));
    if (wanted.isEmpty()) return 0.0;
    const QString have = text::lower(text::strip(row.discid));
    // Plain equality comes first, so ids without the brand and number shape can still earn 1.0;
    // they get nothing from the steps below.
    if (!have.isEmpty() && have == wanted) return 1.0;
    const QRegularExpressionMatch m = DISC_SPLIT().match(wanted);
    if (!m.hasMatch()) return 0.0;
    // Letters a-z and digits only, escaped all the same.
    const QString brand = Re::escape(m.captured(1));
    const QString number = Re::escape(m.captured(2));
    const QString path = text::lower(row.path);

    // The guards on both sides stop partial hits: wanted "abc1234" finds "abc-1234" in the path,
    // but not "xabc1234" or "abc12345". The path is already lower-cased, so a-z is enough.
    const Re same_disc_in_path(QStringLiteral("(?<![a-z0-9])%1[ _-]?%2(?!\\d)").arg(brand, number), RE_OPTIONS);
    const Re same_disc_in_id(QStringLiteral("^%1[ _-]?%2(?!\\d)").arg(brand, number), RE_OPTIONS);
    if (same_disc_in_path.match(path).hasMatch() || (!have.isEmpty() && same_disc_in_id.match(have).hasMatch()))
        return 0.8;

    // The brand must be followed by a digit, a separator, "(" or the end, so "abc" is found in
    // "abc 99" but not in "abcde".
    const Re same_brand_in_path(QStringLiteral("(?<![a-z])%1(?:[ _-]?\\d|[ _(-]|$)").arg(brand), RE_OPTIONS);
    if (same_brand_in_path.match(path).hasMatch() || (!have.isEmpty() && have.startsWith(m.captured(1))))
        return 0.3;
    return 0.0;
}

}  // namespace velmora::library
