/*
 * Exercises the measuring of silence at the start of songs and the cache that remembers the
 * results. Most tests make short tones with a known silent lead, let measure() run ffmpeg on them,
 * then check what cached_silence() and skip_for() answer and what the cache file and the log hold.
 * The cache file and the entries remembered in memory are shared state, so the fixture clears both
 * before each of its tests. A test that prepares the file by hand must do so before its first
 * lookup or measurement, because loaded entries stay in memory.
 */
#include "velmora/library/silence.h"

#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "tests/support/full_disk.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace silence = velmora::library::silence;

namespace {

const QString FFMPEG = QStringLiteral("ffmpeg");

// Writes the file behind the library's back: entries it already remembers do not change, so this
// comes before the first lookup of a test.
void write_cache(const json::Json& doc) { test::write_file(library::silence::_file(), QByteArray::fromStdString(json::dumps(doc))); }

json::Json read_cache() { return json::loads(test::read_text(library::silence::_file()).toUtf8()); }

// Each test starts with no cache file and nothing remembered, with the program's log set up.
class Silence : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(library::silence::_file());
        library::silence::_forget();
        log::setup_logging(config::LOG_DIR());
        // Taken once logging runs. Some tests check that a line is absent from mark.text(), so it
        // must not reach back into an earlier test's output.
        mark = test::LogMark();
    }
    void TearDown() override { log::shutdown_logging(); }

    test::LogMark mark;
};

}  // namespace

TEST_F(Silence, ParsingTheDetectorLog) {
    // The result is the end time of a silence that starts within 0.05 s of the top, not its
    // duration: start 0.05 and end 4 give 4.0, not 3.95, while start 0.051 gives 0.0. A slightly
    // negative start counts as the top, an end that comes before any start is passed over (9 is
    // ignored, 2.5 taken), and a start with no end gives 0.0.
    const std::pair<const char*, double> cases[] = {
        {"[silencedetect] silence_start: 0\n[silencedetect] silence_end: 7.0835 | silence_duration: 7.0835", 7.0835},
        {"silence_start: -0.0013\nsilence_end: 3.5", 3.5},
        {"silence_start: 0.05\nsilence_end: 4", 4.0},
        {"silence_start: 0.051\nsilence_end: 4", 0.0},
        {"silence_start: 12.3\nsilence_end: 15", 0.0},
        {"silence_end: 9\nsilence_start: 0\nsilence_end: 2.5", 2.5},
        {"silence_start: 0\n", 0.0},
        {"", 0.0},
    };
    for (const auto& [log, want] : cases) EXPECT_DOUBLE_EQ(library::silence::parse_leading_silence(log), want) << log;
    // Malformed numbers must raise an error, not pass as 0 or as a readable beginning such as 1.2.
    EXPECT_THROW(library::silence::parse_leading_silence("silence_start: .\nsilence_end: 2"), ValueError);
    EXPECT_THROW(library::silence::parse_leading_silence("silence_start: 0\nsilence_end: 1.2.3"), ValueError);
}

