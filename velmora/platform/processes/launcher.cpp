/*
 * Starts a file as a detached process in its own folder, through the command interpreter on
 * Windows and directly elsewhere.
 */
#include "velmora/platform/processes/launcher.h"

#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velmora::platform {

std::optional<QString> start_launcher(const QString& path) {
    const QFileInfo info(path);
    QProcess p;
#ifdef Q_OS_WIN
    p.setProgram(QStringLiteral("cmd"));
    // `start` takes a first quoted argument as the window title, so one stands ahead of the path.
    p.setArguments({QStringLiteral("/c"), QStringLiteral("start"), QString(), info.absoluteFilePath()});
    p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) { a->flags |= CREATE_NO_WINDOW; });
#else
    p.setProgram(info.absoluteFilePath());
#endif
    p.setWorkingDirectory(info.absolutePath());
    p.setStandardInputFile(QProcess::nullDevice());
    if (!p.startDetached()) return p.errorString();
    return std::nullopt;
}

}  // namespace velmora::platform
