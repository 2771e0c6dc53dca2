// A slow disk for the tests and benchmarks: a FUSE file system that passes every call through to
// a backing folder and makes only the syncs slow (fsync, fdatasync and a folder's sync each wait
// --sync-delay-ms first), as a laptop's hard disk (~15 ms a sync) or an SD card (~100 ms) does
// while everything else stays as quick as the disk under it. The page cache is kept (no direct
// I/O), so a shared mmap works, as SQLite's WAL index needs.
//
// Unlike a disk's own file system, the kernel holds a file's lock across a sync of it here: a
// write to a file (another thread's commit to the -wal) waits for a sync of that same file under
// way, up to --sync-delay-ms. Stalls timed on it are an upper bound of a real disk's; the
// preloaded tests/support/slow_sync makes the syncs wait in the caller without that lock.
//
// With --log, every sync is written there once done, a line of tab-separated fields:
//
//     sync  KIND  PROCESS  THREAD  BEGAN  MS  PATH
//
// KIND is "fsync", "fdatasync" or "fsyncdir"; PROCESS and THREAD are the caller's process and
// thread ids (the thread is the one that made the call, so a test tells the program's main
// thread from its workers: the main thread's id is the process id); BEGAN is when the call came,
// in seconds of the monotonic clock (CLOCK_MONOTONIC, as a test's own clock reads it), and MS how
// long it took here, the delay included. It writes "ready" on its standard output once mounted, and ends (and
// unmounts) on SIGTERM.
//
//     velmora_slow_fs [--sync-delay-ms N] [--log FILE] BACKING MOUNTPOINT

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

int backing = -1;  // the backing folder, every path is taken relative to it
int sync_delay_ms = 0;
int log_fd = -1;

void say(const char* line) { [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, line, strlen(line)); }

// "/a/b" -> "a/b"; "/" -> "."
std::string rel(const char* path) {
    while (*path == '/') ++path;
    return *path ? std::string(path) : std::string(".");
}

int err(int r) { return r < 0 ? -errno : r; }

// The calling process of a thread, from /proc (the thread waits in its call, so it is there).
long process_of(pid_t tid) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/status", int(tid));
    FILE* f = std::fopen(name, "re");
    if (!f) return -1;
    long tgid = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "Tgid:", 5) == 0) {
            tgid = std::strtol(line + 5, nullptr, 10);
            break;
        }
    std::fclose(f);
    return tgid;
}

// Waits the delay, then syncs for real, and logs the call.
int slow_sync(const char* kind, const char* path, int fd, bool data_only) {
    const auto began = std::chrono::steady_clock::now();
    if (sync_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sync_delay_ms));
    const int r = data_only ? fdatasync(fd) : fsync(fd);
    const int saved = errno;
    if (log_fd >= 0) {
        const pid_t tid = fuse_get_context()->pid;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        const double began_s = std::chrono::duration<double>(began.time_since_epoch()).count();
        char line[4200];
        const int n = std::snprintf(line, sizeof line, "sync\t%s\t%ld\t%d\t%.4f\t%.1f\t%s\n", kind,
                                    process_of(tid), int(tid), began_s, ms, path);
        // One write of an O_APPEND file: the lines of threads that sync at once never mix.
        if (n > 0) [[maybe_unused]] ssize_t w = write(log_fd, line, size_t(std::min(n, int(sizeof line) - 1)));
    }
    errno = saved;
    return err(r);
}

