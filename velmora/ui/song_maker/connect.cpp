#include "velmora/ui/song_maker/connect.h"

#include "velmora/ui/song_maker/song_maker.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui::song_maker {

ConnectStudioDialog::ConnectStudioDialog(QWidget* win, QWidget* parent, std::function<void()> then)
    : QDialog(parent ? parent : win), _win(win), _then(std::move(then)) {
    setWindowTitle(QStringLiteral("Connect to Velmora Studio"));
    auto* lay = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Linking this computer to a Velmora Studio account is not available yet."), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

void _show_on_top(QDialog* d) {
    d->show();
    d->raise();
    d->activateWindow();
}

void open_connect(QWidget* host, std::function<void()> then) {
    auto* d = new ConnectStudioDialog(host, nullptr, std::move(then));
    d->setAttribute(Qt::WA_DeleteOnClose);
    _show_on_top(d);
}

}  // namespace velmora::ui::song_maker
