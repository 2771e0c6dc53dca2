// Track tags and the one-pass analysis: the pure computation on sample arrays built here, and
// the real ffmpeg decode (silence then a tone, ffmpeg missing, a hung decoder killed).

#include "velmora/base/log.h"
#include "velmora/bgm/analysis.h"
#include "velmora/bgm/tags.h"
#include "tests/support/media.h"
#include "tests/support/memory.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Samples as the decoder writes them.
QByteArray pcm(const std::vector<int>& s) {
    QByteArray b;
    b.reserve(qsizetype(s.size() * 2));
    for (int v : s) {
        b.append(char(v & 0xff));
        b.append(char((v >> 8) & 0xff));
    }
    return b;
}

// n samples of silence with a square wave of amplitude amp from sample `from` on.
std::vector<int> tone_from(size_t n, size_t from, int amp) {
    std::vector<int> s(n, 0);
    for (size_t i = from; i < n; ++i) s[i] = (i % 2) ? amp : -amp;
    return s;
}

// Warnings on "velmora.bgm" while it lives.
struct Warnings {
    std::mutex m;
    QStringList lines;
    int id;
    Warnings() {
        id = log::add_sink([this](const log::Record& r) {
            if (r.logger == "velmora.bgm" && r.level >= log::Level::Warning) {
                std::lock_guard<std::mutex> lock(m);
                lines << r.text;
            }
        });
    }
    ~Warnings() { log::remove_sink(id); }
    QStringList take() {
        std::lock_guard<std::mutex> lock(m);
        return lines;
    }
};

QString ffmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }

}  // namespace

TEST(BgmAnalysis, LengthWindowsAndOddBytes) {
    EXPECT_EQ(bgm::analyze_samples(pcm(std::vector<int>(1999, 100))), nullptr);
    EXPECT_EQ(bgm::analyze_samples(QByteArray()), nullptr);
    // 1999 samples and a stray byte are still too short; 2000 make 25 windows and half a second.
    EXPECT_EQ(bgm::analyze_samples(pcm(std::vector<int>(1999, 100)) + char(7)), nullptr);
    auto rec = bgm::analyze_samples(pcm(std::vector<int>(2000, 100)) + char(7));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->peaks->size(), 25u);
    EXPECT_EQ(rec->shape->size(), 25u);
    EXPECT_DOUBLE_EQ(rec->dur, 0.5);
    // A last short window counts: 2001 samples are 26 windows.
    rec = bgm::analyze_samples(pcm(std::vector<int>(2001, 100)));
    EXPECT_EQ(rec->peaks->size(), 26u);
    EXPECT_EQ(rec->shape->size(), 26u);
}

TEST(BgmAnalysis, SilenceAndASteadyTone) {
    auto rec = bgm::analyze_samples(pcm(std::vector<int>(8000, 0)));
    ASSERT_NE(rec, nullptr);
    for (float v : *rec->peaks) EXPECT_EQ(v, 0.0f);
    for (float v : *rec->shape) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(rec->lead, 0.0);
    EXPECT_DOUBLE_EQ(rec->tail, rec->dur);
    EXPECT_DOUBLE_EQ(rec->dur, 2.0);

    // Full scale -32768 is exactly 1.0; a steady loudness draws 1.0 everywhere and ends loud.
    rec = bgm::analyze_samples(pcm(tone_from(8000, 0, 32767)));
    for (float v : *rec->shape) EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_DOUBLE_EQ(rec->tail, rec->dur);
    std::vector<int> s(4000, 0);
    s[100] = -32768;
    rec = bgm::analyze_samples(pcm(s));
    EXPECT_EQ((*rec->peaks)[1], 1.0f);
    EXPECT_EQ((*rec->peaks)[0], 0.0f);
}

TEST(BgmAnalysis, LeadTable) {
    struct Case {
        size_t first_sample;
        double lead;
    } cases[] = {{0, 0.0}, {80, 0.0}, {160, 0.0}, {240, 0.01}, {400, 0.05}, {4000 * 21, 20.0}};
    for (const Case& c : cases) {
        auto rec = bgm::analyze_samples(pcm(tone_from(4000 * 25, c.first_sample, 10000)));
        ASSERT_NE(rec, nullptr);
        EXPECT_NEAR(rec->lead, c.lead, 1e-9) << c.first_sample;
        EXPECT_LT(rec->lead, rec->tail) << c.first_sample;
    }
}

