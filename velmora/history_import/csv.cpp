/*
 * Turns the bytes of a delimited text export into import records in two stages. read_csv decodes
 * the bytes, sniffs a dialect from the start of the text, parses the whole text strictly and
 * splits off a header row if guess_mapping recognises a column name in it. records_from_csv then
 * applies a column mapping to the remaining rows. guess_mapping therefore serves twice: it decides
 * whether there is a header, and it suggests the mapping. The field, label and hint tables are
 * function-local statics, built on first use and only read afterwards.
 */
#include "velmora/history_import/csv.h"

#include "velmora/base/errors.h"
#include "velmora/base/fold.h"
#include "velmora/base/read_up_to.h"
#include "velmora/base/text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace velmora::history_import {

// These strings are the keys of the labels, the hints and every ColumnMapping. A field added here
// also needs hints, a place in guess_mapping's ORDER and a line in records_from_csv, or it is
// neither guessed nor read.
const QStringList& FIELDS() {
    static const QStringList f{QStringLiteral("singer"), QStringLiteral("date"), QStringLiteral("artist"),
                               QStringLiteral("title"),  QStringLiteral("path"), QStringLiteral("key"),
                               QStringLiteral("tempo"),  QStringLiteral("discid")};
    return f;
}

const QHash<QString, QString>& FIELD_LABELS() {
    static const QHash<QString, QString> l{
        {QStringLiteral("singer"), QStringLiteral("Singer name *")},
        {QStringLiteral("date"), QStringLiteral("Date / time sung")},
        {QStringLiteral("artist"), QStringLiteral("Artist")},
        {QStringLiteral("title"), QStringLiteral("Song title")},
        {QStringLiteral("path"), QStringLiteral("File name / path")},
        {QStringLiteral("key"), QStringLiteral("Key change")},
        {QStringLiteral("tempo"), QStringLiteral("Tempo")},
        {QStringLiteral("discid"), QStringLiteral("Disc ID")},
    };
    return l;
}

// Hints are compared with the output of _norm_header, so they may hold only a-z and blanks; one
// with a digit or an underscore could never match. Hints under four letters, such as "id" or
// "key", match whole names only.
const QHash<QString, QStringList>& HEADER_HINTS() {
    static const QHash<QString, QStringList> h{
        {QStringLiteral("singer"),
         {QStringLiteral("singer"), QStringLiteral("singername"), QStringLiteral("singer name"), QStringLiteral("name"),
          QStringLiteral("performer"), QStringLiteral("customer")}},
        {QStringLiteral("date"),
         {QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("timestamp"), QStringLiteral("datetime"),
          QStringLiteral("sung"), QStringLiteral("sungat"), QStringLiteral("played"), QStringLiteral("date sung"),
          QStringLiteral("last sung"), QStringLiteral("lastsung"), QStringLiteral("when")}},
        {QStringLiteral("artist"), {QStringLiteral("artist"), QStringLiteral("artistname"), QStringLiteral("band")}},
        {QStringLiteral("title"),
         {QStringLiteral("title"), QStringLiteral("song"), QStringLiteral("songtitle"), QStringLiteral("song title"),
          QStringLiteral("track"), QStringLiteral("songname"), QStringLiteral("song name")}},
        {QStringLiteral("path"),
         {QStringLiteral("path"), QStringLiteral("file"), QStringLiteral("filename"), QStringLiteral("file name"),
          QStringLiteral("mediapath"), QStringLiteral("location"), QStringLiteral("filepath")}},
        {QStringLiteral("key"),
         {QStringLiteral("key"), QStringLiteral("pitch"), QStringLiteral("keychange"), QStringLiteral("key change"),
          QStringLiteral("transpose"), QStringLiteral("semitones")}},
        {QStringLiteral("tempo"), {QStringLiteral("tempo"), QStringLiteral("speed")}},
        {QStringLiteral("discid"),
         {QStringLiteral("discid"), QStringLiteral("disc id"), QStringLiteral("disc"), QStringLiteral("songid"),
          QStringLiteral("song id"), QStringLiteral("id"), QStringLiteral("number"), QStringLiteral("trackid")}},
    };
    return h;
}

// ---- decoding -----------------------------------------------------------------------------

