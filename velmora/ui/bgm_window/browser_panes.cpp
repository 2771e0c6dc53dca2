// The music browser's folder side. Least form until it is built: a blank folder panel and a
// folder jump that lists the folder.

#include "velmora/ui/bgm_window/bgm_window.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>

namespace velmora::ui::bgm_window {

QWidget* BgmWindow::_folders() { return _panel(); }

void BgmWindow::_goto_folder(const QString& folder) {
    _folder = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
    _list_folder();
}

}  // namespace velmora::ui::bgm_window
