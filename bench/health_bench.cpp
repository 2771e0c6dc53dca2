// The Library Health Check over a generated library of 100,000 files in 1,000 folders (45,000
// CD+G pairs, 4,000 lone .cdg files, 6,000 videos of which 3,000 are copies of the other 3,000)
// with a `songs` row per file plus 2,000 rows whose files are gone, beside the raw floor
// `find ROOT -type f` of the same tree plus one stat() per song row. And picking a group of
// 100,000 records for the table beside a plain std::stable_sort of the same lower-cased keys.

#include "velmora/base/text.h"
#include "velmora/db/connection.h"
#include "velmora/ui/library_tools/health_groups.h"
#include "velmora/ui/library_tools/health_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using ui::library_tools::HealthRecord;
using ui::library_tools::HealthResult;

namespace {

// Files on disk: 2 * 45,000 + 4,000 + 6,000 = 100,000. GONE adds rows only, which makes 102,000
// rows.
constexpr int FOLDERS = 1000;
constexpr int PAIRS = 45000;
constexpr int LONE = 4000;
constexpr int VIDEOS = 6000;
constexpr int GONE = 2000;

struct Library {
    // Owns everything below it on disk; the tree and the database go when the Library is
    // destroyed.
    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/velmora-health-bench-XXXXXX")};
    QString root, db_path;

    Library() {
        // Set before the database is made, so lookups through this variable land in the scratch
        // folder.
        qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
        root = tmp.path() + QStringLiteral("/Karaoke");
        db_path = tmp.path() + QStringLiteral("/velmorahost.db");
        db::init_db(db_path);
        auto con = db::connect(db_path);
        // One transaction for all rows; otherwise SQLite would commit each of the 102,000 inserts
        // separately.
        SQLite::Transaction tx(*con);
        SQLite::Statement st(
            *con, "INSERT INTO songs (path, root, artist, title, duration, size, ext) VALUES (?, ?, ?, ?, ?, ?, ?)");
        int n = 0;  // songs so far: song n goes into folder n % FOLDERS
        // Reads n by reference but leaves advancing it to the callers, which lets two files share
        // a folder. With on_disk false only the row is written.
        auto add = [&](const QString& name, const QString& artist, const QString& title, qint64 size, bool on_disk) {
            // Song 1007 goes to "Disc 0007". The pattern must match the one in the folder loop
            // below.
            const QString dir = root + QStringLiteral("/Disc %1").arg(n % FOLDERS, 4, 10, QLatin1Char('0'));
            const QString path = dir + QLatin1Char('/') + name;
            if (on_disk) {
                // The file is created empty; the size argument goes only into the row.
                const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) ::close(fd);
            }
            st.bind(1, path.toStdString());
            st.bind(2, root.toStdString());
            st.bind(3, artist.toStdString());
            st.bind(4, title.toStdString());
            st.bind(5, 180.0);
            st.bind(6, static_cast<int64_t>(size));
            st.bind(7, text::file_ext(name).toLower().toStdString());
            st.exec();
            // A stepped statement must be reset before its parameters can be bound again for the
            // next song.
            st.reset();
        };
        // All folders come first, because open() with O_CREAT creates a file but not its missing
        // parent folder.
        for (int f = 0; f < FOLDERS; ++f)
            QDir().mkpath(root + QStringLiteral("/Disc %1").arg(f, 4, 10, QLatin1Char('0')));
        for (int i = 0; i < PAIRS; ++i) {
            const QString artist = QStringLiteral("Artist %1").arg(i % 997), title = QStringLiteral("Title %1").arg(i);
            const QString stem = artist + QStringLiteral(" - ") + title;
            // Both files of a pair in one folder, a row for each.
            add(stem + QStringLiteral(".cdg"), artist, title, 400000 + i, true);
            add(stem + QStringLiteral(".mp3"), artist, title, 3000000 + i, true);
            ++n;
        }
        for (int i = 0; i < LONE; ++i, ++n)
            add(QStringLiteral("Lone %1.cdg").arg(i), QString(), QStringLiteral("Lone %1").arg(i), 400000, true);
        for (int i = 0; i < VIDEOS; ++i, ++n) {
            // Videos i and i + 3000 get the same song number, hence equal artist, title and size.
            // For i = 5 and 3005, n is 49,005 and 52,005, so both copies land in "Disc 0005"; the
            // i in the name keeps them two separate files.
            const int song = i % (VIDEOS / 2);
            add(QStringLiteral("Video %1 (%2).mp4").arg(song).arg(i), QStringLiteral("Band %1").arg(song % 301),
                QStringLiteral("Clip %1").arg(song), 20000000 + song, true);
        }
        for (int i = 0; i < GONE; ++i, ++n)
            add(QStringLiteral("Gone %1.mp3").arg(i), QStringLiteral("Gone"), QString::number(i), 3000000, false);
        // Without the commit, the transaction's destructor would roll every row back.
        tx.commit();
    }
};

