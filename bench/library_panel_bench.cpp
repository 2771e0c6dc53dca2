// The library panel at 250,000 songs. A keystroke through the panel: the request posted to the
// "lib-search" worker, its search on the worker's copy of the song table, the result delivered
// to the window and applied to the table model and the count line; beside it the bare search on
// a connection with the same kind of copy. And a keep-view refresh applying 3,000 rows while
// restoring 500 selected songs by path, beside the same result applied without keeping the view
// and a plain copy of the 3,000 rows.

#include "bench/bench_library.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/library/search/search.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"
#include "tests/support/probes.h"

#include <memory>

using namespace velmora;

namespace {

constexpr int SONGS = 250'000;

// What a host types, letter by letter, in turn.
const char* const KEYSTROKES[] = {"l", "lo", "lov", "love", "love h", "love he", "love hea", "love heart"};

// The host window over the generated library, as start-up makes it.
struct Panel {
    std::unique_ptr<config::Settings> settings;
    std::unique_ptr<db::ShowDB> sdb;
    std::unique_ptr<show::ShowManager> show;
    std::unique_ptr<library::LibraryManager> library;
    std::unique_ptr<ui::MainWindow> window;
    int applied = 0;

    Panel() {
        const QString file = bench::library_file(SONGS);
        settings = std::make_unique<config::Settings>(bench::scratch().path() + QStringLiteral("/settings.json"));
        settings->set("crash_reports", false);
        sdb = std::make_unique<db::ShowDB>(file);
        show = std::make_unique<show::ShowManager>(*sdb);
        library = std::make_unique<library::LibraryManager>(*settings, file);
        // No players: without an mpv path the window's start would open its modal "mpv missing"
        // box from the event loop, which these runs turn, and wait there for ever.
        ui::AudienceScreens::start_players_on_open = false;
        window = std::make_unique<ui::MainWindow>(*settings, *sdb, *show, *library, QString(), QString());
        // Connected after the window's own handler: counts results already applied.
        QObject::connect(&window->library_panel(), &ui::LibraryPanel::lib_found, window.get(), [this] { ++applied; });
        type(QStringLiteral("warm up"));  // the worker's copy is made before timing
    }

    // One keystroke: the text typed, its search asked for at once, its result in the table.
    void type(const QString& text) {
        ui::MainWindow& w = *window;
        test::probe(w).widgets().library.search->setText(text);
        test::probe(w).timer_for(ui::WindowTimer::RefreshLibrary)->stop();
        const int before = applied;
        w.library_panel().refresh_library();
        while (applied == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// Made once and left for the process's end: the window must not outlive the application.
Panel& panel() {
    static Panel* p = new Panel;
    return *p;
}

void BM_KeystrokeThroughPanel(benchmark::State& state) {
    Panel& p = panel();
    size_t i = 0;
    for (auto _ : state) p.type(QString::fromUtf8(KEYSTROKES[i++ % std::size(KEYSTROKES)]));
    state.counters["rows"] = double(test::probe(*p.window).widgets().library.lib_model->rowCount());
    state.SetLabel(test::probe(*p.window).widgets().library.lbl_count->text().toStdString());
}

void BM_KeystrokeBareSearch(benchmark::State& state) {
    static std::unique_ptr<SQLite::Database> con = [] {
        auto c = db::connect(bench::library_file(SONGS));
        library::keep_search_copy(*c);
        library::search_songs(*c, QStringLiteral("warm up"), 0, false, 3000, false);
        return c;
    }();
    size_t i = 0;
    library::SearchResult r;
    for (auto _ : state) {
        r = library::search_songs(*con, QString::fromUtf8(KEYSTROKES[i++ % std::size(KEYSTROKES)]), 0, false, 3000,
                                  false);
        benchmark::DoNotOptimize(r);
    }
    state.counters["rows"] = double(r.rows.size());
}

// 3,000 rows of the library (the search's cap), the same ones each time.
const library::SearchResult& three_thousand() {
    static const library::SearchResult r = [] {
        auto c = db::connect(bench::library_file(SONGS));
        return library::search_songs_sql(*c, QStringLiteral("love"), 0, false, 3000, false);
    }();
    return r;
}

void BM_KeepViewApply3000Restore500(benchmark::State& state) {
    ui::MainWindow& w = *panel().window;
    const library::SearchResult& r = three_thousand();
    test::probe(w).widgets().library.search->setText(QStringLiteral("love"));
    test::probe(w).timer_for(ui::WindowTimer::RefreshLibrary)->stop();
    test::probe(w).widgets().library.lib_model->set_rows(r.rows);
    for (auto _ : state) {
        state.PauseTiming();
        QItemSelection pick;
        for (int row = 0; row < 3000; row += 6) pick.select(test::probe(w).widgets().library.lib_model->index(row, 0), test::probe(w).widgets().library.lib_model->index(row, 0));
        test::probe(w).widgets().library.lib_view->selectionModel()->select(pick, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        state.ResumeTiming();
        w.library_panel().show_library(r.total, r.rows, r.fuzzy, QStringLiteral("love"), false, true);
    }
    state.counters["selected"] = double(test::probe(w).widgets().library.lib_view->selectionModel()->selectedRows().size());
}

void BM_Apply3000NoKeep(benchmark::State& state) {
    ui::MainWindow& w = *panel().window;
    const library::SearchResult& r = three_thousand();
    ui::LibraryPanel& lib = w.library_panel();
    for (auto _ : state) lib.show_library(r.total, r.rows, r.fuzzy, QStringLiteral("love"), false, false);
}

void BM_PlainCopy3000(benchmark::State& state) {
    const library::SearchResult& r = three_thousand();
    for (auto _ : state) {
        QList<library::SongRow> copy = r.rows;
        copy.detach();
        benchmark::DoNotOptimize(copy.data());
    }
}

}  // namespace

BENCHMARK(BM_KeystrokeThroughPanel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KeystrokeBareSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KeepViewApply3000Restore500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Apply3000NoKeep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy3000)->Unit(benchmark::kMillisecond);

VELMORA_GUI_BENCHMARK_MAIN();
