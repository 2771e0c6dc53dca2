// The music browser at a big collection's size: 50,000 music files in 2,500 folders (and one
// flat folder of 50,000), each figure beside its floor in the same run:
// - the deep listing (walk, index look-up, rows; the walk's 40,000 stop lifted so both sides
//   collect the same 50,000 paths) against a raw recursive_directory_iterator collecting them;
// - the shallow listing of the flat folder against a raw directory_iterator;
// - smart_match over the 50,000 rows for "gnr", "blk sbth", "metalica" and "*.mp4 love", caches
//   cold (fresh rows) and warm, against only scanning each row's search text for the words.
// The search runs on the main thread, as its pauses and cancel checks belong to the worker.
// - the song table: one fill of 400 rows out of 40,000 with sorting on, against filling a plain
//   table with the same 1,600 cells with sorting off; one batch of 120 tag results applied to a
//   table sorted by Title, against setting the same texts on a plain table that does not sort.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/config/paths.h"
#include "velmora/music_index/music_index.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/browse.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/song_table.h"
#include "velmora/ui/bgm_window/songs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

using namespace velmora;
using namespace velmora::ui::bgm_window;

namespace {

// FOLDERS times PER_FOLDER is 2,500 x 20 = 50,000, the same as FLAT, so the deep and the flat tree
// hold the same number of files. Change one and the others have to follow to keep the two listings
// comparable.
constexpr int FOLDERS = 2500;
constexpr int PER_FOLDER = 20;
constexpr int FLAT = 50000;

// The code below indexes this list with a literal % 20 and ARTISTS with a literal % 14, so those
// numbers must change along with the lists. A shorter list would be read past its end.
const char* const WORDS[] = {"Love", "Black", "Night", "Dream", "Fire", "Heart", "Rain", "City", "Gold", "Wild",
                             "Sabbath", "Roses", "Home", "Road", "Blue", "Summer", "Stone", "River", "Light", "Time"};
const char* const ARTISTS[] = {"Metallica", "Guns N' Roses", "Black Sabbath", "The Beatles", "Queen", "Nirvana",
                               "Pearl Jam", "Radiohead", "Muse", "Oasis", "Blur", "Coldplay", "U2", "Adele"};

// The files are empty: only names and folders matter to the listings. A file that can't be created
// is passed over silently, so a short deep tree shows only in the "files" counters.
void touch(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) ::close(fd);
}

// The constructor makes both trees on disk and then lists the deep one once; those rows are what
// the search benchmarks work on. The temporary folder lives as long as this object and is deleted
// with it.
struct Trees {
    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/velmora-browser-bench-XXXXXX")};
    QString deep;
    QString flat;
    Rows rows;
    Trees() {
        deep = tmp.path() + QStringLiteral("/Music");
        flat = tmp.path() + QStringLiteral("/Flat");
        for (int d = 0; d < FOLDERS; ++d) {
            // The album number is d itself, so all 2,500 album folders are distinct although they
            // share 14 artist folders: d = 15 gives "Guns N' Roses/Album 15".
            const QString dir = QStringLiteral("%1/%2/Album %3").arg(deep, QLatin1String(ARTISTS[d % 14])).arg(d);
            QDir().mkpath(dir);
            for (int i = 0; i < PER_FOLDER; ++i) {
                // A running number over the whole tree. For d = 1, i = 3 it is 23, which gives
                // words 3 and 8 and the name "04 - Dream Gold.mp3". As n / 20 equals d, the second
                // word is the same throughout an album, and every tenth file is an mp4.
                const int n = d * PER_FOLDER + i;
                touch(QStringLiteral("%1/%2 - %3 %4.%5")
                          .arg(dir)
                          .arg(i + 1, 2, 10, QLatin1Char('0'))
                          .arg(QLatin1String(WORDS[n % 20]), QLatin1String(WORDS[(n / 20 + 7) % 20]))
                          .arg(n % 10 == 0 ? QStringLiteral("mp4") : QStringLiteral("mp3")));
            }
        }
        QDir().mkpath(flat);
        for (int i = 0; i < FLAT; ++i)
            touch(QStringLiteral("%1/Artist %2 - Song %3.mp3").arg(flat).arg(i % 300).arg(i));
        rows = listing(deep, true, std::numeric_limits<int>::max());
    }
    // What the listing worker does, without its thread.
    static Rows listing(const QString& folder, bool deep_, int limit) {
        // The paths are copied out of the found files before make_rows takes them over by move, so
        // the look-up has to stay ahead of the last line.
        std::vector<Found> found = collect_music(folder, deep_, {}, limit);
        QStringList paths;
        for (const Found& f : found) paths << f.path;
        QHash<QString, std::pair<QString, QString>> index;
        // A failed look-up leaves the index empty: every path then misses, and the rows are made
        // without index tags instead of the benchmark stopping.
        try {
            index = music_index::tags_of(paths);
        } catch (...) {
        }
        auto tags = [&](const QString& p) -> std::optional<IndexTags> {
            const auto it = index.constFind(p);
            if (it == index.constEnd()) return std::nullopt;
            return IndexTags{it->first, it->second};
        };
        return *make_rows(std::move(found), folder, tags, {});
    }
};