namespace {

std::optional<QString> decode_utf8(const QByteArray& bytes) {
    QStringDecoder dec(QStringConverter::Utf8);  // a leading byte-order mark is dropped
    QString s = dec.decode(bytes);
    // The U+0000 test matters because UTF-16 text of Latin letters is also valid UTF-8: the bytes
    // 41 00 would decode as "A" and a NUL. Refusing it lets decode_export go on to try UTF-16.
    if (dec.hasError() || s.contains(QChar(0))) return std::nullopt;
    return s;
}

// UTF-16 of either byte order from `from` on; none for an odd length, a broken surrogate pair
// or a U+0000 (a sign the guess was wrong).
std::optional<QString> decode_utf16(const QByteArray& bytes, qsizetype from, bool little) {
    if ((bytes.size() - from) % 2) return std::nullopt;
    QString s;
    s.reserve((bytes.size() - from) / 2);
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype i = from; i < bytes.size(); i += 2) {
        // The bytes 41 00 give 0x0041 when little-endian and 0x4100 when big-endian. Reading b[i +
        // 1] stays in bounds because an odd length was refused above.
        const char16_t u = little ? char16_t(b[i] | (b[i + 1] << 8)) : char16_t((b[i] << 8) | b[i + 1]);
        s.append(QChar(u));
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() == 0) return std::nullopt;
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate()) return std::nullopt;
            // Steps over the low half just checked; without this it would be taken for a lone low
            // surrogate and the text refused.
            ++i;
        } else if (c.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return s;
}

// Windows-1252 as the Unicode mapping table defines it: 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
// character.
std::optional<QString> decode_cp1252(const QByteArray& bytes) {
    // Indexed by the byte minus 0x80. A zero marks a byte without a character, and one such byte
    // makes the whole decoding fail.
    static constexpr std::array<char16_t, 32> HIGH{
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString s;
    s.reserve(bytes.size());
    for (char ch : bytes) {
        const uchar b = uchar(ch);
        if (b >= 0x80 && b <= 0x9F) {
            if (!HIGH[b - 0x80]) return std::nullopt;
            s.append(QChar(HIGH[b - 0x80]));
        } else {
            s.append(QChar(b));
        }
    }
    return s;
}

}  // namespace

// The order runs from the strictest decoding to the loosest. UTF-8 comes first because
// Windows-1252 would accept nearly any UTF-8 text and garble its accented letters; Latin-1 comes
// last because it gives every byte a character, so a text is always returned. A file whose
// byte-order mark is followed by broken UTF-16 also falls through to the single-byte decodings.
QString decode_export(const QByteArray& bytes) {
    if (auto s = decode_utf8(bytes)) return *s;
    if (bytes.startsWith("\xFF\xFE")) {
        if (auto s = decode_utf16(bytes, 2, true)) return *s;
    } else if (bytes.startsWith("\xFE\xFF")) {
        if (auto s = decode_utf16(bytes, 2, false)) return *s;
    } else if (!bytes.isEmpty()) {
        // Without a byte-order mark UTF-16 is tried only when one byte of each pair is mostly
        // zero, as in text of Latin letters; the zeros' side tells the byte order.
        qsizetype zeros[2] = {0, 0};
        for (qsizetype i = 0; i < bytes.size(); ++i) zeros[i % 2] += bytes[i] == 0 ? 1 : 0;
        const double half = double(bytes.size()) / 2;
        // The limit is 30 percent of the pairs: in 100 bytes, half is 50, so 15 zeros on one side
        // are enough. Zeros at odd offsets are the high bytes of little-endian units, and a tie is
        // read as little-endian.
        if (zeros[1] >= 0.3 * half || zeros[0] >= 0.3 * half) {
            if (auto s = decode_utf16(bytes, 0, zeros[1] >= zeros[0])) return *s;
        }
    }
    if (auto s = decode_cp1252(bytes)) return *s;
    return QString::fromLatin1(bytes);
}

// ---- reading ------------------------------------------------------------------------------

