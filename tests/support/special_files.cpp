#include "tests/support/special_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::test {

namespace {

void link_to(const QByteArray& target, const QString& at) {
    EXPECT_EQ(::symlink(target.constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

void make_socket(const QString& at) {
    const QByteArray path = QFile::encodeName(at);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path)) << "socket path too long: " << at.toStdString();
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0) << at.toStdString();
    ::close(fd);  // the socket's entry stays
}

}  // namespace

SpecialFiles make_special_files(const QString& dir, const QString& ext) {
    QDir().mkpath(dir);
    SpecialFiles out;
    const QString pipe = dir + QStringLiteral("/pipe") + ext;
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString zero = dir + QStringLiteral("/zero") + ext;
    link_to("/dev/zero", zero);
    const QString socket = dir + QStringLiteral("/socket") + ext;
    make_socket(socket);
    const QString loop = dir + QStringLiteral("/loop") + ext;
    link_to(QFile::encodeName(loop), loop);
    const QString dangling = dir + QStringLiteral("/dangling") + ext;
    link_to(QFile::encodeName(dir + QStringLiteral("/nothing") + ext), dangling);
    const QString up = dir + QStringLiteral("/up");
    link_to(".", up);
    const QString locked = dir + QStringLiteral("/locked") + ext;
    QFile f(locked);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QFile::setPermissions(locked, QFileDevice::Permissions());
    out.never_listed = {pipe, zero, socket, loop, dangling, up};
    out.made = out.never_listed;
    out.made << locked;
    return out;
}

}  // namespace velmora::test
