// "Picked for you" at a big show: build over 250,000 published songs and 20,000 history rows of
// 400 singers in the last year (with the song book kept from the last refresh, after one song
// changed, and with no book kept, as at the first build of a run), beside the floor: the two
// SELECT statements with every row read, one hash of the songs and a look-up per history row.

#include "bench/timed_in_turn.h"
#include "tests/support/show_db.h"
#include "velmora/picks/picks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QTemporaryDir>
#include <QTimeZone>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <unordered_map>

using namespace velmora;

namespace {

constexpr int SONGS = 250000;
constexpr int ROWS = 20000;
constexpr int SINGERS = 400;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SQLite::Database> con;
    picks::SongList songs;
    QDateTime now{QDate(2026, 6, 15), QTime(22, 0, 0), QTimeZone::utc()};

    Fixture() {
        songs.reserve(SONGS);
        for (int i = 0; i < SONGS; ++i)
            songs.emplace_back(QStringLiteral("Artist %1").arg(i / 12), QStringLiteral("Title Number %1 (Karaoke Version)").arg(i));
        con = test::open_show_db(dir.filePath(QStringLiteral("show.db")));
        SQLite::Transaction tx(*con);
        for (int s = 0; s < SINGERS; ++s) test::add_singer(*con, QStringLiteral("Singer %1").arg(s));
        quint32 x = 12345;
        for (int r = 0; r < ROWS; ++r) {
            x = x * 1664525u + 1013904223u;
            const int song = int((x >> 8) % 3000) * 83 % SONGS;  // a few thousand songs sung often
            test::HistoryRow h;
            h.singer_id = 1 + r % SINGERS;
            h.artist = QStringLiteral("Artist %1").arg(song / 12);
            h.title = QStringLiteral("Title Number %1").arg(song);
            h.path = QStringLiteral("/karaoke/Artist %1 - Title Number %2.zip").arg(song / 12).arg(song);
            h.sung_at = now.addSecs(-qint64(x % (360u * 86400u))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            test::add_history(*con, h);
        }
        tx.commit();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The floor: the two SELECT statements with every row read, one hash of the songs, and a
// look-up of each history row's song in it.
size_t floor_pass(Fixture& f) {
    std::unordered_map<qint64, QString> names;
    SQLite::Statement a(*f.con, "SELECT id, name FROM singers");
    while (a.executeStep()) names[a.getColumn(0).getInt64()] = QString::fromUtf8(a.getColumn(1).getText());
    QHash<QPair<QString, QString>, int> songs;
    songs.reserve(qsizetype(f.songs.size()));
    for (int i = 0; i < int(f.songs.size()); ++i) songs.insert({f.songs[size_t(i)].first, f.songs[size_t(i)].second}, i);
    size_t found = 0;
    SQLite::Statement b(*f.con, "SELECT singer_id, artist, title, path, sung_at FROM history WHERE sung_at IS NOT NULL");
    while (b.executeStep()) {
        QString text[4];
        for (int c = 1; c < 5; ++c) text[c - 1] = QString::fromUtf8(b.getColumn(c).getText());
        found += songs.contains({text[0], text[1]}) + names.count(b.getColumn(0).getInt64());
    }
    return found;
}

// The same list as the last build: the kept song book (made whole after each refresh) serves.
void BM_Build(benchmark::State& state) {
    Fixture& f = fixture();
    picks::kept_book(f.songs);
    for (auto _ : state) benchmark::DoNotOptimize(picks::build(*f.con, f.songs, f.now));
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);

// One song renamed since the last build: the book is made again from the kept keys.
void BM_BuildAfterChange(benchmark::State& state) {
    Fixture& f = fixture();
    picks::SongList songs = f.songs;
    picks::kept_book(songs);
    int n = 0;
    for (auto _ : state) {
        songs[size_t(n++ * 7919 % SONGS)].second += QStringLiteral(" (Live)");
        benchmark::DoNotOptimize(picks::build(*f.con, songs, f.now));
    }
}
BENCHMARK(BM_BuildAfterChange)->Unit(benchmark::kMillisecond);

// No book kept, as at the first build after start.
void forget_book() { picks::kept_book(picks::SongList{}); }

void BM_BuildCold(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        forget_book();
        state.ResumeTiming();
        benchmark::DoNotOptimize(picks::build(*f.con, f.songs, f.now));
    }
}
BENCHMARK(BM_BuildCold)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Floor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(floor_pass(f));
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

// The builds and the floor timed in turn, so that machine load hits them alike: a build after one
// song changed, then the same list built again.
void BM_Ratios(benchmark::State& state) {
    Fixture& f = fixture();
    picks::SongList changing = f.songs;
    bench::TimedInTurn timed;
    int n = 0;
    picks::kept_book(changing);
    for (auto _ : state) {
        changing[size_t(n++ * 7919 % SONGS)].second += QStringLiteral(" (Live)");
        timed.time("changed", [&] { benchmark::DoNotOptimize(picks::build(*f.con, changing, f.now)); });
        timed.time("same", [&] { benchmark::DoNotOptimize(picks::build(*f.con, changing, f.now)); });
        timed.time("floor", [&] { benchmark::DoNotOptimize(floor_pass(f)); });
    }
    timed.report(state, "floor");
}
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->Iterations(10);

// A build with no book kept and the floor, timed in turn.
void BM_ColdRatio(benchmark::State& state) {
    Fixture& f = fixture();
    bench::TimedInTurn timed;
    for (auto _ : state) {
        forget_book();
        timed.time("cold", [&] { benchmark::DoNotOptimize(picks::build(*f.con, f.songs, f.now)); });
        timed.time("floor", [&] { benchmark::DoNotOptimize(floor_pass(f)); });
    }
    timed.report(state, "floor");
}
BENCHMARK(BM_ColdRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
