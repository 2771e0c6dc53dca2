/*
 * Makes a small still picture of a karaoke or video file and finds the files that belong to the
 * same song. preview_frame unpacks a zip first, draws CD+G graphics with the program's own decoder
 * and leaves other formats to an ffmpeg process. Failures are logged and end in a null image, so
 * callers on a worker thread need no error handling. _companions is independent of the pictures
 * and looks for files beside a path that share its stem.
 */
#include "velmora/ui/library_tools/health_preview.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/read_up_to.h"
#include "velmora/cdg/decoder.h"
#include "velmora/cdg/renderer.h"
#include "velmora/config/paths.h"
#include "velmora/library/zips.h"
#include "velmora/platform/processes/child_process.h"
#include "velmora/platform/files/outside_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <exception>

namespace velmora::ui::library_tools {

VELMORA_LOGGER(lcPreview, "velmora.ui.library_tools")

namespace {

QString lower_ext(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name such as ".cdg" has its dot at 0 and counts as having no extension.
    return dot <= 0 ? QString() : name.mid(dot).toLower();
}

// A seek time the way ffmpeg is given it: "30.0", "5.0", "0.0", "12.5".
QString seconds_text(double t) {
    QString s = QString::number(t, 'g', 15);
    // A whole number prints as "30" and gets ".0" added; "12.5" stays as it is, and so does a
    // number in exponent form.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

QImage cdg_frame(const QString& path, double at) {
    // Tested before opening, because opening something like a named pipe could block the thread.
    if (!platform::is_regular_file(path)) throw OSError(QStringLiteral("can't read %1: not a plain file").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("can't read %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = read_up_to(f, cdg::CdgRenderer::MAX_BYTES);
    if (bytes.size() > cdg::CdgRenderer::MAX_BYTES) throw OSError(QStringLiteral("can't read %1: too large").arg(path));
    cdg::CdgDecoder dec(bytes);
    const double length = double(dec.n_packets()) / cdg::PPS;
    // Short songs are shown from their middle at the latest: with `at` 30, a 200 s song is drawn
    // at 30 s and a 40 s song at 20 s. An empty file gives length 0 and seeks to 0.
    const double seek = std::min(at, std::max(0.0, length * 0.5));
    dec.seek_packet(static_cast<qint64>(seek * cdg::PPS));
    const QImage screen = dec.image();
    QImage canvas(screen.size(), QImage::Format_RGB32);
    // Filled with the border colour first, so transparent pixels of the screen show that colour.
    canvas.fill(QColor(dec.border_color()).rgb());
    QPainter painter(&canvas);
    painter.drawImage(0, 0, screen);
    painter.end();
    return canvas.scaled(384, 276, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage preview_frame(const QString& path_in, const QString& ffmpeg, double at) {
    QString path = path_in;
    QString ext = lower_ext(path);
    try {
        if (ext == QStringLiteral(".zip")) {
            // From here on the extracted media file stands in for the archive, and its extension
            // decides the route.
            path = library::extract_zip(path).media;
            ext = lower_ext(path);
        }
        if (ext == QStringLiteral(".cdg")) return cdg_frame(path, at);
        if (ffmpeg.isEmpty() || !QFileInfo(path).isFile()) return QImage();
        const QString abs = QFileInfo(path).absoluteFilePath();
        // A video shorter than the first seek time yields no frame, so earlier points are tried,
        // ending at the very start. A run that can't start or takes too long throws and ends all
        // tries.
        for (double t : {at, 5.0, 0.0}) {
            QProcess p;
            platform::end_with_program(p);
            // "-ss" stands before "-i", so ffmpeg seeks in the input instead of decoding up to
            // that point. "scale=384:-2" keeps the proportions with an even height: 1920x1080
            // becomes 384x216. The single PNG arrives on standard output, so no temporary file is
            // needed.
            p.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), seconds_text(t),
                             QStringLiteral("-i"), abs, QStringLiteral("-frames:v"), QStringLiteral("1"),
                             QStringLiteral("-vf"), QStringLiteral("scale=384:-2"), QStringLiteral("-f"),
                             QStringLiteral("image2pipe"), QStringLiteral("-vcodec"), QStringLiteral("png"),
                             QStringLiteral("-")});
            if (!p.waitForStarted(20000)) throw OSError(QStringLiteral("can't start ffmpeg: ") + p.errorString());
            QByteArray out;
            QElapsedTimer clock;
            clock.start();
            while (p.state() != QProcess::NotRunning) {
                // The 20 s apply to one attempt, and the waits are cut into slices of at most 200
                // ms so output is collected as it comes. After 19.9 s the last wait is 100 ms.
                const qint64 left = 20000 - clock.elapsed();
                if (left <= 0) {
                    p.kill();
                    p.waitForFinished(5000);
                    throw OSError(QStringLiteral("ffmpeg took longer than 20 s"));
                }
                p.waitForFinished(int(std::min<qint64>(left, 200)));
                out += p.readAllStandardOutput();
                p.readAllStandardError();
            }
            // Picks up what arrived between the last read and the end of the process.
            out += p.readAllStandardOutput();
            // ffmpeg can exit with 0 and write nothing when the seek lies past the end, so success
            // also needs output that decodes as a picture.
            if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !out.isEmpty()) {
                const QImage img = QImage::fromData(out, "PNG");
                if (!img.isNull()) return img;
            }
        }
        return QImage();
    } catch (const std::exception& e) {
        log::info(lcPreview(), QStringLiteral("No preview for %1: %2").arg(path, QString::fromUtf8(e.what())));
    } catch (...) {
        log::info(lcPreview(), QStringLiteral("No preview for %1: unknown error").arg(path));
    }
    return QImage();
}

QStringList _companions(const QString& path) {
    QStringList out{path};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Covers a name without a dot, a dot that belongs to a folder, and a name whose one dot is its
    // first character. Such a path is returned alone.
    if (dot <= slash + 1) return out;
    const QString ext = path.mid(dot).toLower();
    const QString stem = path.left(dot);
    QStringList exts{QStringLiteral(".cdg")};
    exts += config::CDG_AUDIO_EXTS();
    if (!exts.contains(ext)) return out;
    for (const QString& e : exts) {
        if (e == ext) continue;
        // The lower-case spelling is tried first and the first hit ends the search. On a file
        // system that ignores case, both spellings would otherwise list one file twice.
        for (const QString& cand : {stem + e.toLower(), stem + e.toUpper()}) {
            if (out.contains(cand) || !QFileInfo::exists(cand)) continue;
            out << cand;
            break;
        }
    }
    return out;
}

}  // namespace velmora::ui::library_tools
