#include "velmora/root_install/root_install.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace velmora::root_install {

namespace {

// A child's end: its exit status (-1 when it did not start or ended by a signal) and, when
// asked for, its standard output (at most `cap` bytes kept).
struct Ran {
    int status = -1;
    std::string out;
};

// Runs `argv` (its first word the program's path) with a fixed environment: standard input from
// /dev/null; standard output kept (`keep`, and standard error dropped) or both passed through to
// this process's own.
Ran run_tool(const std::vector<std::string>& argv, bool keep, size_t cap = 65536) {
    Ran r;
    int pipe_fd[2] = {-1, -1};
    if (keep && ::pipe2(pipe_fd, O_CLOEXEC) != 0) return r;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    static char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    static char lang[] = "LC_ALL=C.UTF-8";
    static char frontend[] = "DEBIAN_FRONTEND=noninteractive";
    static char home[] = "HOME=/root";
    char* env[] = {path, lang, frontend, home, nullptr};
    ::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (keep) {
            ::close(pipe_fd[0]);
            ::close(pipe_fd[1]);
        }
        return r;
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, 0) < 0) ::_exit(127);
        if (keep && ::dup2(pipe_fd[1], 1) < 0) ::_exit(127);
        // A tool whose output is read says nothing else: its words would only mix with apt's.
        if (keep) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet < 0 || ::dup2(quiet, 2) < 0) ::_exit(127);
        }
        ::execve(args[0], args.data(), env);
        ::_exit(127);
    }
    if (keep) {
        ::close(pipe_fd[1]);
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(pipe_fd[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (r.out.size() < cap) r.out.append(buf, std::min(size_t(n), cap - r.out.size()));
        }
        ::close(pipe_fd[0]);
    }
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A text from a package file, in a phrase: one line of at most 80 characters.
std::string shown(const std::string& text) {
    std::string t;
    for (char c : text) t += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    t = trimmed(t);
    if (t.size() > 80) t = t.substr(0, 79) + "\u2026";
    return t;
}

// Whether the folder `dir` is this process's user's and nobody else may write in it.
bool own_folder(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// Copies the caller's regular file at `from` (at most `cap` bytes) to the new file `to` of mode
// `mode`; an empty text when it went, else why not. The file is opened without following a link
// and without waiting (a pipe would block an open for reading), then checked as it is open.
std::string copy_callers_file(const std::string& from, const std::string& to, unsigned caller, long long cap, mode_t mode) {
    if (from.empty() || from[0] != '/') return "not an absolute path";
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return std::string("it could not be opened (") + std::strerror(errno) + ")";
    struct stat st {};
    std::string why;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) why = "it is not a regular file";
    else if (st.st_uid != caller) why = "it does not belong to the account that asked for the update";
    else if (st.st_size > cap) why = "it is far too large";
    if (!why.empty()) {
        ::close(in);
        return why;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        ::close(in);
        return std::string("the copy could not be made (") + std::strerror(errno) + ")";
    }
    ::fchmod(out, mode);
    long long total = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::string("it could not be read (") + std::strerror(errno) + ")";
            break;
        }
        if (n == 0) break;
        total += n;
        // A file that grows while it is copied is cut off at the cap.
        if (total > cap) {
            why = "it is far too large";
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                why = std::string("the copy could not be written (") + std::strerror(errno) + ")";
                break;
            }
            done += w;
        }
        if (!why.empty()) break;
    }
    ::close(in);
    if (::close(out) != 0 && why.empty()) why = "the copy could not be written";
    return why;
}

// Removes a folder of copies and what is in it (files only: nothing else is made there).
void remove_copies(const std::string& dir) {
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(dir.c_str());
}

// Copies left by a run that was ended before it could remove them.
void sweep(const std::string& work_dir) {
    DIR* d = ::opendir(work_dir.c_str());
    if (!d) return;
    std::vector<std::string> old;
    while (const dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, "update.", 7) == 0) old.push_back(work_dir + "/" + e->d_name);
    ::closedir(d);
    for (const std::string& o : old) remove_copies(o);
}

// The version dpkg-query says is installed ("" none).
std::string installed_version(const Tools& tools) {
    const Ran r = run_tool({tools.dpkg_query, "--show", "--showformat=${db:Status-Status} ${Version}", PACKAGE}, true);
    const std::string out = trimmed(r.out);
    if (r.status != 0 || out.rfind("installed ", 0) != 0) return std::string();
    return trimmed(out.substr(10));
}

std::optional<bool> compare(const Tools& tools, const std::string& a, const char* op, const std::string& b) {
    const Ran r = run_tool({tools.dpkg, "--compare-versions", a, op, b}, true);
    if (r.status == 0) return true;
    if (r.status == 1) return false;
    return std::nullopt;
}

