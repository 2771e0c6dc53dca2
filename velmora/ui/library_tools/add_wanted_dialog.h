#pragma once
// The small dialog in which the host logs a song someone asked for that the library lacks:
// Artist, Title (guessed from the typed request) and Asked by. It stores nothing itself; the
// caller reads the three boxes after an accepted run and passes them to songbook::add_wanted.
//
// GUI thread.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace velmora::ui::library_tools {

class AddWantedDialog : public QDialog {
    Q_OBJECT
public:
    // `text`: the request as typed; `singer`: who asked (both may be empty).
    explicit AddWantedDialog(QWidget* parent, const QString& text = QString(), const QString& singer = QString());

    QLineEdit* artist = nullptr;
    QLineEdit* title = nullptr;
    QLineEdit* singer = nullptr;
};

}  // namespace velmora::ui::library_tools
