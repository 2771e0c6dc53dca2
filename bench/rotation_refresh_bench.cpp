// The rotation and queue redraw of a busy night: 60 singers with 4 queued songs each and
// 100,000 history rows. One refresh_rotation plus refresh_queue of the real host window, beside
// a floor that runs the same reads of the show database (the rotation, the next singer, the wait
// list, each singer's name, queue count and songs sung tonight, the saved names, the selected
// singer's queue) without widgets or texts.

#include "bench/bench_library.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/show/show_refresh.h"

#include <QDateTime>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"
#include "tests/support/probes.h"

#include <memory>
#include <random>

using namespace velmora;

namespace {

constexpr int SINGERS = 60;
constexpr int SONGS_EACH = 4;
constexpr int HISTORY = 100'000;

// The night in its show database, and the host window over it, as start-up makes them.
struct Night {
    std::unique_ptr<config::Settings> settings;
    std::unique_ptr<db::ShowDB> sdb;
    std::unique_ptr<show::ShowManager> show;
    std::unique_ptr<library::LibraryManager> library;
    std::unique_ptr<ui::MainWindow> window;
    QList<qint64> ids;

    Night() {
        const QString file = bench::scratch().path() + QStringLiteral("/rotation.db");
        db::init_db(file);
        settings = std::make_unique<config::Settings>(bench::scratch().path() + QStringLiteral("/settings.json"));
        settings->set("crash_reports", false);
        sdb = std::make_unique<db::ShowDB>(file);
        show = std::make_unique<show::ShowManager>(*sdb);
        for (int s = 0; s < SINGERS; ++s) {
            const qint64 sid = *show->add_singer(QStringLiteral("Singer %1").arg(s));
            ids << sid;
            for (int k = 0; k < SONGS_EACH; ++k) {
                db::SongRecord song;
                song.path = QStringLiteral("/k/%1-%2.zip").arg(s).arg(k);
                song.artist = QStringLiteral("Artist %1").arg(k);
                song.title = QStringLiteral("Title %1").arg(s * SONGS_EACH + k);
                song.duration = 150.0 + (s * 7 + k * 13) % 200;
                show->add_song(sid, song);
            }
        }
        fill_history(file);
        library = std::make_unique<library::LibraryManager>(*settings, file);
        // No players: without an mpv path the window's start would open its modal "mpv missing"
        // box from the event loop, which these runs turn, and wait there for ever.
        ui::AudienceScreens::start_players_on_open = false;
        window = std::make_unique<ui::MainWindow>(*settings, *sdb, *show, *library, QString(), QString());
        window->selection().select(ids[SINGERS / 2]);
        // Something on stage and someone on break, as in a show under way.
        show->start_item(sdb->queue(ids[0]).first().id);
        show->set_away(ids[7], true);
        test::probe(*window).refresher().refresh_all();
    }

    // History over the last two years, a few hundred of the rows tonight; the saved singers are
    // far more than tonight's rotation.
    void fill_history(const QString& file) {
        auto con = db::connect(file);
        SQLite::Transaction tx(*con);
        SQLite::Statement add_singer(*con, "INSERT INTO singers(name) VALUES (?)");
        QList<qint64> regulars = ids;
        for (int i = 0; i < 2000; ++i) {
            add_singer.bind(1, QStringLiteral("Regular %1").arg(i).toStdString());
            add_singer.exec();
            add_singer.reset();
            regulars << con->getLastInsertRowid();
        }
        SQLite::Statement add(*con,
                              "INSERT INTO history(singer_id, path, artist, title, discid, key, tempo, sung_at) "
                              "VALUES (?,?,?,?,?,0,100,?)");
        std::mt19937 rng(39);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < HISTORY; ++i) {
            const bool tonight = i % 250 == 0;
            const qint64 sid = tonight ? ids[i / 250 % SINGERS] : regulars[rng() % regulars.size()];
            const QDateTime when = tonight ? now : now.addSecs(-qint64(3600 * 24) - qint64(rng() % (3600 * 24 * 730)));
            add.bind(1, static_cast<int64_t>(sid));
            add.bind(2, QStringLiteral("/k/h%1.zip").arg(i % 30000).toStdString());
            add.bind(3, QStringLiteral("Artist %1").arg(i % 900).toStdString());
            add.bind(4, QStringLiteral("Title %1").arg(i % 30000).toStdString());
            add.bind(5, QStringLiteral("SC%1").arg(i % 30000).toStdString());
            add.bind(6, db::stored_time(when).toStdString());
            add.exec();
            add.reset();
        }
        tx.commit();
    }
};

// Made once and left for the process's end: the window must not outlive the application.
Night& night() {
    static Night* n = new Night;
    return *n;
}

void BM_RefreshRotationAndQueue(benchmark::State& state) {
    Night& n = night();
    for (auto _ : state) {
        test::probe(*n.window).rotation_control().refresh_rotation();
        test::probe(*n.window).queue_control().refresh_queue();
    }
    state.counters["rows"] = double(test::probe(*n.window).widgets().rotation.rotation_list->count() + test::probe(*n.window).widgets().queue.queue_list->count());
}

// The same reads of the show database, nothing drawn.
void BM_FloorSameReads(benchmark::State& state) {
    Night& n = night();
    const qint64 selected = *n.window->selection().singer();
    for (auto _ : state) {
        const QList<qint64> rotation = n.show->rotation();
        benchmark::DoNotOptimize(n.show->upcoming(1, false));
        benchmark::DoNotOptimize(n.show->wait_list(0.0, 75.0));
        qint64 sum = 0;
        for (qint64 sid : rotation) {
            benchmark::DoNotOptimize(n.sdb->singer_name(sid));
            sum += n.sdb->queue_count(sid) + n.sdb->sung_tonight(sid, n.show->night_started());
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(n.sdb->singer_names());
        benchmark::DoNotOptimize(n.sdb->singer_name(selected));
        benchmark::DoNotOptimize(n.sdb->queue(selected));
    }
}

}  // namespace

BENCHMARK(BM_RefreshRotationAndQueue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorSameReads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

VELMORA_GUI_BENCHMARK_MAIN();
