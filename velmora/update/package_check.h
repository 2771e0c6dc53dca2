#pragma once
// What a downloaded update package is, told by the system's own package tools before the file is
// handed to root: its name, version and architecture, checked against the program's own package,
// the installed version and the version the update offered.
//
// Whatever runs as root, or decides what root is given, is named by its fixed path on the system
// (SYSTEM_TOOLS), never found through the user's PATH or the working folder: a program the user's
// account put first in PATH would otherwise run as root at the next update. The tests of the
// install step hand their own recording stand-ins to the functions below as a SystemTools value;
// nothing the user's account can set (environment, files) changes which programs the program runs.
//
// Blocking: each call runs the tools (a few ms each, at most 30 s); call off the GUI thread.

#include <QString>

#include <optional>

namespace velmora::update {

// The system's programs an update goes through, by their paths.
struct SystemTools {
    QString pkexec;      // asks for the administrator's password and runs a program as root; empty: the
                         // package tool runs as this process's user (root, who needs no password)
    QString apt_get;     // installs the package, with what it needs
    QString dpkg_deb;    // reads a package file's control fields
    QString dpkg;        // compares versions, names this system's architecture
    QString dpkg_query;  // tells which package installed a file, and which version is installed
    QString install_helper;  // the package's own program that root runs for the install
};

// "/usr/bin/pkexec" (none for root), "/usr/bin/apt-get", "/usr/bin/dpkg-deb", "/usr/bin/dpkg",
// "/usr/bin/dpkg-query", and the package's root_install::HELPER_PATH.
const SystemTools& SYSTEM_TOOLS();

// A package file's own fields.
struct PackageFields {
    QString package, version, architecture;
};

// The fields "Package", "Version" and "Architecture" of the package file at `deb` (an absolute
// path), by `dpkg-deb --field`; nothing when it is not a package dpkg-deb reads, or a field is
// missing.
std::optional<PackageFields> read_package_fields(const QString& deb, const SystemTools& tools = SYSTEM_TOOLS());

// Why the package file at `deb` is not the update to `offered` from `installed` (a phrase that
// ends not_installed_sentence, words.h), or an empty text when it is: the file must be a package
// that dpkg-deb reads, of platform::PACKAGE_NAME, built for this system's architecture (`dpkg
// --print-architecture`) or "all", and its version newer than `installed` and equal to `offered`
// as `dpkg --compare-versions` sees them.
QString package_refusal(const QString& deb, const QString& offered, const QString& installed,
                        const SystemTools& tools = SYSTEM_TOOLS());

}  // namespace velmora::update