// Built at first use and not at program start, because the listing in the constructor looks into
// the index and needs the profile that main sets up first. Callers fetch it before their loop or
// with the timing paused, so building the trees is never timed.
Trees& trees() {
    static Trees t;
    return t;
}

void BM_DeepListing(benchmark::State& state) {
    Trees& t = trees();
    for (auto _ : state) benchmark::DoNotOptimize(Trees::listing(t.deep, true, std::numeric_limits<int>::max()).size());
    state.counters["files"] = static_cast<double>(t.rows.size());
}
BENCHMARK(BM_DeepListing)->Unit(benchmark::kMillisecond);

void BM_DeepWalkFloor(benchmark::State& state) {
    Trees& t = trees();
    // Kept outside the loop for the counter, which should match the "files" of BM_DeepListing; if
    // they differ, the two sides did not do the same work.
    size_t n = 0;
    for (auto _ : state) {
        QStringList paths;
        for (const auto& e : std::filesystem::recursive_directory_iterator(t.deep.toStdString()))
            if (!e.is_directory() && bgm::is_music_file(QString::fromStdString(e.path().filename().native())))
                paths << QString::fromStdString(e.path().native());
        n = static_cast<size_t>(paths.size());
        benchmark::DoNotOptimize(paths);
    }
    state.counters["files"] = static_cast<double>(n);
}
BENCHMARK(BM_DeepWalkFloor)->Unit(benchmark::kMillisecond);

void BM_ShallowListing(benchmark::State& state) {
    Trees& t = trees();
    for (auto _ : state) benchmark::DoNotOptimize(Trees::listing(t.flat, false, WALK_LIMIT).size());
}
BENCHMARK(BM_ShallowListing)->Unit(benchmark::kMillisecond);

void BM_ShallowFloor(benchmark::State& state) {
    Trees& t = trees();
    for (auto _ : state) {
        QStringList paths;
        for (const auto& e : std::filesystem::directory_iterator(t.flat.toStdString()))
            if (e.is_regular_file() && bgm::is_music_file(QString::fromStdString(e.path().filename().native())))
                paths << QString::fromStdString(e.path().native());
        benchmark::DoNotOptimize(paths);
    }
}
BENCHMARK(BM_ShallowFloor)->Unit(benchmark::kMillisecond);

// Picked by state.range(0). The search benchmarks are registered with DenseRange(0, 3), so a query
// added here runs only once those ranges are widened.
const char* const QUERIES[] = {"gnr", "blk sbth", "metalica", "*.mp4 love"};

