// Importing 100,000 new history records into a show with 250,000 library songs and 100,000
// stored history rows, beside the floor of inserting the same rows with one prepared statement
// in one transaction on the same kind of file, and the two timed in turn for their ratio.

#include "bench/timed_in_turn.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/history_import/writer.h"
#include "tests/support/show_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int SONGS = 250000;
constexpr int STORED = 100000;
constexpr int RECORDS = 100000;

// A fresh show file with the library and the stored history.
QString seeded_show() {
    static QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/velmora-import-bench-XXXXXX")};
    static int n = 0;
    const QString path = tmp.filePath(QStringLiteral("show-%1.db").arg(++n));
    auto con = test::open_show_db(path);
    db::Transaction tx(*con);
    SQLite::Statement song(*con, "INSERT INTO songs(path, root, artist, title) VALUES (?, '/lib', ?, ?)");
    for (int i = 0; i < SONGS; ++i) {
        db::bind_all(song, QStringLiteral("/lib/%1/Artist %2 - Title %3.mp3").arg(i % 500).arg(i % 3000).arg(i),
                     QStringLiteral("Artist %1").arg(i % 3000), QStringLiteral("Title %1").arg(i));
        song.exec();
        song.reset();
    }
    for (int s = 0; s < 200; ++s) test::add_singer(*con, QStringLiteral("Singer %1").arg(s));
    SQLite::Statement hist(*con, "INSERT INTO history(singer_id, path, title, sung_at) VALUES (?, '', ?, ?)");
    for (int i = 0; i < STORED; ++i) {
        db::bind_all(hist, 1 + i % 200, QStringLiteral("Title %1").arg(i), QStringLiteral("2023-01-01 20:00:00"));
        hist.exec();
        hist.reset();
    }
    tx.commit();
    return path;
}

QList<history_import::ImportRecord> records() {
    QList<history_import::ImportRecord> out;
    out.reserve(RECORDS);
    for (int i = 0; i < RECORDS; ++i) {
        history_import::ImportRecord r;
        r.singer = QStringLiteral("Singer %1").arg(i % 300);
        r.date = QStringLiteral("2024-%1-01 20:%2:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')) +
                 QString::number(i);
        r.artist = QStringLiteral("Artist %1").arg(i % 3000);
        r.title = QStringLiteral("Title %1").arg(i * 7 % SONGS);
        r.key = history_import::Value(int64_t{i % 5 - 2});
        out << r;
    }
    return out;
}

// The same rows with one prepared insert in one transaction: the floor.
void floor_insert(const QString& path, const QList<history_import::ImportRecord>& recs) {
    auto con = db::connect(path);
    db::Transaction tx(*con);
    SQLite::Statement ins(*con,
                          "INSERT INTO history(singer_id, path, artist, title, discid, key, tempo, sung_at) "
                          "VALUES (?,?,?,?,?,?,?,?)");
    for (int i = 0; i < RECORDS; ++i) {
        const auto& r = recs[i];
        db::bind_all(ins, 1 + i % 200, r.title, r.artist, r.title, QString(), 0, 100, r.date);
        ins.exec();
        ins.reset();
    }
    tx.commit();
}

void BM_ImportRecords(benchmark::State& state) {
    const auto recs = records();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = seeded_show();
        state.ResumeTiming();
        benchmark::DoNotOptimize(history_import::import_records(recs, {}, path));
    }
}
BENCHMARK(BM_ImportRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: the same number of history rows written with one prepared insert in one transaction.
void BM_FloorPreparedInsert(benchmark::State& state) {
    const auto recs = records();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = seeded_show();
        state.ResumeTiming();
        floor_insert(path, recs);
    }
}
BENCHMARK(BM_FloorPreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

// The import and the floor timed in turn on shows seeded alike, so that machine load hits them
// alike; `import_over_floor` is the ratio.
void BM_Ratio(benchmark::State& state) {
    const auto recs = records();
    bench::TimedInTurn timed;
    for (auto _ : state) {
        const QString a = seeded_show(), b = seeded_show();
        timed.time("import", [&] { benchmark::DoNotOptimize(history_import::import_records(recs, {}, a)); });
        timed.time("floor", [&] { floor_insert(b, recs); });
    }
    timed.report(state, "floor");
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
