#pragma once
// A share that stops answering, mounted for one test by the hang file system
// (tests/support/hang_fs): a folder that holds one song, whose every call hangs between hang()
// and answer(), as the calls into a share whose server went away do.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <signal.h>
#include <sys/mount.h>

namespace velmora::test {

// `why_not` says why it could not be mounted here (the test then skips).
struct HangShare {
    QString mount;
    QString song;
    QProcess fs;
    QString why_not;
    explicit HangShare(const QString& at) : mount(at), song(at + QStringLiteral("/Band - Hang.mp3")) {
        const QString program = QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_hang_fs");
        if (!QFileInfo::exists(program)) {
            why_not = QStringLiteral("velmora_hang_fs was not built (FUSE is not installed)");
            return;
        }
        QDir().mkpath(at);
        fs.start(program, {at});
        if (!said(QStringLiteral("ready")))
            why_not = QStringLiteral("a FUSE file system cannot be mounted here: ") +
                      QString::fromLocal8Bit(fs.readAllStandardError()).trimmed();
    }
    // Waits (20 s at most) for a line of the file system's output.
    bool said(const QString& line) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            while (fs.canReadLine())
                if (QString::fromUtf8(fs.readLine()).trimmed() == line) return true;
            if (fs.state() == QProcess::NotRunning) return false;
            fs.waitForReadyRead(500);
        }
        return false;
    }
    bool hang() {
        ::kill(pid_t(fs.processId()), SIGUSR1);
        return said(QStringLiteral("hanging"));
    }
    void answer() {
        if (fs.state() != QProcess::NotRunning) ::kill(pid_t(fs.processId()), SIGUSR2);
    }
    ~HangShare() {
        if (fs.state() != QProcess::NotRunning) {
            answer();
            ::kill(pid_t(fs.processId()), SIGTERM);
            if (!fs.waitForFinished(10000)) {
                fs.kill();
                fs.waitForFinished(5000);
            }
        }
        ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
    }
};

}  // namespace velmora::test
