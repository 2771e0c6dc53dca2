// "Picked for you" at a big show: build over 250,000 published songs and 20,000 history rows of
// 400 singers in the last year, beside the floor that only runs the two SELECT statements and
// reads every row.

#include "tests/support/show_db.h"
#include "velmora/picks/picks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int SONGS = 250000;
constexpr int ROWS = 20000;
constexpr int SINGERS = 400;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SQLite::Database> con;
    picks::SongList songs;
    QDateTime now{QDate(2026, 6, 15), QTime(22, 0, 0), Qt::UTC};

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

void BM_Build(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(picks::build(*f.con, f.songs, f.now));
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectFloor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 n = 0;
        SQLite::Statement a(*f.con, "SELECT id, name FROM singers");
        while (a.executeStep()) n += qint64(QString::fromUtf8(a.getColumn(1).getText()).size());
        SQLite::Statement b(*f.con, "SELECT singer_id, artist, title, path, sung_at FROM history WHERE sung_at IS NOT NULL");
        while (b.executeStep())
            for (int c = 1; c < 5; ++c) n += qint64(QString::fromUtf8(b.getColumn(c).getText()).size());
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_SelectFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