namespace {

bool is_line_end(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// The records of `text`; `strict`: an unclosed quoted cell is an error, else it runs to the end.
QList<QStringList> parse(const QString& text, const CsvDialect& d, bool strict) {
    QList<QStringList> records;
    QStringList record;
    QString cell;
    qsizetype i = 0;
    const qsizetype n = text.size();
    int line = 1;
    auto end_record = [&] {
        record << cell;
        records << record;
        record.clear();
        cell.clear();
    };
    // True only before the first character of a cell. A quote opens a quoted cell only there, so
    // one in the middle of a cell, as in 12" mix, is ordinary text.
    bool at_cell_start = true;
    while (i < n) {
        QChar c = text[i];
        if (at_cell_start) {
            at_cell_start = false;
            // Blanks before the first cell of a record are kept, since they follow no delimiter.
            if (d.skip_initial_space && !record.isEmpty()) {
                while (i < n && text[i] == QLatin1Char(' ')) ++i;
                // The text ended in the blanks after a delimiter. The record already holds a cell,
                // so the last line of the function still adds this empty one: "a, " gives "a" and
                // "".
                if (i >= n) break;
                c = text[i];
            }
            if (c == d.quote) {
                const int opened = line;
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar q = text[i];
                    if (q != d.quote && q != QLatin1Char('\n')) {
                        // Copies the run up to the next quote or line feed in one piece. Line
                        // feeds end a run so that the line count used in the error message keeps
                        // up.
                        qsizetype j = i + 1;
                        while (j < n && text[j] != d.quote && text[j] != QLatin1Char('\n')) ++j;
                        cell += QStringView(text).mid(i, j - i);
                        i = j;
                        continue;
                    }
                    if (q == d.quote) {
                        // With doubling on, "a""b" in quotes yields a"b. With it off, the first
                        // quote met closes the cell.
                        if (d.double_quote && i + 1 < n && text[i + 1] == d.quote) {
                            cell += d.quote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (q == QLatin1Char('\n')) ++line;
                    cell += q;
                    ++i;
                }
                // An unclosed quote swallows the rest of the text, so the message names the line
                // where the cell began, not the last line.
                if (!closed && strict)
                    throw ValueError(QStringLiteral("The file ends inside a quoted cell that starts on line %1.").arg(opened));
                continue;  // text after the closing quote stays in the cell
            }
        }
        if (c == d.delimiter) {
            record << cell;
            cell.clear();
            at_cell_start = true;
            ++i;
        } else if (is_line_end(c)) {
            end_record();
            at_cell_start = true;
            // CR LF counts as one line end; otherwise every record of such a file would be
            // followed by an empty one.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            ++i;
            ++line;
        } else {
            // The rest of an unquoted run goes in at once.
            qsizetype j = i + 1;
            while (j < n && text[j] != d.delimiter && !is_line_end(text[j])) ++j;
            cell += QStringView(text).mid(i, j - i);
            i = j;
        }
    }
    // Adds a last record that has no line end. After a final line end all three conditions are
    // false, so no empty record is added. The at_cell_start test catches a last record made of a
    // single empty quoted cell.
    if (!cell.isEmpty() || !record.isEmpty() || !at_cell_start) end_record();
    return records;
}

// A record made only of delimiters and white space, such as ",,", counts as blank too.
bool blank(const QStringList& record) {
    return std::all_of(record.begin(), record.end(), [](const QString& c) { return text::strip(c).isEmpty(); });
}

}  // namespace

QList<QStringList> parse_csv(const QString& text, const CsvDialect& dialect) {
    // A NUL has no place in a name or a title.
    if (text.contains(QChar(0))) return parse(QString(text).remove(QChar(0)), dialect, true);
    return parse(text, dialect, true);
}

// Parses the sample once with each delimiter and scores it by the share of rows that have the most
// common number of cells. The highest share wins, then the larger number of cells, then the
// earlier place in DELIMITERS.
std::optional<CsvDialect> sniff_dialect(const QString& sample) {
    static const std::array<QChar, 4> DELIMITERS{QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char('|')};
    struct Best {
        double consistency = 0;
        int fields = 0;
        CsvDialect dialect;
    };
    std::optional<Best> best;
    for (QChar delim : DELIMITERS) {
        CsvDialect d;
        d.delimiter = delim;
        // Lenient, because a cut sample may end inside a quoted cell.
        QList<QStringList> records = parse(sample, d, false);
        records.erase(std::remove_if(records.begin(), records.end(), blank), records.end());
        if (records.isEmpty()) continue;
        QHash<int, int> counts;
        for (const QStringList& r : records) ++counts[int(r.size())];
        int mode = 0, mode_count = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            // A tie goes to the wider row. This also keeps the result independent of the hash's
            // iteration order, which is not fixed.
            if (it.value() > mode_count || (it.value() == mode_count && it.key() > mode)) {
                mode = it.key();
                mode_count = it.value();
            }
        }
        // Fewer than two cells in the usual row means this delimiter does not split the text.
        if (mode < 2) continue;
        // Rounded so that a rare odd row does not outweigh a better-splitting delimiter.
        const double consistency = std::round(100.0 * mode_count / double(records.size())) / 100.0;
        if (consistency < 0.5) continue;
        // With 299 of 300 rows at five cells the share is 99.67 percent, which rounds to 1.00.
        // That ties with a delimiter that splits all rows into two cells, and the five cells then
        // win.
        if (!best || consistency > best->consistency || (consistency == best->consistency && mode > best->fields)) {
            // Blanks after the delimiter: skipped when most cells after the first begin with one.
            int later = 0, spaced = 0;
            for (const QStringList& r : records) {
                for (qsizetype k = 1; k < r.size(); ++k) {
                    if (r[k].isEmpty()) continue;
                    ++later;
                    if (r[k].startsWith(QLatin1Char(' '))) ++spaced;
                }
            }
            // Needs more than half: 6 spaced cells of 10 turn it on, 5 do not. First cells are
            // left out of the count because parse never skips blanks there.
            d.skip_initial_space = later > 0 && spaced * 2 > later;
            // Quoting: single quotes only when whole cells are wrapped in them and no cell uses
            // double quotes.
            int single = 0;
            for (const QStringList& r : records) {
                for (const QString& cell : r) {
                    const QString t = cell.trimmed();
                    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) ++single;
                }
            }
            if (single > 0 && !sample.contains(QLatin1Char('"'))) d.quote = QLatin1Char('\'');
            best = Best{consistency, mode, d};
        }
    }
    if (!best) return std::nullopt;
    // A quote escaped with a backslash and never doubled: doubled quotes are not the rule.
    const QString doubled = QString(2, best->dialect.quote);
    // An empty quoted cell also puts two quotes side by side, so a sample holding one keeps
    // doubling on.
    if (!sample.contains(doubled) && sample.contains(QStringLiteral("\\") + best->dialect.quote))
        best->dialect.double_quote = false;
    return best->dialect;
}

