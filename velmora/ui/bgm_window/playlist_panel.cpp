// The playlist pane. Least form until the playlist view is built: an empty panel with its hint.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/ui/bgm_window/palette.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui::bgm_window {

QWidget* BgmWindow::_playlist() {
    QFrame* pane = _panel();
    auto* box = new QVBoxLayout(pane);
    empty = new QLabel(QStringLiteral("Drag songs or folders here"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(bgm_window::palette().MUTED));
    box->addWidget(empty);
    return pane;
}

}  // namespace velmora::ui::bgm_window
