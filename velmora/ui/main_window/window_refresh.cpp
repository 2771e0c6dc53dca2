// The status line, and what the window hands on to its refresh chain and audience texts
// (show_refresh.h, audience_texts.h).

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/audience_texts.h"
#include "velmora/ui/main_window/log.h"

#include "velmora/base/log.h"

#include <QStatusBar>

namespace velmora::ui {

void MainWindow::status(const QString& msg) {
    log::info(lcWindow(), QStringLiteral("status: ") + log::plain(msg));
    if (msg.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(msg, 10000);
}

QStringList MainWindow::singer_names_tonight() { return _audience_texts->singer_names_tonight(); }

}  // namespace velmora::ui
