#pragma once
// Starting a downloaded update: on Windows the program's installer, silently, detached, without
// waiting for it; elsewhere the program's Debian package, installed by the system's package tool
// from a helper process (this program again, in the "--install-update" role) that opens the
// program again once it is done.

#include "velmora/platform/package_check.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::platform {

// The name of the program's Debian package (the packaging reads it from here).
inline const QString PACKAGE_NAME = QStringLiteral("velmora-host");

// The installer's command line: the path, then its switches for a silent install that shows
// only its progress window, no message boxes, no restart of Windows, and closes the programs
// holding files it must replace.
QStringList installer_command(const QString& path);

// The package tool's command line for the package file at `package`: through pkexec, so that the
// system asks for the administrator's password and the program never sees it (apt-get alone when
// `tools` has no pkexec: root); both by their paths in `tools`. apt-get removes nothing to make
// room for it ("--no-remove": an install that would remove another package stops and says so).
QStringList package_install_command(const QString& package, const SystemTools& tools = SYSTEM_TOOLS());

// Whether this copy installs the updates it downloads: on Windows always (its installer); elsewhere
// when the running program is the file that the package PACKAGE_NAME installed (as dpkg-query
// tells), not a build folder or a copy installed by hand. Worked out once per process, by a run of
// the system's dpkg-query of at most 5 s; later calls return at once.
bool updates_install_here();

// Windows: starts the installer at `path` detached and in a new process group (creation flags
// 0x208), inheriting no handles, and returns as soon as the process exists. Elsewhere: starts the
// helper role for the package at `path`, the update to version `offered`, detached and returns as
// soon as it exists; the helper waits for this process to end before it opens the program again.
// Throws OSError when the process cannot be made, and, off Windows, when the system's apt-get is
// missing, or its pkexec for a user who is not root; UserError, with nothing run, when this copy
// does not install updates (updates_install_here).
void start_installer(const QString& path, const QString& offered = QString());

// The helper role's switch and its end: "<program> --install-update <package> --offered <version>
// --after <pid>".
inline const QString INSTALL_UPDATE_FLAG = QStringLiteral("--install-update");
bool is_install_helper(const QStringList& args);

// Where the helper finds and keeps things: the folder of "update.log", the file it keeps the
// result of an install that did not happen in, and the program's own download folder, the only
// one it installs a package from.
struct InstallPlaces {
    QString log_dir;
    QString result_file;
    QString download_dir;
};

// The file of an install's result, in the data folder.
inline const QString UPDATE_RESULT_NAME = QStringLiteral("update-result.json");

// What an install came to: the package tool's exit status (or the helper's own, 3, for a package
// refused before anything ran), apt's last lines, and the sentence for the host (empty when the
// update was installed).
struct InstallResult {
    int status = 0;
    QStringList output;
    QString message;
};

// Why an install that ended with `status` and printed `output` did not happen, as the host is
// told it: the password refused (pkexec's 126 or 127, when it ran), another program installing
// updates (dpkg's lock), else apt's own first error line, else its last line.
QString install_failure_message(int status, const QStringList& output, bool through_pkexec);

// The install of the package at `package` (an absolute path of a file directly in
// places.download_dir, which must be this user's own folder with mode 0700), as the update to
// `offered`: its fields are checked again (package_refusal against the running version) right
// before it is handed to the package tool; package_install_command runs it, in
// the C language so that its reason is read the same in every locale, and is waited for as long
// as the host takes to give the password. Installed: the package file is removed. Not installed:
// the result is written to places.result_file (mode 0600) and its sentence logged. Logs to the
// log already set up.
InstallResult install_update(const QString& package, const QString& offered, const InstallPlaces& places,
                             const SystemTools& tools = SYSTEM_TOOLS());

// The result an earlier helper kept (its sentence), read and removed; nothing when there is none.
std::optional<QString> take_install_result(const QString& result_file);

// The helper role (`args`: the whole command line): install_update with "update.log" in
// places.log_dir as its log; then waits up to two minutes for the process <pid> (the program
// that started it) to end and starts the program again from its installed path, whether or not
// the install went through. Returns the install's status (2 for a bad command line).
int run_install_helper(const QStringList& args, const InstallPlaces& places);

}  // namespace velmora::platform
