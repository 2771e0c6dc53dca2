/*
 * Proposes capitals for saved singers' names and writes chosen names back. nice_caps works on text
 * alone, find_caps runs it over a list of rows and keeps the proposals that are free and fit, and
 * rename_all stores pairs of id and name. Proposing and storing are separate steps, so rename_all
 * reads the busy singers again itself.
 */
#include "velmora/singer_clean/caps.h"

#include "velmora/db/names.h"
#include "velmora/db/sql.h"
#include "velmora/db/value_caps.h"
#include "velmora/singer_clean/names.h"

#include <unicode/uchar.h>

namespace velmora::singer_clean {
namespace {

bool is_lower(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

QString upper_of(char32_t c) { return QString::fromUcs4(&c, 1).toUpper(); }

// `from` must not exceed the list's size: fromUcs4 reads a negative length as "up to the
// terminating zero".
QString from_ucs4(const QList<uint>& v, qsizetype from = 0) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(v.constData()) + from, v.size() - from);
}

}  // namespace

const QSet<QString>& PARTICLES() {
    static const QSet<QString> p = {
        QStringLiteral("al"),  QStringLiteral("bin"),   QStringLiteral("da"),  QStringLiteral("de"),
        QStringLiteral("del"), QStringLiteral("della"), QStringLiteral("der"), QStringLiteral("di"),
        QStringLiteral("dos"), QStringLiteral("du"),    QStringLiteral("e"),   QStringLiteral("la"),
        QStringLiteral("le"),  QStringLiteral("van"),   QStringLiteral("von"), QStringLiteral("y"),
    };
    return p;
}

QString nice_caps(const QString& name) {
    QStringList pieces = name.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const qsizetype n = pieces.size();
    for (qsizetype i = 0; i < n; ++i) {
        QString& w = pieces[i];
        if (w.isEmpty()) continue;
        QList<uint> cps = w.toUcs4();
        if (!is_lower(cps[0])) continue;
        // "de la cruz" becomes "De la Cruz": "de" is the first word, "la" stands inside.
        if (i > 0 && i < n - 1 && PARTICLES().contains(w)) continue;
        // Unicode also counts signs such as ⓐ as lowercase; they are no letters and stay as they
        // are.
        if (!QChar::isLetter(cps[0])) continue;
        w = upper_of(cps[0]) + from_ucs4(cps, 1);
        // Read again because a capital can be longer than its small letter (ß gives SS), which
        // shifts the positions. "o'brien" is "O'brien" here and "O'Brien" after the next step.
        cps = w.toUcs4();
        if (cps.size() > 2 && (cps[1] == U'\'' || cps[1] == U'\u2019') && is_lower(cps[2]))
            w = from_ucs4(cps.mid(0, 2)) + upper_of(cps[2]) + from_ucs4(cps, 3);
    }
    return pieces.join(QLatin1Char(' '));
}

QList<std::pair<SingerRow, QString>> find_caps(const QList<SingerRow>& rows, const QSet<qint64>& busy) {
    auto key = [](const QString& name) { return fold(name) + QLatin1Char('|') + name; };
    QSet<QString> taken;
    // Busy singers' names are taken too. A saved "Dana" blocks the proposal for "dana"; a saved
    // "DANA" does not, as the key ends in the exact spelling.
    for (const SingerRow& r : rows) taken.insert(key(r.name));
    QList<std::pair<SingerRow, QString>> out;
    for (const SingerRow& r : rows) {
        if (busy.contains(r.id)) continue;
        const QString proposed = nice_caps(r.name);
        // A capital may take more room than its small letter (ß, ŉ): a name that would outgrow a
        // name field is left as it is.
        if (proposed == r.name || proposed.size() > db::NAME_UNITS_MAX || taken.contains(key(proposed))) continue;
        out.append({r, proposed});
    }
    return out;
}

int rename_all(SQLite::Database& con, const QList<std::pair<qint64, QString>>& changes) {
    db::Transaction tx(con);
    const QSet<qint64> busy = busy_ids(con);
    int applied = 0;
    db::guarded([&] {
        SQLite::Statement st(con, "UPDATE singers SET name=? WHERE id=?");
        for (const auto& [sid, name] : changes) {
            // Stored as every door stores a singer's name.
            const QString held = db::clean_name(name);
            if (busy.contains(sid) || held.isEmpty()) continue;
            db::bind_all(st, held, sid);
            st.exec();
            st.reset();
            ++applied;
        }
    });
    tx.commit();
    return applied;
}

}  // namespace velmora::singer_clean
