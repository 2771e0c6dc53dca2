// Sung spans from stem files: the loudness gate on arrays built here, and a real two-track
// Matroska stem file made by ffmpeg.

#include "velmora/base/log.h"
#include "velmora/bgm/analysis.h"
#include "velmora/bgm/stems.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using SpanList = std::vector<std::pair<double, double>>;

namespace {

// Half-second windows of the vocal track, each a square wave of the given amplitude.
QByteArray windows(const std::vector<int>& amps) {
    QByteArray b;
    for (int a : amps)
        for (int i = 0; i < 1000; ++i) {
            const int v = (i % 2) ? a : -a;
            b.append(char(v & 0xff));
            b.append(char((v >> 8) & 0xff));
        }
    return b;
}

std::vector<int> sung_at(size_t count, std::initializer_list<size_t> sung) {
    std::vector<int> a(count, 0);
    for (size_t i : sung) a[i] = 5000;
    return a;
}

}  // namespace

TEST(BgmStems, GateAndJoinTable) {
    struct Case {
        std::vector<int> amps;
        SpanList want;
    } cases[] = {
        {sung_at(12, {0, 1, 5}), {{0.0, 3.0}}},       // 2.5 - 1.0 is within the gap
        {sung_at(12, {0, 1, 6}), {{0.0, 1.0}}},       // (3.0, 3.5) alone is too short
        {sung_at(12, {7}), {}},                       // one window is never a span
        {std::vector<int>(8, 0), {}},                 // silence: gate 330, nothing sung
        {std::vector<int>(4, 1000), {{0.0, 2.0}}},    // even loudness: the whole track
        {std::vector<int>(4, 330), {}},               // level equal to the gate is not sung
        {std::vector<int>(4, 331), {{0.0, 2.0}}},
    };
    for (const Case& c : cases) {
        bgm::Spans got = bgm::_spans_from_vocals(windows(c.amps));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(*got, c.want) << c.amps.size();
        if (c.want.empty()) {
            EXPECT_EQ(got, bgm::empty_spans());
        }
    }
    EXPECT_EQ(bgm::_spans_from_vocals(windows(std::vector<int>(4, 1000)).left(7999)), nullptr);
    // A last piece shorter than a window is dropped.
    EXPECT_EQ(*bgm::_spans_from_vocals(windows(std::vector<int>(4, 1000)) + QByteArray(1999, 'x')),
              (SpanList{{0.0, 2.0}}));
}

TEST(BgmStems, RealStemFileBesideTheSong) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString dir = test::make_temp_dir(QStringLiteral("stems"));
    const QString song = test::make_tone(dir + QStringLiteral("/Song.mp3"), 1.0);
    EXPECT_EQ(bgm::stem_file(song), QString());
    EXPECT_EQ(bgm::stem_vocal_spans(ffmpeg, song), nullptr);

    // Track one sings from 1 s to 3 s and blips at 5 s; track two plays throughout.
    const QString stem = song + QStringLiteral(".vdjstems");
    ASSERT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i",
                                  "aevalsrc=if(between(t\\,1\\,2.99)+between(t\\,5\\,5.3)\\,0.5*sin(2*PI*440*t)\\,0):d=8:s=8000",
                                  "-f", "lavfi", "-i", "sine=d=8", "-map", "0:a", "-map", "1:a", "-c:a", "flac", "-f",
                                  "matroska", stem}));
    EXPECT_EQ(bgm::stem_file(song), stem);
    bgm::Spans got = bgm::stem_vocal_spans(ffmpeg, song);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, (SpanList{{1.0, 3.0}}));
    EXPECT_EQ(bgm::stem_vocal_spans(QString(), song), nullptr);

    // Silent vocals: read, nobody sings.
    const QString quiet = test::make_tone(dir + QStringLiteral("/Quiet.mp3"), 1.0);
    ASSERT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i", "anullsrc=d=4", "-f", "lavfi", "-i", "sine=d=4", "-map", "0:a",
                                  "-map", "1:a", "-c:a", "flac", "-t", "4", "-f", "matroska",
                                  quiet + QStringLiteral(".vdjstems")}));
    got = bgm::stem_vocal_spans(ffmpeg, quiet);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, bgm::empty_spans());

    // A folder of the stem file's name is not a stem file.
    const QString other = test::make_tone(dir + QStringLiteral("/Other.mp3"), 1.0);
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral(".vdjstems")));
    EXPECT_EQ(bgm::stem_file(other), QString());
    EXPECT_EQ(bgm::stem_vocal_spans(ffmpeg, other), nullptr);
}

TEST(BgmStems, HungDecoderIsKilledAndLogged) {
    const QString dir = test::make_temp_dir(QStringLiteral("stems_hung"));
    const QString song = test::write_file(dir + QStringLiteral("/S.mp3"), "x");
    test::write_file(song + QStringLiteral(".vdjstems"), "x");
    const QString hung = test::write_file(dir + QStringLiteral("/hung.sh"), "#!/bin/sh\nexec sleep 30\n");
    QFile::setPermissions(hung, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::mutex m;
    QStringList lines;
    const int sink = log::add_sink([&](const log::Record& r) {
        std::lock_guard<std::mutex> lock(m);
        if (r.logger == "velmora.bgm") lines << r.text;
    });
    const int was = bgm::FFMPEG_LIMIT_MS.exchange(300);
    EXPECT_EQ(bgm::stem_vocal_spans(hung, song), nullptr);
    bgm::FFMPEG_LIMIT_MS = was;
    log::remove_sink(sink);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("stem file unreadable ") + song + ".vdjstems: "));
}
}  // namespace VELMORA_UNITY_ID
