/*
 * Prepares what a songbook consists of: a web address, a look and a clean song list, plus a hash
 * that shows when any of it changed. Songs come from the database, are tidied, sorted and stripped
 * of duplicates, and then go with the other settings into one JSON text that is hashed. The fixed
 * tables and patterns are built on first use and shared from then on.
 */
#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/db/connection.h"
#include "velmora/songbook/common.h"
#include "velmora/songbook/songbook.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCryptographicHash>

#include <algorithm>

namespace velmora::songbook {

namespace detail {

// A pair of surrogates is taken whole, so the cut never splits a character: with n = 2, a letter
// followed by an emoji gives three UTF-16 units. A lone surrogate counts as one.
QString left_code_points(const QString& s, qsizetype n) {
    qsizetype units = 0;
    qsizetype count = 0;
    while (units < s.size() && count < n) {
        units += (s.at(units).isHighSurrogate() && units + 1 < s.size() && s.at(units + 1).isLowSurrogate()) ? 2 : 1;
        ++count;
    }
    return units >= s.size() ? s : s.left(units);
}

qsizetype code_points(const QString& s) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++count)
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
    return count;
}

QRegularExpression unicode_re(const QString& pattern, bool ignore_case) {
    QRegularExpression::PatternOptions opts = QRegularExpression::UseUnicodePropertiesOption;
    if (ignore_case) opts |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, opts);
    re.optimize();
    return re;
}

}  // namespace detail

// One character, then 1 to 38, then one more gives the 3 to 40 in slug_problem's message. "ab"
// fails, "a-b" passes, and a dash at either end fails.
const QRegularExpression& SLUG_RE() {
    // "\z" is the end of the text ("$" would also let a line break after a usable name pass).
    static const QRegularExpression re(QStringLiteral("^[a-z0-9](?:[a-z0-9-]{1,38}[a-z0-9])\\z"),
                                       QRegularExpression::DontCaptureOption);
    return re;
}

const QSet<QString>& RESERVED() {
    static const QSet<QString> words{
        QStringLiteral("admin"),   QStringLiteral("api"),   QStringLiteral("app"),     QStringLiteral("guides"),
        QStringLiteral("help"),    QStringLiteral("host"),  QStringLiteral("songs"),   QStringLiteral("studio"),
        QStringLiteral("support"), QStringLiteral("test"),  QStringLiteral("velmora"), QStringLiteral("www")};
    return words;
}

// Each pair is the key found in the settings, then the name to show. THEME_KEYS is built from this
// list, so a look added here is also accepted by theme_of.
const QList<QPair<QString, QString>>& THEMES() {
    static const QList<QPair<QString, QString>> looks{
        {QStringLiteral("velmora"), QStringLiteral("Velmora Gold")}, {QStringLiteral("neon"), QStringLiteral("Neon Night")},
        {QStringLiteral("ocean"), QStringLiteral("Ocean Blue")},     {QStringLiteral("emerald"), QStringLiteral("Emerald")},
        {QStringLiteral("crimson"), QStringLiteral("Crimson")},      {QStringLiteral("violet"), QStringLiteral("Violet Lights")},
        {QStringLiteral("sunset"), QStringLiteral("Sunset")},        {QStringLiteral("silver"), QStringLiteral("Silver")}};
    return looks;
}

const QSet<QString>& THEME_KEYS() {
    static const QSet<QString> keys = [] {
        QSet<QString> k;
        for (const auto& look : THEMES()) k.insert(look.first);
        return k;
    }();
    return keys;
}

namespace {

QString strip_dashes(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == QLatin1Char('-')) ++a;
    while (b > a && s.at(b - 1) == QLatin1Char('-')) --b;
    return s.mid(a, b - a);
}

// White space runs (the program's Unicode set) become one blank; none at the ends.
QString collapse_ws(const QString& s) { return text::split_ws(s).join(QLatin1Char(' ')); }

}  // namespace

// "Zoë's Café!" becomes "zoes-cafe": NFKD parts the accents from their letters, the ASCII filter
// drops them, and the apostrophe goes before other runs turn into dashes, or "zoe-s" would come
// out. A name without ASCII letters or digits gives an empty text, so the result still needs
// slug_problem.
QString slugify(const QString& name) {
    const QString decomposed = text::nfkd(name);
    QString ascii;
    ascii.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.unicode() < 0x80) ascii += c.toLower();
    ascii.remove(QLatin1Char('\''));
    static const QRegularExpression runs(QStringLiteral("[^a-z0-9]+"));
    QString slug = strip_dashes(ascii.replace(runs, QStringLiteral("-")));
    // Cutting at 40 can leave a dash at the end, hence the second strip.
    return strip_dashes(slug.left(40));
}

