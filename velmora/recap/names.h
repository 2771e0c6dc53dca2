#pragma once
// Song names as people say them: the catalogue noise of karaoke tags and file names (disc ids,
// "(MP3+CDG Karaoke)", "Karaoke Version", "720p", site prefixes, underscores) taken out, and
// inversions such as "Pell, Dana" or "Road Home, The" turned round.
//
// Pure functions over their arguments and three patterns compiled once and never changed
// afterwards: any thread may call them at once.

#include <QRegularExpression>
#include <QString>

#include <utility>

namespace velmora::recap {

namespace detail {
// The noise a song name loses: 16 branches, tried leftmost-first (case-insensitive, Unicode).
const QRegularExpression& JUNK();
// A text that is nothing but a disc id ("ZK1234-05", "ZK 1234").
const QRegularExpression& DISC();
// A disc id at the start of a text followed by " - ".
const QRegularExpression& DISC_LEAD();
// clean_song with every pattern tried on every name, where clean_song skips a pattern that
// cannot match: the two give the same.
std::pair<QString, QString> clean_song_every_pattern(const QString& artist, const QString& title, const QString& path = QString());
}  // namespace detail

// One half of a song name without its noise: "_" as blanks, every noise match as one blank,
// white space collapsed, trailing hyphens and outer " -," removed.
QString _tidy(const QString& s);

// The artist and title as people would say them. `path` (a file path or address, may be empty)
// is read through the file-name rules when the tags look unusable (a title of at most 3
// characters, or an artist ending in "-"); any failure there keeps the tags. Never throws.
std::pair<QString, QString> clean_song(const QString& artist, const QString& title, const QString& path = QString());

}  // namespace velmora::recap
