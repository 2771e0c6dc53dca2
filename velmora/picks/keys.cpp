// Name keys, stored times and the song book: how a history row finds its song in the list.

#include "velmora/picks/picks.h"

#include "velmora/base/fold.h"
#include "velmora/recap/names.h"

#include <QRegularExpression>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>

namespace velmora::picks {

namespace {

// Canonical decomposition; the text unchanged when ICU's data cannot be loaded.
QString nfd(const QString& s) {
    UErrorCode err = U_ZERO_ERROR;
    static const UNormalizer2* n = unorm2_getNFDInstance(&err);
    if (!n) return s;
    const auto* src = reinterpret_cast<const UChar*>(s.utf16());
    QString out(s.size() * 2 + 8, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        err = U_ZERO_ERROR;
        const int32_t len = unorm2_normalize(n, src, int32_t(s.size()), reinterpret_cast<UChar*>(out.data()),
                                             int32_t(out.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(len);
            continue;
        }
        if (U_FAILURE(err)) return s;
        out.resize(len);
        return out;
    }
    return s;
}

// Lower-cased text to key: "&" as the word "and", the three apostrophes dropped, every other
// character outside a-z and 0-9 a word break.
QString key_of_lower(const QString& s) {
    QString out;
    out.reserve(s.size());
    bool brk = false;
    auto put = [&](QChar c) {
        if (brk && !out.isEmpty()) out += QLatin1Char(' ');
        brk = false;
        out += c;
    };
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            put(c);
        } else if (u == '&') {
            brk = true;
            put(QLatin1Char('a'));
            out += QLatin1String("nd");
            brk = true;
        } else if (u == '\'' || u == 0x2019 || u == '`') {
            // An elided word stays one word.
        } else {
            brk = true;
        }
    }
    return out;
}

bool all_ascii(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

const QSet<QString>& NOT_A_SINGER() {
    static const QSet<QString> names{QString(""), QStringLiteral("dj"), QStringLiteral("kj"), QStringLiteral("someone"),
                                     QStringLiteral("test"), QStringLiteral("unknown")};
    return names;
}

QString norm(const QString& s) {
    if (s.isEmpty()) return QString("");
    if (all_ascii(s)) return key_of_lower(s.toLower());  // NFD and combining classes change nothing here
    const QString d = nfd(s);
    QString bare;
    bare.reserve(d.size());
    for (qsizetype i = 0; i < d.size(); ++i) {
        char32_t cp = d[i].unicode();
        qsizetype n = 1;
        if (d[i].isHighSurrogate() && i + 1 < d.size() && d[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
            n = 2;
        }
        if (u_getCombiningClass(UChar32(cp)) == 0) bare += d.mid(i, n);
        i += n - 1;
    }
    return key_of_lower(text::lower(bare));
}

QString norm(const json::Json& value) {
    if (value.is_null()) return QString("");
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QString("");
    if (value.is_number()) {
        if (value == 0) return QString("");
        return norm(QString::fromStdString(value.is_number_float() ? json::float_repr(value.get<double>()) : value.dump()));
    }
    if (value.is_string()) return norm(json::to_qstring(value));
    return norm(QString::fromStdString(json::dumps(value)));
}

std::optional<QDateTime> _parse(const QString& at) {
    // Leading zeros optional, a blank as any white-space run, the whole text used.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(([0-9]{4})-(1[0-2]|0[1-9]|[1-9])-(3[01]|[12][0-9]|0[1-9]|[1-9]| [1-9])\s+(2[0-3]|[01][0-9]|[0-9]):([0-5][0-9]|[0-9]):(6[01]|[0-5][0-9]|[0-9]))")),
        QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(at.left(19));
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).trimmed().toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;  // 30 February, second 60
    return QDateTime(date, time, Qt::UTC);
}

CleanFn _clean() {
    return [](const QString& a, const QString& t, const QString& path) { return recap::clean_song(a, t, path); };
}

Book::Book(const SongList& songs, const CleanFn& clean) {
    artist_of.reserve(songs.size());
    by_at.reserve(qsizetype(songs.size()));
    for (int i = 0; i < int(songs.size()); ++i) {
        const QString& a = songs[size_t(i)].first;
        const QString& t = songs[size_t(i)].second;
        const auto [ca, ct] = clean(a, t, QString());
        const QString na = norm(a), nt = norm(t), nca = norm(ca), nct = norm(ct);
        for (const auto& [ak, tk] : {std::pair{na, nt}, std::pair{nca, nct}}) {
            if (tk.isEmpty()) continue;
            const QPair<QString, QString> key{ak, tk};
            if (!by_at.contains(key)) by_at.insert(key, i);  // the earlier position keeps the pair
            std::vector<int>& list = by_t[tk];
            if (list.empty() || list.back() != i) list.push_back(i);
        }
        artist_of.push_back(nca.isEmpty() ? na : nca);
    }
}

std::optional<int> Book::find(const QString& artist, const QString& title) const {
    const QString a = norm(artist), t = norm(title);
    if (t.isEmpty()) return std::nullopt;
    if (const auto it = by_at.constFind({a, t}); it != by_at.cend()) return *it;
    const auto cands = by_t.constFind(t);
    if (cands == by_t.cend() || cands->empty()) return std::nullopt;
    if (cands->size() == 1) return cands->front();
    if (a.isEmpty()) return std::nullopt;
    for (int p : *cands) {
        const QString& k = artist_of[size_t(p)];
        if (!k.isEmpty() && (k.contains(a) || a.contains(k))) return p;
    }
    return std::nullopt;
}

}  // namespace velmora::picks
