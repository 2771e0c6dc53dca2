// The library panel of a real host window over a real show database: the table's cells and drag
// data, search while typing on the "lib-search" worker, the forgiving retry, the sort header,
// keep-view refreshes (selection, scroll place, drags), the columns, queueing by double-click
// and by the table's menu.

#include "tests/support/probes.h"
#include "tests/support/host_context.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/show_concerns.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/library/manager.h"
#include "tests/support/profile.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/host_logic_library.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/main_window/show_selection.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QBrush>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include <SQLiteCpp/Database.h>

#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::LibFound;
using velmora::ui::MainWindow;

namespace {

test::Song song(const QString& artist, const QString& title, const QString& path, std::optional<double> d = 200.0) {
    test::Song s;
    s.artist = artist;
    s.title = title;
    s.path = path;
    s.duration = d;
    return s;
}

// The host window's own database file, written through a connection of the test.
std::unique_ptr<SQLite::Database> songs_db(test::HostWindow& host) {
    return db::connect(host.folder() + QStringLiteral("/velmorahost.db"));
}

QStringList artists(MainWindow& w) {
    QStringList out;
    for (const library::SongRow& r : test::probe(w).widgets().library.lib_model->rows()) out << r.artist;
    return out;
}

QStringList selected_paths(MainWindow& w) {
    QStringList out;
    for (const db::SongRecord& s : w.library_panel().selected_songs()) out << s.path;
    return out;
}

void select_rows(MainWindow& w, const QList<int>& rows) {
    for (int r : rows)
        test::probe(w).widgets().library.lib_view->selectionModel()->select(test::probe(w).widgets().library.lib_model->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Searches the current text afresh and waits for its result in the table.
bool refreshed(MainWindow& w, const QString& count) {
    w.library_panel().refresh_library();
    return test::wait_until([&] { return test::probe(w).widgets().library.lbl_count->text() == count; });
}

QStringList queued_titles(test::HostWindow& host, qint64 sid) {
    QStringList out;
    for (const db::QueueRow& q : host.db().queue(sid)) out << q.title;
    return out;
}

}  // namespace

TEST(LibraryPanel, CellsRolesAndDragData) {
    test::HostWindow host(QByteArray(R"({"long_song_seconds": 300})"));
    MainWindow& w = host.window();
    // The first search, made while the window was built, lands before the test fills the model.
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().library.lbl_count->text() == QStringLiteral("0 songs found"); }));
    json::Json colours = w.theme();
    colours["long_song"] = "#112233";
    test::probe(w).set_theme(colours);
    ui::LibraryModel& m = *test::probe(w).widgets().library.lib_model;
    QList<library::SongRow> rows;
    const std::tuple<const char*, const char*, std::optional<double>> cells[] = {
        {"/k/a.cdg", ".cdg", 300.0}, {"/k/b.zip", ".zip", 300.4}, {"/k/c.mp4", ".mp4", std::nullopt},
        {"/k/d.CDG", ".CDG", 0.0},   {"/k/e", "", 215.4},
    };
    for (const auto& [path, ext, d] : cells) {
        library::SongRow r;
        r.path = QString::fromUtf8(path);
        r.artist = QStringLiteral("Art ") + r.path.right(5);
        r.title = QStringLiteral("T");
        r.ext = QString::fromUtf8(ext);
        r.duration = d;
        rows << r;
    }
    m.set_rows(rows);
    ASSERT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
    EXPECT_EQ(m.columnCount(m.index(0, 0)), 6);
    const QStringList lengths = {"5:00", "5:00", "", "", "3:35"};
    const QStringList types = {"mp3+g", "mp3+g", "mp4", "CDG", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.data(m.index(i, 4)).toString(), lengths[i]) << i;
        EXPECT_EQ(m.data(m.index(i, 5)).toString(), types[i]) << i;
        EXPECT_EQ(m.data(m.index(i, 2), Qt::ToolTipRole).toString(), rows[i].path);
    }
    // Only a length strictly over the setting is coloured; the text shows whole seconds.
    EXPECT_FALSE(m.data(m.index(0, 4), Qt::ForegroundRole).isValid());
    EXPECT_EQ(m.data(m.index(1, 4), Qt::ForegroundRole).value<QBrush>().color(), QColor("#112233"));
    EXPECT_FALSE(m.data(m.index(1, 1), Qt::ForegroundRole).isValid());
    // The threshold is read at each call: at 0 every known length is coloured, no length never.
    host.settings().set("long_song_seconds", 0);
    EXPECT_TRUE(m.data(m.index(4, 4), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(m.data(m.index(2, 4), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(m.data(m.index(3, 4), Qt::ForegroundRole).isValid());

    // Stale and invalid indexes give nothing; headers only horizontally.
    ui::LibraryModel bigger(test::probe(w).app_settings(), w.theme());
    bigger.set_rows(rows + rows);
    const QModelIndex stale = bigger.index(9, 0);
    EXPECT_FALSE(m.data(stale).isValid());
    EXPECT_FALSE(m.data(stale, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(m.data(QModelIndex(), Qt::ToolTipRole).isValid());
    EXPECT_EQ(m.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Length"));
    EXPECT_FALSE(m.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(m.flags(m.index(0, 0)) & (Qt::ItemIsEditable | Qt::ItemIsDropEnabled));
    EXPECT_FALSE(m.flags(QModelIndex()) & Qt::ItemIsDragEnabled);

    // Cells of row 4, row 1 and row 4 again, and a stale row: two songs, table order.
    std::unique_ptr<QMimeData> md(m.mimeData({m.index(4, 0), m.index(1, 3), m.index(4, 1), stale}));
    EXPECT_EQ(m.mimeTypes(), QStringList{ui::SONG_MIME});
    EXPECT_EQ(md->data(ui::SONG_MIME),
              QByteArray(R"([{"path": "/k/b.zip", "artist": "Art b.zip", "title": "T", "discid": "", "duration": 300.4}, )"
                         R"({"path": "/k/e", "artist": "Art /k/e", "title": "T", "discid": "", "duration": 215.4}])"));
    EXPECT_EQ(md->text(), QStringLiteral("Art b.zip - T\nArt /k/e - T"));

    m.set_rows({});
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Type"));
}

TEST(LibraryPanel, TypingSearchesOnceOnTheWorker) {
    test::HostWindow host;
    MainWindow& w = host.window();
    test::insert_songs(*songs_db(host), {song("The Beatles", "Yesterday", "/k/y.zip"),
                                         song("Abba", "Waterloo", "/k/w.zip"), song("Queen", "Bohemian Rhapsody", "/k/b.mp4")});
    ASSERT_TRUE(refreshed(w, QStringLiteral("3 songs found")));
    ASSERT_TRUE(test::probe(w.library_panel()).lib_search());
    EXPECT_TRUE(test::probe(w).widgets().library.btn_wanted->isHidden());

    int results = 0;
    QObject::connect(&w.library_panel(), &ui::LibraryPanel::lib_found, &w, [&] { ++results; });
    const int searched = test::probe(*test::probe(w.library_panel()).lib_search()).searched();
    const int gen = test::probe(w.library_panel()).lib_gen();
    QTest::keyClicks(test::probe(w).widgets().library.search, QStringLiteral("yester"));
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().library.lbl_count->text() == QStringLiteral("1 song found"); }));
    EXPECT_EQ(artists(w), QStringList{"The Beatles"});
    // Six keystrokes inside the pause: one search, one result.
    EXPECT_EQ(test::probe(*test::probe(w.library_panel()).lib_search()).searched(), searched + 1);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(test::probe(w.library_panel()).lib_gen(), gen + 1);

    // A result of an older generation is dropped; the current one is shown.
    library::SongRow r;
    r.path = QStringLiteral("/k/zz.zip");
    r.artist = QStringLiteral("Stale");
    LibFound p{library::SearchResult{1, {r}, false}, QStringLiteral("yester"), false, false};
    w.library_panel().on_lib_found(test::probe(w.library_panel()).lib_gen() - 1, p);
    EXPECT_EQ(artists(w), QStringList{"The Beatles"});
    w.library_panel().on_lib_found(test::probe(w.library_panel()).lib_gen(), p);
    EXPECT_EQ(artists(w), QStringList{"Stale"});
    // A failed worker search (no result) is searched again here, with the payload's text.
    p.result.reset();
    p.text = QStringLiteral("waterloo");
    w.library_panel().on_lib_found(test::probe(w.library_panel()).lib_gen(), p);
    EXPECT_EQ(artists(w), QStringList{"Abba"});

    // The sort header searches again: titles descending.
    test::probe(w).widgets().library.search->clear();
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().library.lbl_count->text() == QStringLiteral("3 songs found"); }));
    test::probe(w).widgets().library.lib_view->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    ASSERT_TRUE(test::wait_until([&] { return artists(w) == QStringList{"The Beatles", "Abba", "Queen"}; }));
}

TEST(LibraryPanel, WorkerSkipsOvertakenRequests) {
    const QString file = test::make_temp_dir(QStringLiteral("lib-search")) + QStringLiteral("/show.db");
    test::insert_songs(*test::make_song_db(file), {song("Abba", "Waterloo", "/k/w.zip")});
    std::atomic<int> gen{2};
    ui::LibrarySearch worker(file, gen);
    QList<int> got;
    QObject::connect(&worker, &ui::LibrarySearch::found, &worker,
                     [&](int g, const LibFound& f) {
                         got << g;
                         EXPECT_TRUE(f.keep_view);
                         ASSERT_TRUE(f.result);
                         EXPECT_EQ(f.result->total, 1);
                     },
                     Qt::QueuedConnection);
    worker.post({1, QStringLiteral("abba"), 0, false, false, true});
    worker.post({2, QStringLiteral("abba"), 0, false, false, true});
    ASSERT_TRUE(test::wait_until([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QList<int>{2});
    EXPECT_EQ(worker.skipped(), 1);
    EXPECT_EQ(test::probe(worker).searched(), 1);
}

TEST(LibraryPanel, ExactMissRetriesForgivinglyOnce) {
    test::HostWindow host;
    MainWindow& w = host.window();
    test::insert_songs(*songs_db(host), {song("The Beatles", "Yesterday", "/k/y.zip"), song("Abba", "Waterloo", "/k/w.zip")});
    ASSERT_TRUE(refreshed(w, QStringLiteral("2 songs found")));
    QList<bool> forgiving;
    QObject::connect(&w.library_panel(), &ui::LibraryPanel::lib_found, &w,
                     [&](int, const LibFound& f) { forgiving << f.fuzzy_ok; });

    test::probe(w).widgets().library.search->setText(QStringLiteral("waterlo0"));
    ASSERT_TRUE(test::wait_until([&] { return !forgiving.isEmpty(); }));
    EXPECT_EQ(test::probe(w).widgets().library.lbl_count->text(), QStringLiteral("0 songs found"));
    EXPECT_FALSE(test::probe(w).widgets().library.btn_wanted->isHidden());
    EXPECT_TRUE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryFuzzy)->isActive());
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().library.lbl_count->text() == QStringLiteral("No exact match - 1 close match"); }));
    EXPECT_EQ(forgiving, (QList<bool>{false, true}));
    EXPECT_EQ(artists(w), QStringList{"Abba"});
    EXPECT_FALSE(test::probe(w).widgets().library.btn_wanted->isHidden());

    // A forgiving miss starts nothing more.
    forgiving.clear();
    test::probe(w).widgets().library.search->setText(QStringLiteral("qqxzzv"));
    ASSERT_TRUE(test::wait_until([&] { return forgiving.size() == 2; }));
    EXPECT_EQ(forgiving, (QList<bool>{false, true}));
    EXPECT_EQ(test::probe(w).widgets().library.lbl_count->text(), QStringLiteral("0 songs found"));
    EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryFuzzy)->isActive());

    // Typing again inside the 450 ms stops the retry of the older text.
    forgiving.clear();
    test::probe(w).widgets().library.search->setText(QStringLiteral("qqxzzw"));
    ASSERT_TRUE(test::wait_until([&] { return forgiving.size() == 1; }));
    ASSERT_TRUE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryFuzzy)->isActive());
    test::probe(w).widgets().library.search->setText(QStringLiteral("yesterday"));
    EXPECT_FALSE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryFuzzy)->isActive());
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().library.lbl_count->text() == QStringLiteral("1 song found"); }));
    EXPECT_EQ(forgiving, (QList<bool>{false, false}));
    EXPECT_TRUE(test::probe(w).widgets().library.btn_wanted->isHidden());
}

