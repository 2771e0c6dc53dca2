// The saved singers dialog at 10,000 singers with 200,000 history rows, with an empty search and
// with one letter: its refresh, which runs on the main thread at every keystroke of its search box
// and only shows or hides the rows read last, beside what its reload reads (the all_singers call
// and the bare grouped statement it is built on) and the per-singer subqueries the list was first
// read with.

#include "bench/gui_bench_main.h"
#include "tests/support/show_db.h"
#include "velmora/db/showdb.h"
#include "velmora/ui/dialogs/singers_dialog.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

using namespace velmora;

namespace {

constexpr int SINGERS = 10000;
constexpr int HISTORY = 200000;

const char* const SYLLABLES[] = {"ka", "ri", "to", "ma", "len", "dor", "sa", "vi", "el", "an", "jo",
                                 "ber", "ni", "co", "la", "mi", "ros", "ta", "ge", "ur", "bel", "do"};

// One show database for the whole run.
struct Fixture {
    bench::ScratchDir dir;  // kept to the end of the run
    std::unique_ptr<SQLite::Database> con;
    std::unique_ptr<db::ShowDB> sdb;

    Fixture() {
        con = test::open_show_db(dir.filePath(QStringLiteral("velmorahost.db")));
        QRandomGenerator rng(11);
        SQLite::Transaction tx(*con);
        SQLite::Statement s(*con, "INSERT INTO singers(id, name, created) VALUES (?, ?, '2024-01-01 20:00:00')");
        for (int i = 1; i <= SINGERS; ++i) {
            QString name;
            for (int w = 0; w < 2; ++w) {
                QString word;
                for (int k = 0, n = 2 + rng.bounded(2); k < n; ++k) word += QLatin1String(SYLLABLES[rng.bounded(22)]);
                word[0] = word[0].toUpper();
                name += (w ? QStringLiteral(" ") : QString()) + word;
            }
            name += QStringLiteral(" %1").arg(i);
            s.bind(1, i);
            s.bind(2, name.toStdString());
            s.exec();
            s.reset();
        }
        SQLite::Statement h(*con, "INSERT INTO history(singer_id, path, artist, title, sung_at) VALUES (?, ?, ?, ?, ?)");
        for (int i = 0; i < HISTORY; ++i) {
            h.bind(1, 1 + int(rng.bounded(SINGERS)));
            h.bind(2, QStringLiteral("/karaoke/song%1.cdg").arg(i % 5000).toStdString());
            h.bind(3, "Artist");
            h.bind(4, QStringLiteral("Title %1").arg(i % 5000).toStdString());
            h.bind(5, QStringLiteral("2024-%1-%2 21:00:00")
                          .arg(1 + rng.bounded(12), 2, 10, QLatin1Char('0'))
                          .arg(1 + rng.bounded(28), 2, 10, QLatin1Char('0'))
                          .toStdString());
            h.exec();
            h.reset();
        }
        tx.commit();
        sdb = std::make_unique<db::ShowDB>(*con);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

const char* search_of(int64_t arg) { return arg == 0 ? "" : "k"; }

// Steps through a statement in SQLite alone, with the search pattern bound `binds` times.
void run_statement(benchmark::State& state, const std::string& sql, int binds) {
    Fixture& f = fixture();
    for (auto _ : state) {
        SQLite::Statement st(*f.con, sql);
        for (int i = 1; i <= binds; ++i) st.bind(i, "%k%");
        int64_t n = 0;
        while (st.executeStep()) n += st.getColumn(3).getInt64();
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(binds ? "one letter" : "empty search");
}

// The floor: the grouped statement all_singers runs.
void BM_AllSingersStatement(benchmark::State& state) {
    const bool letter = state.range(0) != 0;
    std::string sql =
        "SELECT s.id, s.name, s.created, COALESCE(h.sung, 0) AS sung, h.last_sung\n"
        "FROM singers s LEFT JOIN (\n"
        "  SELECT singer_id, COUNT(*) AS sung, MAX(sung_at) AS last_sung FROM history\n";
    if (letter) sql += "  WHERE singer_id IN (SELECT id FROM singers WHERE name LIKE ? ESCAPE '!')\n";
    sql += "  GROUP BY singer_id) h ON h.singer_id = s.id";
    if (letter) sql += " WHERE s.name LIKE ? ESCAPE '!'";
    sql += " ORDER BY s.name COLLATE NOCASE";
    run_statement(state, sql, letter ? 2 : 0);
}

// For comparison: the per-singer subqueries the list was first read with.
void BM_PerSingerSubqueries(benchmark::State& state) {
    const bool letter = state.range(0) != 0;
    std::string sql =
        "SELECT s.id, s.name, s.created,\n"
        "(SELECT COUNT(*) FROM history h WHERE h.singer_id=s.id) AS sung,\n"
        "(SELECT MAX(sung_at) FROM history h WHERE h.singer_id=s.id) AS last_sung\n"
        "FROM singers s";
    if (letter) sql += " WHERE s.name LIKE ? ESCAPE '!'";
    sql += " ORDER BY s.name COLLATE NOCASE";
    run_statement(state, sql, letter ? 1 : 0);
}

void BM_AllSingersCall(benchmark::State& state) {
    Fixture& f = fixture();
    const QString search = QString::fromLatin1(search_of(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(f.sdb->all_singers(search));
    state.SetLabel(state.range(0) == 0 ? "empty search" : "one letter");
}

void BM_SingersDialogRefresh(benchmark::State& state) {
    Fixture& f = fixture();
    ui::dialogs::SingersDialog d(*f.sdb);
    d.search->blockSignals(true);
    d.search->setText(QString::fromLatin1(search_of(state.range(0))));
    d.search->blockSignals(false);
    for (auto _ : state) d.refresh();
    state.SetLabel(state.range(0) == 0 ? "empty search" : "one letter");
}

}  // namespace

BENCHMARK(BM_PerSingerSubqueries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllSingersStatement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllSingersCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingersDialogRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

VELMORA_GUI_BENCHMARK_MAIN()
