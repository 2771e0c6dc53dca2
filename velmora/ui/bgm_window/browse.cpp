// Names and search words of a music file, the cached views of a row, and the wildcard matcher.

#include "velmora/ui/bgm_window/browse.h"

#include "velmora/ui/bgm_window/module.h"

#include <string>

namespace velmora::ui::bgm_window {

namespace {

// Turns a music file's stem, folders and index tags into an artist, a title and one string of
// search words, and gives a search cheap views of that string. split_name picks the names,
// make_hay folds them together with the folder parts from rel_parts, and the cached views are
// built from a row's text block on first use and then kept on the row. code_point_less and
// wild_match stand apart from the rows: one orders texts, the other tests a name against a
// pattern.
bool is_sep(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// Every code point is a digit (Unicode numeric type Decimal or Digit); false for "".
bool all_digits(const QString& s) {
    if (s.isEmpty()) return false;
    for (const char32_t c : s.toUcs4())
        if (QChar::digitValue(c) < 0) return false;
    return true;
}

// The loop runs one step past the end and counts that step as a blank, so a word reaching the end
// is still added. Runs of blanks give no empty words.
QStringList split_blanks(const QString& s) {
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        const bool blank = i == s.size() || s.at(i).isSpace();
        if (blank && start >= 0) {
            out << s.mid(start, i - start);
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return out;
}

// The first code point of a word (a surrogate pair stays whole).
QString first_char(const QString& w) {
    return w.left(w.size() > 1 && w.at(0).isHighSurrogate() ? 2 : 1);
}

}  // namespace

Row::Row(QString path_, QStringList dirs_, RowText text)
    : path(std::move(path_)), dirs(std::move(dirs_)), _text(std::make_shared<const RowText>(std::move(text))) {}

// "a//b/./c" gives a, b, c; a ".." is kept as an ordinary part.
QStringList rel_parts(const QString& rel) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= rel.size(); ++i) {
        if (i < rel.size() && !is_sep(rel.at(i))) continue;
        const QString part = rel.mid(start, i - start);
        if (!part.isEmpty() && part != QLatin1String(".")) out << part;
        start = i + 1;
    }
    return out;
}

QString last_component(const QString& folder) {
    qsizetype end = folder.size();
    while (end > 0 && is_sep(folder.at(end - 1))) --end;
    qsizetype start = end;
    while (start > 0 && !is_sep(folder.at(start - 1))) --start;
    return folder.mid(start, end - start);
}

// Sources are tried in order, and a later one is used only while the artist is still empty.
std::pair<QString, QString> split_name(const QString& stem, const QString& rel, const std::optional<IndexTags>& tags) {
    QString s = stem;
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QRegularExpressionMatch m = TRACKNO().match(s);
    if (m.hasMatch()) s.remove(m.capturedStart(), m.capturedLength());
    s = s.trimmed();
    // A stem made up of nothing but the removed number keeps its full text as the title.
    if (s.isEmpty()) s = stem;

    const QString dash = QStringLiteral(" - ");
    // A lone hyphen counts as the separator only if the stem used underscores for blanks:
    // "my_band-my_song" becomes "my band - my song", while "well-known" stays one title.
    if (!s.contains(dash) && s.count(QLatin1Char('-')) == 1 && stem.contains(QLatin1Char('_')))
        s.replace(QLatin1Char('-'), dash);

    QString artist;
    QString title = s;
    if (const qsizetype at = s.indexOf(dash); at >= 0) {
        const QString a = s.left(at).trimmed();
        const QString t = s.mid(at + dash.size()).trimmed();
        // Digits alone before the dash are taken for a number, not an artist: "1999 - Song" can
        // give only the title "Song".
        if (!a.isEmpty() && !all_digits(a)) {
            artist = a;
            title = t;
        } else {
            title = t.isEmpty() ? s : t;
        }
    }
    if (artist.isEmpty() && tags && !tags->a.isEmpty()) {
        artist = tags->a;
        // The tag title is taken only along with the tag artist, so a pair found in the name is
        // never mixed with tags.
        if (!tags->t.isEmpty()) title = tags->t;
    }
    if (artist.isEmpty()) {
        const QStringList parts = rel_parts(rel);
        if (!parts.isEmpty()) artist = parts.first();
    }
    return {artist, title};
}

QString make_hay(const QString& artist, const QString& title, const QString& rel, const QString& folder) {
    QStringList parts = rel_parts(rel);
    if (!folder.isEmpty()) parts << last_component(folder);
    const QString base = normalize_text(QStringList({artist, title}).join(QLatin1Char(' ')) + QLatin1Char(' ') +
                                        parts.join(QLatin1Char(' ')));
    // Names with their inner blanks removed let a query typed as one word find an artist or folder
    // written as several. The title gets no such form.
    QStringList squashed;
    for (const QString& name : QStringList({artist}) + parts) {
        if (name.isEmpty()) continue;
        QString f = normalize_text(name);
        f.remove(QLatin1Char(' '));
        if (!f.isEmpty()) squashed << f;
    }
    return (base + QLatin1Char(' ') + squashed.join(QLatin1Char(' '))).trimmed();
}

namespace detail {

const QStringList& name_inits(Row& r, const RowText& t) {
    if (r._inits) return *r._inits;
    QStringList out;
    for (const QString& name : QStringList({t.artist, t.title}) + r.dirs) {
        QString i = _initials(name);
        if (!i.isEmpty()) out << i;
    }
    return r._inits.emplace(std::move(out));
}

const QStringList& row_words(Row& r, const RowText& t) {
    if (r._hw) return *r._hw;
    return r._hw.emplace(split_blanks(t.hay));
}

const QString& first_letters(Row& r, const RowText& t) {
    if (r._fl) return *r._fl;
    QString out;
    for (const QString& w : row_words(r, t)) out += first_char(w);
    return r._fl.emplace(std::move(out));
}

}  // namespace detail

// The text block is held only for this call; the returned reference points into the row's cache,
// so it outlives a swap of the texts but not the row.
const QStringList& _name_inits(Row& r) { return detail::name_inits(r, *r.text()); }
const QStringList& _row_words(Row& r) { return detail::row_words(r, *r.text()); }
const QString& _first_letters(Row& r) { return detail::first_letters(r, *r.text()); }

bool code_point_less(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y) continue;
        // Surrogates (D800-DFFF) stand for code points above every unit from E000 on.
        auto fix = [](char16_t c) -> char16_t {
            // Moves E000-FFFF down to D800-F7FF and surrogates up to F800-FFFF. U+FF5E becomes
            // F75E and the lead unit D83D becomes F83D, so U+FF5E sorts first.
            if (c < 0xD800) return c;
            return c >= 0xE000 ? static_cast<char16_t>(c - 0x800) : static_cast<char16_t>(c + 0x2000);
        };
        return fix(x) < fix(y);
    }
    return a.size() < b.size();
}