CsvContents read_csv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("Couldn't read %1: %2").arg(path, f.errorString()));
    // Checked before reading so that a huge file is not loaded. The count of bytes read is checked
    // again below, as the file can change size in between.
    if (f.size() > MAX_CSV_BYTES)
        throw UserError(QStringLiteral("%1 is too large to import: history files over 200 MB are not read.")
                            .arg(QFileInfo(path).fileName()));
    QByteArray bytes = read_up_to(f, MAX_CSV_BYTES);
    // A failed read can look like the end of the file; without this check a partial history would
    // be imported as if it were whole.
    if (f.error() != QFileDevice::NoError)
        throw OSError(QStringLiteral("Couldn't read %1: %2").arg(path, f.errorString()));
    if (bytes.size() > MAX_CSV_BYTES)
        throw UserError(QStringLiteral("%1 is too large to import: history files over 200 MB are not read.")
                            .arg(QFileInfo(path).fileName()));
    const QString text = decode_export(bytes);
    // The text is a separate copy by now, so up to 200 MB are released before the rows are built.
    bytes.clear();

    QString sample = text.left(20000);
    if (text.size() > sample.size()) {
        // The last line of a cut sample is whole only by chance.
        const qsizetype cut = std::max(sample.lastIndexOf(QLatin1Char('\n')), sample.lastIndexOf(QLatin1Char('\r')));
        // Without a line break in the sample the search gives -1 and the sample stays as it is.
        if (cut > 0) sample.truncate(cut);
    }
    CsvDialect dialect;
    // A file with a single column has no dialect to find. The default comma then applies, unless
    // the sample holds more tabs than commas.
    if (auto d = sniff_dialect(sample)) {
        dialect = *d;
    } else if (sample.count(QLatin1Char('\t')) > sample.count(QLatin1Char(','))) {
        dialect.delimiter = QLatin1Char('\t');
    }
    QList<QStringList> records = parse_csv(text, dialect);
    records.erase(std::remove_if(records.begin(), records.end(), blank), records.end());

    CsvContents out;
    // An empty or all-blank file gives no headers and no rows rather than an error.
    if (records.isEmpty()) return out;
    const ColumnMapping first = guess_mapping(records.front());
    // One recognised name is enough to take the first row as headers. Otherwise that row stays in
    // the data and the columns are named by number, from "Column 1".
    const bool has_header = std::any_of(first.begin(), first.end(), [](const std::optional<int>& v) { return v.has_value(); });
    if (has_header) {
        for (const QString& h : records.front()) out.headers << text::strip(h);
        records.removeFirst();
    } else {
        for (qsizetype i = 0; i < records.front().size(); ++i) out.headers << QStringLiteral("Column %1").arg(i + 1);
    }
    out.rows = std::move(records);
    return out;
}

