// The waveform loader: the reduction of raw samples to peaks (bucket counts, scaling, odd bytes),
// then real ffmpeg runs on files ffmpeg made (a tone, silence, a video, a video without sound),
// through a small stand-in program that records its arguments before handing them on: the exact
// arguments, tokens and stale results, a program that cannot start, the time limit, and web
// addresses that never reach ffmpeg.

#include "velmora/waveform/loader.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/media.h"
#include "tests/support/memory.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using waveform::WaveformLoader;

namespace {

QByteArray pcm(const QList<qint16>& samples) {
    QByteArray out(samples.size() * 2, '\0');
    for (qsizetype i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], reinterpret_cast<uchar*>(out.data()) + 2 * i);
    return out;
}

// n samples rising and falling in a saw of 100 steps, loudest 20000.
QByteArray saw(qsizetype n) {
    QList<qint16> s(n);
    for (qsizetype i = 0; i < n; ++i) s[i] = qint16((i % 100) * 200 * ((i / 100) % 2 ? -1 : 1));
    return pcm(s);
}

// The warnings of the loader's logger, from whatever thread logs them.
class Warnings {
public:
    Warnings() {
        _id = log::add_sink([this](const log::Record& r) {
            if (r.logger != QStringLiteral("velmora.waveform")) return;
            const std::lock_guard<std::mutex> hold(_lock);
            _seen << QStringLiteral("%1|%2").arg(log::level_name(r.level), r.text);
        });
    }
    ~Warnings() { log::remove_sink(_id); }
    QStringList seen() {
        const std::lock_guard<std::mutex> hold(_lock);
        return _seen;
    }

private:
    int _id;
    std::mutex _lock;
    QStringList _seen;
};

// A stand-in for ffmpeg: writes its arguments to <shim>.argv (one per line, each run closed by
// "--end--"), runs the real ffmpeg with them and marks each finished run in <shim>.done.
QString ffmpeg_shim(const QString& dir) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString path = dir + QStringLiteral("/ffmpeg-shim");
    test::write_file(path, QStringLiteral("#!/bin/sh\n"
                                          "printf '%s\\n' \"$0\" \"$@\" --end-- >> \"$0.argv\"\n"
                                          "'%1' \"$@\"\n"
                                          "rc=$?\n"
                                          "echo done >> \"$0.done\"\n"
                                          "exit $rc\n")
                               .arg(ffmpeg)
                               .toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// The results as the GUI thread receives them (queued, as for the host window).
struct Results {
    explicit Results(WaveformLoader& loader) {
        QObject::connect(&loader, &WaveformLoader::ready, &context,
                         [this](int tok, const QList<double>& peaks) { got.append({tok, peaks}); });
    }
    qsizetype count() const { return got.size(); }
    void clear() { got.clear(); }
    QObject context;
    QList<std::pair<int, QList<double>>> got;
};

int runs_done(const QString& shim) { return test::read_text(shim + QStringLiteral(".done")).count(u'\n'); }

}  // namespace

