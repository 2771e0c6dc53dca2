/*
 * Splits text in one pass, looking one character ahead for doubled quotes and line ends.
 * Characters gather in a field, fields in a record and records in the result. The flags tell an
 * empty cell from no cell, and an opening quote from a literal one.
 */
#include "velmora/base/csv.h"

#include "velmora/base/errors.h"

namespace velmora::csv {

QList<QStringList> read(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool in_quotes = false;
    bool field_started = false;  // the record has a cell (even an empty one) in progress
    bool fresh = true;           // nothing read yet of the current field
    const qsizetype n = text.size();
    const auto end_record = [&] {
        // A line "a," gives two cells, the second empty, while an empty line gives none.
        if (field_started || !record.isEmpty()) record << field;
        records << record;
        record.clear();
        field.clear();
        field_started = false;
        fresh = true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (in_quotes) {
            if (c == u'"') {
                // Inside quotes, a""b yields a"b; the second quote is skipped so that it cannot
                // close the field.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote later in a field is plain text: a"b keeps it.
        if (c == u'"' && fresh) {
            in_quotes = true;
            field_started = true;
            fresh = false;
        } else if (c == u',') {
            record << field;
            field.clear();
            field_started = true;  // a comma always opens the next cell
            fresh = true;
        } else if (c == u'\n') {
            end_record();
        } else if (c == u'\r') {
            if (i + 1 >= n || text[i + 1] != u'\n') throw Error(QStringLiteral("new-line character seen in unquoted field"));
            end_record();
            // Steps over the line feed, which would otherwise add an empty record.
            ++i;
        } else {
            field += c;
            field_started = true;
            fresh = false;
        }
    }
    if (in_quotes) throw Error(QStringLiteral("unexpected end of data inside a quoted field"));
    // Adds a last record that has no line end; text ending in a line feed gains no extra one.
    if (field_started || !record.isEmpty()) end_record();
    return records;
}

}  // namespace velmora::csv