// ---- mapping and records -------------------------------------------------------------------

QString _norm_header(const std::optional<QString>& h) {
    const QString lowered = text::lower(h.value_or(QString()));
    QString kept;
    kept.reserve(lowered.size());
    for (QChar c : lowered) {
        // Digits, underscores and punctuation vanish without leaving a blank, so "Song_Title"
        // becomes "songtitle", which is a hint in its own right.
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char(' ')) kept += c;
    }
    qsizetype from = 0, to = kept.size();
    while (from < to && kept[from] == QLatin1Char(' ')) ++from;
    while (to > from && kept[to - 1] == QLatin1Char(' ')) --to;
    // Trimming comes after the filtering because removed characters can expose blanks: "Singer #1"
    // is first cut to "singer " and only then to "singer".
    return kept.mid(from, to - from);
}

// Each field takes at most one column and each column serves at most one field. A whole-name match
// anywhere beats a partial match further left, and among equals the leftmost column wins.
ColumnMapping guess_mapping(const QStringList& headers) {
    ColumnMapping mapping;
    for (const QString& f : FIELDS()) mapping.insert(f, std::nullopt);
    QStringList norm;
    for (const QString& h : headers) norm << _norm_header(h);
    QList<bool> taken(norm.size(), false);
    // Earlier fields pick first, so this order settles columns that fit several. "Song Artist"
    // contains both "artist" and "song"; artist comes before title and therefore gets it.
    static const QStringList ORDER{QStringLiteral("singer"), QStringLiteral("artist"), QStringLiteral("title"),
                                   QStringLiteral("path"),   QStringLiteral("date"),   QStringLiteral("key"),
                                   QStringLiteral("tempo"),  QStringLiteral("discid")};
    for (const QString& field : ORDER) {
        const QStringList& hints = HEADER_HINTS()[field];
        std::optional<int> exact, candidate;
        for (qsizetype i = 0; i < norm.size() && !exact; ++i) {
            if (taken[i] || norm[i].isEmpty()) continue;
            const QString squeezed = QString(norm[i]).remove(QLatin1Char(' '));
            for (const QString& hint : hints) {
                if (norm[i] == hint || squeezed == hint) {
                    exact = int(i);
                    break;
                }
            }
            // A partial match is remembered while the search for a whole-name match goes on. With
            // "Song Title Notes" and "Title", the first is only the candidate and the second is
            // chosen.
            if (exact || candidate) continue;
            for (const QString& hint : hints) {
                // Short hints are left out here because they turn up inside unrelated words: "id"
                // is part of "video".
                if (hint.size() >= 4 && norm[i].contains(hint)) {
                    candidate = int(i);
                    break;
                }
            }
        }
        const std::optional<int> chosen = exact ? exact : candidate;
        if (chosen) {
            mapping[field] = chosen;
            taken[*chosen] = true;
        }
    }
    return mapping;
}

namespace {

// This program's export puts an apostrophe before a cell a spreadsheet would take for a formula.
QString unguarded(const QString& cell) {
    // The second character must be one that starts a formula, so "'+2" becomes "+2" while "'Til
    // Tuesday" keeps its apostrophe.
    if (cell.size() >= 2 && cell[0] == QLatin1Char('\'') && QStringLiteral("=+-@\t\r").contains(cell[1]))
        return cell.mid(1);
    return cell;
}

}  // namespace

QList<ImportRecord> records_from_csv(const QList<QStringList>& rows, const ColumnMapping& mapping,
                                     const QString& file_date) {
    QList<ImportRecord> out;
    out.reserve(rows.size());
    for (const QStringList& row : rows) {
        auto field = [&](const char* name) {
            const std::optional<int> at = mapping.value(QString::fromLatin1(name), std::nullopt);
            // Rows can be shorter than the header row; a missing cell reads as empty, just like an
            // unmapped field.
            if (!at || *at < 0 || *at >= row.size()) return QString();
            // The guard is removed before trimming, so that a tab or CR it protected is then
            // exposed and stripped as well.
            return text::strip(unguarded(row[*at]));
        };
        ImportRecord r;
        r.singer = field("singer");
        r.artist = field("artist");
        r.title = field("title");
        r.path = field("path");
        r.discid = field("discid");
        r.key = Value(field("key"));
        r.tempo = Value(field("tempo"));
        r.date = parse_date(Value(field("date"))).value_or(file_date);
        // Rows without a singer are added too, so record n always belongs to row n.
        out << r;
    }
    return out;
}

}  // namespace velmora::history_import