TEST(WaveformPeaks, BucketsAndScaling) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype peaks;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), 0},
        {"one byte", QByteArray(1, '\x7f'), 0},
        {"1600 samples", saw(1600), 1600},
        {"3199 samples", saw(3199), 3199},
        {"3200 samples, step 2", saw(3200), 1600},
        {"180 s, step 450", saw(720'000), 1600},
        {"181 s, step 452", saw(724'000), 1602},
        {"odd length", saw(1600) + QByteArray(1, '\x7f'), 1600},
    };
    for (const Case& c : cases) {
        const QList<double> p = waveform::peaks_from_pcm(c.bytes);
        EXPECT_EQ(p.size(), c.peaks) << c.name;
        if (p.isEmpty()) continue;
        EXPECT_EQ(*std::max_element(p.begin(), p.end()), 1.0) << c.name;
        EXPECT_GE(*std::min_element(p.begin(), p.end()), 0.0) << c.name;
    }
    // The last of 1602 buckets holds the 348 samples left over: 0..347 of a fresh saw period.
    QList<qint16> tail(724'000, 0);
    tail[724'000 - 348] = 16384;
    tail[0] = -32768;  // the loudest sample of all: its negation counts
    const QList<double> p = waveform::peaks_from_pcm(pcm(tail));
    ASSERT_EQ(p.size(), 1602);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1601], 0.5);
    EXPECT_EQ(p[1600], 0.0);

    const struct {
        QList<qint16> samples;
        QList<double> want;
    } small[] = {
        {{5}, {1.0}},
        {{0}, {0.0}},
        {{0, 0, 0}, {0.0, 0.0, 0.0}},
        {{100, -200, 50, 0}, {0.5, 1.0, 0.25, 0.0}},
    };
    for (const auto& s : small) EXPECT_EQ(waveform::peaks_from_pcm(pcm(s.samples)), s.want);
    // An odd last byte is dropped: two samples and half of a third.
    EXPECT_EQ(waveform::peaks_from_pcm(pcm({1000, 2000}) + QByteArray(1, '\x7f')), (QList<double>{0.5, 1.0}));
}

TEST(WaveformLoader, TokensWithoutWork) {
    WaveformLoader off;
    EXPECT_EQ(off.load(QStringLiteral("/music/a.mp3")), 1);
    EXPECT_EQ(off.load(QStringLiteral("/music/b.mp3")), 2);
    EXPECT_EQ(off.request(QStringLiteral("/music/c.mp3")), 3);

    const QString dir = test::make_temp_dir(QStringLiteral("wave-web"));
    const QString shim = ffmpeg_shim(dir);
    WaveformLoader loader(shim);
    EXPECT_EQ(loader.load(QString()), 1);
    EXPECT_EQ(loader.load(QStringLiteral(" HTTPS://example.org/song.mp3")), 2);
    EXPECT_EQ(loader.load(QStringLiteral("http://127.0.0.1:9/song.mp3")), 3);
    EXPECT_EQ(loader.token(), 3);
    // Nothing ran: the stand-in would have written its arguments at once.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(shim + QStringLiteral(".argv")));
}

TEST(WaveformLoader, DecodesRealFilesWithTheExactArguments) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) GTEST_SKIP() << "no ffmpeg";
    const QString dir = test::make_temp_dir(QStringLiteral("wave-real"));
    const QString shim = ffmpeg_shim(dir);
    const QString tone = test::make_tone(dir + QStringLiteral("/it's a \"tone\" -i.wav"), 1.0);
    const QString video = test::make_video(dir + QStringLiteral("/clip.mp4"), 1.0, 160, 120);
    const QString silence = dir + QStringLiteral("/silence.wav");
    const QString mute_video = dir + QStringLiteral("/mute.mp4");
    ASSERT_TRUE(test::run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("anullsrc=r=8000:cl=mono:d=1"), silence}));
    ASSERT_TRUE(test::run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("testsrc=size=160x120:rate=25:duration=1"), QStringLiteral("-an"),
                                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), mute_video}));
    ASSERT_FALSE(tone.isEmpty());
    ASSERT_FALSE(video.isEmpty());

    Warnings warnings;
    WaveformLoader loader(shim);
    Results ready(loader);

    struct Case {
        const char* name;
        QString path;
        bool peaks;
        bool silent;
    };
    const Case cases[] = {
        {"a tone", tone, true, false},
        {"silence", silence, true, true},
        {"a video with sound", video, true, false},
        {"a video without sound", mute_video, false, false},
    };
    int runs = 0;
    for (const Case& c : cases) {
        ready.clear();
        const int tok = loader.load(c.path);
        ++runs;
        ASSERT_TRUE(test::wait_until([&] { return runs_done(shim) == runs; }, 60000)) << c.name;
        if (c.peaks) {
            ASSERT_TRUE(test::wait_until([&] { return ready.count() == 1; }, 10000)) << c.name;
            EXPECT_EQ(ready.got[0].first, tok) << c.name;
            const QList<double> peaks = ready.got[0].second;
            // About one second at 4000 Hz: 4000 samples in buckets of 2.
            EXPECT_NEAR(double(peaks.size()), 2000.0, 100.0) << c.name;
            const double top = *std::max_element(peaks.begin(), peaks.end());
            EXPECT_EQ(top, c.silent ? 0.0 : 1.0) << c.name;
        } else {
            EXPECT_FALSE(test::wait_until([&] { return ready.count() > 0; }, 300)) << c.name;
        }
    }
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(u'\n').toStdString();

    const QStringList argv = test::read_text(shim + QStringLiteral(".argv")).split(u'\n');
    const QStringList first = argv.mid(0, argv.indexOf(QStringLiteral("--end--")));
    EXPECT_EQ(first, (QStringList{shim, "-v", "quiet", "-nostdin", "-i", tone, "-vn", "-ac", "1", "-ar", "4000", "-f",
                                  "s16le", "-"}));

    // Two quick loads: only the second request's peaks come.
    ready.clear();
    const int older = loader.load(tone);
    const int newer = loader.load(video);
    EXPECT_EQ(newer, older + 1);
    ASSERT_TRUE(test::wait_until([&] { return runs_done(shim) == runs + 2; }, 60000));
    ASSERT_TRUE(test::wait_until([&] { return ready.count() >= 1; }, 10000));
    EXPECT_FALSE(test::wait_until([&] { return ready.count() > 1; }, 300));
    EXPECT_EQ(ready.got[0].first, newer);
}

