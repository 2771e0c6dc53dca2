// Sung spans and lyrics requests on the real engine (players not started): which requests start a
// worker, what the lookup is given, what is stored and announced, failures and the cache trim.

#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/config/paths.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;

namespace {

using Alts = std::vector<std::pair<QString, QString>>;

// A lookup that records what it was given.
struct Recorder {
    // The length starts at -1 so that a call that was never filled in cannot pass for one whose
    // length was unknown, which arrives as 0.0.
    struct Call {
        QString path, title, artist, cache_dir;
        double dur = -1;
        Alts alts;
    };
    // Guards the list of calls, because the lookup runs on worker threads while the test counts.
    // The tests read the list without the lock only after _lyr_busy has emptied, when no lookup is
    // running any more.
    std::mutex m;
    std::vector<Call> calls;
    std::atomic<bool> fail{false};
    // The returned lookup keeps a pointer to this recorder, so the recorder has to outlive the
    // music object that calls it. The tests get this by declaring the recorder first, as locals
    // are destroyed in reverse order.
    BackgroundMusic::LyricsLookup fn() {
        return [this](const QString& p, const QString& t, const QString& a, double d, const QString& dir, const Alts& alts) {
            {
                // The call is recorded before the failure switch is looked at, so a lookup that
                // throws is still counted. The lock ends with this inner block and is not held
                // during the throw.
                std::lock_guard<std::mutex> lock(m);
                calls.push_back({p, t, a, dir, d, alts});
            }
            if (fail) throw std::runtime_error("lookup blew up");
            return std::vector<std::pair<double, QString>>{{1.0, "la"}};
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(m);
        return calls.size();
    }
};

// Sets both switches explicitly, so a case never leans on the engine's defaults.
json::Json options(bool lyrics, bool vocals) { return json::Json{{"bgm_lyrics", lyrics}, {"bgm_vocals", vocals}}; }

}  // namespace

// Walks through the ways a request for sung spans can end: ignored, answered at once as empty, or
// read from a stem file by a worker. Only the last kind fills _voc_busy.
TEST(BgmLyricRequests, VocalsFromStemFilesOnly) {
    // The closing flag is shared by the whole process, so it is cleared here in case an earlier
    // test left it set.
    bgm::CLOSING.store(false);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty());
    const QString dir = test::make_temp_dir(QStringLiteral("voc_req"));
    const QString plain = test::write_file(dir + QStringLiteral("/Plain.mp3"), "x");
    const QString quiet = test::write_file(dir + QStringLiteral("/Quiet.mp3"), "x");
    const QString sung = test::write_file(dir + QStringLiteral("/Sung.mp3"), "x");
    // Both stem files from one ffmpeg run: on a loaded machine every start counts.
    ASSERT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i", "anullsrc=d=4", "-f", "lavfi", "-i", "sine=d=4", "-map", "0:a", "-map",
                                  "1:a", "-c:a", "flac", "-t", "4", "-f", "matroska", quiet + QStringLiteral(".vdjstems"),
                                  "-map", "1:a", "-map", "1:a", "-c:a", "flac", "-f", "matroska",
                                  sung + QStringLiteral(".vdjstems")}));

    {
        // Both objects are asked about a song that does have a stem file, so only the missing
        // ffmpeg path or the switched-off option can explain that nothing happens. Neither stores
        // an entry, so the song stays unknown and is not marked as silent.
        BackgroundMusic no_ffmpeg(nullptr, "mpv");
        no_ffmpeg.want_vocals(quiet);
        BackgroundMusic off(nullptr, "mpv", options(true, false), nullptr, nullptr, ffmpeg);
        off.want_vocals(quiet);
        EXPECT_TRUE(no_ffmpeg.vocals().empty() && no_ffmpeg.seam()._voc_busy.isEmpty());
        EXPECT_TRUE(off.vocals().empty() && off.seam()._voc_busy.isEmpty());
    }

    // Null options leave the defaults in force, under which spans are wanted; the ffmpeg path is
    // the last argument.
    BackgroundMusic m(nullptr, "mpv", nullptr, nullptr, nullptr, ffmpeg);
    QSignalSpy ready(&m, &BackgroundMusic::lyrics_ready);
    m.want_vocals(QString());
    EXPECT_TRUE(m.vocals().empty());
    // No stem file: an empty entry at once, no worker, no signal.
    m.want_vocals(plain);
    // An entry that is present but empty means "known, nobody sings" and differs from an absent
    // one. It is compared with the shared empty value itself, not just with any list of size zero.
    ASSERT_TRUE(m.vocals().contains(plain));
    EXPECT_EQ(m.vocals().get(plain), bgm::empty_spans());
    EXPECT_TRUE(m.seam()._voc_busy.isEmpty());

    // Three requests but two workers: the second request for the same song finds it already in
    // _voc_busy and adds nothing.
    m.want_vocals(quiet);
    m.want_vocals(sung);
    m.want_vocals(sung);
    EXPECT_EQ(m.seam()._voc_busy.size(), 2);
    // The stems are read by ffmpeg at the lowest priority, which a busy machine serves last:
    // the wait gives it most of the test's time.
    ASSERT_TRUE(test::wait_until([&] { return m.seam()._voc_busy.isEmpty(); }, 90000));
    EXPECT_EQ(m.vocals().get(quiet), bgm::empty_spans());  // read, nobody sings
    ASSERT_NE(m.vocals().get(sung), nullptr);
    // The sine runs through all 4 seconds, so one span starting at 0.0 and reaching at least 3.5
    // is expected; the half second leaves room for how the end is measured.
    ASSERT_EQ(m.vocals().get(sung)->size(), 1u);  // sung throughout
    EXPECT_EQ(m.vocals().get(sung)->front().first, 0.0);
    EXPECT_GE(m.vocals().get(sung)->front().second, 3.5);
    // Two workers finished but one signal came: a result without singing is stored and not
    // announced.
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(), sung);
}

