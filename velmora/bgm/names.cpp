// The names a background song is searched under, and titles cleaned of notes a lyrics database
// doesn't know.

#include "velmora/base/text.h"
#include "velmora/bgm/lyrics.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora::bgm_lyrics {

namespace {

// Lets \s and \d match blanks and digits of other scripts, not just ASCII.
constexpr auto UNICODE = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto UNICODE_ANY_CASE = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

// A bracketed note with the blanks before it: "(Official Video)", "[HD]", "(Radio Edit)".
const QRegularExpression& JUNK() {
    // The keyword may stand anywhere between the brackets: "[Official HD Clip]" goes, "(Part 2)"
    // stays.
    static const QRegularExpression re(
        QStringLiteral(R"(\s*[\(\[][^)\]]*(official|video|audio|lyric|karaoke|remaster|live|hd|hq|explicit|clean|)"
                       R"(visualizer|version|edit)[^)\]]*[\)\]])"),
        UNICODE_ANY_CASE);
    return re;
}

// A " ft. Someone" / " feat Someone" tail.
const QRegularExpression& FEAT() {
    // Needs a blank on both sides of the word, so "Left" is untouched and a title that begins with
    // "Feat" is not emptied.
    static const QRegularExpression re(QStringLiteral(R"(\s+(ft\.?|feat\.?)\s.*$)"), UNICODE_ANY_CASE);
    return re;
}

// A leading track number: "01 - ", "7. ", "Track 05 ", "12)".
const QRegularExpression& TRACKNO() {
    // The lookahead demands that something follows, so a file named just "07" keeps its name. Four
    // digits don't match, which leaves "1999 - Song" to the dash split in name_candidates.
    static const QRegularExpression re(QStringLiteral(R"(^\s*(?:track\s*)?\d{1,3}(?:\s*[-._)]\s*|\s+)(?=\S))"),
                                       UNICODE_ANY_CASE);
    return re;
}

// A folder name that names no artist.
const QRegularExpression& GENERIC_DIR() {
    // Anchored at both ends: "Music" is skipped, but "Roxy Music" still counts as an artist.
    static const QRegularExpression re(
        QStringLiteral(R"(^(music|my music|mp3s?|songs|downloads?|dj music|various( artists)?|va|misc|)"
                       R"(compilations?|singles|unsorted|new|playlists?|cd ?\d*|disc ?\d*)$)"),
        UNICODE_ANY_CASE);
    return re;
}

const QRegularExpression& SEPARATOR() {
    static const QRegularExpression re(QStringLiteral(R"([\\/])"), UNICODE);
    return re;
}

// One or more characters, each a decimal digit of any script.
bool digits_only(const QString& s) {
    if (s.isEmpty()) return false;
    const QList<uint> cps = s.toUcs4();
    return std::all_of(cps.begin(), cps.end(), [](uint c) { return QChar::isDigit(char32_t(c)); });
}

bool is_trim_char(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'); }

// The file name without its last extension; a name of dots and an extension stays whole.
QString stem_of(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return name;
    const QString before = name.left(dot);
    // For ".mp3" the part before the dot is empty, which also counts as all dots, so the name
    // stays ".mp3".
    if (std::all_of(before.begin(), before.end(), [](QChar c) { return c == QLatin1Char('.'); })) return name;
    return before;
}

// Appends a name unless its trimmed title is empty or the pair is there already.
void add_name(Names& out, const QString& title, const QString& artist) {
    const QString t = text::strip(title);
    QString a = text::strip(artist);
    // An artist of digits alone is more likely a number than a name; the title is then kept
    // without an artist.
    if (digits_only(a)) a.clear();
    if (t.isEmpty()) return;
    const Name name{t, a};
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
}

}  // namespace

// Notes go first, then the guest tail, then stray edges: "Song (Official Video) ft. Someone -"
// ends as "Song". A title that is nothing but a note, such as "(Live)", would end empty, so it is
// returned as given, only stripped.
QString clean_title(const QString& title) {
    QString t = title;
    t.remove(JUNK());
    const QRegularExpressionMatch feat = FEAT().match(t);
    if (feat.hasMatch()) t.truncate(feat.capturedStart());
    qsizetype from = 0, to = t.size();
    while (from < to && is_trim_char(t[from])) ++from;
    while (to > from && is_trim_char(t[to - 1])) --to;
    if (to > from) return t.mid(from, to - from);
    return text::strip(title);
}

// Gathers up to four guesses, most reliable first: the tags, an "Artist - Title" file name, the
// nearest folders as artist, and the title alone. The order matters because the list is cut from
// the end.
Names name_candidates(const QString& path, const QString& tag_title, const QString& tag_artist) {
    QStringList pieces = path.split(SEPARATOR(), Qt::SkipEmptyParts);
    const QString file = pieces.isEmpty() ? QString() : pieces.takeLast();
    const QStringList& folders = pieces;
    const QString stem = stem_of(file);

    QString base = stem;
    // Must come before the number and dash checks, which look for blanks: "01_Artist_-_Song"
    // becomes "01 Artist - Song", then "Artist - Song".
    base.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QRegularExpressionMatch track = TRACKNO().match(base);
    if (track.hasMatch()) base.remove(0, track.capturedEnd());
    base = text::strip(base);
    if (base.isEmpty()) base = stem;

    const QString dash = QStringLiteral(" - ");
    // In a name that uses underscores for blanks, a single hyphen is taken as the divider:
    // "Artist-Song_Name" becomes "Artist - Song Name". Without an underscore, "Twenty-One" stays
    // whole.
    if (!base.contains(dash) && base.count(QLatin1Char('-')) == 1 && stem.contains(QLatin1Char('_')))
        base.replace(QLatin1Char('-'), dash);

    QString file_artist;
    QString file_title = base;
    const qsizetype split = base.indexOf(dash);
    if (split >= 0) {
        const QString left = text::strip(base.left(split));
        const QString right = text::strip(base.mid(split + dash.size()));
        // Only the first dash splits, so "Artist - Song - Live" gives the title "Song - Live". A
        // left side of digits, as in "2024 - Song", is dropped and names no artist.
        if (!left.isEmpty() && !digits_only(left)) {
            file_artist = left;
            file_title = right;
        } else {
            file_title = right.isEmpty() ? base : right;
        }
    }

    QStringList folder_artists;
    // Looks at the three nearest folders, innermost first. In "Music/Abba/CD 1/song.mp3" only
    // "Abba" is left; the colon test drops drive names such as "C:".
    for (qsizetype i = folders.size() - 1; i >= 0 && i >= folders.size() - 3; --i) {
        const QString& f = folders[i];
        if (GENERIC_DIR().match(text::strip(f)).hasMatch() || f.contains(QLatin1Char(':'))) continue;
        folder_artists << f;
    }

    Names out;
    if (!tag_artist.isEmpty() && !digits_only(text::strip(tag_artist)))
        add_name(out, tag_title.isEmpty() ? file_title : tag_title, tag_artist);
    if (!file_artist.isEmpty()) add_name(out, file_title, file_artist);
    // A title tag that equals the file's stem adds nothing, so the cleaned file title is used
    // instead.
    const QString folder_title = !tag_title.isEmpty() && tag_title != stem ? tag_title : file_title;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, folder_artists.size()); ++i)
        add_name(out, folder_title, folder_artists[i]);
    add_name(out, file_title, QString());
    // Tags, file name and two folders can already fill four places; the bare title is then the
    // fifth and falls away.
    if (out.size() > 4) out.resize(4);
    return out;
}

}  // namespace velmora::bgm_lyrics
