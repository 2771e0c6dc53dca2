// Opening a file or folder in the system's own program, and the Settings dialog's hand-on to the
// window's settings application (settings_apply.h).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/paths.h"
#include "velmora/ui/main_window/settings_apply.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace velmora::ui {

void MainWindow::open_settings(const QString& tab) { _settings_apply->open_settings(tab); }

// The path goes to the opener as one argument of its own, never through a shell; an absolute
// path always starts with "/", so the opener can't read it as an option.
void MainWindow::_open_path(const QString& path) {
    const QFileInfo info(path);
    const auto fail = [&](const QString& why) { status(QStringLiteral("Couldn't open ") + path + QStringLiteral(": ") + why); };
    if (path.isEmpty() || !info.exists()) {
        fail(QStringLiteral("No such file or directory"));
        return;
    }
    if constexpr (config::IS_WINDOWS) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
            fail(QStringLiteral("no program is set to open it"));
        return;
    }
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({info.absoluteFilePath()});
    if (!opener.startDetached()) fail(opener.errorString());
}

}  // namespace velmora::ui