TEST_F(Silence, MeasuresLeadInsOnceAndSkipsHalf) {
    const QString dir = test::make_temp_dir();
    const QString none = test::make_tone(dir + "/none.mp3", 3.0);
    const QString short_lead = test::make_tone(dir + "/short.wav", 3.0, 1.5);
    const QString long_lead = test::make_tone(dir + "/long.ogg", 3.0, 5.0);
    ASSERT_FALSE(none.isEmpty() || short_lead.isEmpty() || long_lead.isEmpty());

    EXPECT_EQ(library::silence::skip_for(long_lead), 0.0);  // not measured yet: start at the top
    // 0.0 means measured with nothing to skip, while an empty optional means the measuring failed.
    // Comparing with 0.0 fails for an empty one, so this also shows that the run succeeded.
    EXPECT_EQ(library::silence::measure(FFMPEG, none), 0.0);
    EXPECT_EQ(library::silence::measure(FFMPEG, short_lead), 0.0);  // too short to count
    const auto five = library::silence::measure(FFMPEG, long_lead);
    ASSERT_TRUE(five);
    EXPECT_NEAR(*five, 5.0, 0.1);
    // skip_for() gives 0.0 both for an unmeasured song and for one without a lead;
    // cached_silence() is what tells the two apart.
    EXPECT_EQ(library::silence::skip_for(none), 0.0);
    EXPECT_DOUBLE_EQ(library::silence::skip_for(long_lead), velmora::text::round_to(*five / 2.0, 2));

    // Known files are answered from the cache: ffmpeg is not run again.
    EXPECT_EQ(library::silence::measure("/nonexistent/ffmpeg", long_lead), five);
    // A stored 0.0 is an answer, not a miss: a new run with this program could not start and would
    // give an empty result.
    EXPECT_EQ(library::silence::measure("/nonexistent/ffmpeg", none), 0.0);

    // The cache file: one compact JSON line keyed by path, size and whole-second time.
    const QString text = test::read_text(library::silence::_file());
    EXPECT_FALSE(text.contains('\n'));
    // This song was measured first, and entries stand in the file in the order they were added.
    // Trimming the cache depends on that order.
    EXPECT_TRUE(text.startsWith("{\"" + QFileInfo(none).absoluteFilePath() + "|"));
    EXPECT_TRUE(text.contains("\": 0.0, \""));
    const auto key = library::silence::_key(long_lead);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, QStringLiteral("%1|%2|%3")
                        .arg(QFileInfo(long_lead).absoluteFilePath())
                        .arg(QFileInfo(long_lead).size())
                        .arg(QFileInfo(long_lead).lastModified().toSecsSinceEpoch()));
    // Compared exactly, since the value must come back from the file as the same double.
    EXPECT_EQ(read_cache()[key->toStdString()].get<double>(), *five);
    EXPECT_TRUE(mark.text().contains(
        QStringLiteral("long.ogg: %1 s silent start (will skip %2 s)").arg(*five, 0, 'f', 1).arg(*five / 2, 0, 'f', 1)));
    EXPECT_FALSE(mark.text().contains("short.wav:"));

    // A changed file is a new key: unknown until measured again.
    ASSERT_TRUE(velmora::test::make_tone(long_lead, 3.0, 5.0, 880) == long_lead);
    // The new tone can match the old one in size and in whole-second time, which would give the
    // old key again; the extra byte makes the size differ in that case.
    QFile::resize(long_lead, QFileInfo(long_lead).size() + 1);
    EXPECT_FALSE(library::silence::cached_silence(long_lead));
    EXPECT_EQ(library::silence::skip_for(long_lead), 0.0);
}

TEST_F(Silence, FailedRunsAreNotStored) {
    const QString dir = test::make_temp_dir();
    const QString song = test::make_tone(dir + "/-lead.mp3", 2.5, 3.0);
    const QString damaged = test::write_file(dir + "/damaged.mp3", QByteArray(5000, 'x'));
    // The output has a start without an end, which the parser reads as 0.0. An empty result
    // therefore shows that the exit status counts before the output does.
    const QString failing = test::write_script(dir + "/failing-ffmpeg", "echo 'silence_start: 0' >&2; exit 1");
    ASSERT_FALSE(song.isEmpty());

    EXPECT_FALSE(library::silence::measure(QString(), song));
    EXPECT_FALSE(library::silence::measure("/nonexistent/ffmpeg", song));
    EXPECT_FALSE(library::silence::measure(failing, song));
    EXPECT_FALSE(library::silence::measure(FFMPEG, damaged));  // ffmpeg cannot read it: error exit
    EXPECT_FALSE(library::silence::measure(FFMPEG, dir + "/gone.mp3"));
    // A failure stored as 0.0 would be answered from the cache from then on, and the song would
    // not be measured again while its file stayed the same.
    EXPECT_FALSE(QFileInfo::exists(library::silence::_file()));
    EXPECT_FALSE(library::silence::cached_silence(song));
    const QString log = mark.text();
    EXPECT_TRUE(log.contains("silence check skipped for -lead.mp3: ")) << qPrintable(log);
    EXPECT_TRUE(log.contains("silence check skipped for damaged.mp3: ffmpeg exited with status"));

    // A song named like an option is measured as the file it is (relative to the current folder).
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir);
    const auto lead = library::silence::measure(FFMPEG, "-lead.mp3");
    // The current folder belongs to the whole process, so it is put back before the assertion that
    // can leave the test early.
    QDir::setCurrent(old);
    ASSERT_TRUE(lead);
    EXPECT_NEAR(*lead, 3.0, 0.1);
}