TEST(LibraryPanel, KeepViewRefreshKeepsSelectionAndScroll) {
    test::HostWindow host;
    MainWindow& w = host.window();
    w.resize(1400, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QList<test::Song> many;
    for (int i = 0; i < 120; ++i)
        many << song(QStringLiteral("Artist %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Song"),
                     QStringLiteral("/k/%1.zip").arg(i, 3, 10, QLatin1Char('0')));
    auto con = songs_db(host);
    test::insert_songs(*con, many);
    ASSERT_TRUE(refreshed(w, QStringLiteral("120 songs found")));
    // The count shows at once; the table lays out its new rows a turn later, and only then can
    // it be scrolled.
    QScrollBar* bar = test::probe(w).widgets().library.lib_view->verticalScrollBar();
    ASSERT_TRUE(test::wait_until([&] { return bar->maximum() >= 30; }));
    select_rows(w, {10, 20, 60});
    bar->setValue(30);
    ASSERT_EQ(bar->value(), 30);

    // The library changes: one selected song goes, a new one sorts first.
    con->exec("DELETE FROM songs WHERE path = '/k/020.zip'");
    test::insert_songs(*con, {song("AAA First", "New", "/k/new.zip")});
    const int gen = test::probe(w.library_panel()).lib_gen();
    w.library_panel().library_changed();
    ASSERT_TRUE(test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->isActive());
    w.library_panel().library_changed();  // a burst of changes: one refresh
    test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->stop();
    w.library_panel().refresh_library(true);
    // The refresh went to the worker: the table changes only once the event loop delivers it.
    EXPECT_EQ(artists(w).value(0), QStringLiteral("Artist 000"));
    ASSERT_TRUE(test::wait_until([&] { return artists(w).value(0) == QStringLiteral("AAA First"); }));
    EXPECT_EQ(test::probe(w.library_panel()).lib_gen(), gen);
    EXPECT_EQ(selected_paths(w), (QStringList{"/k/010.zip", "/k/060.zip"}));
    EXPECT_EQ(bar->value(), 30);
    EXPECT_EQ(test::probe(w).widgets().library.lbl_count->text(), QStringLiteral("120 songs found"));
    EXPECT_TRUE(test::probe(w).widgets().library.lib_view->selectionModel()->isRowSelected(11, QModelIndex()));
}

TEST(LibraryPanel, KeepViewRefreshWaitsOutADrag) {
    test::HostWindow host;
    MainWindow& w = host.window();
    w.resize(1400, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto con = songs_db(host);
    test::insert_songs(*con, {song("Bee", "One", "/k/1.zip"), song("Cee", "Two", "/k/2.zip")});
    ASSERT_TRUE(refreshed(w, QStringLiteral("2 songs found")));
    select_rows(w, {0});

    // The host presses on the selected song and starts moving it out of the table.
    QWidget* vp = test::probe(w).widgets().library.lib_view->viewport();
    const QPoint at = test::probe(w).widgets().library.lib_view->visualRect(test::probe(w).widgets().library.lib_model->index(0, 0)).center();
    auto mouse = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, pos, vp->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPoint(0, 2), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(test::probe(w).widgets().library.lib_view->dragging());

    // A library change arrives meanwhile: its refresh leaves the table alone and comes again.
    test::insert_songs(*con, {song("Aye", "Zero", "/k/0.zip")});
    const int searched = test::probe(*test::probe(w.library_panel()).lib_search()).searched();
    w.library_panel().refresh_library(true);
    ASSERT_TRUE(test::wait_until([&] {
        return test::probe(*test::probe(w.library_panel()).lib_search()).searched() > searched &&
               test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->isActive();
    }));
    EXPECT_EQ(artists(w), (QStringList{"Bee", "Cee"}));
    EXPECT_EQ(test::probe(w).widgets().library.lbl_count->text(), QStringLiteral("2 songs found"));

    mouse(QEvent::MouseButtonRelease, at + QPoint(0, 2), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(test::probe(w).widgets().library.lib_view->dragging());
    // Once no drag is running, the refresh that the timer makes again is applied.
    test::probe(w).timer_for(ui::WindowTimer::RefreshLibraryKeepView)->stop();
    w.library_panel().refresh_library(true);
    ASSERT_TRUE(test::wait_until([&] { return artists(w) == QStringList{"Aye", "Bee", "Cee"}; }));
    EXPECT_EQ(selected_paths(w), QStringList{"/k/1.zip"});
}

TEST(LibraryPanel, ColumnsFitAndReset) {
    test::HostWindow host;
    MainWindow& w = host.window();
    w.resize(1600, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QHeaderView* h = test::probe(w).widgets().library.lib_view->horizontalHeader();
    const auto want = ui::host_logic::fit_widths(test::probe(w).widgets().library.lib_view->viewport()->width());
    ASSERT_TRUE(want);
    w.library_panel().fit_columns_to_width();
    EXPECT_TRUE(test::probe(w).widgets().library.lib_view->isColumnHidden(3));
    // Each column its share of the width, but never narrower than its title.
    const auto fitted = [&](int i) { return std::max((*want)[i], h->sectionSizeHint(i)); };
    for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(h->sectionSize(i), fitted(i)) << i;

    // The host moves Title before Artist, widens DiscID and sorts by Length: reset brings back
    // the logical order, Artist ascending and the fitted widths.
    h->moveSection(1, 0);
    h->resizeSection(2, 333);
    h->setSortIndicator(4, Qt::DescendingOrder);
    test::probe(w).widgets().library.lib_view->setColumnHidden(3, false);
    w.library_panel().reset_columns();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h->visualIndex(i), i);
    EXPECT_EQ(h->sortIndicatorSection(), 0);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(test::probe(w).widgets().library.lib_view->isColumnHidden(3));
    for (int i = 0; i < 6; ++i) {
        if (i != 3) {
            EXPECT_EQ(h->sectionSize(i), fitted(i)) << i;
        }
    }

    // Too narrow: Category hidden, no width changes.
    test::probe(w).widgets().library.lib_view->setColumnHidden(3, false);
    test::probe(w).widgets().library.lib_view->setFixedWidth(250);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().library.lib_view->viewport()->width() < 300; }));
    w.library_panel().fit_columns_to_width();
    EXPECT_TRUE(test::probe(w).widgets().library.lib_view->isColumnHidden(3));
    EXPECT_EQ(h->sectionSize(1), (*want)[1]);
}

