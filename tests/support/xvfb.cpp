#include "tests/support/xvfb.h"

#include "tests/support/program_run.h"

#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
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
                                          QStringLiteral("tcp"),
                                          // A server that resets when its last client leaves
                                          // (the readiness check, a closed program) refuses
                                          // the next client for a moment.
                                          QStringLiteral("-noreset")});
    ::close(write_end);
    // Deadlines for a machine loaded at twice its cores: each wait ends as soon as the server
    // answers, so a long one costs nothing when all is well.
    if (!_proc->waitForStarted(30000)) {
        ::close(fds[0]);
        return;
    }
    QByteArray got;
    char buf[32];
    QElapsedTimer t;
    t.start();
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (t.elapsed() < 60000 && !got.contains('\n')) {
        pollfd pfd{fds[0], POLLIN, 0};
        if (::poll(&pfd, 1, int(60000 - t.elapsed())) <= 0) continue;
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, int(n));
        else if (n == 0) break;  // the server closed its end without a display number
    }
    ::close(fds[0]);
    if (!got.contains('\n')) return;
    QString display = QLatin1Char(':') + QString::fromLatin1(got.trimmed());
    // Only hand out a display that answers a client (a loaded machine can be slow to settle).
    QElapsedTimer ready;
    ready.start();
    while (ready.elapsed() < 60000) {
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

WindowManager::WindowManager(const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    _proc.setProcessEnvironment(env);
    _proc.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!_proc.waitForStarted(10000)) return;
    // Started is not yet managing: a window mapped before openbox holds the screen is mapped by
    // the server alone and taken over mid-test. Openbox names its check window on the root once
    // it holds the screen (the atom does not exist before, so there is no change to wait for).
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 && _proc.state() == QProcess::Running) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (p.waitForFinished(5000) && p.readAllStandardOutput().contains("window id")) {
            _ok = true;
            return;
        }
        QThread::msleep(50);
    }
}

WindowManager::~WindowManager() {
    if (_proc.state() == QProcess::NotRunning) return;
    _proc.terminate();
    if (!_proc.waitForFinished(5000)) _proc.kill();
    _proc.waitForFinished(3000);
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

namespace {

// Runs `program` with `args` while the event loop goes on (a grab or a read takes seconds on a
// loaded machine, and the windows being pictured must keep painting); false when it could not
// start or took over 30 s (then it is killed).
bool run_with_events(QProcess& p, const QString& program, const QStringList& args) {
    bool over = false;
    QObject::connect(&p, &QProcess::finished, [&over] { over = true; });
    QObject::connect(&p, &QProcess::errorOccurred, [&over](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) over = true;
    });
    p.start(program, args);
    if (!wait_until([&over] { return over; }, 30000)) {
        p.kill();
        p.waitForFinished(3000);
        return false;
    }
    return p.error() != QProcess::FailedToStart;
}

}  // namespace

QImage screen_shot(const QString& png) {
    QProcess p;
    if (!run_with_events(p, QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), png})) return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

QString read_qr(const QImage& picture, const QString& png) {
    picture.save(png);
    QProcess p;
    if (!run_with_events(p, QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png})) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList wait_for_windows(const QString& display, const QString& title_regex, int timeout_ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeout_ms) {
        // Top-level windows only: a program's native child windows (video surfaces, docks) carry
        // the program's name as their title when they have none of their own.
        QString out = xdotool(display, {QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("1"),
                                        QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title_regex});
        if (!out.isEmpty()) return out.split(QLatin1Char('\n'));
        QThread::msleep(100);
    }
    return {};
}

QStringList shown_top_level_windows(const QString& display, const QString& class_regex) {
    const QString out = xdotool(display, {QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("1"),
                                          QStringLiteral("--onlyvisible"), QStringLiteral("--class"), class_regex});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

void expect_passes_on_display(const QString& display, const char* marker, const QString& test_name, int timeout_ms,
                              const QStringList& extra_env) {
    expect_passes_in_child(marker, test_name, timeout_ms,
                           QStringList{QStringLiteral("DISPLAY=") + display, QStringLiteral("QT_QPA_PLATFORM=xcb")} + extra_env);
}

}  // namespace velmora::test