TEST_F(Silence, CdgAndZippedSongsAreKeyedByTheSongFile) {
    const QString dir = test::make_temp_dir();
    test::write_file(dir + "/Song.cdg", test::cdg_bytes());
    ASSERT_FALSE(test::make_tone(dir + "/Song.mp3", 2.0, 4.0).isEmpty());
    ASSERT_TRUE(test::make_zip(dir + "/song.zip", dir, {"Song.cdg", "Song.mp3"}));

    // A .cdg holds graphics and no sound, so the lead measured here is that of the Song.mp3 beside
    // it.
    const auto cdg = library::silence::measure(FFMPEG, dir + "/Song.cdg");
    const auto zip = library::silence::measure(FFMPEG, dir + "/song.zip");
    ASSERT_TRUE(cdg && zip);
    EXPECT_NEAR(*cdg, 4.0, 0.1);
    EXPECT_DOUBLE_EQ(*zip, *cdg);
    const json::Json cache = read_cache();
    // One entry for the .cdg and one for the zip; the audio file inside or beside them adds none
    // of its own.
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.contains(library::silence::_key(dir + "/Song.cdg")->toStdString()));
    EXPECT_TRUE(cache.contains(library::silence::_key(dir + "/song.zip")->toStdString()));
    EXPECT_FALSE(library::silence::cached_silence(dir + "/Song.mp3"));
}

TEST_F(Silence, StoredValuesAndABadEntry) {
    const QString dir = test::make_temp_dir();
    // Stored lead and expected skip: half the lead rounded to two decimals, from 2.0 s upwards.
    // 7.0835 gives 3.54175 and so 3.54, while 1.99 is below the limit and gives 0.0.
    const std::pair<double, double> cases[] = {{1.99, 0.0}, {2.0, 1.0}, {7.0835, 3.54}, {0.0, 0.0}};
    json::Json doc = json::Json::object();
    // Entries whose value is no number must not cost the good ones that follow them.
    doc["bad"] = "a word";
    doc["null"] = nullptr;
    int i = 0;
    for (const auto& [stored, skip] : cases) {
        const QString f = test::write_file(dir + QStringLiteral("/%1.mp3").arg(i++), "x");
        doc[library::silence::_key(f)->toStdString()] = stored;
    }
    const QString text_valued = test::write_file(dir + "/text.mp3", "x");
    // A number kept as text still counts, blanks around it included: 4.5 gives a skip of 2.25.
    doc[library::silence::_key(text_valued)->toStdString()] = " 4.5 ";
    write_cache(doc);

    i = 0;
    for (const auto& [stored, skip] : cases) {
        const QString f = dir + QStringLiteral("/%1.mp3").arg(i++);
        EXPECT_EQ(library::silence::cached_silence(f), stored);
        EXPECT_DOUBLE_EQ(library::silence::skip_for(f), skip) << stored;
    }
    EXPECT_EQ(library::silence::skip_for(text_valued), 2.25);
    EXPECT_EQ(library::silence::skip_for(dir + "/missing.mp3"), 0.0);
}

