#pragma once
// Singer history from spreadsheet exports (CSV, TXT, TSV) of any hosting program, this one's
// "singer-history.csv" included: the text decoded whatever its encoding, the delimiter and
// quoting found from a sample, the columns guessed from their names and, once the host has
// confirmed the guess, every row turned into an import record.
//
// Pure functions over a file or values; any thread may call them.

#include "velmora/history_import/writer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::history_import {

// The importable fields in the order the column-matching dialog shows them.
const QStringList& FIELDS();
// The dialog's label of each field.
const QHash<QString, QString>& FIELD_LABELS();
// Normalised column names (see _norm_header) that mean each field.
const QHash<QString, QStringList>& HEADER_HINTS();

// For every field, the index of the column holding it, or nothing. A field missing from the
// map counts as not mapped.
using ColumnMapping = QMap<QString, std::optional<int>>;

struct CsvContents {
    QStringList headers;
    QList<QStringList> rows;  // cells as read: not trimmed, of any length
};

// Files above this size are refused.
inline constexpr qint64 MAX_CSV_BYTES = 200LL * 1000 * 1000;

// The dialect the sniffer found.
struct CsvDialect {
    QChar delimiter = QLatin1Char(',');
    QChar quote = QLatin1Char('"');
    bool double_quote = true;         // a doubled quote inside a quoted cell stands for one
    bool skip_initial_space = false;  // blanks after a delimiter are not part of the cell
    bool operator==(const CsvDialect&) const = default;
};

// The dialect of a sample among the delimiters , ; TAB |; none when it cannot tell.
std::optional<CsvDialect> sniff_dialect(const QString& sample);
// The records of `text` in that dialect (RFC 4180: quoted cells may hold delimiters, doubled
// quotes and line breaks; a record ends at CR LF, LF or a lone CR). Throws ValueError for a
// quoted cell that is never closed.
QList<QStringList> parse_csv(const QString& text, const CsvDialect& dialect);
// The text of an export: UTF-8 (BOM dropped), UTF-16 (with a BOM, or little-endian without
// one when the bytes look like it), Windows-1252, else Latin-1.
QString decode_export(const QByteArray& bytes);

// Headers and rows of an export. Throws OSError when the file cannot be read, UserError when
// it is too large, ValueError when its CSV is broken.
CsvContents read_csv(const QString& path);

// A column name lower-cased, with everything but a-z and blanks removed, trimmed of blanks.
QString _norm_header(const std::optional<QString>& h);

// The suggested mapping of every field to a column.
ColumnMapping guess_mapping(const QStringList& headers);

// One record per row, in order; `file_date` (a stored-time text) where a row has no readable
// date. A cell that this program's own export guarded against spreadsheet formulas ("'" then
// =, +, -, @, TAB or CR) loses the apostrophe.
QList<ImportRecord> records_from_csv(const QList<QStringList>& rows, const ColumnMapping& mapping,
                                     const QString& file_date);

}  // namespace velmora::history_import