// Why the package file at `deb` is not the update to `offered` from `installed` ("" when it is).
std::string fields_refusal(const Tools& tools, const std::string& deb, const std::string& offered, const std::string& installed) {
    const Ran r = run_tool({tools.dpkg_deb, "--field", deb, "Package", "Version", "Architecture"}, true);
    std::string package, version, architecture;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        const std::string line = r.out.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon), value = trimmed(line.substr(colon + 1));
        if (name == "Package") package = value;
        else if (name == "Version") version = value;
        else if (name == "Architecture") architecture = value;
    }
    if (r.status != 0 || package.empty() || version.empty() || architecture.empty())
        return "the downloaded file is not a package this system can read";
    if (package != PACKAGE) return "the downloaded file is the package of another program (" + shown(package) + ")";
    if (architecture != "all") {
        const std::string here = trimmed(run_tool({tools.dpkg, "--print-architecture"}, true).out);
        if (here.empty()) return "the system's package tool could not say which computers it installs for";
        if (architecture != here)
            return "the downloaded package is made for another kind of computer (" + shown(architecture) + "; this one is " +
                   here + ")";
    }
    if (!installed.empty()) {
        const std::optional<bool> newer = compare(tools, version, "gt", installed);
        if (!newer) return "the downloaded package's version (" + shown(version) + ") is not one this system reads";
        if (!*newer)
            return "the downloaded package is version " + shown(version) + ", not newer than the installed " + installed;
    }
    if (compare(tools, version, "eq", offered) != true)
        return "the downloaded package is version " + shown(version) + ", not the offered " + shown(offered);
    return std::string();
}

}  // namespace

const Tools& SYSTEM_TOOLS() {
    static const Tools tools{"/usr/bin/gpgv", "/usr/bin/dpkg-deb", "/usr/bin/dpkg", "/usr/bin/dpkg-query", "/usr/bin/apt-get"};
    return tools;
}

Config system_config() {
    Config c{SYSTEM_TOOLS(), KEYRING_PATH, WORK_DIR, ::getuid()};
    // pkexec names the account that asked; anything else leaves this process's own user.
    if (const char* who = std::getenv("PKEXEC_UID")) {
        char* end = nullptr;
        const unsigned long uid = std::strtoul(who, &end, 10);
        if (end && *end == '\0' && end != who) c.caller = unsigned(uid);
    }
    return c;
}

Outcome install(const std::string& package, const std::string& signature, const std::string& offered,
                const Config& config) {
    Outcome o;
    o.status = REFUSED;
    const std::string before = installed_version(config.tools);
    auto refused = [&](const std::string& reason) {
        o.reason = reason;
        o.installed = before;
        return o;
    };
    // The maker's key, as the package installed it: nobody but root may have changed it.
    struct stat key {};
    if (::lstat(config.keyring.c_str(), &key) != 0 || !S_ISREG(key.st_mode) || key.st_uid != ::geteuid() ||
        (key.st_mode & 022) != 0)
        return refused("the maker's key that the package installed is missing or could be changed by others");
    // root's own folder for the copies.
    if (::mkdir(config.work_dir.c_str(), 0755) != 0 && errno != EEXIST)
        return refused("the folder for the update's copy could not be made");
    if (!own_folder(config.work_dir)) return refused("the folder for the update's copy is not the system's own");
    // One root step at a time: a second one would sweep the first one's copy.
    const std::string lock_path = config.work_dir + "/lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (lock >= 0) ::close(lock);
        return refused("another update of Velmora Host is being installed");
    }
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    sweep(config.work_dir);
    std::string dir = config.work_dir + "/update.XXXXXX";
    if (!::mkdtemp(dir.data())) return refused("the folder for the update's copy could not be made");
    // Readable by all (apt-get reads the package as its own unprivileged user), written by root.
    ::chmod(dir.c_str(), 0755);
    const std::string deb = dir + "/update.deb", sig = dir + "/update.deb.sig";

    std::string why = copy_callers_file(package, deb, config.caller, MAX_PACKAGE_BYTES, 0644);
    if (!why.empty()) {
        remove_copies(dir);
        return refused("the downloaded package could not be copied: " + why);
    }
    why = copy_callers_file(signature, sig, config.caller, MAX_SIGNATURE_BYTES, 0600);
    if (!why.empty()) {
        remove_copies(dir);
        return refused("the downloaded package carries no signature of its maker");
    }
    // From here on only the copies are read.
    const Ran checked = run_tool({config.tools.gpgv, "--homedir", dir, "--keyring", config.keyring, "--status-fd", "1",
                                  "--", sig, deb},
                                 true);
    ::unlink(sig.c_str());
    // gpgv ends with 0 only for a good signature by a key of the keyring; its status line says
    // so too (at the start of a line: other status lines quote what the signature carries).
    const bool valid = checked.out.rfind("[GNUPG:] VALIDSIG ", 0) == 0 || checked.out.find("\n[GNUPG:] VALIDSIG ") != std::string::npos;
    if (checked.status != 0 || !valid) {
        remove_copies(dir);
        return refused("the downloaded package is not signed with its maker's key");
    }
    why = fields_refusal(config.tools, deb, offered, before);
    if (!why.empty()) {
        remove_copies(dir);
        return refused(why);
    }
    o.status = run_tool({config.tools.apt_get, "install", "--yes", "--no-remove", deb}, false).status;
    if (o.status < 0) o.status = 1;
    remove_copies(dir);
    o.installed = installed_version(config.tools);
    return o;
}

std::string result_line(const Outcome& outcome) {
    nlohmann::ordered_json j;
    j["status"] = outcome.status;
    j["installed"] = outcome.installed;
    j["reason"] = outcome.reason;
    return RESULT_PREFIX + j.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

int run(int argc, char** argv) {
    if (argc != 4 || argv[1][0] != '/' || argv[2][0] != '/' || argv[3][0] == '\0') {
        std::fprintf(stderr, "usage: %s PACKAGE SIGNATURE VERSION\n", argc > 0 ? argv[0] : "install-update");
        return BAD_ARGUMENTS;
    }
    // Nothing this process makes is for others to write.
    ::umask(022);
    const Outcome o = install(argv[1], argv[2], argv[3], system_config());
    std::printf("%s\n", result_line(o).c_str());
    std::fflush(stdout);
    return o.status;
}

}  // namespace velmora::root_install