TEST(LibraryPanel, FittedColumnsShowTheirTitlesAtTheLargestTextSize) {
    // At 18 points the small columns' shares of a laptop's table showed "Len..." and "Ty...".
    test::HostWindow host(R"({"font_size": 18})");
    MainWindow& w = host.window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    test::probe(w).widgets().library.lib_view->setFixedWidth(900);
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).widgets().library.lib_view->viewport()->width() < 900; }));
    w.library_panel().fit_columns_to_width();
    QHeaderView* h = test::probe(w).widgets().library.lib_view->horizontalHeader();
    for (int i : {0, 1, 2, 4, 5}) EXPECT_GE(h->sectionSize(i), h->sectionSizeHint(i)) << i;
    qApp->setStyleSheet(QString());
}

TEST(LibraryPanel, DoubleClickAndMenuQueue) {
    test::HostWindow host;
    MainWindow& w = host.window();
    test::insert_songs(*songs_db(host), {song("A1", "One", "/k/a/1.zip"), song("A2", "Two", "/k/b/2.zip"),
                                         song("A3", "Three", "/k/c/3.zip"), song("A4", "Four", "/k/d/4.zip")});
    ASSERT_TRUE(refreshed(w, QStringLiteral("4 songs found")));
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    const qint64 bob = *host.show().add_singer(QStringLiteral("Bob"));
    host.show().set_away(bob, true);

    // Without a selected singer the host is asked; cancelling queues nothing and shows nothing.
    w.selection().clear();
    {
        test::ModalAnswer cancel(QStringLiteral("Cancel"));
        w.library_panel().on_library_double(test::probe(w).widgets().library.lib_model->index(1, 2));
        EXPECT_TRUE(cancel.answered());
        EXPECT_EQ(cancel.seen().title, QStringLiteral("Singer"));
    }
    EXPECT_TRUE(queued_titles(host, ann).isEmpty());
    EXPECT_TRUE(queued_titles(host, bob).isEmpty());

    // Double-click queues its own row only, whatever else is selected.
    select_rows(w, {3, 0, 2});
    w.selection().select(ann);
    w.library_panel().on_library_double(test::probe(w).widgets().library.lib_model->index(1, 0));
    EXPECT_EQ(queued_titles(host, ann), QStringList{"Two"});

    // The table menu, with a selected singer: rows in table order, the whole rotation offered.
    const ui::SongList picked = w.library_panel().selected_songs();
    ASSERT_EQ(picked.size(), 3);
    EXPECT_EQ(picked[0].title, QStringLiteral("One"));
    EXPECT_EQ(picked[2].title, QStringLiteral("Four"));
    std::unique_ptr<QMenu> menu(w.library_panel().library_menu(picked));
    QStringList entries;
    for (QAction* a : menu->actions()) entries << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(entries, (QStringList{"Add to Ann", "Add to singer", "Add to new singer...", "|", "Open file location"}));
    QMenu* sub = menu->actions()[1]->menu();
    ASSERT_TRUE(sub);
    QStringList singers;
    for (QAction* a : sub->actions()) singers << a->text();
    QStringList rotation;
    for (qint64 sid : host.show().rotation()) rotation << host.db().singer_name(sid);
    EXPECT_EQ(singers, rotation);
    ASSERT_EQ(singers.size(), 2);  // Bob on a break is offered too
    sub->actions()[singers.indexOf(QStringLiteral("Bob"))]->trigger();
    EXPECT_EQ(queued_titles(host, bob), (QStringList{"One", "Three", "Four"}));
    {
        // Queueing for Bob made him the selected singer; the entry names Ann again. Bob has all
        // three queued: the host is asked and adds them all the same.
        w.selection().select(ann);
        test::ModalAnswer anyway(QStringLiteral("Add anyway"));
        menu->actions()[0]->trigger();
        EXPECT_TRUE(anyway.answered());
    }
    EXPECT_EQ(queued_titles(host, ann), (QStringList{"Two", "One", "Three", "Four"}));

    // "Add to new singer..." with an existing name queues for that singer.
    {
        test::ModalAnswers answers({QStringLiteral("OK"), QStringLiteral("Add anyway")}, [](QWidget* box) {
            if (auto* input = qobject_cast<QInputDialog*>(box)) input->setTextValue(QStringLiteral("Bob"));
        });
        std::unique_ptr<QMenu> single(w.library_panel().library_menu({picked[1]}));
        single->actions()[2]->trigger();
        EXPECT_EQ(answers.answered(), 2);
    }
    EXPECT_EQ(queued_titles(host, bob), (QStringList{"One", "Three", "Four", "Three"}));

    // Without a selected singer the menu starts with the submenu.
    w.selection().clear();
    std::unique_ptr<QMenu> plain(w.library_panel().library_menu(picked));
    EXPECT_EQ(plain->actions()[0]->text(), QStringLiteral("Add to singer"));
    EXPECT_EQ(plain->actions().size(), 4);

    // No selection: no menu at all.
    test::probe(w).widgets().library.lib_view->clearSelection();
    EXPECT_TRUE(w.library_panel().selected_songs().isEmpty());
    w.library_panel().on_library_menu(QPoint(5, 5));  // returns at once; a menu would wait for the host
}

