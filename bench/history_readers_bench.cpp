// Reading 100,000 rows of singer history: an export through the CSV reader (decode, sniff,
// parse, map, records) beside the floor of decoding and splitting the same file naively; and
// an Access table through the reading role in a child process beside the floor of reading it
// with libmdb in this process.

#include "velmora/history_import/access_mdb.h"
#include "velmora/history_import/csv.h"
#include "tests/support/jet4_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora;
using namespace velmora::history_import;
namespace jet4 = velmora::test::jet4;

namespace {

// Both files are generated with this many rows, and the checks in the benchmarks compare against
// it, so changing it scales the data and the checks together.
constexpr int ROWS = 100000;

// The directory is made on first use and removed at process exit. Each path below is initialized
// through this call, so the directory outlives the strings that point into it.
QTemporaryDir& tmp() {
    static QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/velmora-readers-bench-XXXXXX")};
    return dir;
}

// The first caller writes the file and later callers get the stored path. Benchmarks call this
// before their loops, which keeps the writing out of the timings. The QFile closes when the lambda
// returns, so its buffered data is on disk before anyone reads it.
const QString& export_file() {
    static const QString path = [] {
        const QString p = tmp().filePath(QStringLiteral("singer-history.csv"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        // The file starts with a UTF-8 byte order mark and ends its lines in CRLF, so the reader
        // has to cope with both.
        f.write("\xEF\xBB\xBFSinger,Date,Artist,Title,Disc ID,Key,Tempo,File\r\n");
        for (int i = 0; i < ROWS; ++i) {
            // The title is quoted and holds a comma, so a real parse gives 8 cells where a plain
            // split gives 9. Row 31 becomes Singer 31, day 04, 21:31:00, "Title, part 31", SC31-01
            // and key 31 % 5 - 2 = -1.
            f.write(QStringLiteral("Singer %1,2024-03-%2 21:%3:00,Artist %4,\"Title, part %5\",SC%6-01,%7,100,"
                                   "C:\\Karaoke\\Artist %4 - Title %5.cdg\r\n")
                        .arg(i % 300).arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 3000).arg(i).arg(i % 999).arg(i % 5 - 2)
                        .toUtf8());
        }
        return p;
    }();
    return path;
}

const QString& access_file() {
    static const QString path = [] {
        jet4::Table t{QStringLiteral("SingerHistory"),
                      {{QStringLiteral("Singer"), jet4::Type::Text},
                       {QStringLiteral("MediaPath"), jet4::Type::Text},
                       {QStringLiteral("TimeStamp"), jet4::Type::DateTime},
                       {QStringLiteral("Pitch"), jet4::Type::Long},
                       {QStringLiteral("Tempo"), jet4::Type::Long}},
                      {}};
        for (int i = 0; i < ROWS; ++i) {
            // Cells follow the column order declared above. Row 31 holds Singer 31, March 4 at
            // 21:31, pitch -1 and tempo 0.
            t.rows << QList<jet4::Cell>{QStringLiteral("Singer %1").arg(i % 300),
                                        QStringLiteral("C:\\Karaoke\\Artist %1 - Title %2.cdg").arg(i % 3000).arg(i),
                                        QDateTime(QDate(2024, 3, 1 + i % 28), QTime(21, i % 60)), int32_t(i % 5 - 2),
                                        int32_t(0)};
        }
        return jet4::write_file(tmp().filePath(QStringLiteral("KDB.mdb")), {t});
    }();
    return path;
}

void BM_CsvExportToRecords(benchmark::State& state) {
    const QString path = export_file();
    for (auto _ : state) {
        const CsvContents c = read_csv(path);
        const QList<ImportRecord> r = records_from_csv(c.rows, guess_mapping(c.headers), QStringLiteral("2024-01-01 00:00:00"));
        // A lost or extra row turns the run into a reported error, so a fast but incomplete read
        // can't pass as a good time.
        if (r.size() != ROWS) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CsvExportToRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FloorCsvSplit(benchmark::State& state) {
    const QString path = export_file();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        qsizetype cells = 0;
        // Quotes are ignored here, so the count is 8 for the header, 9 for each row and 1 for the
        // empty piece after the last CRLF, 900,009 in all.
        for (const QString& line : text.split(QStringLiteral("\r\n"))) cells += line.split(QLatin1Char(',')).size();
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_FloorCsvSplit)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AccessTableThroughRole(benchmark::State& state) {
    const QString path = access_file();
    // The path is fixed at compile time from VELMORA_BINARY_DIR. The reader is made once outside
    // the loop, while opening the file and reading the table are timed in each pass.
    ProcessAccessReader reader(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"));
    for (auto _ : state) {
        const AccessTable t = reader.open(path)->read_table(QStringLiteral("SingerHistory"));
        if (t.value(QStringLiteral("Singer")).size() != ROWS) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_AccessTableThroughRole)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FloorAccessTableInProcess(benchmark::State& state) {
    const QString path = access_file();
    // The calls and the row check match the benchmark above, so the difference between the two
    // times is the cost of going through the role.
    MdbReader reader;
    for (auto _ : state) {
        const AccessTable t = reader.open(path)->read_table(QStringLiteral("SingerHistory"));
        if (t.value(QStringLiteral("Singer")).size() != ROWS) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_FloorAccessTableInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
