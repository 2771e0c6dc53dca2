#include "velmora/platform/installer.h"

#include "velmora/base/errors.h"

#include <QDir>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmora::platform {

QStringList installer_command(const QString& path) {
    return {QDir::toNativeSeparators(path), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
}

void start_installer(const QString& path) {
#ifdef _WIN32
    // Windows paths cannot hold a double quote, so quoting each part is enough.
    QStringList parts;
    for (const QString& a : installer_command(path)) parts << QLatin1Char('"') + a + QLatin1Char('"');
    std::wstring line = parts.join(QLatin1Char(' ')).toStdWString();
    const std::wstring exe = QDir::toNativeSeparators(path).toStdWString();
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
                          nullptr, nullptr, &si, &pi))
        throw OSError(QStringLiteral("Windows could not start %1 (error %2).").arg(path).arg(::GetLastError()));
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
#else
    (void)path;
    throw UserError(QStringLiteral("Updates install on Windows only."));
#endif
}

}  // namespace velmora::platform
