// One keystroke's library search over a realistic library of 100,000 and 250,000 songs: the first
// letter typed, a plain word, two words, a typo that no plain or shorthand pass finds, shorthand,
// and initials. Each runs over the connection's copy of the table once it is made (the typing
// case), as the SQL statements alone, right after another connection wrote to the show's own
// tables (a queue change: the songs are as they were), and right after a scan chunk of 200
// changed songs. Beside them, the floor: one case-insensitive substring scan of every search
// text, and the reading of the whole copy (at start, or after a change made elsewhere).

#include "tests/support/songs.h"
#include "velmora/db/connection.h"
#include "velmora/library/search.h"
#include "velmora/library/search_index.h"
#include "velmora/library/song_writes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <cstring>

using namespace velmora;

namespace {

// The database and log go to a throw-away profile, never the real home.
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    return dir;
}
const bool profile_set = [] {
    qputenv("XDG_CONFIG_HOME", scratch().path().toUtf8());
    return true;
}();

const char* const TITLE_WORDS[] = {
    "love", "heart", "night", "baby", "girl", "time", "tonight", "dance", "fire", "rain", "river", "road", "home",
    "blue", "black", "white", "red", "gold", "golden", "summer", "winter", "morning", "midnight", "sunday", "city",
    "lights", "dream", "dreams", "forever", "never", "again", "back", "away", "down", "up", "world", "crazy", "wild",
    "sweet", "little", "big", "old", "new", "young", "lonely", "broken", "angel", "angels", "devil", "heaven", "hell",
    "sky", "stars", "moon", "sun", "ocean", "sea", "highway", "train", "whiskey", "wine", "party", "rock", "roll",
    "country", "song", "songs", "music", "radio", "dancing", "walking", "running", "falling", "crying", "kiss",
    "touch", "hold", "call", "tell", "know", "want", "need", "feel", "stay", "go", "come", "give", "take", "make",
    "my", "your", "me", "you", "the", "a", "of", "in", "on", "to", "and", "with", "all", "one", "two", "last",
    "first", "every", "more", "only", "like", "just", "still", "another", "without", "mind", "soul", "eyes", "hands",
    "friend", "friends", "man", "woman", "boy", "mama", "daddy", "queen", "king", "thunder", "storm", "tears",
    "smile", "shadow", "shine", "burning", "alive", "free", "tomorrow", "yesterday", "goodbye", "hello", "paradise",
    "california", "texas", "memphis", "georgia", "rose", "roses", "diamond", "diamonds", "chains", "bridge",
};
const char* const FIRST_NAMES[] = {
    "avery", "juno", "marcus", "elena", "tyler", "jessie", "sam", "nora", "leo", "maya", "owen", "ruby", "caleb",
    "ivy", "dean", "lola", "felix", "hazel", "ray", "june", "miles", "stella", "cody", "faith", "wade", "grace",
    "jack", "lily", "billy", "rosa", "tom", "kate", "luke", "emma", "joe", "anna", "carl", "dora", "eli", "fay",
};
const char* const LAST_NAMES[] = {
    "lane", "brooks", "carter", "hayes", "morgan", "reed", "parker", "bell", "fox", "gray", "stone", "wells", "hart",
    "cole", "price", "wood", "knight", "rivers", "banks", "frost", "shaw", "blake", "quinn", "nash", "vance", "drake",
    "hale", "moss", "pike", "rowe", "sloan", "tate", "ware", "york", "dunn", "ford", "grant", "hill", "kerr", "lowe",
};
const char* const BAND_WORDS[] = {
    "copper", "lanterns", "night", "owls", "velvet", "riders", "electric", "wolves", "silver", "hearts", "broken",
    "arrows", "midnight", "drive", "neon", "tigers", "paper", "kites", "iron", "saints", "crimson", "tide", "lucky",
    "strangers", "wild", "horses", "glass", "animals", "desert", "kings", "static", "bloom", "hollow", "pines",
};
const char* const BRANDS[] = {"ZK", "XY", "QZ", "MRH", "PHM", "SKG", "KV", "TRX", "BLD", "CDX", "NTK", "SF"};
const char* const CATEGORIES[] = {"", "", "", "Rock", "Pop", "Country", "R&B", "Oldies", "Duets"};

