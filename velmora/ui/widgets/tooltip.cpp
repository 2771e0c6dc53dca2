#include "velmora/ui/widgets/tooltip.h"

#include <QTextDocument>

namespace velmora::ui {

QString plain_tooltip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace velmora::ui