namespace {

// The window's info lines about the warm-up, as they are logged.
class WarmLines {
public:
    WarmLines() {
        _id = log::add_sink([this](const log::Record& r) {
            if (r.logger == QLatin1String("velmora.ui.main_window") && r.text.startsWith(QLatin1String("library warm"))) {
                std::lock_guard lock(_mutex);
                _lines << r.text;
            }
        });
    }
    ~WarmLines() { log::remove_sink(_id); }
    QStringList lines() {
        std::lock_guard lock(_mutex);
        return _lines;
    }

private:
    int _id = 0;
    std::mutex _mutex;
    QStringList _lines;
};

}  // namespace

TEST(LibraryWarmUp, ReadsEverySongOnceAndLogs) {
    const QString dir = test::make_temp_dir(QStringLiteral("warm"));
    QList<test::Song> songs;
    for (int i = 0; i < 4001; ++i) songs << song(QStringLiteral("A%1").arg(i), QStringLiteral("T"), QStringLiteral("/k/%1.zip").arg(i));
    test::insert_songs(*test::make_song_db(dir + QStringLiteral("/full.db")), songs);
    test::make_song_db(dir + QStringLiteral("/empty.db"));
    SQLite::Database(QString(dir + QStringLiteral("/other.db")).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE t (x)");

    WarmLines log_lines;
    EXPECT_EQ(ui::warm_library(dir + QStringLiteral("/full.db"), QString()), 4001);
    EXPECT_EQ(ui::warm_library(dir + QStringLiteral("/empty.db"), QString()), 0);
    EXPECT_EQ(ui::warm_library(dir + QStringLiteral("/other.db"), QString()), std::nullopt);
    EXPECT_EQ(ui::warm_library(dir + QStringLiteral("/missing.db"), QString()), std::nullopt);
    const QStringList lines = log_lines.lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("library warmed: 4001 songs read"));
    EXPECT_EQ(lines[1], QStringLiteral("library warmed: 0 songs read"));
    EXPECT_EQ(lines[2], QStringLiteral("library warm-up skipped: no such table: songs"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("library warm-up skipped: "))) << lines[3].toStdString();
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/missing.db")));
}