template <size_t N>
const char* pick(const char* const (&list)[N], std::mt19937& rng) {
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

QString capitalized(const char* w) {
    QString s = QString::fromLatin1(w);
    s[0] = s[0].toUpper();
    return s;
}

QString words(std::mt19937& rng, int least, int most) {
    QStringList out;
    for (int i = std::uniform_int_distribution<int>(least, most)(rng); i > 0; --i) out << capitalized(pick(TITLE_WORDS, rng));
    return out.join(' ');
}

QList<test::Song> library_of(int songs) {
    std::mt19937 rng(20261216);
    // Artists with about a dozen songs each: people, and bands.
    QStringList artists;
    for (int i = 0; i < songs / 12; ++i) {
        if (rng() % 10 < 7) {
            artists << capitalized(pick(FIRST_NAMES, rng)) + ' ' + capitalized(pick(LAST_NAMES, rng));
        } else {
            QString band = capitalized(pick(BAND_WORDS, rng)) + ' ' + capitalized(pick(BAND_WORDS, rng));
            artists << (rng() % 3 == 0 ? QStringLiteral("The ") + band : band);
        }
    }
    QList<test::Song> out;
    out.reserve(songs);
    for (int i = 0; i < songs; ++i) {
        test::Song s;
        s.artist = artists[std::uniform_int_distribution<qsizetype>(0, artists.size() - 1)(rng)];
        s.title = words(rng, 1, 5);
        if (rng() % 10 == 0) s.title += QStringLiteral(" (Karaoke Version)");
        s.category = QString::fromLatin1(pick(CATEGORIES, rng));
        const QString brand = QString::fromLatin1(pick(BRANDS, rng));
        if (rng() % 10 < 7) {
            s.discid = QStringLiteral("%1%2-%3").arg(brand).arg(1000 + i % 9000).arg(1 + i % 15, 2, 10, QLatin1Char('0'));
            s.path = QStringLiteral("D:/Karaoke/%1/%2 - %3 - %4 [%5].zip").arg(brand, s.discid, s.artist, s.title).arg(i);
        } else {
            s.path = QStringLiteral("D:/Karaoke/Singles/%1 - %2 [%3].mp3").arg(s.artist, s.title).arg(i);
        }
        s.duration = 120.0 + double(rng() % 240);
        out << s;
    }
    return out;
}

QString library_file(int songs) {
    // VELMORA_BENCH_KEEP names a folder where the libraries are kept between runs.
    const QString keep = qEnvironmentVariable("VELMORA_BENCH_KEEP");
    const QString file = (keep.isEmpty() ? scratch().path() : keep) + QStringLiteral("/show-%1.db").arg(songs);
    if (!QFile::exists(file)) {
        auto con = test::make_song_db(file);
        test::insert_songs(*con, library_of(songs));
        // A library at rest: the scanner's writes have reached the database file.
        con->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    db::init_db(file);  // a kept library made before gets what the schema added since
    return file;
}

// A search connection as db::connect opens it, one per library, with the copy of the song
// table that the library panel's search thread keeps.
SQLite::Database& library(int songs) {
    static std::map<int, std::unique_ptr<SQLite::Database>> open;
    auto& con = open[songs];
    if (!con) {
        con = db::connect(library_file(songs));
        library::keep_search_copy(*con);
    }
    return *con;
}

enum Mode { TYPING, SQL_ONLY, AFTER_QUEUE_WRITE, AFTER_SCAN_CHUNK };

void search(benchmark::State& state, const char* text) {
    const int songs = int(state.range(0));
    const Mode mode = Mode(state.range(1));
    SQLite::Database& con = library(songs);
    // Another connection's write, as the host's queue changes make during a show.
    static std::map<int, std::unique_ptr<SQLite::Database>> writers;
    auto& writer = writers[songs];
    if (!writer) writer = db::connect(QString::fromStdString(con.getFilename()));
    const QString typed = QString::fromUtf8(text);
    library::SearchResult r = library::search_songs(con, typed);  // the copy is made before timing
    int64_t chunk = 0;
    for (auto _ : state) {
        if (mode == AFTER_QUEUE_WRITE) {
            state.PauseTiming();
            writer->exec("INSERT OR REPLACE INTO state (k, v) VALUES ('bench', 'changed')");
            state.ResumeTiming();
        } else if (mode == AFTER_SCAN_CHUNK) {
            // 200 songs rewritten as a scan writes a chunk; the next one each time.
            state.PauseTiming();
            library::song_exec(*writer, "UPDATE songs SET size = coalesce(size, 0) + 1 WHERE id > ? AND id <= ?",
                               chunk * 200 % songs, chunk * 200 % songs + 200);
            ++chunk;
            state.ResumeTiming();
        }
        r = mode == SQL_ONLY ? library::search_songs_sql(con, typed) : library::search_songs(con, typed);
        benchmark::DoNotOptimize(r);
    }
    state.counters["total"] = double(r.total);
    state.counters["fuzzy"] = r.fuzzy ? 1 : 0;
}

// The floor: one case-insensitive substring scan of every search text, as the simplest search
// of the same texts would make it. Search texts hold no capitals (they are folded), so the scan
// compares bytes: the fastest such scan there is.
void raw_scan(benchmark::State& state) {
    const int songs = int(state.range(0));
    static std::map<int, std::vector<std::string>> texts;
    std::vector<std::string>& all = texts[songs];
    if (all.empty()) {
        SQLite::Statement st(library(songs), "SELECT search FROM songs");
        while (st.executeStep()) all.push_back(st.getColumn(0).getString());
    }
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const std::string& t : all) hits += memmem(t.data(), t.size(), "river", 5) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["total"] = double(hits);
}

// Reading the whole copy, as at start (in the background) or after a change made elsewhere.
void copy_read(benchmark::State& state) {
    const QString file = QString::fromStdString(library(int(state.range(0))).getFilename());
    for (auto _ : state) {
        auto con = db::connect(file);
        library::keep_search_copy(*con);
        benchmark::DoNotOptimize(library::SearchIndex::of(*con));
    }
}

}  // namespace

BENCHMARK(raw_scan)->Arg(100000)->Arg(250000)->ArgName("songs")->Unit(benchmark::kMillisecond);

#define SEARCH_BENCH(name, text)                                                                   \
    BENCHMARK_CAPTURE(search, name, text)                                                          \
        ->ArgsProduct({{100000, 250000}, {TYPING, SQL_ONLY, AFTER_QUEUE_WRITE, AFTER_SCAN_CHUNK}})                        \
        ->ArgNames({"songs", "mode"})                                                              \
        ->Unit(benchmark::kMillisecond)

SEARCH_BENCH(first_letter, "r");
SEARCH_BENCH(plain_word, "river");
SEARCH_BENCH(two_words, "black river");
SEARCH_BENCH(typo, "mornnig");
SEARCH_BENCH(shorthand, "blk mrnng");
SEARCH_BENCH(initials, "tlr");

BENCHMARK(copy_read)->Arg(250000)->ArgName("songs")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
