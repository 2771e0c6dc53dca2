#include "velmora/base/text.h"
#include "velmora/songbook/common.h"
#include "velmora/songbook/form_link.h"
#include "velmora/songbook/songbook.h"

#include <QUrl>

namespace velmora::songbook {

// The environment is read once, at first use, so a later change has no effect. A missing or blank
// variable gives the default host.
const QString& FORM_HOST() {
    static const QString host = [] {
        QString h = qEnvironmentVariable("VELMORA_FORMS_HOST").trimmed().toLower();
        return h.isEmpty() ? QStringLiteral("docs.google.com") : h;
    }();
    return host;
}

namespace detail {

std::optional<UrlParts> split_url(const QString& url) {
    // RFC 3986, appendix B; the scheme only counts when it is a scheme's letters.
    static const QRegularExpression generic(QStringLiteral("^(?:([^:/?#]+):)?(?://([^/?#]*))?([^?#]*)(?:\\?([^#]*))?(?:#(.*))?$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression scheme_re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    QString rest = url;
    UrlParts parts;
    QRegularExpressionMatch m = generic.match(rest);
    // "1a:b/c" would give the scheme "1a", which starts with a digit, so the whole text becomes
    // the path instead.
    if (m.capturedStart(1) >= 0 && !scheme_re.match(m.captured(1)).hasMatch()) {
        // Not a scheme: read the whole text as a relative reference.
        static const QRegularExpression relative(QStringLiteral("^(?://([^/?#]*))?([^?#]*)(?:\\?([^#]*))?(?:#(.*))?$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
        QRegularExpressionMatch r = relative.match(rest);
        parts.netloc = r.captured(1);
        parts.has_netloc = r.capturedStart(1) >= 0;
        parts.path = r.captured(2);
        parts.query = r.captured(3);
        parts.fragment = r.captured(4);
    } else {
        parts.scheme = m.captured(1);
        parts.netloc = m.captured(2);
        parts.has_netloc = m.capturedStart(2) >= 0;
        parts.path = m.captured(3);
        parts.query = m.captured(4);
        parts.fragment = m.captured(5);
    }
    // A network location with one square bracket and not the other cannot be an address.
    if (parts.netloc.contains(QLatin1Char('[')) != parts.netloc.contains(QLatin1Char(']'))) return std::nullopt;
    return parts;
}

}  // namespace detail

// Never refuses a link: what it can't improve comes back with only its white space and outer
// quotes or angle brackets removed. White space goes from the middle too, which joins a link
// broken over two lines.
QString clean_form_url(const QString& url) {
    QString s;
    s.reserve(url.size());
    for (QChar c : url)
        if (!text::is_space(c.unicode())) s += c;
    auto edge = [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') || c == QLatin1Char('>');
    };
    qsizetype a = 0, b = s.size();
    while (a < b && edge(s.at(a))) ++a;
    while (b > a && edge(s.at(b - 1))) --b;
    s = s.mid(a, b - a);
    if (s.isEmpty()) return QString();

    if (s.startsWith(QLatin1String("http://")))
        s = QStringLiteral("https://") + s.mid(7);
    else if (!s.startsWith(QLatin1String("https://")) &&
             (s.startsWith(FORM_HOST() + QLatin1Char('/')) || s.startsWith(SHORT_LINK_HOST + QLatin1Char('/'))))
        s = QStringLiteral("https://") + s;

    const std::optional<detail::UrlParts> parts = detail::split_url(s);
    if (!parts || parts->netloc != FORM_HOST()) return s;
    // Turns an editor's link into the one singers open: "/forms/u/1/d/abc/edit" becomes
    // "/forms/d/abc/viewform". The "(?!e/)" leaves links of the "/d/e/" kind alone.
    static const QRegularExpression edit_page =
        detail::unicode_re(QStringLiteral("^(/forms(?:/u/\\d+)?/d/(?!e/)[^/]+)/(edit|prefill)\\b"));
    const QRegularExpressionMatch m = edit_page.match(parts->path);
    if (!m.hasMatch()) return s;
    static const QRegularExpression account = detail::unicode_re(QStringLiteral("/u/\\d+"));
    QString path = m.captured(1);
    path.remove(account);
    QString out = QStringLiteral("https://") + parts->netloc + path + QStringLiteral("/viewform");
    // Only a prefill link keeps its query, since that holds the filled-in answers; an edit link's
    // query and any fragment are dropped.
    if (m.captured(2) == QLatin1String("prefill") && !parts->query.isEmpty()) out += QLatin1Char('?') + parts->query;
    return out;
}

// Expects a link from clean_form_url. An empty one is no problem, as the form is optional. The
// spreadsheet test comes first because such a link would also fail the next test and get its less
// helpful message.
QString form_problem(const QString& url) {
    if (url.isEmpty()) return QString();
    if (url.contains(FORM_HOST() + QStringLiteral("/spreadsheets/")))
        return QStringLiteral(
            "That's the responses spreadsheet. Paste the FORM link instead: open the form in Google Forms, click Send, "
            "then the link icon, and copy that link. Or leave the box empty.");
    if (!url.startsWith(QStringLiteral("https://") + FORM_HOST() + QStringLiteral("/forms/")) &&
        !url.startsWith(QStringLiteral("https://") + SHORT_LINK_HOST + QLatin1Char('/')))
        return QStringLiteral("That doesn't look like a Google Forms link. It should start with %1/forms/ or %2/. "
                              "If you're not sure, leave it empty - the songbook works without it.")
            .arg(FORM_HOST(), SHORT_LINK_HOST);
    if (detail::code_points(url) > 2000)
        return QStringLiteral("That sign-up link is too long. Use the form's short %1 link instead (in the form "
                              "editor: Send, then the link icon).")
            .arg(SHORT_LINK_HOST);
    return QString();
}

namespace detail {

// The plus signs must be replaced before the escapes are decoded, so an escaped plus survives:
// "a+b%2Bc" gives "a b+c".
QString form_decode(const QString& s) {
    QString plus = s;
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(plus.toUtf8());
}

}  // namespace detail

// Looks for the whole word SONG, in capitals, in the values only: "entry.5=SONG+-+Name" counts,
// "entry.5=Song" doesn't. Splitting before decoding keeps an escaped "&" or "=" inside its value.
bool form_prefills_song(const QString& url) {
    const std::optional<detail::UrlParts> parts = detail::split_url(url);
    if (!parts) return false;
    static const QRegularExpression song = detail::unicode_re(QStringLiteral("\\bSONG\\b"));
    for (const QString& pair : parts->query.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0 || eq == pair.size() - 1) continue;
        if (song.match(detail::form_decode(pair.mid(eq + 1))).hasMatch()) return true;
    }
    return false;
}

}  // namespace velmora::songbook
