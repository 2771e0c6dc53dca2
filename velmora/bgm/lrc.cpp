// LRC text into timed lines, and timed lines into sung spans.

#include "velmora/base/text.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/base/log.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace velmora::bgm_lyrics {

VELMORA_LOGGER(lrc_log, "velmora.bgm_lyrics")

namespace {

constexpr auto UNICODE = QRegularExpression::UseUnicodePropertiesOption;

// A time stamp: minutes, then seconds with an optional fraction after '.' or ':'.
const QRegularExpression& TS() {
    static const QRegularExpression re(QStringLiteral(R"(\[(\d{1,2}):(\d{1,2}(?:[.:]\d{1,3})?)\])"), UNICODE);
    return re;
}

// A word-timing mark inside the words.
const QRegularExpression& WORD_MARK() {
    static const QRegularExpression re(QStringLiteral(R"(<\d{1,2}:\d{1,2}(?:[.:]\d{1,3})?>)"), UNICODE);
    return re;
}

bool is_line_break(QChar c) {
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1C: case 0x1D: case 0x1E:
    case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// The text's lines, split at every line break (CR LF counts once).
QStringList split_lines(const QString& text) {
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!is_line_break(text[i])) continue;
        out << text.mid(start, i - start);
        if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) out << text.mid(start);
    return out;
}

// Decimal digits of any script by their value, ':' as the decimal point; none when a character
// is neither.
std::optional<double> read_number(const QString& s) {
    std::string ascii;
    for (char32_t c : s.toUcs4()) {
        if (c == U':' || c == U'.') {
            ascii += '.';
        } else if (QChar::isDigit(c) && QChar::digitValue(c) >= 0) {
            ascii += char('0' + QChar::digitValue(c));
        } else {
            return std::nullopt;
        }
    }
    if (ascii.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(ascii.c_str(), &end);
    if (end != ascii.c_str() + ascii.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The words of a text as split_ws splits it, counted without copying them.
qsizetype word_count(const QString& s) {
    qsizetype n = 0;
    bool in_word = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool space = text::is_space(s[i].unicode());
        if (!space && !in_word) ++n;
        in_word = !space;
    }
    return n;
}

}  // namespace

Lines parse_lrc(const QString& text) {
    Lines out;
    qsizetype expanded = 0;  // the text of every timed line, each stamp's copy counted
    bool cut = false;
    for (const QString& line : split_lines(text)) {
        if (cut) break;
        std::vector<QRegularExpressionMatch> stamps;
        for (auto it = TS().globalMatch(line); it.hasNext();) stamps.push_back(it.next());
        if (stamps.empty()) continue;
        QString words = text::strip(line.mid(stamps.back().capturedEnd()));
        words.remove(WORD_MARK());
        words = text::strip(words);
        if (words.isEmpty()) continue;
        // Every stamp of the line points at this one text (a shared copy, never a new one).
        for (const QRegularExpressionMatch& m : stamps) {
            const std::optional<double> minutes = read_number(m.captured(1));
            const std::optional<double> seconds = read_number(m.captured(2));
            if (!minutes || !seconds) continue;
            if (out.size() >= MAX_LINES || expanded + words.size() > MAX_TEXT) {
                cut = true;
                break;
            }
            expanded += words.size();
            out.emplace_back(text::round_to(*minutes * 60.0 + *seconds, 2), words);
        }
    }
    if (cut) log::warning(lrc_log(), QStringLiteral("lyrics cut at %1 timed lines").arg(out.size()));
    std::stable_sort(out.begin(), out.end(), [](const Line& a, const Line& b) { return a.first < b.first; });
    return out;
}

Spans vocal_spans(const Lines& lines) {
    Spans spans;
    // Lines that share one text (the stamps of one LRC line) are counted once.
    QHash<const QChar*, qsizetype> counted;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double t = lines[i].first;
        const QString& text = lines[i].second;
        auto hit = counted.constFind(text.constData());
        if (hit == counted.cend()) hit = counted.insert(text.constData(), word_count(text));
        const qsizetype words = std::max<qsizetype>(1, *hit);
        const double estimate = std::min(7.0, 1.2 + 0.42 * double(words));
        const double next = i + 1 < lines.size() ? lines[i + 1].first : t + estimate;
        const double end = next - t <= 8.0 ? next : t + estimate;
        if (!spans.empty() && t - spans.back().second < 1.0)
            spans.back().second = std::max(spans.back().second, end);
        else
            spans.emplace_back(t, end);
    }
    return spans;
}

}  // namespace velmora::bgm_lyrics
