#pragma once
// The small dialog in which the host connects the answers sheet of their sign-up form, or
// disconnects it. It stores nothing: the caller reads `edit` after an accepted run.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velmora::ui {

class LinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit LinkDialog(const QString& current, QWidget* parent = nullptr);

    QLineEdit* edit = nullptr;
    QPushButton* btn_off = nullptr;
};

}  // namespace velmora::ui
