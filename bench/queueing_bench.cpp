// The song book export and queueing with its checks, each beside a reference in the same run:
//   - the song book of a 250,000-song library (BM_SongbookExport) against the sqlite3 program
//     writing the same query's CSV from the same file (BM_Sqlite3Csv);
//   - queue_songs of 20 songs for a singer on a night with 100,000 history rows
//     (BM_QueueSongs: doubles check, sung-tonight notes, adding, saved key/tempo, the redraw)
//     against the bare sung_since statements it asks, one per song (BM_SungSinceOnly).

#include "bench/bench_library.h"
#include "bench/gui_bench_main.h"
#include "tests/support/host_window.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/queueing.h"
#include "tests/support/probes.h"

#include <QProcess>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <memory>

using namespace velmora;

namespace {

constexpr int kLibrary = 250000;
constexpr int kHistory = 100000;
constexpr int kQueued = 20;

void BM_SongbookExport(benchmark::State& state) {
    const QString file = bench::library_file(kLibrary);
    const auto con = db::connect(file);
    const QString out = bench::scratch().path() + QStringLiteral("/songbook.csv");
    for (auto _ : state) benchmark::DoNotOptimize(ui::write_songbook(*con, out));
    state.SetItemsProcessed(state.iterations() * kLibrary);
}

void BM_Sqlite3Csv(benchmark::State& state) {
    const QString file = bench::library_file(kLibrary);
    const QString out = bench::scratch().path() + QStringLiteral("/sqlite3.csv");
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(out);
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-csv"), file,
                 QStringLiteral("SELECT artist, title, discid, category, duration, path FROM songs "
                                "ORDER BY artist COLLATE NOCASE, title COLLATE NOCASE")});
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            state.SkipWithError("sqlite3 did not run");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLibrary);
}

// A host window whose show database holds a library, 200 saved singers and 100,000 history
// rows, a few hundred of them tonight; and the 20 songs one singer queues.
struct Night {
    std::unique_ptr<test::HostWindow> host;
    qint64 singer = 0;
    ui::SongList songs;
    QList<db::SongRecord> records;

    Night() {
        host = std::make_unique<test::HostWindow>();
        const QList<test::Song> library = bench::library_of(20000);
        db::ShowDB& sdb = host->db();
        const QString tonight = host->show().night_started();
        SQLite::Transaction tx(sdb.con());
        QList<qint64> singers;
        for (int i = 0; i < 200; ++i) singers << sdb.find_or_create_singer(QStringLiteral("Singer %1").arg(i));
        SQLite::Statement ins(sdb.con(), "INSERT INTO history (singer_id, path, artist, title, discid, sung_at) "
                                         "VALUES (?, ?, ?, ?, ?, ?)");
        std::mt19937 rng(41);
        for (int i = 0; i < kHistory; ++i) {
            const test::Song& s = library[rng() % library.size()];
            ins.bind(1, static_cast<int64_t>(singers[rng() % singers.size()]));
            ins.bind(2, s.path.toStdString());
            ins.bind(3, s.artist.toStdString());
            ins.bind(4, s.title.toStdString());
            ins.bind(5, s.discid.toStdString());
            // One singing in 250 is tonight's; the rest spread over earlier years.
            const std::string when = i % 250 == 0 ? tonight.toStdString()
                                                   : QStringLiteral("20%1-%2-10 21:00:00")
                                                         .arg(15 + int(rng() % 10))
                                                         .arg(1 + int(rng() % 12), 2, 10, QLatin1Char('0'))
                                                         .toStdString();
            ins.bind(6, when);
            ins.exec();
            ins.reset();
        }
        tx.commit();
        singer = *host->show().add_singer(QStringLiteral("Queueing Singer"));
        for (int i = 0; i < kQueued; ++i) {
            const test::Song& s = library[i * 97];
            songs << db::SongRecord{s.path, s.artist, s.title, s.discid, *s.duration};
            db::SongRecord r;
            r.path = s.path;
            r.artist = s.artist;
            r.title = s.title;
            records << r;
        }
    }
};

// Made once and kept to the end of the program: the window must not outlive the application
// object that a static would be destroyed after.
Night& night() {
    static Night* n = new Night;
    return *n;
}

void BM_QueueSongs(benchmark::State& state) {
    Night& n = night();
    for (auto _ : state) {
        state.PauseTiming();
        db::exec(n.host->db().con(), "DELETE FROM queue");
        state.ResumeTiming();
        if (test::probe(n.host->window()).queue_control().queue_songs(n.singer, n.songs) != std::optional<int>(kQueued)) {
            state.SkipWithError("songs were not queued");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueued);
}

void BM_SungSinceOnly(benchmark::State& state) {
    Night& n = night();
    const QString since = n.host->show().night_started();
    for (auto _ : state)
        for (const db::SongRecord& r : n.records) benchmark::DoNotOptimize(n.host->db().sung_since(r, since));
    state.SetItemsProcessed(state.iterations() * kQueued);
}

}  // namespace

BENCHMARK(BM_SongbookExport)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Sqlite3Csv)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_QueueSongs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SungSinceOnly)->Unit(benchmark::kMillisecond);

VELMORA_GUI_BENCHMARK_MAIN()