TEST_F(Silence, ACacheThatIsNotAnObjectIsReplacedAtTheNextSave) {
    write_cache(json::Json::array({1, 2}));
    const QString song = test::make_tone(test::make_temp_dir() + "/s.mp3", 2.5);
    EXPECT_EQ(library::silence::measure(FFMPEG, song), 0.0);
    const json::Json cache = read_cache();
    ASSERT_TRUE(cache.is_object());
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(Silence, SavesKeepTheNewest15000Of20001) {
    const QString dir = test::make_temp_dir();
    const QString oldest = test::write_file(dir + "/oldest.mp3", "x");
    json::Json doc = json::Json::object();
    doc[library::silence::_key(oldest)->toStdString()] = 3.0;
    // With the oldest song this fills the cache to exactly MAX_ENTRIES, so the one measured below
    // is the entry that goes over the limit.
    for (int i = 1; i < library::silence::MAX_ENTRIES; ++i) doc["/songs/" + std::to_string(i) + ".mp3|1|1"] = 0.0;
    write_cache(doc);
    const QString song = test::make_tone(dir + "/new.mp3", 2.5);
    EXPECT_EQ(library::silence::measure(FFMPEG, song), 0.0);
    const json::Json cache = read_cache();
    EXPECT_EQ(cache.size(), size_t(library::silence::KEEP_ENTRIES));
    // 20001 entries less the 15000 kept leaves 5001 to drop: the oldest song and numbers 1 to
    // 5000. Number 5001 is then first, which also shows that the file keeps the order of adding
    // rather than sorting its keys.
    EXPECT_EQ(cache.items().begin().key(), "/songs/5001.mp3|1|1");
    EXPECT_TRUE(cache.contains(library::silence::_key(song)->toStdString()));
    EXPECT_EQ(library::silence::cached_silence(oldest), 3.0);  // still known until the program restarts
}

TEST_F(Silence, AFullDiskLeavesNoTemporaryInTheDataFolder) {
    const QString song = test::make_tone(test::make_temp_dir() + "/long.ogg", 3.0, 5.0);
    ASSERT_FALSE(song.isEmpty());
    const test::FullDisk full(config::DATA_DIR());
    if (!full.ok()) GTEST_SKIP() << full.why().toStdString();

    // A save that fails must not turn a good measurement into a failed one.
    EXPECT_TRUE(library::silence::measure(FFMPEG, song));  // measured, and kept for this run
    EXPECT_EQ(QDir(config::DATA_DIR()).entryList(QDir::Files), QStringList{"ballast"});
}

TEST(SilenceKey, APercentSignInTheNameIsNeverAPlaceholder) {
    // Same size and time: only the names tell the two songs apart.
    const QString dir = test::make_temp_dir();
    // Filling a "%1|%2|%3" template by chained arg() calls would replace markers inside the name
    // too: with size 5, "Hits 100%2.mp3" would become "Hits 1005.mp3" and share the second song's
    // key.
    const QStringList names{QStringLiteral("Hits 100%2.mp3"), QStringLiteral("Hits 1005.mp3"),
                            QStringLiteral("Hits %1%3.mp3"), QStringLiteral("Hits 5%3.mp3")};
    QSet<QString> keys;
    for (const QString& name : names) {
        const QString path = test::write_file(dir + "/" + name, "12345");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Qt sets a file's time only while the file is open, hence the open() before it.
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime));
        const auto key = silence::_key(path);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key->startsWith(QFileInfo(path).absoluteFilePath() + "|5|")) << key->toStdString();
        keys.insert(*key);
    }
    EXPECT_EQ(keys.size(), names.size());
}

TEST_F(Silence, ANewlineInASongNameNeverForgesALogLine) {
    const QString dir = test::make_temp_dir();
    const QString path = test::write_file(
        dir + "/Song\n2024-01-01 00:00:00,000 CRITICAL [MainThread] velmora.db: forged\r.mp3", "not audio");
    // A program that cannot start is enough here, as the failure message is what carries the
    // song's name into the log.
    EXPECT_FALSE(silence::measure(QStringLiteral("/nonexistent/ffmpeg"), path));
    const QString log = mark.text();
    // Must hold first: the two checks for absent text below would also pass on an empty log.
    ASSERT_TRUE(log.contains(QStringLiteral("silence check skipped for Song\\n2024-01-01"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("\n2024-01-01 00:00:00,000 CRITICAL")));
    EXPECT_FALSE(log.contains(QLatin1Char('\r')));
}
}  // namespace VELMORA_UNITY_ID
