#pragma once
// Outside text for tests of what the windows show: names and titles that markup would change or
// that would make a window load a file, and what a widget drawing a text in a format shows.

#include <QString>
#include <QStringList>

namespace velmora::test {

// "<img src=/dev/zero>", "<b>Bo</b> Kim", "Tom &amp; Jerry", a 10,000-character name and more.
const QStringList& hostile_texts();

// What a widget drawing `text` in `format` shows: rich text laid out as Qt lays it out.
QString shown(const QString& text, Qt::TextFormat format = Qt::AutoText);

// A line as the program draws names in it: every "{" of `s` the isolate that opens a name (FSI)
// and every "}" the one that closes it (PDI): "1. {Sam}   •   2. {Bo}".
QString isolated(const char* s);

}  // namespace velmora::test
