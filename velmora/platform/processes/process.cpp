/*
 * Answers questions about the running program and other processes through direct system calls,
 * with Qt for the paths. executable_dir builds on executable_path and falls back to the current
 * folder when that gives nothing.
 */
#include "velmora/platform/processes/process.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <signal.h>
#endif

namespace velmora::platform {

QString executable_path() {
#ifdef Q_OS_WIN
    wchar_t buf[32768];
    DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
    QString exe = QString::fromWCharArray(buf, int(n));
#else
    QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
    // canonicalFilePath is empty when the file no longer exists, so the result can be empty even
    // though a path was found.
    return exe.isEmpty() ? QString() : QFileInfo(exe).canonicalFilePath();
}

QString executable_dir() {
    const QString exe = executable_path();
    if (exe.isEmpty()) return QDir::currentPath();
    return QFileInfo(exe).absolutePath();
}

QString documents_dir() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::home().filePath(QStringLiteral("Documents"));
    return docs;
}

bool process_running(qint64 pid) {
    // On POSIX, kill takes 0 and negative ids as process groups, so they must not reach it.
    if (pid <= 0) return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    // Signal 0 delivers nothing and only checks the target; EPERM means that the process exists
    // but belongs to someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

void hard_exit(int status) {
#ifdef Q_OS_WIN
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    std::_Exit(status);
}

}  // namespace velmora::platform
