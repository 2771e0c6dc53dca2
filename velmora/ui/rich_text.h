#pragma once
// Escaping a text for Qt rich text (labels and notices that show outside text inside markup).

#include <QString>

namespace velmora::ui {

// Makes a text safe inside Qt rich text: "&", "<" and ">" become entities, ampersands first;
// nothing else changes. A null or empty text gives "".
QString _esc(const QString& s);

}  // namespace velmora::ui
