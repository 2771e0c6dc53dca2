#pragma once
// Starting a downloaded update: on Windows the program's installer, silently, detached, without
// waiting for it; elsewhere the program's Debian package, installed by the system's package tool
// from a helper process (this program again, in the "--install-update" role) that opens the
// program again once it is done.

#include <QString>
#include <QStringList>

namespace velmora::platform {

// The name of the program's Debian package.
inline const QString PACKAGE_NAME = QStringLiteral("velmora-host");

// The installer's command line: the path, then its switches for a silent install that shows
// only its progress window, no message boxes, no restart of Windows, and closes the programs
// holding files it must replace.
QStringList installer_command(const QString& path);

// The package tool's command line for the package file at `package`: apt-get itself (`apt_get`,
// its path) for root, else through `pkexec` (its path), so that the system asks for the
// administrator's password and the program never sees it.
QStringList package_install_command(const QString& package, bool as_root, const QString& pkexec,
                                    const QString& apt_get);

// Whether this copy installs the updates it downloads: on Windows always (its installer); elsewhere
// when the running program is the file that the package PACKAGE_NAME installed (as dpkg-query
// tells), not a build folder or a copy installed by hand. Worked out once per process, by a run of
// dpkg-query of at most 5 s; later calls return at once.
bool updates_install_here();

// Windows: starts the installer at `path` detached and in a new process group (creation flags
// 0x208), inheriting no handles, and returns as soon as the process exists. Elsewhere: starts the
// helper role for the package at `path` detached and returns as soon as it exists; the helper
// waits for this process to end before it opens the program again. Throws OSError when the
// process cannot be made, and, off Windows, when apt-get is missing, or pkexec for a user who is
// not root; UserError, with nothing run, when this copy does not install updates
// (updates_install_here).
void start_installer(const QString& path);

// The helper role's switch and its end: "<program> --install-update <package> --after <pid>".
inline const QString INSTALL_UPDATE_FLAG = QStringLiteral("--install-update");
bool is_install_helper(const QStringList& args);

// The helper role (`args`: the whole command line): installs the package with
// package_install_command and waits for it (as long as the host takes to give the password),
// logging what happened to "update.log" in `log_dir`; then waits up to two minutes for the
// process <pid> (the program that started it) to end and starts the program again from its
// installed path, whether or not the install went through. Returns the package tool's status (2
// for a bad command line).
int run_install_helper(const QStringList& args, const QString& log_dir);

}  // namespace velmora::platform
