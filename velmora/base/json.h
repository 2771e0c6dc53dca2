#pragma once
// The JSON text form every file and channel of the program writes: key order kept, ASCII only
// (other characters as \uXXXX escapes), floats that keep their ".0", and either the compact
// one-line form with ", " and ": " separators or an indented form with "," and ": ".

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velmora::json {

using Json = nlohmann::ordered_json;

// Compact form: {"a": 1, "b": [1.0, "x"]}. Both writers throw ValueError for a value nested
// deeper than MAX_DEPTH, so what they write can always be read back.
std::string dumps(const Json& value);
// The one-line form with other separators and, with `ascii` off, characters outside ASCII (DEL
// too) written as themselves: only the quote, the backslash and controls below U+0020 are
// escaped. The text must be valid UTF-8 (any text that came from a QString is).
struct Form {
    const char* item_sep;
    const char* key_sep;
    bool ascii;
};
inline constexpr Form COMPACT{", ", ": ", true};
// No blanks at all, raw UTF-8: [["a","b"],{"k":1}].
inline constexpr Form TIGHT_UTF8{",", ":", false};
// ", " and ": " with raw UTF-8.
inline constexpr Form SPACED_UTF8{", ", ": ", false};
std::string dumps(const Json& value, const Form& form);
// Indented form (indent spaces per level), no final line break.
std::string dumps_indent(const Json& value, int indent);

// The shortest text that reads back as the same double, in the program's float form:
// 1.0, 0.1, 1e-05, 1e+16, NaN, Infinity, -Infinity.
std::string float_repr(double v);

// The deepest nesting of arrays and objects the program reads or writes. Nothing it stores
// comes near; a deeper text is refused before it is parsed, since working on a value that
// deep (copying, comparing, writing it back) would need a stack as deep as the value.
inline constexpr int MAX_DEPTH = 64;

// Parses one JSON value; throws ValueError on bad text or nesting deeper than MAX_DEPTH.
Json loads(const std::string& text);
Json loads(const QByteArray& text);
// The same without an exception: nothing for bad text, text that is not UTF-8, or nesting
// deeper than MAX_DEPTH. For channels where a bad line is simply passed over.
std::optional<Json> try_loads(const QByteArray& text) noexcept;

// Whether a value counts as true: null, false, 0, "", [] and {} do not; everything else does
// (NaN too).
bool truthy(const Json& v);

// Whether number() and whole_number() read true as 1 and false as 0, or refuse truth values.
enum class Flags { refused, as_numbers };

// The number a value holds: a JSON number, or text that reads as a decimal once stripped of
// white space (" 2.5 "); with Flags::as_numbers also a truth value. Nothing for anything else.
// Non-finite values (a stored NaN, "inf") come back as they are: the caller decides.
std::optional<double> number(const Json& v, Flags flags = Flags::refused);

// A whole number: a JSON integer exactly, a finite JSON float cut toward zero, or text that
// reads as a whole number once stripped (" 42 "; "2.5" does not); with Flags::as_numbers also a
// truth value. Nothing for anything else, a float outside the range of qint64 included.
std::optional<qint64> whole_number(const Json& v, Flags flags = Flags::refused);

// Conversions at the edges.
inline Json from_qstring(const QString& s) { return Json(s.toStdString()); }
inline QString to_qstring(const Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

}  // namespace velmora::json
