#pragma once
// The dialog that links this computer to the host's studio account, and how the Song Maker shows
// its windows. The link itself is not built yet: the dialog only says so.

#include <QDialog>

#include <functional>

namespace velmora::ui::song_maker {

class ConnectStudioDialog : public QDialog {
    Q_OBJECT
public:
    // `win`: the host window, the dialog's parent unless `parent` is given; `then` runs once,
    // after a successful link.
    explicit ConnectStudioDialog(QWidget* win, QWidget* parent = nullptr, std::function<void()> then = {});

private:
    QWidget* _win;
    std::function<void()> _then;
};

// Shows the dialog, raised and active, without a nested event loop.
void _show_on_top(QDialog* d);

}  // namespace velmora::ui::song_maker
