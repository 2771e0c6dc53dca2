// The phone-request sync's record, built on the GUI thread every 5 s: 200 singers in the
// rotation with queued songs and 2,000 linked phones of 2,000 saved singers, nothing changed
// since the last sync (every link sent, every history signature stored). Beside it, the floor:
// the same statements run bare through SQLiteCpp.

#include "tests/support/show_db.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/requests/tables.h"
#include "velmora/show/manager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

// Together these give 10,000 history rows, 2,000 links, 200 rotation rows and, at two songs each,
// 400 queue rows.
constexpr int SINGERS = 2000;
constexpr int ROTATION = 200;
constexpr int HISTORY_PER_SINGER = 5;

// The smallest host that LiveRequests can run against: real settings, show and database, no
// playback engine, and empty status, badge and inbox calls, so no interface work enters the
// timing.
class Window : public phone_requests::LiveHost {
public:
    Window(const QString& settings_path, db::ShowDB& db) : settings(settings_path), sdb(db), show(db) {}
    config::Settings& live_settings() override { return settings; }
    show::ShowManager& live_show() override { return show; }
    db::ShowDB& live_db() override { return sdb; }
    const playback::PlaybackEngine* live_engine() const override { return nullptr; }
    void live_status(const QString&) override {}
    void live_update_badge() override {}
    void live_refresh_inbox() override {}

    config::Settings settings;
    // Held by reference, so the ShowDB must outlive this object.
    db::ShowDB& sdb;
    show::ShowManager show;
};

// Members are destroyed in reverse order: the requests object, its host, the database, then the
// directory. Each one goes before what it refers to, so keep this order when adding members.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::ShowDB> sdb;
    std::unique_ptr<Window> win;
    std::unique_ptr<phone_requests::LiveRequests> lr;

    Fixture() {
        const QString path = dir.filePath(QStringLiteral("show.db"));
        {
            // The seeding connection lives in its own block, so it is closed, with everything
            // committed, before ShowDB opens the same file.
            auto con = test::open_show_db(path);
            requests::ensure_table(*con);
            // One transaction covers all the seeding; without it SQLite would commit every insert
            // on its own.
            SQLite::Transaction tx(*con);
            for (int s = 0; s < SINGERS; ++s) {
                const qint64 id = test::add_singer(*con, QStringLiteral("Singer %1").arg(s));
                for (int h = 0; h < HISTORY_PER_SINGER; ++h) {
                    test::HistoryRow r;
                    r.singer_id = id;
                    r.artist = QStringLiteral("Artist %1").arg(h);
                    // The step of 7 exceeds the 5 titles a singer has, so no two singers share a
                    // title: singer 3 has 21 to 25 and singer 4 starts at 28.
                    r.title = QStringLiteral("Title %1").arg(s * 7 + h);
                    // The minute runs from 10 to 59 and the day from 1 to 5, so the text needs no
                    // padding and sorts by time. A singer's latest entry is the one with the
                    // highest h.
                    r.sung_at = QStringLiteral("2026-03-0%1 21:%2:00").arg(1 + h).arg(10 + s % 50);
                    test::add_history(*con, r);
                }
                // Links are stored with pushed already 1, so the floor's query for pushed=0 finds
                // none.
                SQLite::Statement link(*con, "INSERT INTO phone_links(phone, singer_id, linked_at, pushed) VALUES (?,?,0,1)");
                link.bind(1, QStringLiteral("phone-%1").arg(s).toStdString());
                link.bind(2, static_cast<int64_t>(id));
                link.exec();
                // The first 200 singers alone enter the rotation, in the order they were added;
                // the others have just a link and history.
                if (s < ROTATION) {
                    SQLite::Statement rot(*con, "INSERT INTO rotation(singer_id, pos) VALUES (?,?)");
                    rot.bind(1, static_cast<int64_t>(id));
                    rot.bind(2, s);
                    rot.exec();
                    for (int q = 0; q < 2; ++q) {
                        SQLite::Statement queue(*con, "INSERT INTO queue(singer_id, path, duration, pos) VALUES (?,?,?,?)");
                        queue.bind(1, static_cast<int64_t>(id));
                        queue.bind(2, QStringLiteral("/k/%1-%2.cdg").arg(s).arg(q).toStdString());
                        queue.bind(3, 180.0 + q);
                        queue.bind(4, q);
                        queue.exec();
                    }
                }
            }
            tx.commit();
        }
        sdb = std::make_unique<db::ShowDB>(path);
        win = std::make_unique<Window>(dir.filePath(QStringLiteral("settings.json")), *sdb);
        // Set before LiveRequests is made, so the values are in place whenever it reads them.
        win->settings.set("live_requests", true);
        win->settings.set("songbook_enabled", true);
        win->settings.set("songbook_slug", "bench-bar");
        lr = std::make_unique<phone_requests::LiveRequests>(*win);
        // Every history goes out once, ten a sync; after that nothing has changed.
        for (;;) {
            const json::Json p = lr->payload_json(true);
            // No "_mark" means nothing is left to acknowledge. At ten histories a sync, 2,000
            // singers take about 200 rounds.
            if (!p.contains("_mark")) break;
            // This refers into p, so p has to stay alive until the mark call below is done.
            const json::Json& m = p["_mark"];
            lr->mark_phone_updates(m["phones"], m["sigs"], m["unlinks"]);
        }
    }
};

