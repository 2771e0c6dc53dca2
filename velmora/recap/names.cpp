#include "velmora/recap/names.h"

#include "velmora/base/text.h"
#include "velmora/library/names.h"

#include <QStringList>

namespace velmora::recap {

namespace {

constexpr auto OPTS = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Compiled at first use and then only read; QRegularExpression is safe to share for matching.
QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options) {
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

const QRegularExpression& TRAILING_HYPHENS() {
    static const QRegularExpression re =
        compiled(QStringLiteral(R"((?:\s*-\s*)+$)"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& ARTIST_INVERSION() {
    static const QRegularExpression re = compiled(QRegularExpression::anchoredPattern(QStringLiteral(R"(([^,]+),\s*([^,&+]+))")),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& TITLE_INVERSION() {
    static const QRegularExpression re =
        compiled(QRegularExpression::anchoredPattern(QStringLiteral(R"((.+),\s*(The|A|An))")), OPTS);
    return re;
}

// Trims the characters of `chars` from both ends.
QString strip_chars(const QString& s, const QString& chars) {
    qsizetype b = 0, e = s.size();
    while (b < e && chars.contains(s[b])) ++b;
    while (e > b && chars.contains(s[e - 1])) --e;
    return s.mid(b, e - b);
}

QString collapse(const QString& s) { return text::split_ws(s).join(QLatin1Char(' ')); }

// The file name of a path or address without its folder and last extension.
QString stem_of(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    return text::file_stem(name);
}

}  // namespace

namespace detail {

const QRegularExpression& JUNK() {
    static const QRegularExpression re = compiled(QStringLiteral(R"(
          [(\[][^)\]]*(?:karaoke|mp3\s*\+\s*cdg|instrumental|lyrics?|audio|official|\bhd\b|\bhq\b|\d{3,4}p)[^)\]]*[)\]]
        | \bkaraoke\s+version\b
        | \bkarafun\b
        | \bwith\s+lyrics\b
        | \bkaraoke\s*$
        | \bkaraoke\s+instrumental\b
        | \binstrumental\s*$
        | \blower\s+higher\b
        | \boriginal\s+key\b
        | \b(?:lower|higher)\s+key\b
        | \bfrom\s+\w+(?:\s+\w+)?\s+karaoke\b
        | \b(?:with|without|no)\s+backing\s+vocals\b
        | \s-\s*karaoke\b
        | ^\s*[\w-]+\.(?:cc|com|net|org|io|to)\b\s*-?
        | \bv?\d{3,4}p\b
        | \b\d{5,}\b
    )"),
                                                  OPTS | QRegularExpression::ExtendedPatternSyntaxOption);
    return re;
}

const QRegularExpression& DISC() {
    static const QRegularExpression re = compiled(QStringLiteral(R"(^\s*[a-z]{1,5}\s?\d{3,6}(?:[\s_-]+\d{1,3})?\s*$)"), OPTS);
    return re;
}

const QRegularExpression& DISC_LEAD() {
    static const QRegularExpression re = compiled(QStringLiteral(R"(^\s*[a-z]{1,5}\s?\d{3,6}(?:[\s_-]+\d{1,3})?\s+-\s+)"), OPTS);
    return re;
}

}  // namespace detail

QString _tidy(const QString& s) {
    QString t = s;
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    t.replace(detail::JUNK(), QStringLiteral(" "));
    t = collapse(t);
    t.replace(TRAILING_HYPHENS(), QString());
    return strip_chars(t, QStringLiteral(" -,"));
}

std::pair<QString, QString> clean_song(const QString& artist_in, const QString& title_in, const QString& path) {
    QString artist = text::strip(artist_in);
    QString title = text::strip(title_in);

    // Tags that look unusable: the file name may say more.
    if (!path.isEmpty() && !path.toLower().startsWith(QLatin1String("http")) &&
        (title.size() <= 3 || artist.endsWith(QLatin1Char('-')))) {
        try {
            const library::NameRecord r = library::parse_filename(stem_of(path));
            if (!r.title.isEmpty()) {
                artist = r.artist;
                title = r.title;
            }
        } catch (...) {
            // The tags stay.
        }
    }

    title.remove(detail::DISC_LEAD());

    if (!artist.isEmpty() && detail::DISC().match(artist).hasMatch()) {
        artist.clear();
        const qsizetype at = title.indexOf(QLatin1String(" - "));
        if (at >= 0) {
            artist = text::strip(title.left(at));
            title = text::strip(title.mid(at + 3));
        }
    }

    artist = _tidy(artist);
    title = _tidy(title);
    if (title.isEmpty() && !artist.isEmpty()) std::swap(artist, title);

    if (const auto m = ARTIST_INVERSION().match(artist); m.hasMatch()) {
        const QString last = text::strip(m.captured(1));
        const QString first = text::strip(m.captured(2));
        const qsizetype words = text::split_ws(first).size();
        const bool the_band = first.toLower().startsWith(QLatin1String("the ")) && words > 1;
        if (words <= 3 && !the_band) artist = first + QLatin1Char(' ') + last;
    }
    if (const auto m = TITLE_INVERSION().match(title); m.hasMatch())
        title = m.captured(2) + QLatin1Char(' ') + text::strip(m.captured(1));

    return {artist, title};
}

}  // namespace velmora::recap
