#include "velmora/requests/brands.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"

#include <QRegularExpression>

namespace velmora::requests {

namespace {

// Letters A to Z and digits only: the look-arounds of the path tests ignore every other script.
bool ascii_alnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}
bool ascii_letter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Patterns built once and shared read-only. The disc-number tests and their one-character
// look-arounds are written out by hand below, on the letters A to Z only.
const QRegularExpression& SOUND_CHOICE() {
    static const QRegularExpression re(QStringLiteral("sound\\s*choice"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
const QRegularExpression& SEPARATORS() {
    static const QRegularExpression re(QStringLiteral("[\\\\/]"));
    return re;
}

// The file name and the two folders above it (every piece when there are fewer), empty
// pieces included.
QStringList last_pieces(const QString& path) {
    const QStringList pieces = path.split(SEPARATORS());
    return pieces.mid(std::max<qsizetype>(0, pieces.size() - 3));
}

// A decimal digit of any script, as a digit class reads it in Unicode text.
bool is_digit(QChar c) { return c.isDigit(); }
bool is_s(QChar c) { return c == u's' || c == u'S'; }

// "sc" not preceded by A-Z/0-9, then either up to three letters and a digit, or no letter A-Z.
bool has_sc_mark(const QString& piece) {
    for (qsizetype i = 0; i + 1 < piece.size(); ++i) {
        if (!is_s(piece[i]) || (piece[i + 1] != u'c' && piece[i + 1] != u'C')) continue;
        if (i > 0 && ascii_alnum(piece[i - 1])) continue;
        const qsizetype after = i + 2;
        // Up to three letters and a digit make a disc number; the word characters and hyphens
        // after it reach to a character that is no letter, so the look-ahead then holds.
        qsizetype k = after;
        while (k < piece.size() && k - after < 3 && ascii_letter(piece[k])) ++k;
        bool numbered = false;
        for (qsizetype letters = k - after; letters >= 0; --letters) {
            if (after + letters < piece.size() && is_digit(piece[after + letters])) {
                numbered = true;
                break;
            }
        }
        if (numbered) return true;
        if (after >= piece.size() || !ascii_letter(piece[after])) return true;
    }
    return false;
}

// "sunfly" anywhere, or "sf" and a digit not preceded by A-Z/0-9.
bool has_sf_mark(const QString& piece) {
    if (piece.contains(QLatin1String("sunfly"), Qt::CaseInsensitive)) return true;
    for (qsizetype i = 0; i + 2 < piece.size(); ++i) {
        if (!is_s(piece[i]) || (piece[i + 1] != u'f' && piece[i + 1] != u'F')) continue;
        if (i > 0 && ascii_alnum(piece[i - 1])) continue;
        if (is_digit(piece[i + 2])) return true;
    }
    return false;
}

// The disc id starts with "sc", up to three letters and a digit (SC8123, SCG1234, SCKD001).
bool sc_disc(const QString& id) {
    if (id.size() < 3 || !is_s(id[0]) || (id[1] != u'c' && id[1] != u'C')) return false;
    qsizetype k = 2;
    while (k < id.size() && k < 5 && ascii_letter(id[k])) ++k;
    return k < id.size() && is_digit(id[k]);
}

// The disc id starts with "sf" and a digit (SF335).
bool sf_disc(const QString& id) {
    return id.size() >= 3 && is_s(id[0]) && (id[1] == u'f' || id[1] == u'F') && is_digit(id[2]);
}

}  // namespace

bool is_sound_choice(const library::SongRow& d) {
    if (sc_disc(d.discid)) return true;
    for (const QString& piece : last_pieces(d.path)) {
        if (SOUND_CHOICE().match(piece).hasMatch() || has_sc_mark(piece)) return true;
    }
    return text::lower(d.category).contains(QLatin1String("sound choice"));
}

bool is_sunfly(const library::SongRow& d) {
    if (sf_disc(d.discid)) return true;
    for (const QString& piece : last_pieces(d.path)) {
        if (has_sf_mark(piece)) return true;
    }
    return text::lower(d.category).contains(QLatin1String("sunfly"));
}

bool is_old_numbered(const library::SongRow& d) {
    for (const QString& piece : last_pieces(d.path)) {
        if (text::lower(piece).contains(QLatin1String("pioneer"))) return true;
    }
    if (text::lower(d.category).contains(QLatin1String("pioneer"))) return true;
    const QString name = text::strip(d.path.mid(d.path.lastIndexOf(SEPARATORS()) + 1));
    return !name.isEmpty() && is_digit(name[0]);
}

}  // namespace velmora::requests