namespace {

// A bracket set starting at p[i] == '['. Returns the index past its ']' and whether c is in it;
// npos when the set does not close (the '[' then stands for itself).
size_t match_set(const std::u32string& p, size_t i, char32_t c, bool& hit) {
    size_t j = i + 1;
    bool negate = false;
    if (j < p.size() && p[j] == U'!') {
        negate = true;
        ++j;
    }
    const size_t first = j;
    // A "]" directly after "[" or "[!" is a member of the set, not its end: "[]a]" holds "]" and
    // "a".
    if (j < p.size() && p[j] == U']') ++j;
    while (j < p.size() && p[j] != U']') ++j;
    if (j >= p.size()) return std::u32string::npos;
    bool in = false;
    for (size_t k = first; k < j; ++k) {
        // A range needs a character on both sides of the "-" inside the set, so in "[a-]" the "-"
        // stands for itself.
        if (k + 2 < j && p[k + 1] == U'-') {
            if (p[k] <= c && c <= p[k + 2]) in = true;
            k += 2;
        } else if (p[k] == c) {
            in = true;
        }
    }
    hit = in != negate;
    return j + 1;
}

}  // namespace

// Greedy matching with one point of return: the latest "*" and the place in the name where its run
// ends. For "*ab" on "aab", "a" fits, "b" fails on the second "a", the star takes one character
// more, and the rest then fits.
bool wild_match(const QString& pattern, const QString& name) {
    const std::u32string p = pattern.toStdU32String();
    const std::u32string s = name.toStdU32String();
    size_t i = 0;
    size_t j = 0;
    size_t star = std::u32string::npos;
    size_t mark = 0;
    while (j < s.size()) {
        if (i < p.size()) {
            if (p[i] == U'*') {
                star = i++;
                mark = j;
                continue;
            }
            if (p[i] == U'?') {
                ++i;
                ++j;
                continue;
            }
            if (p[i] == U'[') {
                bool hit = false;
                const size_t past = match_set(p, i, s[j], hit);
                if (past != std::u32string::npos) {
                    if (hit) {
                        i = past;
                        ++j;
                        continue;
                    }
                } else if (s[j] == U'[') {
                    ++i;
                    ++j;
                    continue;
                }
            } else if (p[i] == s[j]) {
                ++i;
                ++j;
                continue;
            }
        }
        // Without an earlier star a mismatch is final; with one, the star swallows one more
        // character and the pattern resumes just after it.
        if (star == std::u32string::npos) return false;
        i = star + 1;
        j = ++mark;
    }
    while (i < p.size() && p[i] == U'*') ++i;
    // The name is used up here, so only trailing stars, which can match nothing, may be left over.
    return i == p.size();
}

}  // namespace velmora::ui::bgm_window