// An empty result means the address is usable. The shape is tested before the reserved words, so
// only lowercase text reaches that exact lookup.
QString slug_problem(const QString& slug) {
    if (slug.isEmpty()) return QStringLiteral("Pick a web address for your songbook.");
    if (!SLUG_RE().match(slug).hasMatch())
        return QStringLiteral(
            "Use 3-40 lowercase letters, numbers or dashes (no spaces), starting and ending with a letter or number.");
    if (RESERVED().contains(slug)) return QStringLiteral("That name is reserved. Try something like your show or KJ name.");
    return QString();
}

// Reads through the given connection, or opens its own for the call when `con` is null. The result
// is ordered by folded artist, then title, with one entry for each pair: "ABBA / Waterloo" and
// "Abba / WATERLOO" are one song, spelled as in the row read first.
SongList collect_songs(SQLite::Database* con) {
    struct Row {
        std::string key_artist, key_title;  // folded, UTF-8: byte order is code-point order
        Song song;
    };
    std::vector<Row> rows;
    auto read = [&rows](SQLite::Database& db) {
        SQLite::Statement q(db, "SELECT artist, title FROM songs WHERE title IS NOT NULL AND trim(title) != ''");
        while (q.executeStep()) {
            auto cell = [&q](int i) {
                const SQLite::Column c = q.getColumn(i);
                return c.isNull() ? QString() : QString::fromUtf8(c.getText());
            };
            rows.push_back({{}, {}, {cell(0), cell(1)}});
        }
    };
    if (con) {
        read(*con);
    } else {
        std::unique_ptr<SQLite::Database> own = db::connect();
        read(*own);  // a failure leaves `own` to close the connection on the way out
    }

    std::vector<Row> kept;
    kept.reserve(rows.size());
    for (Row& r : rows) {
        // The cut comes before the keys are made, so titles that differ only after 120 characters
        // count as equal.
        QString artist = detail::left_code_points(collapse_ws(r.song.first), 120);
        QString title = detail::left_code_points(collapse_ws(r.song.second), 120);
        // SQL's trim removes only blanks, so a title made of tabs gets this far and is dropped
        // here.
        if (title.isEmpty()) continue;
        // The keys must be made before the texts are moved away; a braced list is evaluated from
        // left to right, which keeps that order.
        kept.push_back({text::casefold(artist).toStdString(), text::casefold(title).toStdString(),
                        {std::move(artist), std::move(title)}});
    }
    // Frees the raw rows before the sort; clear() alone would keep their memory.
    rows.clear();
    rows.shrink_to_fit();
    // A stable sort keeps rows of the same key in the order met, so the first one survives.
    std::stable_sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) {
        if (a.key_artist != b.key_artist) return a.key_artist < b.key_artist;
        return a.key_title < b.key_title;
    });
    SongList out;
    out.reserve(kept.size());
    // Points into `kept`, which must not change during the loop. Sorting put equal keys side by
    // side, so comparing with the last song taken is enough.
    const Row* last = nullptr;
    for (const Row& r : kept) {
        if (last && last->key_artist == r.key_artist && last->key_title == r.key_title) continue;
        out.push_back(r.song);
        last = &r;
    }
    return out;
}

// Blanks and capitals in the setting don't matter; an unknown look falls back to the default.
QString theme_of(const json::Json& settings) {
    QString look = text::lower(text::strip(config::read_in(settings, config::setting::SongbookTheme)));
    return THEME_KEYS().contains(look) ? look : DEFAULT_THEME;
}

// The order of the parts, the order of the songs and the JSON style all shape the hash, so
// changing any of them changes the fingerprint of an unchanged songbook. The theme is added only
// when it isn't the default, which leaves four parts for the default look and five for others.
std::string fingerprint_text(const QString& title, const QString& slug, const QString& form_url, const SongList& songs,
                             const QString& theme) {
    json::Json list = json::Json::array();
    for (const Song& s : songs) list.push_back(json::Json::array({s.first.toStdString(), s.second.toStdString()}));
    json::Json all = json::Json::array({title.toStdString(), slug.toStdString(), form_url.toStdString(), std::move(list)});
    if (theme != DEFAULT_THEME) all.push_back(theme.toStdString());
    return json::dumps(all, json::SPACED_UTF8);
}

QString fingerprint(const QString& title, const QString& slug, const QString& form_url, const SongList& songs,
                    const QString& theme) {
    const std::string doc = fingerprint_text(title, slug, form_url, songs, theme);
    // The view doesn't copy the text, so `doc` has to live until the hash is made. The result is
    // 64 hex digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(doc.data(), qsizetype(doc.size())), QCryptographicHash::Sha256).toHex());
}

}  // namespace velmora::songbook
