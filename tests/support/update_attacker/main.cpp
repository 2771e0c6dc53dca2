// A process of the host's account that swaps the downloaded update while the password is asked
// for, and the administrator who types the password, for the clean-system test of the package.
// Both meet in a folder `meet` (mode 0777) and wait for each other with inotify:
//
//   velmora-update-attacker typed MEET
//       run by the polkit rule that stands in for the administrator: when MEET/armed is there,
//       leaves MEET/go and waits (8 s at most) for MEET/done, then ends; else ends at once.
//   velmora-update-attacker swap MODE MEET PACKAGE EVIL
//       run as the host's account: waits for MEET/go, then puts the package EVIL in the place of
//       PACKAGE (a file in the account's download folder) by MODE, and leaves MEET/done:
//         rename   writes EVIL beside it and renames it over PACKAGE;
//         rewrite  writes EVIL's bytes into PACKAGE's own file (the same inode);
//         folder   renames PACKAGE's folder away and makes a new one at its path holding EVIL
//                  under PACKAGE's name and PACKAGE's other files (its signature).
//
// Plain system calls only, linked statically: it runs inside the test's Debian system.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

// Waits until `dir`/`name` exists, at most `ms`; true when it does.
bool wait_for(const std::string& dir, const char* name, int ms) {
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0) return false;
    const std::string path = dir + "/" + name;
    bool seen = exists(path);
    while (!seen) {
        pollfd p{fd, POLLIN, 0};
        const int got = ::poll(&p, 1, ms);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        char buf[4096];
        if (::read(fd, buf, sizeof buf) <= 0) break;
        seen = exists(path);
    }
    ::close(fd);
    return seen;
}

void touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
}

std::string read_all(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    ::close(fd);
    return out;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool write_file(const std::string& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = write_all(fd, data);
    return ::close(fd) == 0 && ok;
}

bool swap(const std::string& mode, const std::string& package, const std::string& evil) {
    const std::string bytes = read_all(evil);
    if (bytes.empty()) return false;
    const size_t slash = package.rfind('/');
    const std::string dir = package.substr(0, slash), name = package.substr(slash + 1);
    if (mode == "rename") {
        const std::string tmp = dir + "/.swap";
        return write_file(tmp, bytes) && ::rename(tmp.c_str(), package.c_str()) == 0;
    }
    if (mode == "rewrite") {
        const int fd = ::open(package.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = write_all(fd, bytes);
        return ::close(fd) == 0 && ok;
    }
    if (mode == "folder") {
        const std::string old = dir + ".old";
        if (::rename(dir.c_str(), old.c_str()) != 0 || ::mkdir(dir.c_str(), 0700) != 0) return false;
        DIR* d = ::opendir(old.c_str());
        if (!d) return false;
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == ".." || n == name) continue;
            write_file(dir + "/" + n, read_all(old + "/" + n));
        }
        ::closedir(d);
        return write_file(package, bytes);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "typed" && argc == 3) {
        const std::string meet = argv[2];
        if (!exists(meet + "/armed")) return 0;
        touch(meet + "/go");
        return wait_for(meet, "done", 8000) ? 0 : 1;
    }
    if (role == "swap" && argc == 6) {
        const std::string mode = argv[2], meet = argv[3];
        if (!wait_for(meet, "go", 600000)) return 1;
        const bool ok = swap(mode, argv[4], argv[5]);
        touch(meet + (ok ? "/done" : "/failed"));
        if (!ok) std::fprintf(stderr, "the swap (%s) failed: %s\n", mode.c_str(), std::strerror(errno));
        // The administrator's side waits for "done" either way.
        if (!ok) touch(meet + "/done");
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s typed MEET | swap rename|rewrite|folder MEET PACKAGE EVIL\n", argv[0]);
    return 2;
}