TEST(BgmAnalysis, ThresholdsAreStrict) {
    // The loudest peak is 32768 * top; a window exactly at top * 10^(-45/20) is silence for
    // the lead, one step above counts.
    const double threshold = 32767.0 * std::pow(10.0, -45.0 / 20.0);  // about 184.3
    std::vector<int> s = tone_from(4000, 2000, 32767);
    s[400] = int(std::floor(threshold));  // 184 <= threshold: not sound
    auto rec = bgm::analyze_samples(pcm(s));
    EXPECT_NEAR(rec->lead, 25 * 0.02 - 0.05, 1e-9);
    s[400] = int(std::ceil(threshold));  // 185 > threshold: sound at window 5
    rec = bgm::analyze_samples(pcm(s));
    EXPECT_NEAR(rec->lead, 5 * 0.02 - 0.05, 1e-9);

    // Tail: sound until sample 2000, then a quiet stretch under twice the threshold (it would
    // count for the lead) and silence: the tail is the last loud window's end plus 0.05.
    s = tone_from(4000, 0, 32767);
    for (size_t i = 2000; i < 4000; ++i) s[i] = (i < 3000) ? int(threshold * 1.5) : 0;
    rec = bgm::analyze_samples(pcm(s));
    EXPECT_NEAR(rec->tail, 25 * 0.02 + 0.05, 1e-9);
    // Sound to the very end keeps the tail at the length, never past it.
    s = tone_from(4040, 0, 32767);
    rec = bgm::analyze_samples(pcm(s));
    EXPECT_DOUBLE_EQ(rec->tail, rec->dur);
}

TEST(BgmAnalysis, ShapeStretchesQuietToLoud) {
    // Four loudness steps; the quiet first fifth sits at or under lo, the loudest part at 1.0,
    // windows whose RMS truncates to 0 stay 0.
    std::vector<int> s;
    auto add = [&](size_t n, int amp) {
        for (size_t i = 0; i < n; ++i) s.push_back((i % 2) ? amp : -amp);
    };
    add(800, 1);       // RMS 1: above 0
    add(80, 0);        // silent window
    add(3200, 2000);
    add(4000, 8000);
    std::vector<int> below1(80, 0);
    below1[0] = 8;  // sqrt(64 / 80) < 1: truncated to 0
    s.insert(s.begin() + 800, below1.begin(), below1.end());
    auto rec = bgm::analyze_samples(pcm(s));
    const auto& shape = *rec->shape;
    EXPECT_GT(shape[0], 0.0f);
    EXPECT_LE(shape[0], 0.15f);
    EXPECT_EQ(shape[10], 0.0f);
    EXPECT_EQ(shape[11], 0.0f);
    EXPECT_FLOAT_EQ(shape.back(), 1.0f);
    EXPECT_GT(shape[20], shape[0]);
    EXPECT_LT(shape[20], 1.0f);
    EXPECT_TRUE(bgm::_wave_shape(nullptr, 0, 80, 0).empty());
}

TEST(BgmAnalysisFfmpeg, SilenceThenToneInWavAndMp3) {
    const QString dir = test::make_temp_dir(QStringLiteral("analysis"));
    for (const char* ext : {"wav", "mp3"}) {
        const QString song = test::make_tone(dir + QStringLiteral("/lead.") + QLatin1String(ext), 2.0, 1.0);
        auto rec = bgm::analyze(ffmpeg(), song);
        ASSERT_NE(rec, nullptr) << ext;
        EXPECT_NEAR(rec->lead, 0.95, 0.06) << ext;
        EXPECT_NEAR(rec->dur, 3.0, 0.1) << ext;
        EXPECT_GT(rec->tail, 2.8) << ext;
        EXPECT_EQ(rec->peaks->size(), size_t(std::ceil(rec->dur * 4000 / 80))) << ext;
    }
    // Not a regular file: nothing runs, nothing is logged.
    Warnings w;
    EXPECT_EQ(bgm::analyze(ffmpeg(), dir), nullptr);
    EXPECT_EQ(bgm::analyze(ffmpeg(), QStringLiteral("concat:") + dir + "/lead.wav"), nullptr);
    EXPECT_TRUE(w.take().isEmpty());
}

// Ten hours of silence (an 11 MB FLAC): the decode is reduced as it comes, so memory grows by
// what the record holds (two numbers per window), not by the 288 MB of samples.
TEST(BgmAnalysisFfmpeg, TenHourDecodeInBoundedMemory) {
    const QString dir = test::make_temp_dir(QStringLiteral("analysis_long"));
    const QString song = test::make_silent_flac(dir + QStringLiteral("/ten hours.flac"), 36000);
    ASSERT_FALSE(song.isEmpty());
    const qint64 before = test::peak_kib(true);
    ASSERT_GT(before, 0) << "no peak memory count here";
    const auto rec = bgm::analyze(ffmpeg(), song);
    const qint64 grown_kib = test::peak_kib() - before;
    ASSERT_NE(rec, nullptr);
    EXPECT_DOUBLE_EQ(rec->dur, 36000.0);
    EXPECT_EQ(rec->peaks->size(), size_t(36000 * bgm::PEAKS_PER_SEC));
    EXPECT_EQ(rec->shape->size(), rec->peaks->size());
    EXPECT_EQ(*std::max_element(rec->peaks->begin(), rec->peaks->end()), 0.0f);
    // The record's lists are 14 MB; the samples would be 288 MB.
    EXPECT_LT(grown_kib, 80 * 1024);
}

