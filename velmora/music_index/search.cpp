// Finding a song among the host's own files by artist and title, and the search words each
// file is stored with.

#include "velmora/music_index/music_index.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/platform/files/cache_files.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace velmora::music_index {

namespace {

// Turns paths and tags into folded search words and rates stored entries against a wanted artist
// and title. _hay makes the words an entry is stored with; find copies the entries under _lock,
// prepares one Wanted and scores the entries under the given folders with the lock free. Both
// sides are folded by text::normalize_text, so a change to the folding needs the stored words made
// again.
const QRegularExpression& brackets_re() {
    static const QRegularExpression re(QStringLiteral(R"([\(\[\{][^\)\]\}]*[\)\]\}])"));
    return re;
}

const QRegularExpression& feat_re() {
    static const QRegularExpression re(QStringLiteral(R"(\s+(feat\.?|ft\.?|featuring|with)\s+.*$)"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Length in code points.
qsizetype cp_len(const QString& s) {
    qsizetype n = s.size();
    for (QChar c : s)
        if (c.isLowSurrogate()) --n;
    return n;
}

QStringList words(const QString& folded) { return folded.split(u' ', Qt::SkipEmptyParts); }

QStringList long_words(const QString& folded) {
    QStringList out;
    for (const QString& w : words(folded))
        if (cp_len(w) >= 2) out.append(w);
    return out;
}

}  // namespace

// Takes the last three path pieces (two folders and the file name), the artist and the title.
// Artist and title are added once more with their spaces removed, so a title folded to "dancing
// queen" also gives "dancingqueen" and can match a request written as one word.
QString _hay(const QString& path, const QString& artist, const QString& title) {
    QString p = path;
    p.replace(u'\\', u'/');
    QStringList pieces = p.split(u'/');
    if (pieces.size() > 3) pieces = pieces.mid(pieces.size() - 3);
    pieces << artist << title;
    const QString folded = text::normalize_text(pieces.join(u' '));
    QStringList run;
    for (const QString& x : {artist, title})
        if (!x.isEmpty()) run.append(text::normalize_text(x).remove(u' '));
    return text::strip(folded + u' ' + run.join(u' '));
}

// A bracketed part runs from an opening bracket to the next closing one, whichever of the three
// kinds it is. The cut at "feat", "ft", "featuring" or "with" needs white space on both sides:
// "Dancing with Myself" becomes "Dancing", "With or Without You" stays. A title that would end up
// empty, such as "(Intro)", is returned as it came.
QString clean_title(const QString& title) {
    QString t = title;
    t.replace(brackets_re(), QStringLiteral(" "));
    t.remove(feat_re());
    t = text::strip(t);
    return t.isEmpty() ? title : t;
}

// Words of four or more code points also match when one begins the other and their lengths differ
// by at most two: "love" fits "lovers" but not "lovebird". Shorter words must match exactly.
bool _tok_in(const QString& tok, const QSet<QString>& hay) {
    if (hay.contains(tok)) return true;
    const qsizetype n = cp_len(tok);
    if (n < 4) return false;
    for (const QString& w : hay) {
        const qsizetype m = cp_len(w);
        if (m < 4 || std::abs(m - n) > 2) continue;
        if (w.startsWith(tok) || tok.startsWith(w)) return true;
    }
    return false;
}

namespace {

// What score needs of the wanted artist and title, made once per search.
struct Wanted {
    QStringList title_words;
    QString title_folded;  // the wanted title cleaned and folded
    QString title_joined;
    QStringList artist_words;
    QString artist_joined;
};

Wanted wanted(const QString& artist, const QString& title) {
    Wanted w;
    w.title_folded = text::normalize_text(clean_title(title));
    w.title_words = long_words(w.title_folded);
    // A title of single letters would leave no words to look for, so here the short ones are taken
    // as well.
    if (w.title_words.isEmpty()) w.title_words = words(text::normalize_text(title));
    w.title_joined = w.title_words.join(QString());
    QString bare_artist = artist;
    bare_artist.remove(feat_re());
    w.artist_words = long_words(text::normalize_text(bare_artist));
    w.artist_joined = w.artist_words.join(QString());
    return w;
}

double score_wanted(const Entry& entry, const QString& path, const Wanted& w) {
    if (w.title_words.isEmpty()) return 0.0;
    const QStringList hay_words = words(entry.h);
    const QSet<QString> hay(hay_words.begin(), hay_words.end());

    int hits = 0;
    for (const QString& t : w.title_words)
        if (_tok_in(t, hay)) ++hits;
    const bool all = hits == w.title_words.size() || hay.contains(w.title_joined);
    if (!all && double(hits) / double(w.title_words.size()) < 0.8) return 0.0;

    double total = all ? 0.75 : 0.6;
    const QString tag = text::normalize_text(clean_title(entry.t));
    if (!tag.isEmpty() && tag == w.title_folded) total += 0.15;
    if (!w.artist_words.isEmpty()) {
        int ahits = 0;
        for (const QString& a : w.artist_words)
            if (_tok_in(a, hay)) ++ahits;
        if (ahits == w.artist_words.size() || hay.contains(w.artist_joined)) total += 0.15;
        else if (ahits > 0) total += 0.05;
        else total -= 0.3;
    }
    if (is_video_ext(file_ext(path.mid(path.lastIndexOf(u'/') + 1)))) total -= 0.05;
    return std::min(total, 1.0);
}

}  // namespace

double score(const Entry& entry, const QString& path, const QString& artist, const QString& title) {
    return score_wanted(entry, path, wanted(artist, title));
}

std::vector<std::pair<double, QString>> find(const QStringList& folders, const QString& artist,
                                             const QString& title, int limit) {
    QStringList roots;
    for (const QString& f : folders)
        if (!f.isEmpty()) roots.append(_norm_root(f));
    std::vector<std::pair<QString, EntryPtr>> snap;
    {
        std::lock_guard lock(_lock);
        _load();
        snap = _files.items();
    }
    std::vector<std::pair<double, QString>> out;
    if (roots.isEmpty()) return out;
    const Wanted want = wanted(artist, title);
    for (const auto& [path, e] : snap) {
        const QString key = platform::fold_path_case(path);
        bool under = false;
        for (const QString& r : std::as_const(roots))
            if (key.startsWith(r)) {
                under = true;
                break;
            }
        if (!under || !e) continue;
        const double s = score_wanted(*e, path, want);
        // A full title match without the wanted artist or an equal title tag gives 0.75 - 0.3 =
        // 0.45 and just passes; a video falls to 0.40 and is left out. The disk is asked only
        // about entries that pass.
        if (s >= 0.45 && QFileInfo::exists(path)) out.emplace_back(s, path);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first > y.first;
        // Among equal scores the shorter path comes first; equal lengths keep the order of the
        // index.
        return cp_len(x.second) < cp_len(y.second);
    });
    if (limit < 0) limit = 0;
    if (out.size() > size_t(limit)) out.resize(size_t(limit));
    return out;
}

}  // namespace velmora::music_index