// Makes new Row objects from the path, folders and text of the old ones, so a cold search gets
// rows that no earlier search has touched.
Rows fresh_rows(const Rows& from) {
    Rows out;
    out.reserve(from.size());
    for (const RowPtr& r : from) out.push_back(std::make_shared<Row>(r->path, r->dirs, *r->text()));
    return out;
}

void BM_SearchCold(benchmark::State& state) {
    const QString q = QString::fromUtf8(QUERIES[state.range(0)]);
    state.SetLabel(q.toStdString());
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Rows rows = fresh_rows(trees().rows);
        state.ResumeTiming();
        found = smart_match(rows, q, 5000).size();
        state.PauseTiming();
        // Freed while paused; otherwise the release of 50,000 rows would fall into the timed part
        // at the end of the iteration.
        rows.clear();
        state.ResumeTiming();
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchCold)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_SearchWarm(benchmark::State& state) {
    const QString q = QString::fromUtf8(QUERIES[state.range(0)]);
    state.SetLabel(q.toStdString());
    const Rows& rows = trees().rows;
    // One untimed search fills the caches. These rows are shared by all the benchmarks and stay
    // warm afterwards, which is why the cold search works on copies.
    smart_match(rows, q, 5000);
    for (auto _ : state) benchmark::DoNotOptimize(smart_match(rows, q, 5000).size());
}
BENCHMARK(BM_SearchWarm)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_SearchFloor(benchmark::State& state) {
    const QStringList words =
        QString::fromUtf8(QUERIES[state.range(0)]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    state.SetLabel(words.join(QLatin1Char(' ')).toStdString());
    const Rows& rows = trees().rows;
    for (auto _ : state) {
        size_t hits = 0;
        for (const RowPtr& r : rows) {
            const RowTextPtr t = r->text();
            bool all = true;
            // The words are taken literally, so "*.mp4" is looked for with its star; the hits are
            // not comparable with the "found" of BM_SearchCold. Once a word is missing, the rest
            // are not scanned for that row.
            for (const QString& w : words) all = all && t->hay.contains(w);
            hits += all ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SearchFloor)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// ---- the song table ---------------------------------------------------------------------------

struct TableRig {
    TableRig() {
        m = std::make_unique<bgm::BackgroundMusic>(&k, QStringLiteral("mpv"), json::Json::object(), nullptr, nullptr,
                                                   QString(), [] { return false; });
        w = std::make_unique<BgmWindow>(m.get(), nullptr, [](const json::Json&) {});
        // Set before any fill, so every show_rows below runs on a table sorted by its Title
        // column.
        w->table->sortItems(1, Qt::AscendingOrder);
        // Row 21, for example, is "Black 21" by Radiohead with a length of 121.
        for (int i = 0; i < 40000; ++i) {
            RowText t;
            t.title = QString::fromUtf8(WORDS[i % 20]) + QStringLiteral(" %1").arg(i);
            t.artist = QString::fromUtf8(ARTISTS[i % 14]);
            t.len = 100.0 + i % 300;
            t.hay = t.title.toLower();
            t.tagged = true;  // no tag thread during the fills
            rows.push_back(std::make_shared<Row>(QStringLiteral("/music/%1.mp3").arg(i), QStringList{}, std::move(t)));
        }
        // Copies pointers, not rows: a text set through show also changes the same row in rows and
        // in the window's list.
        show.assign(rows.begin(), rows.begin() + SHOW_MAX);
        w->_rows = std::make_shared<const Rows>(rows);
    }
    // The order matters: the player is given a pointer to k and the window one to the player, so
    // each must be declared after what it points to.
    bgm::KaraokeView k;
    std::unique_ptr<bgm::BackgroundMusic> m;
    std::unique_ptr<BgmWindow> w;
    Rows rows, show;
};

// Kept to the end: a window must not be destroyed after the application object.
TableRig& table_rig() {
    // The first call must come after main has made the QApplication, since it creates a window.
    static TableRig* rig = new TableRig;
    return *rig;
}

void BM_ShowRows(benchmark::State& state) {
    TableRig& g = table_rig();
    for (auto _ : state) g.w->show_rows(g.rows, g.show, QString());
}
BENCHMARK(BM_ShowRows)->Unit(benchmark::kMillisecond);

void BM_ShowRowsFloor(benchmark::State& state) {
    TableRig& g = table_rig();
    QTableWidget t(0, 4);
    for (auto _ : state) {
        // Deletes the items of the previous pass, so clearing the table is part of the floor's
        // time as well.
        t.setRowCount(0);
        t.setRowCount(SHOW_MAX);
        int i = 0;
        for (const RowPtr& r : g.show) {
            const RowTextPtr x = r->text();
            t.setItem(i, 0, new QTableWidgetItem(QStringLiteral("♪")));
            t.setItem(i, 1, new QTableWidgetItem(x->title));
            t.setItem(i, 2, new QTableWidgetItem(x->artist));
            t.setItem(i, 3, new QTableWidgetItem(QString::number(x->len)));
            ++i;
        }
    }
}
BENCHMARK(BM_ShowRowsFloor)->Unit(benchmark::kMillisecond);

void BM_TagBatch(benchmark::State& state) {
    TableRig& g = table_rig();
    TagBatch batch;
    // Results name their row by path. The index runs over show here and over the floor table's
    // rows below, so TAG_BATCH must not exceed SHOW_MAX.
    for (int i = 0; i < TAG_BATCH; ++i)
        batch.push_back({g.show[static_cast<size_t>(i)]->path, QStringLiteral("zz %1").arg(i), QStringLiteral("Band"), 200.0});
    // Wrapped once ahead of the loop, which keeps building the batch out of the timing.
    const QVariant payload = QVariant::fromValue(batch);
    std::vector<RowText> before;
    for (int i = 0; i < TAG_BATCH; ++i) before.push_back(*g.show[static_cast<size_t>(i)]->text());
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < TAG_BATCH; ++i) g.show[static_cast<size_t>(i)]->set_text(before[static_cast<size_t>(i)]);
        g.w->show_rows(g.rows, g.show, QString());
        state.ResumeTiming();
        // The generation is read at the call, after show_rows, so the batch carries the number
        // current at that moment.
        g.w->on_tagged(g.w->browse().gen.load(), payload);
    }
}
BENCHMARK(BM_TagBatch)->Unit(benchmark::kMillisecond);

// The floor: the same 360 texts set on a plain table that does not sort.
void BM_TagBatchFloor(benchmark::State& state) {
    QTableWidget t(SHOW_MAX, 4);
    // Every cell needs an item first, as item() returns null for an empty cell.
    for (int r = 0; r < SHOW_MAX; ++r)
        for (int c = 0; c < 4; ++c) t.setItem(r, c, new QTableWidgetItem(QStringLiteral("x")));
    for (auto _ : state) {
        for (int r = 0; r < TAG_BATCH; ++r) {
            t.item(r, 1)->setText(QStringLiteral("zz %1").arg(r));
            t.item(r, 2)->setText(QStringLiteral("Band"));
            // The 200.0 seconds of the tag batch, as minutes and seconds.
            t.item(r, 3)->setText(QStringLiteral("3:20"));
        }
    }
}
BENCHMARK(BM_TagBatchFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The index look-up reads a profile of its own, never the user's.
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/velmora-bench-profile-XXXXXX"));
    // Must be set before init_paths and before the first benchmark touches the index.
    qputenv("XDG_CONFIG_HOME", profile.path().toUtf8());
    // Lets the window benchmarks run without a display. It has to come before the QApplication,
    // which picks its platform when constructed; a platform already chosen in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    config::init_paths();
    benchmark::Initialize(&argc, argv);
    // By now Qt and the benchmark library have removed the arguments they know, so a mistyped flag
    // ends the run here instead of being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
