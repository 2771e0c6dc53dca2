/*
 * Turns Json values into text and back, and reads loosely typed values out of them. Writing is one
 * recursive walk, put, which the dumps functions start at depth 0 with their separators and
 * indent; strings go through put_escaped and floats through float_repr. Reading runs check_depth
 * over the raw text before the library's parser sees it, and both directions stop at MAX_DEPTH
 * with the same ValueError. truthy, number and whole_number then interpret a value, answering a
 * wrong type with a plain result and not an exception.
 */
#include "velmora/base/json.h"

#include "velmora/base/errors.h"
#include "velmora/base/numbers.h"
#include "velmora/base/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace velmora::json {
namespace {

// Appends `s` as a quoted JSON string. With `ascii` off, bytes from 0x80 up are copied one by one,
// so the output is valid UTF-8 only if the input was.
void put_escaped(std::string& out, const std::string& s, bool ascii) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || (ascii && c == 0x7F)) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += char(c);
                }
            }
            ++i;
            continue;
        }
        if (!ascii) {
            out += char(c);
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence (invalid bytes become U+FFFD).
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if ((c & 0xE0) == 0xC0 && i + 1 < n) { cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F); len = 2; }
        else if ((c & 0xF0) == 0xE0 && i + 2 < n) { cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F); len = 3; }
        else if ((c & 0xF8) == 0xF0 && i + 3 < n) {
            cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        auto put_unit = [&](unsigned u) {
            out += "\\u";
            out += hex[(u >> 12) & 15];
            out += hex[(u >> 8) & 15];
            out += hex[(u >> 4) & 15];
            out += hex[u & 15];
        };
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put_unit(0xD800 + (cp >> 10));
            put_unit(0xDC00 + (cp & 0x3FF));
        } else {
            put_unit(unsigned(cp));
        }
    }
    out += '"';
}

[[noreturn]] void too_deep() {
    throw ValueError(QStringLiteral("Bad JSON: nested deeper than %1 levels").arg(MAX_DEPTH));
}

// The nesting depth of a JSON text stops mattering once it passes MAX_DEPTH: brackets inside
// strings do not count, and a text that does not parse is left to the parser to refuse.
void check_depth(const std::string& text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Steps over the escaped character, so that \" does not end the string and a bracket
            // after it is not counted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Level 64 passes and level 65 throws. put has the same limit: its outermost container
            // has depth 0, so the 65th arrives with depth 64.
            if (++depth > MAX_DEPTH) too_deep();
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the depth below zero; the parser refuses such a
            // text.
            --depth;
        }
    }
}

// A negative `indent` selects the one-line form with the separators of `form`; from 0 up each item
// gets its own line and only `form.ascii` still counts. `depth` is the number of containers around
// `v`, used for the limit and for the indentation.
void put(std::string& out, const Json& v, int indent, int depth, const Form& form) {
    auto newline = [&](int d) {
        out += '\n';
        out.append(size_t(indent * d), ' ');
    };
    switch (v.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
    case Json::value_t::number_float: out += float_repr(v.get<double>()); break;
    case Json::value_t::string: put_escaped(out, v.get_ref<const std::string&>(), form.ascii); break;
    case Json::value_t::array: {
        if (depth >= MAX_DEPTH) too_deep();
        // An empty container stays on one line in the indented form too. The depth test comes
        // first, so an empty one nested too deep is refused as check_depth would refuse it.
        if (v.empty()) { out += "[]"; break; }
        out += '[';
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += indent < 0 ? form.item_sep : ",";
            first = false;
            if (indent >= 0) newline(depth + 1);
            put(out, item, indent, depth + 1, form);
        }
        if (indent >= 0) newline(depth);
        out += ']';
        break;
    }
    case Json::value_t::object: {
        if (depth >= MAX_DEPTH) too_deep();
        if (v.empty()) { out += "{}"; break; }
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += indent < 0 ? form.item_sep : ",";
            first = false;
            if (indent >= 0) newline(depth + 1);
            put_escaped(out, it.key(), form.ascii);
            out += indent < 0 ? form.key_sep : ": ";
            put(out, it.value(), indent, depth + 1, form);
        }
        if (indent >= 0) newline(depth);
        out += '}';
        break;
    }
    case Json::value_t::binary:
    // Neither kind has a JSON text of its own; null keeps the output readable by loads.
    case Json::value_t::discarded: out += "null"; break;
    }
}

}  // namespace

