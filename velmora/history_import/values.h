#pragma once
// Reading the values other hosting programs store for a performance: the time sung, a key
// change and a tempo, each in whatever written form the source uses, into the show database's
// own forms. Pure functions: any thread may call them at once, and none of them ever fails.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace velmora::history_import {

// One cell or column value as a source delivers it: nothing, a text, a number or a date and
// time. A number is read through its plain decimal text ("2.0" for 2.0).
using Value = std::variant<std::monostate, QString, double, int64_t, QDateTime>;

// The text form of a value; none for nothing.
std::optional<QString> value_text(const Value& v);

// Whitespace as the readers split names and times: Unicode White_Space plus the four
// information separators U+001C..U+001F.
bool is_space(char32_t c);
// The text cut at runs of that whitespace, the pieces joined with one blank.
QString squeeze_spaces(const QString& s);

// A stored time "%Y-%m-%d %H:%M:%S" from a date-and-time value or from a text in one of the
// accepted forms (ISO dates, month-first slash dates, day-first dotted dates, English month
// names; see values.cpp), the whole text used; none when there is no readable time.
std::optional<QString> parse_date(const Value& v);

// A whole number from a forgivingly written value: every "+" removed, decimal notation with an
// optional fraction and exponent, rounded half to even. `fallback` for anything else.
int64_t parse_int(const Value& v, int64_t fallback = 0);

// A tempo percentage from 50 to 150: "95%" is a percentage; a plain number is a change from
// normal speed when `is_offset` or when it is 50 or less in size, else a percentage.
int _tempo_percent(const Value& v, bool is_offset);

}  // namespace velmora::history_import
