// The Requests Inbox's list rebuild on the GUI thread: refresh with 500 waiting requests (one
// in ten a duet, one in five from a linked phone), 10,000 saved singers and 20 in tonight's
// rotation, every request already matched; beside it the floor: one read of the same waiting
// requests filling the same kind of table with fixed texts.

#include "bench/bench_library.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/requests/tables.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/requests_inbox/requests_dialog.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bench/gui_bench_main.h"

#include <memory>
#include <random>

using namespace velmora;

namespace {

constexpr int SINGERS = 10'000;
constexpr int REQUESTS = 500;
constexpr int TONIGHT = 20;

QString person(std::mt19937& rng) {
    const auto pick = [&rng](const auto& list) {
        return QString::fromLatin1(list[rng() % std::size(list)]);
    };
    QString first = pick(bench::FIRST_NAMES);
    first[0] = first[0].toUpper();
    QString last = pick(bench::LAST_NAMES);
    last[0] = last[0].toUpper();
    return first + QLatin1Char(' ') + last;
}

struct Inbox {
    std::unique_ptr<config::Settings> settings;
    std::unique_ptr<db::ShowDB> sdb;
    std::unique_ptr<show::ShowManager> show;
    std::unique_ptr<library::LibraryManager> library;
    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<ui::requests_inbox::RequestsDialog> dialog;

    Inbox() {
        const QString file = bench::scratch().path() + QStringLiteral("/inbox.db");
        QFile::remove(file);
        db::init_db(file);
        settings = std::make_unique<config::Settings>(bench::scratch().path() + QStringLiteral("/inbox.json"));
        settings->set("crash_reports", false);
        settings->set("requests_url", "https://docs.google.com/spreadsheets/d/e/X/pubhtml");
        sdb = std::make_unique<db::ShowDB>(file);
        show = std::make_unique<show::ShowManager>(*sdb);
        SQLite::Database& con = sdb->con();
        std::mt19937 rng(61);
        {
            db::Transaction tx(con);
            for (int i = 0; i < SINGERS; ++i)
                db::exec(con, "INSERT OR IGNORE INTO singers (name) VALUES (?)",
                         person(rng) + QLatin1Char(' ') + QString::number(i));
            tx.commit();
        }
        for (int i = 0; i < TONIGHT; ++i) show->add_singer(person(rng));
        requests::ensure_table(con);
        {
            db::Transaction tx(con);
            for (int i = 0; i < REQUESTS; ++i) {
                QString name = person(rng);
                if (i % 10 == 0) name += QStringLiteral(" & ") + person(rng);
                const QString phone = i % 5 == 1 ? QStringLiteral("phone-%1").arg(i) : QString();
                if (!phone.isEmpty())
                    db::exec(con, "INSERT INTO phone_links (phone, singer_id, linked_at, pushed) VALUES (?, ?, 0, 1)",
                             phone, qint64(1 + rng() % SINGERS));
                db::exec(con,
                         "INSERT INTO form_requests (ts, raw, name, query, note, status, got_at, phone) "
                         "VALUES (?, ?, ?, ?, ?, 'new', 0, ?)",
                         QStringLiteral("3/14/2025 21:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                         name + QStringLiteral(" - love heart"), name, QStringLiteral("love heart"),
                         i % 7 == 0 ? QStringLiteral("down 1 key") : QString(), phone);
            }
            tx.commit();
        }
        library = std::make_unique<library::LibraryManager>(*settings, file);
        // No players: without an mpv path the window's start would open its modal "mpv missing"
        // box from the event loop, which these runs turn, and wait there for ever.
        ui::AudienceScreens::start_players_on_open = false;
        window = std::make_unique<ui::MainWindow>(*settings, *sdb, *show, *library, QString(), QString());
        dialog = std::make_unique<ui::requests_inbox::RequestsDialog>(window.get());
        // Every request answered and the answers' rebuild done before timing.
        while (!dialog->_looking.isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

// Made once and left for the process's end: the window must not outlive the application (a
// static destroyed after main's end ends the run with a crash).
Inbox& inbox() {
    static Inbox* box = new Inbox;
    return *box;
}

void BM_InboxRefresh(benchmark::State& state) {
    Inbox& box = inbox();
    for (auto _ : state) box.dialog->refresh();
    state.counters["rows"] = double(box.dialog->table->rowCount());
}
BENCHMARK(BM_InboxRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: the same read and a table of the same shape filled with fixed texts.
void BM_FillTableFromPending(benchmark::State& state) {
    Inbox& box = inbox();
    QTableWidget table(0, 5);
    for (auto _ : state) {
        const QList<requests::RequestRow> rows = requests::pending(box.sdb->con());
        table.setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            auto* first = new QTableWidgetItem(QStringLiteral("9:05 PM"));
            first->setData(Qt::UserRole, rows[i].id);
            table.setItem(i, 0, first);
            table.setItem(i, 1, new QTableWidgetItem(QStringLiteral("Singer")));
            table.setItem(i, 2, new QTableWidgetItem(QStringLiteral("They asked for")));
            table.setItem(i, 3, new QTableWidgetItem(QStringLiteral("Artist - Title")));
            table.setItem(i, 4, new QTableWidgetItem(QStringLiteral("Note")));
        }
    }
    state.counters["rows"] = double(table.rowCount());
}
BENCHMARK(BM_FillTableFromPending)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN()
