#include "velmora/platform/processes/child_process.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

mode_t mode_of(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode;
}

// True once the process is gone or only a zombie is left of it.
bool ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

}  // namespace

TEST(PrivateRuntimeDir, MadeInTheTemporaryFolderWhenThereIsNoRuntimeFolder) {
    qputenv("XDG_RUNTIME_DIR", "");
    const QString dir = platform::private_runtime_dir();
    EXPECT_TRUE(QFileInfo(dir).fileName().startsWith(QStringLiteral("velmorahost-")));
    EXPECT_NE(QFileInfo(dir).fileName(), QStringLiteral("velmorahost-XXXXXX"));
    EXPECT_TRUE(S_ISDIR(mode_of(dir)));
    EXPECT_EQ(mode_of(dir) & 0777, 0700u);
    EXPECT_EQ(platform::private_runtime_dir(), dir);
    EXPECT_LE(QFile::encodeName(dir).size() + 1 + platform::SOCKET_NAME_ROOM, platform::MAX_SOCKET_PATH);

    // Only files directly inside the folder are ever removed.
    const QString inside = test::write_file(dir + QStringLiteral("/a.sock"), "x");
    const QString outside = test::write_file(test::make_temp_dir() + QStringLiteral("/a.sock"), "x");
    const QString escaping = dir + QStringLiteral("/../") + QFileInfo(dir).fileName() + QStringLiteral("-x");
    test::write_file(escaping, "x");
    platform::remove_private_file(outside);
    platform::remove_private_file(escaping);
    platform::remove_private_file(inside);
    EXPECT_FALSE(QFileInfo::exists(inside));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(escaping));
    QFile::remove(escaping);

    platform::remove_private_runtime_dir();
    EXPECT_FALSE(QFileInfo::exists(dir));
}

// A runtime folder whose "velmorahost" leaves `spare` bytes of the socket names' room (negative:
// too few), made in /tmp whatever TMPDIR is. The folder is private to the user.
QString runtime_folder_leaving(const QTemporaryDir& tmp, int spare) {
    const int longest = platform::MAX_SOCKET_PATH - 1 - platform::SOCKET_NAME_ROOM - int(qstrlen("/velmorahost"));
    const QString run = tmp.path() + QLatin1Char('/') + QString(longest - spare - tmp.path().size() - 1, QLatin1Char('r'));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return run;
}

TEST(PrivateRuntimeDir, UsesTheUsersRuntimeFolder) {
    QTemporaryDir tmp(QStringLiteral("/tmp/vr-XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    // As long as a socket path may be.
    const QString run = runtime_folder_leaving(tmp, 0);
    ASSERT_EQ(QFile::encodeName(run + QStringLiteral("/velmorahost")).size() + 1 + platform::SOCKET_NAME_ROOM,
              platform::MAX_SOCKET_PATH);
    // A folder of that name left open to others is closed again.
    QDir().mkpath(run + QStringLiteral("/velmorahost"));
    ::chmod(QFile::encodeName(run + QStringLiteral("/velmorahost")).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run + QStringLiteral("/")));
    const QString dir = platform::private_runtime_dir();
    EXPECT_EQ(dir, run + QStringLiteral("/velmorahost"));
    EXPECT_EQ(mode_of(dir) & 0777, 0700u);
}

// One byte longer and the sockets would not fit: a folder in the temporary folder instead.
TEST(PrivateRuntimeDir, PassesOverARuntimeFolderTooLongForSockets) {
    QTemporaryDir tmp(QStringLiteral("/tmp/vr-XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    const QString run = runtime_folder_leaving(tmp, -1);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    const QString dir = platform::private_runtime_dir();
    EXPECT_FALSE(dir.startsWith(run));
    EXPECT_TRUE(QFileInfo(dir).fileName().startsWith(QStringLiteral("velmorahost-")));
    EXPECT_EQ(mode_of(dir) & 0777, 0700u);
    EXPECT_LE(QFile::encodeName(dir).size() + 1 + platform::SOCKET_NAME_ROOM, platform::MAX_SOCKET_PATH);
    platform::remove_private_runtime_dir();
}

TEST(PrivateRuntimeDir, IgnoresARuntimeFolderOthersCanWrite) {
    const QString run = test::make_temp_dir(QStringLiteral("run"));
    ::chmod(QFile::encodeName(run).constData(), 0777);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    const QString dir = platform::private_runtime_dir();
    EXPECT_FALSE(dir.startsWith(run));
    EXPECT_EQ(mode_of(dir) & 0777, 0700u);
    platform::remove_private_runtime_dir();
}

TEST(EndWithProgram, ChildEndsWhenItsParentEnds) {
    int fds[2];
    int go[2];  // the stand-in parent ends once the test has seen its child running
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // The stand-in parent starts a long sleep set up as the program's children are, then ends.
        ::close(go[1]);
        const pid_t me = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            platform::child_end_with_parent(me);
            ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        (void)!::write(fds[1], &child, sizeof child);
        char byte = 0;
        (void)!::read(go[0], &byte, 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    ::close(go[0]);
    pid_t child = 0;
    ASSERT_EQ(::read(fds[0], &child, sizeof child), ssize_t(sizeof child));
    ::close(fds[0]);
    EXPECT_FALSE(ended(child));
    // Opened while the child surely lives (its parent waits on the test): it becomes readable
    // when the child ends, whoever reaps it.
    const int child_fd = int(::syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(child_fd, 0) << "pidfd_open: " << std::strerror(errno);
    ::close(go[1]);  // the stand-in parent reads the end of the pipe and ends
    ::waitpid(parent, nullptr, 0);
    pollfd end{child_fd, POLLIN, 0};
    int ready = 0;
    do ready = ::poll(&end, 1, 30000);
    while (ready < 0 && errno == EINTR);
    const bool gone = ready == 1;
    ::close(child_fd);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(ended(child));
    if (!gone) ::kill(child, SIGKILL);
}
}  // namespace VELMORA_UNITY_ID