TEST(BgmAnalysisFfmpeg, MissingAndHungDecoderWarnOnce) {
    const QString dir = test::make_temp_dir(QStringLiteral("analysis_fail"));
    const QString song = test::make_tone(dir + QStringLiteral("/a.wav"), 1.0);
    {
        Warnings w;
        EXPECT_EQ(bgm::analyze(dir + QStringLiteral("/no-ffmpeg"), song), nullptr);
        const QStringList lines = w.take();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("bgm analyze failed for ") + song + ": ")) << lines[0].toStdString();
    }
    const QString hung = test::write_file(dir + QStringLiteral("/hung.sh"), "#!/bin/sh\nexec sleep 30\n");
    QFile::setPermissions(hung, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int was = bgm::FFMPEG_LIMIT_MS.exchange(300);
    Warnings w;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(bgm::analyze(hung, song), nullptr);
    bgm::FFMPEG_LIMIT_MS = was;
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(w.take().size(), 1);
}

TEST(BgmTags, NamesTagsAndLengths) {
    const QString dir = test::make_temp_dir(QStringLiteral("tags"));
    struct Case {
        const char* name;
        const char* title;
        const char* artist;
    } names[] = {{"Band - Song.mp3", "Song", "Band"},
                 {"A - B - C.flac", "B - C", "A"},
                 {"Intro.mp3", "Intro", ""},
                 {"Band-Song.mp3", "Band-Song", ""},
                 {" Live.at.Home .mp3", " Live.at.Home ", ""},
                 {"Ünïcode - Lied.ogg", "Lied", "Ünïcode"}};
    for (const Case& c : names) {
        const QString p = test::make_tone(dir + "/" + QString::fromUtf8(c.name), 1.0);
        const bgm::TrackTags t = bgm::read_tags(p);
        EXPECT_EQ(t.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(t.artist, QString::fromUtf8(c.artist)) << c.name;
        EXPECT_NEAR(t.seconds, 1.0, 0.1) << c.name;
    }
    // Missing file and a file no reader knows: file-name values, no length.
    bgm::TrackTags t = bgm::read_tags(dir + QStringLiteral("/gone/X - Y.mp3"));
    EXPECT_EQ(t.title, "Y");
    EXPECT_EQ(t.artist, "X");
    EXPECT_EQ(t.seconds, 0.0);
    t = bgm::read_tags(test::write_file(dir + QStringLiteral("/Odd - One.mkv"), "not a video"));
    EXPECT_EQ(t.title, "One");
    EXPECT_EQ(t.seconds, 0.0);
    EXPECT_EQ(bgm::_name_stem(QStringLiteral("/a/.mp3")), ".mp3");
    EXPECT_EQ(bgm::_name_stem(QStringLiteral("/a/..b.mp3")), "..b");

    // Tags: an artist alone keeps the file-name title; a blank title tag changes nothing; of two
    // artists the first is taken.
    const QString a = dir + QStringLiteral("/Name - Tune.mp3");
    ASSERT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-metadata", "artist=Tagged Artist", "-metadata",
                                  "title=   ", a}));
    t = bgm::read_tags(a);
    EXPECT_EQ(t.title, "Tune");
    EXPECT_EQ(t.artist, "Tagged Artist");
    const QString b = dir + QStringLiteral("/Other - Thing.flac");
    ASSERT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-metadata", "title=Real Title", b}));
    {
        TagLib::FileRef ref(QFile::encodeName(b).constData());
        TagLib::PropertyMap props = ref.file()->properties();
        TagLib::StringList two;
        two.append("First");
        two.append("Second");
        props.replace("ARTIST", two);
        ref.file()->setProperties(props);
        ASSERT_TRUE(ref.save());
    }
    t = bgm::read_tags(b);
    EXPECT_EQ(t.title, "Real Title");
    EXPECT_EQ(t.artist, "First");
    EXPECT_NEAR(t.seconds, 1.0, 0.1);
}
}  // namespace VELMORA_UNITY_ID
