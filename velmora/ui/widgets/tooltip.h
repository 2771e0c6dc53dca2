#pragma once
// Tool tips that carry outside text (file paths, tags, player messages).

#include <QString>

namespace velmora::ui {

// A tooltip that shows `text` exactly: text that Qt would take for rich text is escaped.
QString plain_tooltip(const QString& text);

}  // namespace velmora::ui
