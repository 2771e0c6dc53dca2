#include "tests/support/song_files.h"

#include "tests/support/media.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <fcntl.h>

namespace velmora::test {

QString make_audio(const QString& path, double seconds, const QMap<QString, QString>& tags, const QStringList& extra) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
    for (auto it = tags.begin(); it != tags.end(); ++it)
        args << QStringLiteral("-metadata") << it.key() + QLatin1Char('=') + it.value();
    args << extra << QFileInfo(path).absoluteFilePath();
    return run_ffmpeg(args) ? path : QString();
}

QByteArray cdg_bytes(int packets) {
    QByteArray data(packets * 24, '\0');
    for (int i = 0; i < std::min(packets, 16); ++i) {
        data[i * 24] = 0x09;      // CD+G command
        data[i * 24 + 1] = 0x01;  // memory preset
    }
    return data;
}

bool make_zip(const QString& zip_path, const QString& folder, const QStringList& members, const QString& method) {
    QFile::remove(zip_path);
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString target = QFileInfo(zip_path).absoluteFilePath();
    if (method == QLatin1String("deflate64")) {
        p.start(QStringLiteral("7z"), QStringList{QStringLiteral("a"), QStringLiteral("-tzip"),
                                                  QStringLiteral("-mm=Deflate64"), QStringLiteral("-bd"), target,
                                                  QStringLiteral("--")} + members);
    } else {
        QStringList args{QStringLiteral("-q"), QStringLiteral("-X")};
        if (method == QLatin1String("store")) args << QStringLiteral("-0");
        p.start(QStringLiteral("zip"), args + QStringList{target, QStringLiteral("--")} + members);
    }
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s", p.readAll().constData());
        return false;
    }
    return true;
}

bool set_mtime(const QString& path, double seconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((seconds - static_cast<double>(times[0].tv_sec)) * 1e9);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

double now_seconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

}  // namespace velmora::test
