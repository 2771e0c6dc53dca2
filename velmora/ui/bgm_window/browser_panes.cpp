// The music browser's panes: folders and the songs of the chosen folder. Least form until the
// browser is built: blank panels (the songs pane with its "found" line) and handlers that do
// nothing.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/ui/bgm_window/palette.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui::bgm_window {

QWidget* BgmWindow::_folders() { return _panel(); }

QWidget* BgmWindow::_songs() {
    QFrame* pane = _panel();
    auto* box = new QVBoxLayout(pane);
    found = new QLabel;
    found->setTextFormat(Qt::PlainText);
    found->setStyleSheet(QStringLiteral("color: %1;").arg(bgm_window::palette().MUTED));
    box->addWidget(found);
    box->addStretch(1);
    return pane;
}

void BgmWindow::_goto_folder(const QString&) {}
void BgmWindow::_apply_search(bool) {}
void BgmWindow::_on_listed(int, const QVariant&) {}
void BgmWindow::_on_tagged(int, const QVariant&) {}
void BgmWindow::_on_matched(int, const QVariant&) {}

}  // namespace velmora::ui::bgm_window
