/*
 * Asks the system for the program's own path and the Documents folder, and ends the process
 * without cleanup.
 */
#include "velmora/platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace velmora::platform {

QString executable_dir() {
#ifdef Q_OS_WIN
    wchar_t buf[32768];
    DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
    QString exe = QString::fromWCharArray(buf, int(n));
#else
    QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
    // On Windows a failed call gives n = 0, hence an empty path, and the current folder stands in.
    if (exe.isEmpty()) return QDir::currentPath();
    return QFileInfo(QFileInfo(exe).canonicalFilePath()).absolutePath();
}

QString documents_dir() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::home().filePath(QStringLiteral("Documents"));
    return docs;
}

void hard_exit(int status) {
#ifdef Q_OS_WIN
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    // On Windows this is reached only if TerminateProcess returns, and keeps the function from
    // returning.
    std::_Exit(status);
}

}  // namespace velmora::platform