// Built on the first call and shared afterwards; callers fetch it before their timed loops.
Library& library() {
    static Library lib;
    return lib;
}

void BM_HealthCheck(benchmark::State& state) {
    Library& lib = library();
    qsizetype found = 0;
    for (auto _ : state) {
        ui::library_tools::detail::HealthWorker w(lib.db_path, {lib.root});
        // Connected without a receiver object, so the lambda runs directly in the emitting thread
        // and needs no event loop.
        QObject::connect(&w, &ui::library_tools::detail::HealthWorker::done, [&found](const HealthResult& r) {
            // Starts again at zero for each result, so the counter shows one run's records and not
            // the sum of three.
            found = 0;
            for (const QString& k : r.keys()) found += r.records(k).size();
        });
        // Called directly, so the check's work in run() is timed on this thread.
        w.run();
    }
    state.counters["records"] = double(found);
}
BENCHMARK(BM_HealthCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: list the tree with find, read the song paths, stat each one.
void BM_HealthFloor(benchmark::State& state) {
    Library& lib = library();
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("find"), {lib.root, QStringLiteral("-type"), QStringLiteral("f")});
        find.waitForFinished(120000);
        const QByteArray listing = find.readAllStandardOutput();
        // Opened anew in each iteration, so the floor also pays for connecting to the database.
        SQLite::Database con(lib.db_path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(con, "SELECT path, artist, title, duration, size, ext FROM songs");
        // Counts rows whose file exists; the GONE rows fail stat() and add 0, leaving 100,000 of
        // 102,000.
        int present = 0;
        struct stat st;
        while (q.executeStep()) present += ::stat(q.getColumn(0).getText(), &st) == 0;
        benchmark::DoNotOptimize(present);
        benchmark::DoNotOptimize(listing.size());
    }
}
BENCHMARK(BM_HealthFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

QList<HealthRecord> group_records() {
    // The fixed seed gives the same records on each call, so both group benchmarks work on equal
    // data.
    std::mt19937 rng(7);
    QList<HealthRecord> out;
    for (int i = 0; i < 100000; ++i) {
        // 5,000 artists over 100,000 records means about 20 records an artist, so the title often
        // decides the order.
        const int a = int(rng() % 5000), t = int(rng() % 100000);
        out.append({QStringLiteral("Artist %1").arg(a), QStringLiteral("Title %1").arg(t),
                    QStringLiteral("/k/Disc %1/Artist %2 - Title %3.mp4").arg(i % 1000).arg(a).arg(t)});
    }
    return out;
}

void BM_ShowGroup(benchmark::State& state) {
    const QList<HealthRecord> records = group_records();
    for (auto _ : state) benchmark::DoNotOptimize(ui::library_tools::shown_rows(records));
}
BENCHMARK(BM_ShowGroup)->Unit(benchmark::kMillisecond);

// The floor: the same lower-cased keys, made beforehand, through a plain stable sort.
void BM_ShowGroupFloor(benchmark::State& state) {
    const QList<HealthRecord> records = group_records();
    // Pairs compare by artist first, then by title.
    std::vector<std::pair<QString, QString>> keys;
    for (const HealthRecord& r : records) keys.emplace_back(r.artist.toLower(), r.title.toLower());
    for (auto _ : state) {
        // The sort works in place, so each iteration needs a fresh unsorted copy; later ones would
        // otherwise sort sorted data. The copy is timed, but QString shares its text, so no
        // characters are duplicated.
        auto copy = keys;
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ShowGroupFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The Qt application object exists before the benchmarks use the worker and QProcess. The
    // shared Library is static and so is destroyed only after main returns.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