TEST(LibraryWarmUp, WindowStartsTheThreadForAFile) {
    test::HostWindow host(QByteArray(R"({"mpv_path": "/nowhere/mpv"})"));
    WarmLines log_lines;
    host->library_panel().warm_library();
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(host->library_panel()).warming_library(); }));
    EXPECT_EQ(log_lines.lines(), QStringList{"library warmed: 0 songs read"});
}

// A show database without a file: every search runs on the GUI thread, with the same results,
// and there is nothing for the warm-up to read.
TEST(LibraryWarmUp, DatabaseWithoutAFile) {
    const QString dir = test::make_temp_dir(QStringLiteral("memory-show"));
    config::Settings settings(dir + QStringLiteral("/settings.json"));
    settings.set("crash_reports", false);
    auto con = db::connect(QStringLiteral(":memory:"));
    con->exec(db::SCHEMA);
    test::insert_songs(*con, {song("Abba", "Waterloo", "/k/w.zip"), song("Queen", "Bohemian Rhapsody", "/k/b.mp4")});
    {
        db::ShowDB sdb(*con);
        show::ShowManager show(sdb);
        library::LibraryManager library(settings, QStringLiteral(":memory:"));
        MainWindow w(settings, sdb, show, library, QString(), QString());
        // The search made while the window was built ran at once.
        EXPECT_EQ(test::probe(w).widgets().library.lbl_count->text(), QStringLiteral("2 songs found"));
        EXPECT_FALSE(test::probe(w.library_panel()).lib_search());
        const int gen = test::probe(w.library_panel()).lib_gen();
        test::probe(w).widgets().library.search->setText(QStringLiteral("waterloo"));
        w.library_panel().refresh_library();
        EXPECT_EQ(test::probe(w.library_panel()).lib_gen(), gen + 1);
        EXPECT_EQ(artists(w), QStringList{"Abba"});
        EXPECT_EQ(test::probe(w).widgets().library.lbl_count->text(), QStringLiteral("1 song found"));

        WarmLines log_lines;
        w.library_panel().warm_library();
        EXPECT_FALSE(test::probe(w.library_panel()).warming_library());
        EXPECT_TRUE(log_lines.lines().isEmpty());
        EXPECT_FALSE(test::probe(w.library_panel()).lib_search());
    }
}

