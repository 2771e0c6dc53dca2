#pragma once
// A small reader of comma-separated text in the common spreadsheet form: commas between
// fields, double quotes around a field that holds commas, quotes or line breaks (two quotes
// stand for one), a record ending at a line feed with or without a carriage return before it.
// Blanks around a field belong to it; an empty line is a record with no cells.

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::csv {

// The records of `text`. Throws Error when the text is not well formed: a carriage return
// outside quotes not followed by a line feed, or a quote that is never closed. Text after a
// closing quote, up to the next comma or line end, stays in the field.
QList<QStringList> read(const QString& text);

}  // namespace velmora::csv