void* fs_init(fuse_conn_info*, fuse_config* cfg) {
    cfg->use_ino = 1;
    cfg->direct_io = 0;
    cfg->kernel_cache = 0;
    // Names and attributes change only through this mount: the kernel may keep them a second.
    cfg->entry_timeout = 1;
    cfg->attr_timeout = 1;
    cfg->negative_timeout = 0;
    say("ready\n");
    return nullptr;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi) return err(fstat(int(fi->fh), st));
    return err(fstatat(backing, rel(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int fs_access(const char* path, int mask) { return err(faccessat(backing, rel(path).c_str(), mask, 0)); }

int fs_readlink(const char* path, char* buf, size_t size) {
    const ssize_t n = readlinkat(backing, rel(path).c_str(), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = 0;
    return 0;
}

int fs_opendir(const char* path, fuse_file_info* fi) {
    const int fd = openat(backing, rel(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -errno;
    DIR* d = fdopendir(fd);
    if (!d) {
        const int e = errno;
        close(fd);
        return -e;
    }
    fi->fh = reinterpret_cast<uint64_t>(d);
    return 0;
}

int fs_readdir(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
    DIR* d = reinterpret_cast<DIR*>(fi->fh);
    rewinddir(d);
    while (dirent* e = readdir(d)) {
        struct stat st {};
        st.st_ino = e->d_ino;
        st.st_mode = mode_t(DTTOIF(e->d_type));
        if (fill(buf, e->d_name, &st, 0, fuse_fill_dir_flags(0))) break;
    }
    return 0;
}

int fs_releasedir(const char*, fuse_file_info* fi) {
    closedir(reinterpret_cast<DIR*>(fi->fh));
    return 0;
}

int fs_fsyncdir(const char* path, int datasync, fuse_file_info* fi) {
    return slow_sync("fsyncdir", path, dirfd(reinterpret_cast<DIR*>(fi->fh)), datasync != 0);
}

int fs_mknod(const char* path, mode_t mode, dev_t rdev) { return err(mknodat(backing, rel(path).c_str(), mode, rdev)); }
int fs_mkdir(const char* path, mode_t mode) { return err(mkdirat(backing, rel(path).c_str(), mode)); }
int fs_unlink(const char* path) { return err(unlinkat(backing, rel(path).c_str(), 0)); }
int fs_rmdir(const char* path) { return err(unlinkat(backing, rel(path).c_str(), AT_REMOVEDIR)); }

int fs_symlink(const char* to, const char* path) { return err(symlinkat(to, backing, rel(path).c_str())); }

int fs_rename(const char* from, const char* to, unsigned int flags) {
    return err(renameat2(backing, rel(from).c_str(), backing, rel(to).c_str(), flags));
}

int fs_link(const char* from, const char* to) {
    return err(linkat(backing, rel(from).c_str(), backing, rel(to).c_str(), 0));
}

int fs_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi) return err(fchmod(int(fi->fh), mode));
    return err(fchmodat(backing, rel(path).c_str(), mode, 0));
}

int fs_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (fi) return err(fchown(int(fi->fh), uid, gid));
    return err(fchownat(backing, rel(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int fs_truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) return err(ftruncate(int(fi->fh), size));
    const int fd = openat(backing, rel(path).c_str(), O_WRONLY);
    if (fd < 0) return -errno;
    const int r = err(ftruncate(fd, size));
    close(fd);
    return r;
}

int fs_utimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
    if (fi) return err(futimens(int(fi->fh), tv));
    return err(utimensat(backing, rel(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int fs_create(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = openat(backing, rel(path).c_str(), fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fs_open(const char* path, fuse_file_info* fi) {
    const int fd = openat(backing, rel(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fs_read(const char*, char* buf, size_t size, off_t off, fuse_file_info* fi) {
    return int(err(int(pread(int(fi->fh), buf, size, off))));
}

int fs_write(const char*, const char* buf, size_t size, off_t off, fuse_file_info* fi) {
    return int(err(int(pwrite(int(fi->fh), buf, size, off))));
}

int fs_statfs(const char*, struct statvfs* st) { return err(fstatvfs(backing, st)); }

int fs_flush(const char*, fuse_file_info* fi) {
    // A close of a duplicate: what the caller's close does to the backing file, without a sync.
    return err(close(dup(int(fi->fh))));
}

int fs_release(const char*, fuse_file_info* fi) {
    close(int(fi->fh));
    return 0;
}

int fs_fsync(const char* path, int datasync, fuse_file_info* fi) {
    return slow_sync(datasync ? "fdatasync" : "fsync", path, int(fi->fh), datasync != 0);
}

int fs_fallocate(const char*, int mode, off_t off, off_t len, fuse_file_info* fi) {
    if (mode) return -EOPNOTSUPP;
    return -posix_fallocate(int(fi->fh), off, len);
}

off_t fs_lseek(const char*, off_t off, int whence, fuse_file_info* fi) {
    const off_t r = lseek(int(fi->fh), off, whence);
    return r < 0 ? -errno : r;
}

int usage() {
    say("usage: velmora_slow_fs [--sync-delay-ms N] [--log FILE] BACKING MOUNTPOINT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* log_path = nullptr;
    const char* folders[2] = {nullptr, nullptr};
    int n_folders = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sync-delay-ms" && i + 1 < argc) {
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (*end || v < 0 || v > 60000) return usage();
            sync_delay_ms = int(v);
        } else if (a == "--log" && i + 1 < argc) {
            log_path = argv[++i];
        } else if (!a.empty() && a[0] != '-' && n_folders < 2) {
            folders[n_folders++] = argv[i];
        } else {
            return usage();
        }
    }
    if (n_folders != 2) return usage();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 1;  // the starter has gone already
    backing = open(folders[0], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing < 0) {
        std::fprintf(stderr, "velmora_slow_fs: cannot open %s: %s\n", folders[0], std::strerror(errno));
        return 1;
    }
    if (log_path) {
        log_fd = open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (log_fd < 0) {
            std::fprintf(stderr, "velmora_slow_fs: cannot write %s: %s\n", log_path, std::strerror(errno));
            return 1;
        }
    }
    // Files are made with the modes asked for, as on the disk under it.
    umask(0);
    fuse_operations ops{};
    ops.init = fs_init;
    ops.getattr = fs_getattr;
    ops.access = fs_access;
    ops.readlink = fs_readlink;
    ops.opendir = fs_opendir;
    ops.readdir = fs_readdir;
    ops.releasedir = fs_releasedir;
    ops.fsyncdir = fs_fsyncdir;
    ops.mknod = fs_mknod;
    ops.mkdir = fs_mkdir;
    ops.unlink = fs_unlink;
    ops.rmdir = fs_rmdir;
    ops.symlink = fs_symlink;
    ops.rename = fs_rename;
    ops.link = fs_link;
    ops.chmod = fs_chmod;
    ops.chown = fs_chown;
    ops.truncate = fs_truncate;
    ops.utimens = fs_utimens;
    ops.create = fs_create;
    ops.open = fs_open;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.statfs = fs_statfs;
    ops.flush = fs_flush;
    ops.release = fs_release;
    ops.fsync = fs_fsync;
    ops.fallocate = fs_fallocate;
    ops.lseek = fs_lseek;
    // In the foreground, many threads (one slow sync holds up no other call), and the default
    // permission checks of the kernel, as on a disk.
    char fg[] = "-f", opt[] = "-o", opts[] = "default_permissions,fsname=velmora_slow_fs,max_threads=64";
    char* args[] = {argv[0], const_cast<char*>(folders[1]), fg, opt, opts, nullptr};
    return fuse_main(5, args, &ops, nullptr);
}
