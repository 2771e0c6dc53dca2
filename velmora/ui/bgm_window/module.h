#pragma once
// What the Background Music window's module sets up before any window exists: the item-data
// role and row limit its lists share, the leading-track-number pattern of file names, the
// song-search names its forgiving search uses, and the bridge that carries worker results to
// the GUI thread.
//
// The search names come in two groups, each taken from the song library as a whole. A build
// with VELMORA_BGM_SEARCH_FALLBACK on (a CMake option, off by default) uses the plain
// fallbacks of both groups instead: ASCII-only folding, no band shorthands, no initials,
// shorthand and near-miss tests that never match. The window works either way.

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QVariant>

namespace velmora::ui::bgm_window {

// The item-data role under which song, playlist and pinned-folder items keep their path.
inline constexpr int ROLE = Qt::UserRole;
// The most song rows the song table shows at once (a listing or a search result).
inline constexpr int SHOW_MAX = 400;

// A leading track number of a file name ("01 - ", "07. ", "Track 3 ", "TRACK03_"): optional
// blanks, an optional "track", one to three digits, then a separator with optional blanks or
// at least one blank, followed by something that is not a blank (not part of the match).
// Letter case is ignored; blanks and digits are Unicode's. Compiled once.
const QRegularExpression& TRACKNO();

// ---- first search-name group --------------------------------------------------------------
// Band shorthands typed as one word and the words they stand for.
const QHash<QString, QString>& NICKNAMES();
// The search form of a text ("" for an empty one).
QString normalize_text(const QString& s);
// The first letters of the words of a text's search form; "" under two words.
QString _initials(const QString& text);

// ---- second search-name group -------------------------------------------------------------
// Whether the typed word `w` is a vowel-dropped shorthand of `tok` ("blk" of "black").
bool _abbr_of(const QString& w, const QString& tok);
// Whether two words lie within `most` edits (a swap of neighbours counts as one).
bool _near(const QString& a, const QString& b, int most);

// The fallbacks of both groups, used when the build asks for them (see above). Always built,
// so they stay tested.
namespace fallback {
const QHash<QString, QString>& NICKNAMES();
// Lower case; every run of characters other than ASCII digits and letters becomes one blank;
// no blank at either end. Accented letters, other alphabets and apostrophes split words.
QString normalize_text(const QString& s);
QString _initials(const QString& text);
bool _abbr_of(const QString& w, const QString& tok);
bool _near(const QString& a, const QString& b, int most);
}  // namespace fallback

// Carries the results of the window's worker threads to the GUI thread: each signal holds the
// generation number of the request it answers and its payload. Lives on the GUI thread; the
// workers emit through the engine's safe_emit.
class Bridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void listed(int generation, const QVariant& payload);
    void tagged(int generation, const QVariant& payload);
    void matched(int generation, const QVariant& payload);
};

}  // namespace velmora::ui::bgm_window
