/*
 * Has Windows Explorer show a file selected in its folder; true means the platform offers this,
 * not that a window came up.
 */
#include "velmora/platform/desktop/reveal.h"

#ifdef Q_OS_WIN
#include <QDir>
#include <QProcess>
#endif

namespace velmora::platform {

#ifdef Q_OS_WIN
bool select_in_file_browser(const QString& path) {
    QProcess::startDetached(QStringLiteral("explorer"),
                            {QStringLiteral("/select,"), QDir::toNativeSeparators(QDir::cleanPath(path))});
    return true;
}
#else
bool select_in_file_browser(const QString&) { return false; }
#endif

}  // namespace velmora::platform