std::string float_repr(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Zero is settled here with its sign, since -0.0 == 0 holds as well.
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    // Shortest round-trip digits, then laid out the way the program's texts expect.
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double, and
    // it ignores the locale.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci is like "-1.2345e+02"
    bool neg = sci[0] == '-';
    std::string body = neg ? sci.substr(1) : sci;
    auto epos = body.find('e');
    std::string mant = body.substr(0, epos);
    int exp = std::stoi(body.substr(epos + 1));
    std::string digits;
    for (char ch : mant)
        if (ch != '.') digits += ch;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    // Exponents from -4 to 15 are laid out as plain decimals, others in exponent form: 0.0001
    // stays as it is, 0.00001 becomes 1e-05 and 1e16 becomes 1e+16.
    if (exp < -4 || exp >= 16) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += e;
    } else if (exp < 0) {
        // For 0.025 the digits are 25 and `exp` is -2, so one zero goes between the point and the
        // digits.
        out = "0." + std::string(size_t(-exp - 1), '0') + digits;
    } else {
        size_t int_len = size_t(exp) + 1;
        // 1500 has digits 15 and `int_len` 4: two zeros fill it up to 1500.0. 123.45 has digits
        // 12345 and `int_len` 3, so the point goes after the third digit.
        if (digits.size() <= int_len) {
            out = digits + std::string(int_len - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    }
    return neg ? "-" + out : out;
}

std::string dumps(const Json& value) {
    std::string out;
    put(out, value, -1, 0, COMPACT);
    return out;
}

std::string dumps(const Json& value, const Form& form) {
    std::string out;
    put(out, value, -1, 0, form);
    return out;
}

std::string dumps_indent(const Json& value, int indent) {
    std::string out;
    // A negative indent would mean the one-line form to put, so it counts as 0 here: line breaks
    // without leading blanks.
    put(out, value, indent < 0 ? 0 : indent, 0, COMPACT);
    return out;
}

Json loads(const std::string& text) {
    check_depth(text);
    // The library's number reader swaps '.' for the locale's decimal point (its first byte only)
    // before strtod: it reads in the "C" locale here, whatever the process's locale is.
    const numbers::CNumbersHere c_numbers;
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Callers need to know only ValueError for bad text; the library's exception type does not
        // get out.
        throw ValueError(std::string("Bad JSON: ") + e.what());
    }
}

Json loads(const QByteArray& text) { return loads(text.toStdString()); }

std::optional<Json> try_loads(const QByteArray& text) noexcept {
    try {
        return loads(text.toStdString());
    } catch (...) {
        // Catches everything, because an exception leaving a noexcept function ends the program;
        // running out of memory gives nothing, too.
        return std::nullopt;
    }
}

bool truthy(const Json& v) {
    switch (v.type()) {
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return v.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
    // -0.0 equals 0.0 and so counts as false.
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary: return !v.empty();
    case Json::value_t::null:
    case Json::value_t::discarded: return false;
    }
    return false;
}

std::optional<double> number(const Json& v, Flags flags) {
    // An integer beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
    // whole_number keeps it exact.
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean() && flags == Flags::as_numbers) return v.get<bool>() ? 1.0 : 0.0;
    if (!v.is_string()) return std::nullopt;
    bool ok = false;
    // Empty text, or text of white space only, leaves `ok` false and so gives nothing.
    const double d = text::strip(to_qstring(v)).toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

std::optional<qint64> whole_number(const Json& v, Flags flags) {
    if (v.is_number_integer()) {
        // is_number_integer holds for unsigned values too. 9223372036854775808 is one past the
        // largest qint64 and is refused here, where the conversion below would turn it negative.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return v.get<qint64>();
    }
    if (v.is_number_float()) {
        // Cut before the range test, so -2.7 becomes -2. The test has to precede the cast, which
        // is undefined for a double out of range.
        const double d = std::trunc(v.get<double>());
        // 2^63 is the first double past the range; NaN fails both tests.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
        return qint64(d);
    }
    if (v.is_boolean() && flags == Flags::as_numbers) return v.get<bool>() ? 1 : 0;
    if (!v.is_string()) return std::nullopt;
    bool ok = false;
    // Reads base 10 only; a number too large for qint64 clears `ok` just as bad text does.
    const qint64 n = text::strip(to_qstring(v)).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

}  // namespace velmora::json