// First checks which option pairs start a lookup, then looks at the arguments the lookup receives.
TEST(BgmLyricRequests, LyricsOptionsAndWhatTheLookupGets) {
    bgm::CLOSING.store(false);
    const QString dir = test::make_temp_dir(QStringLiteral("lyr_req"));
    const QString song = test::write_file(dir + QStringLiteral("/Album/Band - Song.mp3"), "not audio");
    struct Case {
        bool lyrics, vocals, looks;
    };
    // Either option alone is enough to look lyrics up; only with both off does the request end
    // without a worker.
    for (const Case& c : {Case{true, true, true}, Case{false, true, true}, Case{true, false, true}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "lyrics " << c.lyrics << " vocals " << c.vocals);
        Recorder rec;
        BackgroundMusic m(nullptr, "mpv", options(c.lyrics, c.vocals));  // no ffmpeg: lyrics still looked up
        m.seam()._lyrics_lookup = rec.fn();
        QSignalSpy ready(&m, &BackgroundMusic::lyrics_ready);
        m.want_lyrics(QString());
        m.want_lyrics(song);
        m.want_lyrics(song);
        // The empty path and the repeated request add nothing, so at most one song is busy.
        EXPECT_EQ(m.seam()._lyr_busy.size(), c.looks ? 1 : 0);
        if (!c.looks) continue;
        ASSERT_TRUE(test::wait_until([&] { return m.seam()._lyr_busy.isEmpty(); }));
        EXPECT_EQ(rec.count(), 1u);
        ASSERT_EQ(ready.count(), 1);
        ASSERT_NE(m.lyrics().get(song), nullptr);
        EXPECT_EQ(*m.lyrics().get(song), (std::vector<std::pair<double, QString>>{{1.0, "la"}}));
        m.want_lyrics(song);  // known: nothing starts
        EXPECT_TRUE(m.seam()._lyr_busy.isEmpty());
    }

    // The first name goes as title and artist, the others as alternatives; the length comes
    // from the tags, else from the analysis.
    Recorder rec;
    BackgroundMusic m(nullptr, "mpv");
    m.seam()._lyrics_lookup = rec.fn();
    const QString other = test::write_file(dir + QStringLiteral("/Album/Band - Other.mp3"), "not audio");
    // The last field is the length, 215.4. The file holds no readable tags, so this is the figure
    // the lookup must get for it, while the song without an analysis gets 0.0.
    m.on_analysis(other, std::make_shared<const bgm::AnalysisRecord>(bgm::AnalysisRecord{{}, {}, 0.0, 0.0, 215.4}));
    m.want_lyrics(song);
    m.want_lyrics(other);
    ASSERT_TRUE(test::wait_until([&] { return m.seam()._lyr_busy.isEmpty(); }));
    ASSERT_EQ(rec.count(), 2u);
    // The two workers may finish in either order, so the calls are sorted by path, descending:
    // "Band - Song.mp3" comes before "Band - Other.mp3" because S is greater than O.
    std::sort(rec.calls.begin(), rec.calls.end(), [](const auto& a, const auto& b) { return a.path > b.path; });
    const bgm_lyrics::Names names = bgm_lyrics::name_candidates(song, "Song", "Band");
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(rec.calls[0].path, song);
    EXPECT_EQ(rec.calls[0].title, names[0].first);
    EXPECT_EQ(rec.calls[0].artist, names[0].second);
    // Everything after the first candidate is passed on, in the same order.
    EXPECT_EQ(rec.calls[0].alts, Alts(names.begin() + 1, names.end()));
    EXPECT_EQ(rec.calls[0].cache_dir, config::join(config::DATA_DIR(), QStringLiteral("bgm_lyrics")));
    EXPECT_EQ(rec.calls[0].dur, 0.0);
    EXPECT_EQ(rec.calls[1].path, other);
    EXPECT_EQ(rec.calls[1].dur, 215.4);

    // With real tags the length is the tags'.
    const QString tone = test::make_tone(dir + QStringLiteral("/Tone.ogg"), 2.0);
    // This call is appended after the earlier sort, so it is found at index 2.
    m.want_lyrics(tone);
    ASSERT_TRUE(test::wait_until([&] { return m.seam()._lyr_busy.isEmpty(); }));
    ASSERT_EQ(rec.count(), 3u);
    EXPECT_NEAR(rec.calls[2].dur, 2.0, 0.1);
}

