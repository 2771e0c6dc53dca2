/*
 * Matches typed words against a song title's by equality, shared beginning or similarity, after
 * both texts have been normalized, split at spaces and stripped of filler words.
 */
#include "velmora/requests/words.h"

#include "velmora/base/fold.h"
#include "velmora/db/names.h"

namespace velmora::requests {

namespace {

// Counts code points, not UTF-16 units, so a letter stored as a surrogate pair counts once toward
// the four-letter minimum.
qsizetype length(const QString& s) { return s.toUcs4().size(); }

QStringList folded_words(const QString& s) {
    return without_filler(text::normalize_text(s).split(u' ', Qt::SkipEmptyParts));
}

}  // namespace

const QSet<QString>& FILLER() {
    static const QSet<QString> words{QStringLiteral("and"),    QStringLiteral("by"),   QStringLiteral("feat"),
                                     QStringLiteral("featuring"), QStringLiteral("ft"), QStringLiteral("please"),
                                     QStringLiteral("song"),   QStringLiteral("with")};
    return words;
}

QStringList without_filler(const QStringList& words) {
    QStringList out;
    for (const QString& w : words) {
        if (!FILLER().contains(w)) out << w;
    }
    return out;
}

bool _near(const QString& a, const QString& b) {
    if (a == b) return true;
    // Words under four letters must be equal: "ann" does not match "anna", though it begins it.
    if (std::min(length(a), length(b)) < 4) return false;
    if (a.startsWith(b) || b.startsWith(a)) return true;
    return db::similarity_ratio(a, b) >= 0.8;
}

bool _names_title(const QString& query, const library::SongRow& song) {
    const QStringList title = folded_words(song.title);
    // A title of filler words only, such as "song", leaves nothing to name, so any query passes.
    // With other titles an empty query fails.
    if (title.isEmpty()) return true;
    const QStringList typed = folded_words(query);
    for (const QString& q : typed) {
        const qsizetype lq = length(q);
        for (const QString& t : title) {
            if (q == t) return true;
            // Only the typed word needs four letters here: typed "into" matches the title word
            // "in", but typed "in" does not match "into".
            if (lq >= 4 && (t.startsWith(q) || q.startsWith(t))) return true;
            if (lq >= 4 && length(t) >= 4 && db::similarity_ratio(q, t) >= 0.8) return true;
        }
    }
    return false;
}

}  // namespace velmora::requests
