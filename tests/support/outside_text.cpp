/*
 * Supplies texts that markup handling would alter, and works out what a widget would draw for a
 * text so that a test can compare.
 */
#include "tests/support/outside_text.h"

#include <QTextDocument>

namespace velmora::test {

const QStringList& hostile_texts() {
    static const QStringList texts = {
        QStringLiteral("<img src=/dev/zero>"),
        QStringLiteral("<b>Bo</b>  Kim"),
        QStringLiteral("Tom &amp; Jerry"),
        QStringLiteral("Tune <i>Live</i>"),
        QStringLiteral("&lt;b&gt; escaped"),
        QStringLiteral("<p style='font-size:200px'>Big"),
        QStringLiteral("<i>W") + QString(10000, QLatin1Char('w')),
    };
    return texts;
}

QString shown(const QString& text, Qt::TextFormat format) {
    // Under AutoText, a text Qt does not take for markup comes back untouched. "<b>Bo</b>  Kim"
    // goes through the document and becomes "Bo Kim", its two spaces made one.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

QString isolated(const char* s) {
    QString t = QString::fromUtf8(s);
    t.replace(QLatin1Char('{'), QChar(0x2068));
    t.replace(QLatin1Char('}'), QChar(0x2069));
    return t;
}

}  // namespace velmora::test
