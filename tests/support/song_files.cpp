/*
 * Builds the files that song tests work on, and reads or alters them afterwards. make_audio and
 * make_zip run outside programs, while write_zip and read_zip_member use libzip and add_cover uses
 * TagLib, all in the test's own process. A program that fails or a file that can't be opened comes
 * back as false or an empty value. The functions share no state: what links them is the file on
 * disk, so the path one of them wrote is handed to the next.
 */
#include "tests/support/song_files.h"

#include "tests/support/media.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>
#include <cstring>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <zip.h>

namespace velmora::test {

// Creates the parent folders first. Returns `path` just as it was given, or an empty string when
// ffmpeg fails.
QString make_audio(const QString& path, double seconds, const QMap<QString, QString>& tags, const QStringList& extra) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
    // ffmpeg applies options to the file that follows them, so tags and extras go after the input
    // and before the output path. A tag title -> Blue becomes `-metadata title=Blue`.
    for (auto it = tags.begin(); it != tags.end(); ++it)
        args << QStringLiteral("-metadata") << it.key() + QLatin1Char('=') + it.value();
    args << extra << QFileInfo(path).absoluteFilePath();
    return run_ffmpeg(args) ? path : QString();
}

// With 300 packets this gives 7200 bytes: packets 0 to 15, at offsets 0, 24 ... 360, hold the
// command and the rest stay zero. Fewer than 16 packets are all presets.
QByteArray cdg_bytes(int packets) {
    QByteArray data(packets * 24, '\0');
    for (int i = 0; i < std::min(packets, 16); ++i) {
        data[i * 24] = 0x09;      // CD+G command
        data[i * 24 + 1] = 0x01;  // memory preset
    }
    return data;
}

bool make_zip(const QString& zip_path, const QString& folder, const QStringList& members, const QString& method) {
    // Both programs add to an archive that already exists, so members of an earlier one would
    // otherwise remain.
    QFile::remove(zip_path);
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The program runs inside `folder`, where a relative zip path would point elsewhere.
    const QString target = QFileInfo(zip_path).absoluteFilePath();
    if (method == QLatin1String("deflate64")) {
        p.start(QStringLiteral("7z"), QStringList{QStringLiteral("a"), QStringLiteral("-tzip"),
                                                  QStringLiteral("-mm=Deflate64"), QStringLiteral("-bd"), target,
                                                  QStringLiteral("--")} + members);
    } else {
        QStringList args{QStringLiteral("-q"), QStringLiteral("-X")};
        // Any method other than "store" and "deflate64" ends up here as plain Deflate.
        if (method == QLatin1String("store")) args << QStringLiteral("-0");
        p.start(QStringLiteral("zip"), args + QStringList{target, QStringLiteral("--")} + members);
    }
    // Also false when the program could not be started at all, so a missing `zip` or `7z` ends
    // here.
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

bool write_zip(const QString& zip_path, const QList<QPair<QString, QByteArray>>& members, bool stored, const QByteArray& comment) {
    QFile::remove(zip_path);
    if (members.isEmpty()) {
        // libzip writes no file for an empty archive: an end record alone is an empty zip.
        QFile f(zip_path);
        // 4 signature bytes and 18 zero bytes make the 22 of an end record with no entries and no
        // comment.
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')) == 22;
    }
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(zip_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return false;
    for (const auto& [name, data] : members) {
        const QByteArray utf8 = name.toUtf8();
        zip_int64_t i;
        if (name.endsWith(QLatin1Char('/'))) {
            i = zip_dir_add(z, utf8.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip keeps the buffer until the archive is written: hand it a copy it frees.
            void* copy = std::malloc(size_t(std::max<qsizetype>(1, data.size())));
            // malloc(0) may return null, hence at least one byte is asked for; the size given to
            // libzip stays the true one, 0 for an empty member.
            std::memcpy(copy, data.constData(), size_t(data.size()));
            zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
            if (!src) return zip_discard(z), false;
            i = zip_file_add(z, utf8.constData(), src, ZIP_FL_ENC_UTF_8);
            // A successful add hands the source over to the archive; after a failed one it is
            // still ours to free. A name that is already in the archive fails here, as no
            // overwrite flag is given.
            if (i < 0) {
                zip_source_free(src);
                zip_discard(z);
                return false;
            }
            zip_set_file_compression(z, zip_uint64_t(i), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        }
        if (i < 0) return zip_discard(z), false;
    }
    if (!comment.isEmpty() && zip_set_archive_comment(z, comment.constData(), zip_uint16_t(comment.size())) < 0)
        return zip_discard(z), false;
    // Nothing reaches the disk before this call: the members are compressed and written here, and
    // zip_discard on the paths above drops them all.
    return zip_close(z) == 0;
}

QByteArray read_zip_member(const QString& zip_path, const QString& name) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &code);
    if (!z) return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(z, name.toUtf8().constData(), 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

// Flips bits in the first CRC byte of each header found: offset 14 in a local header, 16 in a
// central one. `changed` counts headers, so a zip of one member gives 2. XOR undoes itself, so a
// second call restores the values.
bool spoil_zip_crcs(const QString& zip_path) {
    QFile f(zip_path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray data = f.readAll();
    int changed = 0;
    const QByteArray local("PK\x03\x04", 4), central("PK\x01\x02", 4);
    for (qsizetype i = data.indexOf(local); i >= 0; i = data.indexOf(local, i + 4), ++changed) data[i + 14] = char(data[i + 14] ^ 0x5A);
    for (qsizetype i = data.indexOf(central); i >= 0; i = data.indexOf(central, i + 4), ++changed) data[i + 16] = char(data[i + 16] ^ 0x5A);
    // readAll left the position at the end. The size is unchanged, so writing from the start
    // replaces the contents exactly.
    f.seek(0);
    return changed > 0 && f.write(data) == data.size();
}

bool add_cover(const QString& mp3_path, int bytes) {
    TagLib::MPEG::File file(QFile::encodeName(mp3_path).constData());
    if (!file.isValid()) return false;
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setMimeType("image/jpeg");
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    QByteArray noise(bytes, Qt::Uninitialized);
    // A xorshift generator with a fixed seed: the same `bytes` gives the same picture in each run.
    // The seed must not be 0, which would yield only zeros.
    quint32 x = 2463534242u;
    for (auto& c : noise) {
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        c = char(x);
    }
    frame->setPicture(TagLib::ByteVector(noise.constData(), unsigned(noise.size())));
    // The tag takes ownership of the frame, so it is not deleted here; `true` creates the tag when
    // the file has none.
    file.ID3v2Tag(true)->addFrame(frame);
    return file.save(TagLib::MPEG::File::ID3v2);
}

QString write_script(const QString& path, const QByteArray& body) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write("#!/bin/sh\n" + body + "\n");
    // Closing flushes the buffered text, so the script is complete before it becomes executable.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Wall-clock time in millisecond steps, as 1500 ms gives 1.5; it can jump when the system clock is
// set.
double now_seconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

}  // namespace velmora::test
