// LRC text into timed lines, and timed lines into sung spans.

#include "velmora/base/numbers.h"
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
    const double v = numbers::c_strtod(ascii.c_str(), &end);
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

// Timed lines gathered one text line at a time, within the caps.
class Gathered {
public:
    // Takes one line of the text (without its line break); false once the caps are reached,
    // when nothing more is taken.
    bool add(const QString& line) {
        if (_cut) return false;
        std::vector<QRegularExpressionMatch> stamps;
        for (auto it = TS().globalMatch(line); it.hasNext();) stamps.push_back(it.next());
        if (stamps.empty()) return true;
        QString words = text::strip(line.mid(stamps.back().capturedEnd()));
        words.remove(WORD_MARK());
        words = text::strip(words);
        if (words.isEmpty()) return true;
        // Every stamp of the line points at this one text (a shared copy, never a new one).
        for (const QRegularExpressionMatch& m : stamps) {
            const std::optional<double> minutes = read_number(m.captured(1));
            const std::optional<double> seconds = read_number(m.captured(2));
            if (!minutes || !seconds) continue;
            if (qsizetype(_out.size()) >= MAX_LINES || _expanded + words.size() > MAX_TEXT) {
                _cut = true;
                return false;
            }
            _expanded += words.size();
            _out.emplace_back(text::round_to(*minutes * 60.0 + *seconds, 2), words);
        }
        return true;
    }

    // The lines in time order (equal times keep their reading order).
    Lines take() {
        if (_cut) log::warning(lrc_log(), QStringLiteral("lyrics cut at %1 timed lines").arg(_out.size()));
        std::stable_sort(_out.begin(), _out.end(), [](const Line& a, const Line& b) { return a.first < b.first; });
        return std::move(_out);
    }

private:
    Lines _out;
    qsizetype _expanded = 0;  // the text of every timed line, each stamp's copy counted
    bool _cut = false;
};

// The length of the line break that starts at data[i] in UTF-8 text of n bytes (the characters
// is_line_break names; CR LF counts as one), 0 when none starts there, -1 when the bytes that
// would tell run past n. A break's bytes never occur inside another character's, and a decoder
// starts anew at each of them, so the text splits here as its decoded form would.
int break_at(const char* data, qsizetype i, qsizetype n) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(data[k]); };
    const unsigned char b = at(i);
    if (b == 0x0D) {
        if (i + 1 >= n) return -1;
        return at(i + 1) == 0x0A ? 2 : 1;
    }
    if (b == 0x0A || b == 0x0B || b == 0x0C || b == 0x1C || b == 0x1D || b == 0x1E) return 1;
    if (b == 0xC2) {  // U+0085
        if (i + 1 >= n) return -1;
        return at(i + 1) == 0x85 ? 2 : 0;
    }
    if (b == 0xE2) {  // U+2028, U+2029
        if (i + 1 >= n) return -1;
        if (at(i + 1) != 0x80) return 0;
        if (i + 2 >= n) return -1;
        return at(i + 2) == 0xA8 || at(i + 2) == 0xA9 ? 3 : 0;
    }
    return 0;
}

}  // namespace

Lines parse_lrc(const QString& text) {
    Gathered gathered;
    for (const QString& line : split_lines(text))
        if (!gathered.add(line)) break;
    return gathered.take();
}

Lines read_lrc(QIODevice& in, const QString& name) {
    Gathered gathered;
    QByteArray pending;     // the bytes read and not yet taken: the start of one line at most
    qsizetype scanned = 0;  // how far `pending` is known to hold no line break
    qint64 taken = 0;
    bool bom_looked_at = false, over = false, full = true;
    // Room for the most that is read, made once: a line that never ends grows in place.
    if (!in.isSequential()) pending.reserve(qsizetype(std::clamp<qint64>(in.size() - in.pos(), 0, MAX_LRC_BYTES)));
    char buf[64 * 1024];
    for (bool end = false; !end && full;) {
        const qint64 n = in.read(buf, std::min<qint64>(qint64(sizeof buf), MAX_LRC_BYTES + 1 - taken));
        if (n < 0) return {};
        taken += n;
        over = taken > MAX_LRC_BYTES;
        end = n == 0 || over;
        pending.append(buf, qsizetype(over ? n - 1 : n));
        if (!bom_looked_at) {
            if (pending.size() < 3 && !end) continue;
            if (pending.startsWith("\xEF\xBB\xBF")) pending.remove(0, 3);
            bom_looked_at = true;
        }
        // Each whole line, decoded on its own. A break whose bytes run past those read is
        // looked at again with the next ones; at the end, a lone CR still ends a line.
        qsizetype start = 0, i = scanned;
        for (; i < pending.size(); ++i) {
            int len = break_at(pending.constData(), i, pending.size());
            if (len < 0) {
                if (!end) break;
                len = pending[i] == '\r' ? 1 : 0;
            }
            if (len == 0) continue;
            if (!gathered.add(QString::fromUtf8(pending.constData() + start, i - start))) {
                full = false;
                break;
            }
            i += len - 1;
            start = i + 1;
        }
        scanned = std::min(i, pending.size()) - start;
        pending.remove(0, start);
    }
    if (full && over)
        log::warning(lrc_log(), QStringLiteral("lyrics file too large: read its first %1 bytes of %2")
                                    .arg(MAX_LRC_BYTES)
                                    .arg(log::plain(name)));
    else if (full && !pending.isEmpty())
        gathered.add(QString::fromUtf8(pending));  // the last line, with no break after it
    return gathered.take();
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