// A throwing lookup must still end the request: the song leaves _lyr_busy, gets the shared empty
// entry and is announced, and the error is logged once.
TEST(BgmLyricRequests, AFailedLookupIsLoggedAndStoredEmpty) {
    bgm::CLOSING.store(false);
    Recorder rec;
    rec.fail = true;
    BackgroundMusic m(nullptr, "mpv");
    m.seam()._lyrics_lookup = rec.fn();
    QSignalSpy ready(&m, &BackgroundMusic::lyrics_ready);
    std::mutex mu;
    QList<log::Record> records;
    // Records can arrive from the worker's thread, hence the lock. Filtering by logger keeps other
    // parts' messages out of the count.
    const int sink = log::add_sink([&](const log::Record& r) {
        std::lock_guard<std::mutex> lock(mu);
        if (r.logger == "velmora.bgm") records << r;
    });
    m.want_lyrics("/nowhere/Band - Song.mp3");
    ASSERT_TRUE(test::wait_until([&] { return m.seam()._lyr_busy.isEmpty(); }));
    log::remove_sink(sink);
    EXPECT_EQ(m.lyrics().get("/nowhere/Band - Song.mp3"), bgm::empty_lyrics());
    EXPECT_EQ(ready.count(), 1);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].level, log::Level::Error);
    // The record's first line names the job and the exception's text follows after the line break.
    EXPECT_TRUE(records[0].text.startsWith(QStringLiteral("bgm lyrics\n"))) << records[0].text.toStdString();
    EXPECT_TRUE(records[0].text.contains(QStringLiteral("lookup blew up")));
}

TEST(BgmLyricRequests, TrimsPast300SparePlayingAndNext) {
    // The ffmpeg path only has to be non-empty here. None of the /m songs has a stem file, so the
    // program is never started.
    BackgroundMusic m(nullptr, "mpv", nullptr, nullptr, nullptr, "ffmpeg");
    auto path = [](int i) { return QStringLiteral("/m/%1.mp3").arg(i); };
    // Marks song 5 as playing and, below, song 10 as next. Both lie among the oldest hundred
    // entries, so only their role can keep them.
    m.seam().deck.path = path(5);
    m.set_order({path(10)});
    ASSERT_EQ(m.upcoming(), path(10));
    const auto line = std::make_shared<const std::vector<std::pair<double, QString>>>(
        std::vector<std::pair<double, QString>>{{1.0, "a"}});
    // Even numbers pass null, which is stored as the shared empty lyrics. Exactly 300 entries do
    // not trigger a trim.
    for (int i = 0; i < 300; ++i) m.on_lyrics(path(i), i % 2 ? line : nullptr);
    EXPECT_EQ(m.lyrics().size(), 300);
    EXPECT_EQ(m.lyrics().get(path(0)), bgm::empty_lyrics());
    m.on_lyrics(path(300), line);
    // The 301st entry trims the oldest hundred, 0 to 99, but spares 5 and 10: 301 - 98 = 203.
    EXPECT_EQ(m.lyrics().size(), 203);
    EXPECT_TRUE(m.lyrics().contains(path(5)) && m.lyrics().contains(path(10)));
    EXPECT_FALSE(m.lyrics().contains(path(0)) || m.lyrics().contains(path(99)));

    // Songs without a stem file may take the spans past 300; the next result trims them.
    for (int i = 0; i < 350; ++i) m.want_vocals(path(i));
    EXPECT_EQ(m.vocals().size(), 350);
    QSignalSpy ready(&m, &BackgroundMusic::lyrics_ready);
    m.on_vocals(path(400), nullptr);
    // Same arithmetic for the spans: 350 entries plus the new one make 351, less the 98 dropped,
    // leaves 253.
    EXPECT_EQ(m.vocals().size(), 253);
    EXPECT_TRUE(m.vocals().contains(path(5)) && m.vocals().contains(path(10)) && m.vocals().contains(path(400)));
    EXPECT_EQ(ready.count(), 0);
}
}  // namespace VELMORA_UNITY_ID
