#pragma once
// The root step of an update on Linux: the program the package installs as
// /usr/lib/velmora-host/install-update, which pkexec runs as root under its own polkit action
// once the administrator's password is given. It trusts nothing the host's account can write:
// it copies the downloaded package and its detached signature (files of the calling account,
// opened without following links or blocking) into a folder only root writes, checks the
// signature of that copy with gpgv against the maker's public keyring that the package
// installed, reads the copy's own name, version and architecture with dpkg-deb and checks them
// against the installed package (dpkg-query) and this system, installs that copy with apt-get,
// removes it, and asks dpkg-query which version is installed now.
//
// This code links no Qt and starts no thread: root runs as little as it can. The constants below
// are read by the program too (on every system); the code is built only where there is dpkg. Its children get a
// fixed environment and are named by their paths on the system (SYSTEM_TOOLS); the tests hand
// their own paths, keyring and folder in a Config.
//
// What it prints on standard output: apt-get's own lines, then one last line RESULT_PREFIX and a
// JSON object {"status": n, "installed": "<version or empty>", "reason": "<phrase or empty>"}.

#include <string>
#include <vector>

namespace velmora::root_install {

// Where the package puts this program, its polkit action, and the maker's public keyring.
inline constexpr const char* HELPER_PATH = "/usr/lib/velmora-host/install-update";
inline constexpr const char* POLKIT_ACTION = "example.velmora.Host.install-update";
inline constexpr const char* KEYRING_PATH = "/usr/share/keyrings/velmora-host-release.gpg";
// root's own folder for the copies (made by the first update).
inline constexpr const char* WORK_DIR = "/var/lib/velmora-host";
// The package this program installs.
inline constexpr const char* PACKAGE = "velmora-host";
// The start of the last line of the output.
inline constexpr const char* RESULT_PREFIX = "velmora-install-update: ";

// The most of a package (and of a signature) that is copied.
inline constexpr long long MAX_PACKAGE_BYTES = 1LL << 30;
inline constexpr long long MAX_SIGNATURE_BYTES = 65536;

// The exit statuses of this program besides apt-get's own: a bad command line, and a package
// refused before anything was installed.
inline constexpr int BAD_ARGUMENTS = 2;
inline constexpr int REFUSED = 3;

struct Tools {
    std::string gpgv, dpkg_deb, dpkg, dpkg_query, apt_get;
};
// "/usr/bin/gpgv", "/usr/bin/dpkg-deb", "/usr/bin/dpkg", "/usr/bin/dpkg-query", "/usr/bin/apt-get".
const Tools& SYSTEM_TOOLS();

struct Config {
    Tools tools;
    std::string keyring;   // a regular file of this process's user that nobody else can write
    std::string work_dir;  // made when missing; must be this process's user's, writable by nobody else
    unsigned caller = 0;   // the user id whose files the package and the signature must be
};
// The program's own: SYSTEM_TOOLS, KEYRING_PATH, WORK_DIR, and the caller pkexec names
// (PKEXEC_UID), else this process's user.
Config system_config();

struct Outcome {
    int status = 0;         // 0, REFUSED, or apt-get's status
    std::string installed;  // the version dpkg-query says is installed now ("" none)
    std::string reason;     // why nothing was installed, a phrase ("" when apt-get ran)
};

// The whole root step for the package file `package` and its detached signature `signature`
// (absolute paths), the update to version `offered`. apt-get's output goes to this process's
// standard output.
Outcome install(const std::string& package, const std::string& signature, const std::string& offered,
                const Config& config);

// The outcome as the last line of the output (without its line end).
std::string result_line(const Outcome& outcome);

// The program's body: argv is {program, package, signature, offered}.
int run(int argc, char** argv);

}  // namespace velmora::root_install
