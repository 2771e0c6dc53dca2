/*
 * Stops text from being taken for markup. Labels, message boxes and the input dialog have
 * Qt::PlainText set on their QLabels, while a tooltip, which has no format to set, gets its text
 * escaped inside a rich-text paragraph. plain_question goes through plain_box, which calls
 * make_plain last, right before the modal exec.
 */
#include "velmora/ui/widgets/tooltip.h"

#include <QInputDialog>
#include <QLabel>
#include <QTextDocument>

namespace velmora::ui {

QString plain_tooltip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    // "<b>Al</b>" is shown with its tags visible; white-space:pre keeps the line breaks and runs
    // of spaces that HTML would fold.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void set_plain_text(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void make_plain(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

QMessageBox::StandardButton plain_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons,
                                      const QString& informative) {
    QMessageBox box(icon, title, text, buttons, parent);
    if (!informative.isEmpty()) box.setInformativeText(informative);
    make_plain(box);
    return QMessageBox::StandardButton(box.exec());
}

bool plain_question(QWidget* parent, const QString& title, const QString& text) {
    // Closing the box without an answer counts as No.
    return plain_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> plain_get_item(QWidget* parent, const QString& title, const QString& label,
                                      const QStringList& items, int current, bool editable) {
    QInputDialog dlg(parent);
    dlg.setWindowTitle(title);
    dlg.setComboBoxItems(items);
    dlg.setComboBoxEditable(editable);
    if (current >= 0 && current < items.size()) dlg.setTextValue(items[current]);
    dlg.setLabelText(label);
    // The label exists once setLabelText has run, so this search has to come after it.
    for (QLabel* l : dlg.findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
}

}  // namespace velmora::ui
