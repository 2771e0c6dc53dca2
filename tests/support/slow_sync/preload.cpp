// A slow disk in the calling thread: loaded into a program with LD_PRELOAD, it makes each fsync
// and fdatasync of a file or folder under VELMORA_SLOW_SYNC_DIR wait VELMORA_SLOW_SYNC_MS first,
// in the thread that asked, and then syncs for real. Unlike the FUSE pass-through
// (tests/support/slow_fs), no lock of the kernel's is held while it waits, so a write of another
// thread to the same file goes on meanwhile, as on a disk's own file system (a laptop's ext4
// over a hard disk or an SD card): a stall timed with it is the program's, not the fixture's.
//
// With VELMORA_SLOW_SYNC_LOG, every such sync is written there once done, in the slow_fs log's
// form (one line each, tab-separated):
//
//     sync  KIND  PROCESS  THREAD  BEGAN  MS  PATH
//
// PATH relative to VELMORA_SLOW_SYNC_DIR ("/" for the folder itself), BEGAN in seconds of the
// monotonic clock, MS the whole call, the wait included.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using SyncFn = int (*)(int);

struct Setup {
    char dir[PATH_MAX] = {};
    size_t dir_len = 0;
    long delay_ms = 0;
    int log_fd = -1;
    SyncFn real_fsync = nullptr;
    SyncFn real_fdatasync = nullptr;

    Setup() {
        real_fsync = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, "fsync"));
        real_fdatasync = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, "fdatasync"));
        if (const char* d = std::getenv("VELMORA_SLOW_SYNC_DIR"); d && *d && std::strlen(d) < sizeof dir) {
            std::strcpy(dir, d);
            dir_len = std::strlen(dir);
            while (dir_len > 1 && dir[dir_len - 1] == '/') dir[--dir_len] = 0;
        }
        if (const char* ms = std::getenv("VELMORA_SLOW_SYNC_MS")) delay_ms = std::strtol(ms, nullptr, 10);
        if (const char* log = std::getenv("VELMORA_SLOW_SYNC_LOG"); log && *log)
            log_fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
};

Setup& setup() {
    static Setup one;
    return one;
}

double now_s() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The path of `fd` under the folder ("/" for the folder itself), or null when it lies elsewhere.
const char* under_dir(int fd, char* path, size_t size) {
    const Setup& s = setup();
    if (!s.dir_len) return nullptr;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0) return nullptr;
    path[n] = 0;
    if (std::strncmp(path, s.dir, s.dir_len) != 0) return nullptr;
    if (path[s.dir_len] == 0) return "/";
    return path[s.dir_len] == '/' ? path + s.dir_len : nullptr;
}

int slow(const char* kind, SyncFn real, int fd) {
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    char path[PATH_MAX];
    const char* rel = under_dir(fd, path, sizeof path);
    if (!rel) return real(fd);
    const Setup& s = setup();
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) kind = "fsyncdir";
    const double began = now_s();
    if (s.delay_ms > 0) {
        timespec wait{s.delay_ms / 1000, (s.delay_ms % 1000) * 1000000};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
    const int r = real(fd);
    const int saved = errno;
    if (s.log_fd >= 0) {
        char line[PATH_MAX + 128];
        const int n = std::snprintf(line, sizeof line, "sync\t%s\t%d\t%ld\t%.4f\t%.1f\t%s\n", kind, int(getpid()),
                                    long(syscall(SYS_gettid)), began, (now_s() - began) * 1000, rel);
        // One write of an O_APPEND file: the lines of threads that sync at once never mix.
        if (n > 0) [[maybe_unused]] ssize_t w = write(s.log_fd, line, size_t(n < int(sizeof line) ? n : int(sizeof line) - 1));
    }
    errno = saved;
    return r;
}

}  // namespace

extern "C" {
int fsync(int fd) { return slow("fsync", setup().real_fsync, fd); }
int fdatasync(int fd) { return slow("fdatasync", setup().real_fdatasync, fd); }
}
