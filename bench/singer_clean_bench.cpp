// The singer cleaner recomputes its lists on every change of its months box, on the main
// thread: the look-alike search over the whole saved-singer list beside folding every name once
// (the floor), and the snapshot read beside the bare SELECT it is built on.

#include "tests/support/show_db.h"
#include "velmora/singer_clean/names.h"
#include "velmora/singer_clean/snapshot.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

using namespace velmora;
using namespace velmora::singer_clean;

namespace {

// The bound of 32 in word() is the length of this table, so the two must change together. Two
// entries hold a non-ASCII letter, which is why word() decodes with fromUtf8.
const char* const SYLLABLES[] = {"ka", "ri", "to", "ma", "len", "dor", "sa", "vi", "el", "an", "jo", "ber", "ni", "co",
                                 "la", "mi", "ros", "ta", "ge", "ur", "bel", "do", "fin", "ha", "is", "nor", "pe", "ly",
                                 "qu\u00e9", "z\u00f6", "tri", "wen"};

// Needs at least one syllable, because w[0] is touched without a check; the callers pass 1 to 3.
QString word(QRandomGenerator& rng, int syllables) {
    QString w;
    for (int i = 0; i < syllables; ++i) w += QString::fromUtf8(SYLLABLES[rng.bounded(32)]);
    w[0] = w[0].toUpper();
    return w;
}

// `n` saved singers with made-up names of two or three words; a few per cent are near-duplicates
// of an earlier name (other capitals, a trailing full stop, one letter changed).
QList<SingerRow> singers(int n) {
    // The fixed seed gives both benchmarks the same names for the same n, so their times can be
    // compared.
    QRandomGenerator rng(7);
    QList<SingerRow> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        SingerRow r;
        r.id = i + 1;
        r.sung = rng.bounded(20);
        // The first eleven rows are plain names, so there are earlier ones to copy from. After
        // that 4 draws in 100 make a near-duplicate, about 800 of 20,000 rows.
        if (i > 10 && rng.bounded(100) < 4) {
            // bounded(i) stays below i, so the row exists already. It may be a near-duplicate
            // itself, so variants can build on each other.
            const QString base = rows[rng.bounded(i)].name;
            switch (rng.bounded(3)) {
            case 0: r.name = base.toLower(); break;
            case 1: r.name = base + QLatin1Char('.'); break;
            default: r.name = base.left(base.size() - 1) + QLatin1Char('x'); break;
            }
        } else {
            r.name = word(rng, 1 + rng.bounded(2)) + QLatin1Char(' ') + word(rng, 2 + rng.bounded(2));
            if (rng.bounded(10) == 0) r.name += QLatin1Char(' ') + word(rng, 1);
        }
        rows.append(r);
    }
    return rows;
}

void BM_FoldEveryName(benchmark::State& state) {
    const QList<SingerRow> rows = singers(int(state.range(0)));
    // The list is built before the loop, so only the folding is timed; one iteration covers the
    // whole list.
    for (auto _ : state)
        for (const SingerRow& r : rows) benchmark::DoNotOptimize(fold(r.name));
}
BENCHMARK(BM_FoldEveryName)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FindLookalikes(benchmark::State& state) {
    const QList<SingerRow> rows = singers(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(find_lookalikes(rows, {}));
}
BENCHMARK(BM_FindLookalikes)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A show file with 50,000 singers and 500,000 history rows.
const QString& big_show() {
    // Declared before path, whose initialiser uses it. Both are static, so the show is built once,
    // shared by the benchmarks, and removed when the program ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("show.db"));
        auto con = test::open_show_db(p);
        // One transaction for all 550,000 inserts; otherwise SQLite would commit each row on its
        // own.
        SQLite::Transaction tx(*con);
        SQLite::Statement s(*con, "INSERT INTO singers(id, name, created) VALUES (?, ?, '2024-01-01 20:00:00')");
        for (int i = 1; i <= 50000; ++i) {
            s.bind(1, i);
            s.bind(2, ("Singer " + std::to_string(i)).c_str());
            s.exec();
            s.reset();
        }
        SQLite::Statement h(*con, "INSERT INTO history(singer_id, title, sung_at) VALUES (?, 'Song', ?)");
        // Each singer gets ten rows. The month is a single digit, 1 to 9, which the "2024-0"
        // prefix relies on. Singer 1 has rows 0, 50000, 100000 and so on, giving months 1, 6, 2,
        // 7, 3, 8, 4, 9, 5, 1; the others also pass through all nine, so every last_sung is in
        // September.
        for (int i = 0; i < 500000; ++i) {
            h.bind(1, 1 + i % 50000);
            h.bind(2, ("2024-0" + std::to_string(1 + i % 9) + "-01 21:00:00").c_str());
            h.exec();
            h.reset();
        }
        // Without the commit the transaction would roll back when tx is destroyed, leaving the
        // tables without these rows.
        tx.commit();
        return p;
    }();
    return path;
}

const char* const BARE_SELECT =
    "SELECT s.id, s.name, s.created, COALESCE(s.notes, '') AS notes,\n"
    "                  (SELECT COUNT(*) FROM history h WHERE h.singer_id=s.id) AS sung,\n"
    "                  (SELECT MAX(sung_at) FROM history h WHERE h.singer_id=s.id) AS last_sung\n"
    "           FROM singers s ORDER BY s.name COLLATE NOCASE";

void BM_BareSelect(benchmark::State& state) {
    // Opening the file, and building it on first use, happens before the timed loop; preparing the
    // statement happens inside it.
    SQLite::Database con(big_show().toStdString(), SQLite::OPEN_READONLY);
    for (auto _ : state) {
        SQLite::Statement st(con, BARE_SELECT);
        int n = 0;
        while (st.executeStep()) ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BareSelect)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    SQLite::Database con(big_show().toStdString(), SQLite::OPEN_READONLY);
    for (auto _ : state) benchmark::DoNotOptimize(load(con));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
