#pragma once
// What the show's tables take, by the kind of column: the caps every door that writes them holds
// its values to, and that a restore holds a backup's values to (backup/own_tables.h), so that
// every backup the program makes comes back.
//
// Pure functions: any thread may call them.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace velmora::db {

// A singer's name or sign-up name (singers.name, singer_aliases.alias): at most this many UTF-16
// units, the most a name field takes (a line edit's own limit), valid UTF-8 without NUL.
inline constexpr int NAME_UNITS_MAX = 32767;
// A file's path: at most this many UTF-8 bytes, without NUL...
inline constexpr int PATH_BYTES_MAX = 4096;
// ...and each of its parts (between slashes of either kind) at most this many UTF-16 units: the
// most the file systems the program runs on take in a name (255 bytes on most Linux ones, 255
// UTF-16 units on Windows' and on such a drive read from Linux, which may be 765 UTF-8 bytes).
inline constexpr int PATH_PART_UNITS_MAX = 255;
// A value of the show's kept state (state.v: the last night's rotation and queues, as JSON).
inline constexpr int KEPT_BYTES_MAX = 16 * 1024 * 1024;
// Every other value.
inline constexpr int TEXT_BYTES_MAX = 1024 * 1024;
// One field from outside (a song's tag, a sheet's cell, a phone's text, a field of another
// program's history): at most this many UTF-16 units. Far below TEXT_BYTES_MAX, so that what is
// made of several fields (a song's search text, a request's row) stays within its cap too.
inline constexpr int FIELD_UNITS_MAX = 4096;

// The kinds of column the caps above tell apart.
enum class ValueKind { name = 1, path, kept, text };

// The most UTF-8 bytes a value of the kind may take (for a name: NAME_UNITS_MAX units of three bytes).
int max_bytes(ValueKind kind);

// What breach_of says of a value of the kind past its length.
std::string length_breach(ValueKind kind);
// Why the UTF-8 text `v` is not a value of the kind the program stores ("holds a NUL
// character", "is longer than 32767 characters" ...); nothing when it is one.
std::optional<std::string> breach_of(ValueKind kind, std::string_view v);

// `s` cut to at most `max_units` UTF-16 units, never inside a surrogate pair.
QString cut_units(const QString& s, qsizetype max_units);
// `s` cut to at most `max_bytes` UTF-8 bytes, never inside a character.
QString cut_bytes(const QString& s, qsizetype max_bytes);
// A field from outside as stored: cut to FIELD_UNITS_MAX units.
inline QString hold_field(const QString& s) { return cut_units(s, FIELD_UNITS_MAX); }

// Whether a path is within a path's caps.
bool path_fits(const QString& path);
// A path as a table that must keep a row stores it: the path itself when it fits, else with its
// NULs dropped, each part cut to PATH_PART_UNITS_MAX units and the whole to PATH_BYTES_MAX (a path that
// had to be cut names no file, as the path it came as could not either).
QString hold_path(const QString& path);

}  // namespace velmora::db
