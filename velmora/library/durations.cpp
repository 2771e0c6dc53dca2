/*
 * Finds a song's length in seconds by trying sources in turn until one gives a value other than
 * zero. probe_duration chooses by file ending: a .cdg is handed to its audio partner, a .zip to
 * probe_zip, and other files go to the tag reader and then to ffprobe. probe_zip tries the member
 * inside the archive first and unpacks only as a last step, which leads back into probe_duration
 * with the unpacked file. The helpers may throw; probe_duration logs the exception and answers
 * none.
 */
#include "velmora/library/durations.h"
#include "velmora/library/log.h"

#include "velmora/config/paths.h"
#include "velmora/zip/members.h"
#include "velmora/base/errors.h"
#include "velmora/library/tags.h"
#include "velmora/library/taglib_stream.h"
#include "velmora/library/zips.h"
#include "velmora/base/log.h"
#include "velmora/platform/processes/child_run.h"
#include "velmora/base/text.h"

#include <QFileInfo>

#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/taglib.h>
#include <taglib/xingheader.h>

namespace velmora::library {
namespace {

// A length of 0 counts as unknown, so that the callers go on to their next source.
std::optional<double> non_zero(std::optional<double> d) {
    if (d && *d != 0.0) return d;
    return std::nullopt;
}

std::optional<double> run_ffprobe(const QString& ffprobe, const QString& path) {
    // An absolute path: a song named "-x.mp3" or "http:x.mp3" is never read as an option or a
    // protocol.
    const QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                           QStringLiteral("format=duration"), QStringLiteral("-of"),
                           QStringLiteral("default=nw=1:nk=1"), QFileInfo(path).absoluteFilePath()};
    const platform::ChildRun run = platform::run_child(ffprobe, args, FFPROBE_TIME_LIMIT * 1000);
    if (!run.started || run.timed_out) throw OSError(run.error);
    const QString out = text::strip(QString::fromUtf8(run.out));
    // No output means no length; output that is not a number, such as "N/A", throws below and ends
    // up in probe_duration's log.
    if (out.isEmpty()) return std::nullopt;
    const QString first = out.split(QLatin1Char('\n')).front().trimmed();
    bool ok = false;
    const double d = first.toDouble(&ok);
    if (!ok) throw ValueError(QStringLiteral("could not convert string to float: '%1'").arg(first));
    return d;
}

std::optional<double> probe_zip(const QString& path, const std::optional<QString>& ffprobe) {
    const ZipMembers m = zip_members(path);
    // The audio member is preferred; the video is measured only when there is no audio.
    const std::optional<QString> member = m.audio ? m.audio : m.video;
    if (!member) return std::nullopt;
    const QString ext = member_ext(*member);
    {
        ZipPtr z = open_zip(path);
        const zip_uint64_t index = member_index(z.get(), *member);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), index, 0, &st) != 0) throw ValueError(QString::fromUtf8(zip_strerror(z.get())));
        if (ext == QLatin1String(".mp3")) {
            if (auto d = non_zero(_mp3_duration_from_head(z.get(), index))) return d;
        }
        // The whole member is held in memory here, hence the limit: one of exactly 62914560 bytes
        // is already left to the unpacking below.
        if (qint64(st.size) < IN_MEMORY_LIMIT && config::CDG_AUDIO_EXTS().contains(ext)) {
            const QByteArray data = zip::read_member(z.get(), index);
            if (auto d = non_zero(read_tags(*member, data).duration)) return d;
        }
    }
    // The length fill reaches every zipped song: the cache keeps none of them for it.
    std::optional<double> d;
    // d stays none unless the callback sets it. Without an audio file in the pair, its media file
    // is measured.
    with_unpacked_zip(path, [&](const MediaPair& pair) { d = probe_duration(pair.audio.value_or(pair.media), ffprobe); });
    return d;
}

}  // namespace

// Every failure here becomes none instead of an exception, so that probe_zip still goes on to its
// slower sources.
std::optional<double> _mp3_duration_from_head(zip_t* z, zip_uint64_t index) {
    try {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, index, 0, &st) != 0) return std::nullopt;
        const qint64 size = qint64(st.size);
        const QByteArray head = zip::read_head(z, index, std::min(size, MP3_HEAD_BYTES));
        // The file object below only borrows this stream, so the stream is declared first and
        // destroyed last.
        NamedByteVectorStream stream(QString::fromUtf8(st.name), head);
#if TAGLIB_MAJOR_VERSION >= 2
        TagLib::MPEG::File file(&stream, true);
#else
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true);
#endif
        if (!file.isValid() || !file.audioProperties()) return std::nullopt;
        const TagLib::MPEG::Properties* props = file.audioProperties();
        const double br = props->bitrate() * 1000.0;
        const double est = props->lengthInMilliseconds() / 1000.0;
        // Without a bit rate the division at the end is impossible; the tag library's own estimate
        // is used unless it is 0.
        if (br <= 0) return non_zero(est);
        // A Xing/Info/VBRI header carries the frame count of the whole stream: its length is
        // the song's length whatever part of the stream was read.
        const TagLib::MPEG::XingHeader* xing = props->xingHeader();
        if (xing && xing->isValid() && est > 0) return est;
        // Constant bit rate: the member's audio bytes (a leading ID3v2 tag, perhaps with cover
        // art, is no audio) at that rate.
        const long first_frame = file.firstFrameOffset();
        // For example, 4802000 bytes with the first frame at 2000 leave 4800000 audio bytes; at
        // 192 kbit/s that is 4800000 * 8 / 192000 = 200 seconds. A negative offset counts as 0.
        const qint64 audio_bytes = size - std::max<qint64>(0, first_frame);
        if (audio_bytes <= 0) return std::nullopt;
        return double(audio_bytes) * 8.0 / br;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<double> probe_duration(const QString& path, const std::optional<QString>& ffprobe) {
    try {
        const QString ext = text::file_ext(path).toLower();
        if (ext == QLatin1String(".cdg")) {
            const auto partner = sibling_audio(path);
            // A .cdg holds no sound of its own, so without a partner there is nothing to measure.
            return partner ? probe_duration(*partner, ffprobe) : std::nullopt;
        }
        if (ext == QLatin1String(".zip")) return probe_zip(path, ffprobe);
        // An exception here skips ffprobe as well: only a missing or zero length leads on to it.
        if (auto d = non_zero(read_tags(path).duration)) return d;
        if (!ffprobe || ffprobe->isEmpty()) return std::nullopt;
        return non_zero(run_ffprobe(*ffprobe, path));
    } catch (const std::exception& e) {
        const auto* err = dynamic_cast<const Error*>(&e);
        log::debug(lcLibrary(), QStringLiteral("duration probe failed for %1: %2")
                                    .arg(log::plain(path), log::plain(err ? err->message() : QString::fromLocal8Bit(e.what()))));
        return std::nullopt;
    }
}

}  // namespace velmora::library
