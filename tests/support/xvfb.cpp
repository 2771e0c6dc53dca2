#include "tests/support/xvfb.h"

#include <QElapsedTimer>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace velmora::test {

Xvfb::Xvfb(const QString& screen) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    _proc = std::make_unique<QProcess>();
    int write_end = fds[1];
    _proc->setChildProcessModifier([write_end] { ::fcntl(write_end, F_SETFD, 0); });
    _proc->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QString::number(write_end),
                                          QStringLiteral("-screen"), QStringLiteral("0"),
                                          screen, QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    ::close(write_end);
    if (!_proc->waitForStarted(5000)) {
        ::close(fds[0]);
        return;
    }
    QByteArray got;
    char buf[32];
    QElapsedTimer t;
    t.start();
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (t.elapsed() < 10000 && !got.contains('\n')) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, int(n));
        else QThread::msleep(20);
    }
    ::close(fds[0]);
    if (!got.contains('\n')) return;
    QString display = QLatin1Char(':') + QString::fromLatin1(got.trimmed());
    // Only hand out a display that answers a client (a loaded machine can be slow to settle).
    QElapsedTimer ready;
    ready.start();
    while (ready.elapsed() < 15000) {
        if (!xdotool(display, {QStringLiteral("getdisplaygeometry")}, 5000).isEmpty()) {
            _display = display;
            return;
        }
        QThread::msleep(100);
    }
}

Xvfb::~Xvfb() {
    if (_proc) {
        _proc->kill();
        _proc->waitForFinished(3000);
    }
}

QString xdotool(const QString& display, const QStringList& args, int timeout_ms) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeout_ms)) p.kill();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList wait_for_windows(const QString& display, const QString& title_regex, int timeout_ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeout_ms) {
        QString out = xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title_regex});
        if (!out.isEmpty()) return out.split(QLatin1Char('\n'));
        QThread::msleep(100);
    }
    return {};
}

}  // namespace velmora::test