// Past 2^22 samples the peaks come from blocks of two or more samples: a lone loud sample still
// lands in its own bucket, and the bucket count follows the length as before.
TEST(WaveformPeaks, LongDecodesKeepTheirLoudestSample) {
    const qsizetype n = 5'000'000;  // step 3125: 1600 buckets
    for (const qsizetype at : {qsizetype(0), qsizetype(3125 * 700 + 17), n - 1}) {
        QList<qint16> samples(n, 3);
        samples[at] = -20000;
        const QList<double> p = waveform::peaks_from_pcm(pcm(samples));
        ASSERT_EQ(p.size(), 1600) << at;
        EXPECT_EQ(p[at / 3125], 1.0) << at;
        EXPECT_EQ(std::count(p.begin(), p.end(), 1.0), 1) << at;
        EXPECT_DOUBLE_EQ(p[(at / 3125 + 800) % 1600], 3.0 / 20000.0) << at;
    }
}

// Ten hours of silence (an 11 MB FLAC): the peaks are reduced while ffmpeg decodes, so memory
// grows by a fixed few MB, not by the 288 MB of samples.
TEST(WaveformLoader, TenHourDecodeInBoundedMemory) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) GTEST_SKIP() << "no ffmpeg";
    const QString dir = test::make_temp_dir(QStringLiteral("wave-long"));
    const QString song = test::make_silent_flac(dir + QStringLiteral("/ten hours.flac"), 36000);
    ASSERT_FALSE(song.isEmpty());
    WaveformLoader loader(ffmpeg);
    Results ready(loader);
    const qint64 before = test::peak_kib(true);
    ASSERT_GT(before, 0) << "no peak memory count here";
    const int tok = loader.load(song);
    ASSERT_TRUE(test::wait_until([&] { return ready.count() == 1; }, 240000));
    const qint64 grown_kib = test::peak_kib() - before;
    EXPECT_EQ(ready.got[0].first, tok);
    const QList<double> peaks = ready.got[0].second;
    EXPECT_EQ(peaks.size(), 1600);
    EXPECT_EQ(*std::max_element(peaks.begin(), peaks.end()), 0.0);
    EXPECT_LT(grown_kib, 48 * 1024);
}

TEST(WaveformLoader, FailuresAreOneWarningAndNoResult) {
    const QString dir = test::make_temp_dir(QStringLiteral("wave-fail"));
    Warnings warnings;

    // A program file that cannot be run.
    const QString plain_file = test::write_file(dir + QStringLiteral("/not-a-program"), "#!/bin/sh\nexit 0\n");
    {
        WaveformLoader loader(plain_file);
        Results ready(loader);
        loader.load(QStringLiteral("/music/a\nb.mp3"));
        ASSERT_TRUE(test::wait_until([&] { return warnings.seen().size() == 1; }, 20000));
        EXPECT_TRUE(warnings.seen()[0].startsWith(QStringLiteral("WARNING|Waveform failed for /music/a\\nb.mp3: ")))
            << warnings.seen()[0].toStdString();
        EXPECT_EQ(ready.count(), 0);
    }

    // A run past the time limit is stopped.
    const QString slow = test::write_file(dir + QStringLiteral("/slow"), "#!/bin/sh\nexec sleep 30\n");
    QFile::setPermissions(slow, QFile::permissions(slow) | QFileDevice::ExeOwner);
    {
        WaveformLoader loader(slow);
        loader.set_time_limit_ms(300);
        Results ready(loader);
        loader.load(QStringLiteral("/music/slow.mp3"));
        ASSERT_TRUE(test::wait_until([&] { return warnings.seen().size() == 2; }, 20000));
        EXPECT_EQ(warnings.seen()[1],
                  QStringLiteral("WARNING|Waveform failed for /music/slow.mp3: ffmpeg was stopped after 0.3 s"));
        QCoreApplication::processEvents();
        EXPECT_EQ(ready.count(), 0);
    }

    // An error status after some samples: what was written counts.
    const QString partial = test::write_file(dir + QStringLiteral("/partial"), "#!/bin/sh\nprintf '\\000\\100\\000\\040'\nexit 3\n");
    QFile::setPermissions(partial, QFile::permissions(partial) | QFileDevice::ExeOwner);
    {
        WaveformLoader loader(partial);
        Results ready(loader);
        const int tok = loader.load(QStringLiteral("/music/partial.mp3"));
        ASSERT_TRUE(test::wait_until([&] { return ready.count() == 1; }, 20000));
        EXPECT_EQ(ready.got[0].first, tok);
        EXPECT_EQ(ready.got[0].second, (QList<double>{1.0, 0.5}));
    }
    EXPECT_EQ(warnings.seen().size(), 2);

    // A loader gone before its worker ends: the worker sends nothing and harms nothing.
    {
        auto loader = std::make_unique<WaveformLoader>(partial);
        loader->load(QStringLiteral("/music/late.mp3"));
        loader.reset();
    }
}
}  // namespace VELMORA_UNITY_ID
