/*
 * Measures text against the caps and either says what is wrong with it or cuts it to fit.
 * breach_of works on raw UTF-8 and changes nothing, while the cutting functions and path_fits work
 * on QString and count the UTF-8 bytes from its UTF-16 units without encoding it. hold_path builds
 * on these: it returns a path that path_fits accepts, and otherwise cuts each part by units first
 * and the whole by bytes last.
 */
#include "velmora/db/value_caps.h"

#include <QStringDecoder>

#include <algorithm>

namespace velmora::db {
namespace {

bool is_slash(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// The UTF-8 bytes of the character at `i` and the UTF-16 units it takes (a lone surrogate is
// written as the replacement character).
struct Char {
    int bytes;
    int units;
};
// The caller must step on by `units`, or the second half of a pair would be counted again as a
// lone surrogate. "é" gives 2 bytes and 1 unit, "€" 3 and 1, an emoji outside the basic plane 4
// and 2.
Char char_at(QStringView s, qsizetype i) {
    const char16_t u = s.at(i).unicode();
    if (u < 0x80) return {1, 1};
    if (u < 0x800) return {2, 1};
    if (QChar::isHighSurrogate(u) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) return {4, 2};
    return {3, 1};
}

qsizetype utf8_size(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size();) {
        const Char c = char_at(s, i);
        n += c.bytes;
        i += c.units;
    }
    return n;
}

}  // namespace

std::string length_breach(ValueKind kind) {
    if (kind == ValueKind::name) return "is longer than " + std::to_string(NAME_UNITS_MAX) + " characters";
    return "is longer than " + std::to_string(max_bytes(kind)) + " bytes";
}

int max_bytes(ValueKind kind) {
    switch (kind) {
    // A UTF-16 unit needs at most three UTF-8 bytes (a pair needs four for two), so no name within
    // its unit cap exceeds these 98,301 bytes.
    case ValueKind::name: return NAME_UNITS_MAX * 3;
    case ValueKind::path: return PATH_BYTES_MAX;
    case ValueKind::kept: return KEPT_BYTES_MAX;
    case ValueKind::text: return TEXT_BYTES_MAX;
    }
    return TEXT_BYTES_MAX;
}

std::optional<std::string> breach_of(ValueKind kind, std::string_view v) {
    // For a name this is only the outer bound, which also limits how much is decoded below; its
    // units are counted exactly further down.
    if (v.size() > size_t(max_bytes(kind))) return length_breach(kind);
    if ((kind == ValueKind::name || kind == ValueKind::path) && v.find('\0') != std::string_view::npos)
        return std::string("holds a NUL character");
    if (kind == ValueKind::name) {
        qsizetype units = qsizetype(v.size());
        // In pure ASCII each byte is one unit, so the byte count already is the answer and nothing
        // is decoded.
        if (!std::all_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            // Stateless makes a sequence broken off at the end an error instead of a start kept
            // for a next call.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The decoder works only when its result is turned into a QString, so hasError must be
            // asked after this line.
            const QString s = utf8(QByteArrayView(v.data(), qsizetype(v.size())));
            units = s.size();
            if (utf8.hasError()) return std::string("is not valid UTF-8");
        }
        if (units > NAME_UNITS_MAX) return length_breach(kind);
    }
    if (kind == ValueKind::path) {
        // Parts end at either slash: a path written on Windows keeps its backslashes. A part's
        // UTF-16 units: one for each character's first byte, two for one of four bytes.
        size_t part = 0;
        for (char ch : v) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '/' || c == '\\') {
                part = 0;
                continue;
            }
            // Continuation bytes (10xxxxxx) add nothing: E2 82 AC counts one, F0 9F 98 80 counts
            // two.
            if ((c & 0xC0) != 0x80) part += c >= 0xF0 ? 2 : 1;
            if (part > size_t(PATH_PART_UNITS_MAX))
                return "has a part longer than " + std::to_string(PATH_PART_UNITS_MAX) + " characters";
        }
    }
    return std::nullopt;
}

QString cut_units(const QString& s, qsizetype max_units) {
    if (s.size() <= max_units) return s;
    qsizetype n = std::max<qsizetype>(max_units, 0);
    // `n` is below the size here, so s.at(n) exists. "a" followed by an emoji, cut to 2 units,
    // would end on half a pair and becomes "a".
    if (n > 0 && s.at(n - 1).isHighSurrogate() && s.at(n).isLowSurrogate()) --n;
    return s.left(n);
}

QString cut_bytes(const QString& s, qsizetype max_bytes) {
    // Three bytes per unit is the worst case, so a string this short fits without counting.
    if (s.size() * 3 <= max_bytes) return s;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < s.size();) {
        const Char c = char_at(s, i);
        // Stops before the first character that would go over, even if room is left: "a€" cut to 3
        // bytes gives "a".
        if (bytes + c.bytes > max_bytes) return s.left(i);
        bytes += c.bytes;
        i += c.units;
    }
    return s;
}

bool path_fits(const QString& path) {
    if (path.contains(QChar(0))) return false;
    // A path of up to 255 units has no longer part and takes at most 765 bytes, so it passes
    // without a count.
    if (path.size() > PATH_PART_UNITS_MAX || path.size() * 3 > PATH_BYTES_MAX) {
        if (utf8_size(path) > PATH_BYTES_MAX) return false;
        qsizetype part = 0;
        for (const QChar c : path) {
            part = is_slash(c) ? 0 : part + 1;
            if (part > PATH_PART_UNITS_MAX) return false;
        }
    }
    return true;
}

QString hold_path(const QString& path) {
    if (path_fits(path)) return path;
    QString out;
    QString part;
    const auto flush = [&] {
        out += cut_units(part, PATH_PART_UNITS_MAX);
        part.clear();
    };
    for (const QChar c : path) {
        // A NUL is dropped without ending the part: the text on both sides of it counts as one
        // part.
        if (c.isNull()) continue;
        if (is_slash(c)) {
            flush();
            out += c;
        } else {
            part += c;
        }
    }
    // The last part has no slash after it to flush it.
    flush();
    // Runs last because cutting the parts may already bring the whole within the cap; a further
    // cut at the end cannot lengthen a part.
    return cut_bytes(out, PATH_BYTES_MAX);
}

}  // namespace velmora::db
