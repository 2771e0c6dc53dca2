#pragma once
// Starting a downloaded update: on Windows the program's installer, silently, detached, without
// waiting for it; elsewhere the program's Debian package, installed by the system's package tool
// from a helper process (this program again, in the "--install-update" role) that opens the
// program again once it is done.

#include "velmora/update/package_check.h"
#include "velmora/update/words.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::update {

// The installer's command line: the path, then its switches for a silent install that shows
// only its progress window, no message boxes, no restart of Windows, and closes the programs
// holding files it must replace.
QStringList installer_command(const QString& path);

// The root step's command line for the package file at `package`, its detached signature at
// `signature` and the offered version: the package's own program (tools.install_helper), through
// pkexec, so that the system asks for the administrator's password under that program's own
// polkit action and the program never sees it (the program alone when `tools` has no pkexec:
// root). That program copies both files where only root writes, checks the signature against the
// maker's key and the package's fields on its copy, and installs the copy with apt-get, which
// removes nothing to make room for it ("--no-remove").
QStringList package_install_command(const QString& package, const QString& signature, const QString& offered,
                                    const SystemTools& tools = SYSTEM_TOOLS());

// Where the download keeps a package's detached signature: beside it, "<package>.sig".
QString signature_path(const QString& package);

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

// What an install came to: the root step's exit status (or the helper's own, 3, for a package
// refused before anything ran), apt's last lines, the version the system's package tool says is
// installed afterwards (empty: none, or not asked), and the sentence for the host: "Velmora Host
// was updated to X." only when X, the offered version, is what is installed now.
struct InstallResult {
    int status = 0;
    QStringList output;
    QString message;
    QString installed;
    bool updated = false;  // the offered version is installed now
};

// The version of PACKAGE_NAME that tools.dpkg_query says is installed; empty when none (or when
// it could not tell). Blocking: a run of at most 30 s.
QString installed_version(const SystemTools& tools = SYSTEM_TOOLS());

// The install of the package at `package` (an absolute path of a file directly in
// places.download_dir, which must be this user's own folder with mode 0700), with its signature
// at signature_path(package), as the update to `offered`: its fields are checked again
// (package_refusal against the running version) before the password is asked, as a courtesy; the
// root step (package_install_command) checks for itself what it installs. Before it starts, a
// mark that the install has begun is left at places.result_file, locked while this process
// lives; it is waited for as long as the host takes to give the password, in the C language so
// that its reason is read the same in every locale. Then dpkg-query is asked which version is
// installed, and the result (InstallResult's sentence) replaces the mark (mode 0600) and is
// logged. Installed as offered: the package and its signature are removed. Logs to the log
// already set up.
InstallResult install_update(const QString& package, const QString& offered, const InstallPlaces& places,
                             const SystemTools& tools = SYSTEM_TOOLS());

// What the next start tells of the last install.
struct InstallNews {
    QString message;
    bool installed = false;  // the update was installed as offered
};

// The result an earlier helper kept (its sentence), read and removed; nothing when there is none
// or its helper still runs (its mark is locked: then it is left). A mark whose helper ended
// before its result was written is told as "the update did not finish", with the version
// `tools.dpkg_query` says is installed (blocking: call off the GUI thread). The file is read
// safely (read_own_file): a link, a named pipe, a folder, another user's file or one too large is
// logged and, where it may go, removed, never waited on.
std::optional<InstallNews> take_install_result(const QString& result_file, const SystemTools& tools = SYSTEM_TOOLS());

// The helper role (`args`: the whole command line): install_update with "update.log" in
// places.log_dir as its log; then waits up to two minutes for the process <pid> (the program
// that started it) to end and starts the program again from its installed path, whether or not
// the install went through. Returns the install's status (2 for a bad command line).
int run_install_helper(const QStringList& args, const InstallPlaces& places);

}  // namespace velmora::update
