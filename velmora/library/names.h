#pragma once
// Song file names: the stem of a karaoke file name (no folder, no extension) turned into
// artist, title and disc id, following the file-name pattern the host chose.
//
// Pure functions: safe on any thread at once.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace velmora::library {

namespace detail {
// The separator between the parts of a file name: a hyphen or en dash with white space on both
// sides, or "_-_" with any white space around it. Compiled once; shared read-only.
const QRegularExpression& SPLIT_RE();
// The text cut at every SPLIT_RE match, as QString::split with it cuts it (pieces untrimmed,
// empty ones kept); ASCII texts are cut without the regex.
QStringList separator_pieces(const QString& s);
// The parts of a file name: its separator pieces trimmed of white space, empty ones dropped.
QStringList separator_parts(const QString& stem);
}  // namespace detail

// The pattern choices, in the order the settings offer them (the values the setting
// "filename_pattern" offers); "auto" is the default.
const QStringList& PATTERNS();
// Version of the name rules; stored names are parsed again when it changes.
inline const QString PARSER_VERSION = QStringLiteral("5");

// What a file name says about its song; every field present, empty when the name gives none.
struct NameRecord {
    QString artist;
    QString title;
    QString discid;
    bool operator==(const NameRecord&) const = default;
};

// Whether the text, trimmed, looks like a karaoke disc id ("QX123-05", "qx-123-5", "123-05").
bool looks_like_discid(const QString& s);
// The same always through the regex (plain ASCII names take a faster way in looks_like_discid;
// the tests hold the two to the same answers).
bool _looks_like_discid_by_regex(const QString& s);

// The name record of a stem under a pattern (one of PATTERNS, or a list of field names such
// as "Artist - Title - DiscID"). Never fails.
NameRecord parse_filename(const QString& stem, const QString& pattern = QStringLiteral("auto"));

// The same without the leading-track-number step.
NameRecord _parse_filename(const QString& stem, const QString& pattern = QStringLiteral("auto"));

}  // namespace velmora::library
