// A file system of one folder that holds one song file, for the tests of a share that stops
// answering: mounted on the folder given, it answers every call at once until it gets SIGUSR1;
// from then on every call waits until SIGUSR2 (30 s at most), as the calls to a share whose
// server went away do. It writes "ready" once mounted and "hanging" / "answering" when a signal has been taken,
// each on a line of its own. The kernel caches nothing of it, so every look at the file reaches
// it. Ends (and unmounts) on SIGTERM once it answers.
//
//     velmora_hang_fs MOUNTPOINT

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

volatile sig_atomic_t hanging = 0;
constexpr const char* SONG = "/Band - Hang.mp3";
constexpr off_t SONG_SIZE = 4096;

void say(const char* line) { [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, line, strlen(line)); }

void on_signal(int sig) {
    hanging = sig == SIGUSR1;
    say(hanging ? "hanging\n" : "answering\n");
}

// At most HANG_LIMIT_S: a test whose own thread looked at the file fails rather than hangs.
constexpr int HANG_LIMIT_S = 30;

void wait_while_hanging() {
    for (int waited_ms = 0; hanging && waited_ms < HANG_LIMIT_S * 1000; waited_ms += 5) usleep(5000);
}

void* fs_init(fuse_conn_info*, fuse_config* cfg) {
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = 1;
    say("ready\n");
    return nullptr;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info*) {
    wait_while_hanging();
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, SONG) == 0) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = SONG_SIZE;
        return 0;
    }
    return -ENOENT;
}

int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    wait_while_hanging();
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    fill(buf, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buf, "..", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buf, SONG + 1, nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

int fs_open(const char* path, fuse_file_info*) {
    wait_while_hanging();
    return std::strcmp(path, SONG) == 0 ? 0 : -ENOENT;
}

int fs_read(const char*, char* buf, size_t size, off_t off, fuse_file_info*) {
    wait_while_hanging();
    if (off >= SONG_SIZE) return 0;
    const size_t n = std::min<size_t>(size, size_t(SONG_SIZE - off));
    std::memset(buf, 0, n);
    return int(n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        say("usage: velmora_hang_fs MOUNTPOINT\n");
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGUSR2, &sa, nullptr);
    fuse_operations ops{};
    ops.init = fs_init;
    ops.getattr = fs_getattr;
    ops.readdir = fs_readdir;
    ops.open = fs_open;
    ops.read = fs_read;
    char fg[] = "-f", single[] = "-s";
    char* args[] = {argv[0], argv[1], fg, single, nullptr};
    return fuse_main(4, args, &ops, nullptr);
}
