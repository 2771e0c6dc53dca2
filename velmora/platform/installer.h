#pragma once
// Starting a downloaded program installer: silently, detached, without waiting for it.

#include <QString>
#include <QStringList>

namespace velmora::platform {

// The installer's command line: the path, then its switches for a silent install that shows
// only its progress window, no message boxes, no restart of Windows, and closes the programs
// holding files it must replace.
QStringList installer_command(const QString& path);

// Starts the installer at `path` detached and in a new process group (creation flags 0x208),
// inheriting no handles, and returns as soon as the process exists. Throws OSError when the
// process cannot be made. The installers are Windows programs: anywhere else nothing is run
// and it throws UserError("Updates install on Windows only.").
void start_installer(const QString& path);

}  // namespace velmora::platform