// The panel on its own, over a real show database, its own widgets and timers, the real queue
// (show_concerns.h) and no host window: the worker's answers fill the table and its count line,
// an exact miss shows the wanted button and arms the forgiving retry, a double-click queues for
// the selected singer (or asks for one), the table's menu offers the singers and the song's
// folder, and the columns are saved.
TEST(LibraryPanelAlone, SearchQueueingAndMenuOverItsHostOnly) {
    const QString dir = test::make_temp_dir(QStringLiteral("library-alone"));
    config::Settings settings(dir + QStringLiteral("/settings.json"));
    const QString file = dir + QStringLiteral("/velmorahost.db");
    db::init_db(file);
    test::insert_songs(*db::connect(file), {song("Abba", "Waterloo", "/k/abba/w.zip"),
                                            song("Queen", "Bohemian Rhapsody", "/k/queen/b.mp4")});
    db::ShowDB sdb(file);
    show::ShowManager show(sdb);
    test::ContextParts parts({.settings = &settings, .sdb = &sdb, .show = &show});
    const QStringList& failed = parts.failures;
    test::ShowConcerns concerns(parts);
    ui::ShowSelection& selection = concerns.selection;
    QLineEdit search;
    const json::Json theme = json::Json::object();
    ui::LibraryModel model(settings, theme);
    ui::LibraryView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    QLabel count;
    QPushButton wanted;
    const QByteArray header_state = view.horizontalHeader()->saveState();
    concerns.widgets.library.search = &search;
    concerns.widgets.library.lib_model = &model;
    concerns.widgets.library.lib_view = &view;
    concerns.widgets.library.lbl_count = &count;
    concerns.widgets.library.btn_wanted = &wanted;
    // Timers the test only looks at: long enough never to fire while it runs (a 0 ms timer armed
    // by a worker's answer could fire inside the wait for that answer).
    QTimer fuzzy, bg;
    fuzzy.setSingleShot(true);
    bg.setSingleShot(true);
    fuzzy.setInterval(600000);
    bg.setInterval(600000);
    // The songs of each singer's queue, by path.
    const auto queued = [&](qint64 sid) {
        QStringList paths;
        for (const db::QueueRow& row : sdb.queue(sid)) paths << row.path;
        return paths;
    };
    ui::LibraryPanel panel(ui::LibraryPanel::Host{
        .ctx = parts.ctx(),
        .selection = selection,
        .ui = concerns.widgets.library,
        .fuzzy_timer = &fuzzy,
        .bg_lib_timer = &bg,
        .queue = concerns.queue,
    });
    EXPECT_EQ(test::probe(panel).default_header_state(), header_state);
    QSignalSpy found(&panel, &ui::LibraryPanel::lib_found);

    panel.refresh_library();
    ASSERT_TRUE(found.wait(30000));
    ASSERT_TRUE(test::probe(panel).lib_search());
    EXPECT_EQ(count.text(), QStringLiteral("2 songs found"));
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_EQ(model.rows().at(0).artist, QStringLiteral("Abba"));
    // The worker's rows come without their paths: the table reads a row's when it is needed.
    EXPECT_TRUE(model.rows().at(1).path.isNull());
    EXPECT_EQ(model.row_with_path(1).path, QStringLiteral("/k/queen/b.mp4"));
    EXPECT_TRUE(model.rows().at(0).path.isNull());

    search.setText(QStringLiteral("zzqx"));
    panel.refresh_library();
    ASSERT_TRUE(found.wait(30000));
    EXPECT_EQ(count.text(), QStringLiteral("0 songs found"));
    EXPECT_TRUE(fuzzy.isActive());
    EXPECT_FALSE(wanted.isHidden());
    fuzzy.stop();
    search.clear();
    panel.refresh_library();
    ASSERT_TRUE(found.wait(30000));
    ASSERT_EQ(model.rows().size(), 2);

    {
        // No singer selected: the host is asked which singer, and a cancel queues nothing.
        test::ModalAnswer cancel(QStringLiteral("Cancel"));
        panel.on_library_double(model.index(1, 0));
        EXPECT_TRUE(cancel.answered());
        EXPECT_EQ(cancel.seen().title, QStringLiteral("Singer"));
    }
    EXPECT_TRUE(show.rotation().isEmpty());
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 bob = *show.add_singer(QStringLiteral("Bob"));
    selection.select(ann);
    {
        test::ModalAnswer cancel(QStringLiteral("Cancel"));
        panel.on_library_double(model.index(1, 0));
        EXPECT_FALSE(cancel.answered());
    }
    EXPECT_EQ(queued(ann), QStringList{QStringLiteral("/k/queen/b.mp4")});

    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::unique_ptr<QMenu> menu(panel.library_menu(panel.selected_songs()));
    EXPECT_EQ(menu->parent(), &parts.window);
    QStringList entries;
    for (QAction* a : menu->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Add to Ann", "Add to singer", "Add to new singer...", "", "Open file location"}));
    QStringList singers;
    for (QAction* a : menu->actions().at(1)->menu()->actions()) singers << a->text();
    EXPECT_EQ(singers, (QStringList{"Ann", "Bob"}));
    menu->actions().at(1)->menu()->actions().at(1)->trigger();
    menu->actions().at(4)->trigger();
    EXPECT_EQ(queued(bob), QStringList{QStringLiteral("/k/abba/w.zip")});
    // The folder is looked at on a worker; the answer comes back to the status line.
    EXPECT_TRUE(test::wait_until([&] { return parts.said.last() == "Couldn't open /k/abba: No such file or directory"; }));

    panel.save_library_header();
    EXPECT_EQ(json::to_qstring(settings.get("library_header")), QString::fromLatin1(header_state.toBase64()));
    EXPECT_TRUE(failed.isEmpty());
}
}  // namespace VELMORA_UNITY_ID
