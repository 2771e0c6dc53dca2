#pragma once
// Outside text (names typed on phones, sheet rows, tags, file paths, service messages) shown
// exactly as it is: never taken for markup by the tooltip, label or message box that draws it.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;

namespace velmora::ui {

// A tooltip (or an item's tooltip role) that shows `text` exactly, line breaks kept: text that
// Qt would take for rich text is escaped and wrapped as rich text; any other text is as it was.
QString plain_tooltip(const QString& text);

// Sets `text` on the label as plain text.
void set_plain_text(QLabel* label, const QString& text);

// Makes the box draw its main and informative texts as plain text. Call after setting them:
// the box makes its informative label only when that text is first set. (The detailed text is
// always plain.)
void make_plain(QMessageBox& box);

// A modal box over parent whose texts are all plain; gives the button pressed.
QMessageBox::StandardButton plain_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                      const QString& informative = QString());

// A plain Yes/No question over parent: true for Yes.
bool plain_question(QWidget* parent, const QString& title, const QString& text);

// QInputDialog::getItem with its label drawn as plain text: the item picked or typed, or none
// when the host cancels.
std::optional<QString> plain_get_item(QWidget* parent, const QString& title, const QString& label,
                                      const QStringList& items, int current, bool editable);

}  // namespace velmora::ui