// Built on the first call and shared, so both benchmarks measure the same file in the same settled
// state.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Payload(benchmark::State& state) {
    // Fetched before the loop, which keeps the seeding and the first syncs out of the timing.
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.lr->payload_json(true));
}
// The library picks the number of iterations, so each pass must find the state the last one found.
// That holds because the fixture has already acknowledged everything.
BENCHMARK(BM_Payload)->Unit(benchmark::kMillisecond);

// The statements the record needs, prepared once per sync and stepped bare.
void BM_StatementsFloor(benchmark::State& state) {
    Fixture& f = fixture();
    SQLite::Database& con = f.sdb->con();
    for (auto _ : state) {
        // Adds up values of different kinds just so that each one read is used. The queue alone
        // gives 200 * (180 + 181) = 72,200.
        qint64 n = 0;
        // Prepared inside the loop, so the floor includes the cost of preparing once per sync; the
        // statements with a parameter are then reused for each singer.
        SQLite::Statement rotation(con, "SELECT singer_id FROM rotation ORDER BY pos");
        SQLite::Statement queue(con, "SELECT * FROM queue WHERE singer_id=? ORDER BY pos, id");
        SQLite::Statement name(con, "SELECT name FROM singers WHERE id=?");
        while (rotation.executeStep()) {
            const int64_t sid = rotation.getColumn(0).getInt64();
            // SQLite refuses to bind to a statement that has been stepped and not reset, so the
            // reset has to come first.
            queue.reset();
            queue.bind(1, sid);
            while (queue.executeStep()) n += queue.getColumn("duration").getInt();
            name.reset();
            name.bind(1, sid);
            if (name.executeStep()) n += qint64(QString::fromUtf8(name.getColumn(0).getText()).size());
        }
        SQLite::Statement links(con, "SELECT phone, singer_id FROM phone_links WHERE pushed=0 LIMIT 50");
        while (links.executeStep()) ++n;
        // DISTINCT keeps a singer with several phones from being looked up twice. Here each has
        // one phone, so the loop below runs 2,000 times with three lookups each, 6,000 against the
        // 400 of the rotation loop.
        SQLite::Statement linked(con, "SELECT DISTINCT singer_id FROM phone_links");
        SQLite::Statement count(con, "SELECT COUNT(*), MAX(sung_at) FROM history WHERE singer_id=?");
        SQLite::Statement sig(con, "SELECT sig FROM phone_history_sent WHERE singer_id=?");
        while (linked.executeStep()) {
            const int64_t sid = linked.getColumn(0).getInt64();
            count.reset();
            count.bind(1, sid);
            // An aggregate without GROUP BY returns a row even for a singer with no history, with
            // a count of 0 and a null MAX. Here the count is 5.
            if (count.executeStep()) n += count.getColumn(0).getInt64();
            name.reset();
            name.bind(1, sid);
            if (name.executeStep()) n += qint64(QString::fromUtf8(name.getColumn(0).getText()).size());
            sig.reset();
            sig.bind(1, sid);
            if (sig.executeStep()) n += qint64(QString::fromUtf8(sig.getColumn(0).getText()).size());
        }
        // Nothing was unlinked in the fixture, so this measures a query that returns no rows.
        SQLite::Statement unlinks(con, "SELECT phone FROM phone_unlinks LIMIT 50");
        while (unlinks.executeStep()) ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_StatementsFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Made before the benchmarks run, so the fixture's Qt objects, built on first use, come into
    // being after the application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
