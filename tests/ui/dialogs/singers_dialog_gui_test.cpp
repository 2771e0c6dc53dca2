/*
 * Runs the saved singers dialog against a real show database made in a new temporary folder, and
 * compares what the table, its signals and its boxes show with what the database holds. Each test
 * adds its singers through Show before it builds the dialog, because the dialog reads the list
 * when it opens. Input goes in through the dialog's own widgets or slots, and results are read
 * back from its table and by SQL. A modal box blocks the call that opens it, so its answer is set
 * up before the click. The text size tests change the style sheet of the whole application and
 * clear it again at the end.
 */
#include "velmora/ui/dialogs/singers_dialog.h"

#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/show_db.h"
#include "tests/support/write_lock.h"
#include "velmora/config/defaults.h"
#include "velmora/config/theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <algorithm>

#include <SQLiteCpp/Statement.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::SingersDialog;

namespace {

// The order of the members matters: con opens a file inside dir, and sdb keeps to the connection
// con owns. They are destroyed in reverse, so sdb goes before its connection.
struct Show {
    QString dir = test::make_temp_dir(QStringLiteral("singers"));
    std::unique_ptr<SQLite::Database> con = test::open_show_db(dir + QStringLiteral("/velmorahost.db"));
    db::ShowDB sdb{*con};

    // Adds a singer with one history row per song, a day apart from 1 March 2024. With sung = 2
    // the dates are 2024-03-01 and 2024-03-02, so the last row is the latest. The day is "0" plus
    // one digit, which keeps sung to 9 at most.
    qint64 singer(const QString& name, int sung = 0) {
        const qint64 id = test::add_singer(*con, name);
        for (int i = 0; i < sung; ++i) {
            test::HistoryRow r;
            r.singer_id = id;
            r.title = QStringLiteral("Song %1").arg(i);
            r.sung_at = QStringLiteral("2024-03-0%1 21:00:00").arg(i + 1);
            test::add_history(*con, r);
        }
        return id;
    }
    // Reads the first column of the first row, so the query must give a row, as COUNT(*) does even
    // on an empty table.
    qint64 count(const char* sql) { return con->execAndGet(sql).getInt64(); }
};

// Gives the names a user would see, top to bottom. rowCount() includes rows the search has hidden,
// so those are skipped here.
QStringList names(const SingersDialog& d) {
    QStringList out;
    for (int r = 0; r < d.table->rowCount(); ++r)
        if (!d.table->isRowHidden(r)) out << d.table->item(r, 0)->text();
    return out;
}

// Takes table row numbers, hidden rows counted too. The Select flag adds to the selection instead
// of replacing it, which is why the old one is cleared first; the Rows flag widens the cell in
// column 0 to its whole row.
void select_rows(SingersDialog& d, const QList<int>& rows) {
    d.table->clearSelection();
    for (int r : rows)
        d.table->selectionModel()->select(d.table->model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Compares the whole label, dots included. Callers click the result directly, so the text given
// must be that of an existing button.
QPushButton* button(const QWidget& d, const QString& text) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

// The names are picked to tell literal search from SQL LIKE patterns: as a pattern "50%" would
// also find "Bob 500", and "t_" would also find "Cathy1" through its "th".
TEST(SingersDialog, ListsAndSearchesLiterally) {
    Show s;
    s.singer(QStringLiteral("zoe"), 2);
    s.singer(QStringLiteral("Amy 50%"));
    s.singer(QStringLiteral("Bob 500"), 1);
    s.singer(QStringLiteral("Cat_1"));
    s.singer(QStringLiteral("Cathy1"));
    s.singer(QStringLiteral("Dan!x"));
    s.singer(QStringLiteral("Émile"));
    SingersDialog d(s.sdb);
    EXPECT_EQ(d.windowTitle(), "Saved Singers");
    EXPECT_EQ(names(d), QStringList({"Amy 50%", "Bob 500", "Cat_1", "Cathy1", "Dan!x", "zoe", "Émile"}));
    EXPECT_EQ(d.table->item(0, 1)->text(), "0");
    EXPECT_EQ(d.table->item(0, 2)->text(), "");
    // Row 5 is zoe, whose two songs give a count of 2 and the later of the two dates. Amy in row 0
    // has no history and shows 0 with an empty date.
    EXPECT_EQ(d.table->item(5, 1)->text(), "2");
    EXPECT_EQ(d.table->item(5, 2)->text(), "2024-03-02 21:00:00");

    struct Case {
        const char* typed;
        QStringList found;
    };
    const Case cases[] = {
        {"  ZO  ", {"zoe"}},
        {"50%", {"Amy 50%"}},
        {"t_", {"Cat_1"}},
        {"!x", {"Dan!x"}},
        {"!", {"Dan!x"}},
        {"É", {"Émile"}},
        {"émile", {}},  // only A-Z fold, as in the database's own search
        {"", {"Amy 50%", "Bob 500", "Cat_1", "Cathy1", "Dan!x", "zoe", "Émile"}},
    };
    // One dialog goes through all the cases, so each text must replace the filter before it, and
    // the empty one at the end must bring back all seven rows.
    for (const Case& c : cases) {
        d.search->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(names(d), c.found) << c.typed;
        // Typing filters the singers read at the start; it finds what the database would.
        QList<qint64> want;
        // The dialog trims what is typed, so the text is trimmed here before the database is
        // asked. The ids are compared in order too.
        for (const db::SingerListRow& r : s.sdb.all_singers(d.search->text().trimmed())) want << r.id;
        EXPECT_EQ(d.ids, want) << c.typed;
        // The rows made at the start are filtered, never made again.
        EXPECT_EQ(d.table->rowCount(), 7);
    }

    // What the search hides is no longer chosen.
    d.table->selectAll();
    // All seven rows are selected, then "zo" hides six, leaving only zoe selected. Clearing the
    // search shows the six again but does not select them: only position 5, zoe, is still chosen.
    d.search->setText(QStringLiteral("zo"));
    EXPECT_EQ(d.selected(), d.ids);
    d.search->clear();
    EXPECT_EQ(d.selected(), d.ids.mid(5, 1));
}

// Opened from the host window: the window shows at once, the singers are read on a worker and
// their rows made a few per turn; a search typed meanwhile holds, and the rows end as a reading
// here makes them.
TEST(SingersDialog, ReadOnAWorkerTheRowsAreTheSame) {
    Show s;
    // Padding to three digits makes name order the same as number order, and i % 3 gives the rows
    // 0, 1 or 2 songs so that their cells differ.
    for (int i = 0; i < 400; ++i) s.singer(QStringLiteral("Singer %1").arg(i, 3, 10, QLatin1Char('0')), i % 3);
    SingersDialog here(s.sdb);
    SingersDialog d(s.sdb, nullptr, true);
    // Checked before the test waits for anything, while the list still counts as unread.
    EXPECT_EQ(d.loads, 0);
    EXPECT_EQ(d.status->text(), "Reading your saved singers...");
    // Typed before any load has been counted, so the filter must also hold for rows made later. It
    // matches "Singer 010" to "Singer 019", hence the ten names below, while the table still holds
    // all 400.
    d.search->setText(QStringLiteral("singer 01"));
    ASSERT_TRUE(test::wait_until([&] { return d.loads == 1; }));
    EXPECT_EQ(d.status->text(), "");
    EXPECT_EQ(d.table->rowCount(), 400);
    EXPECT_EQ(names(d).size(), 10);
    EXPECT_EQ(d.ids.size(), 10);
    d.search->clear();
    EXPECT_EQ(names(d), names(here));
    // Samples rows 0, 37, 74 and so on up to 370. As 37 % 3 is 1, neighbouring samples have
    // different song counts.
    for (int r = 0; r < 400; r += 37)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(d.table->item(r, c)->text(), here.table->item(r, c)->text()) << r;
}

TEST(SingersDialog, CountAndDateReadWholeAtTheLargestTextSize) {
    // "Songs sung" and "Last sang" kept Qt's 100 pixels: at 18 points both titles and every date
    // were cut while the name column had room to spare.
    Show s;
    s.singer(QStringLiteral("Ann"), 3);
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 18));
    {
        // The inner block destroys the dialog before the style sheet is cleared. Showing it
        // applies the 18 point style and lays out the header, so the sizes below are measured with
        // that font.
        SingersDialog d(s.sdb);
        d.resize(900, 500);
        d.show();
        QHeaderView* h = d.table->horizontalHeader();
        const QFontMetrics fm = d.table->fontMetrics();
        for (int c : {1, 2}) {
            // The size hint covers the column title, and the check after it covers the text in the
            // cell; a column has to be wide enough for both.
            EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << c;
            EXPECT_GE(h->sectionSize(c), fm.horizontalAdvance(d.table->item(0, c)->text())) << c;
        }
    }
    qApp->setStyleSheet(QString());
}

TEST(SingersDialog, GrowsWithTheTextSizeButStaysOnTheScreen) {
    // 640 pixels at every text size: at 18 points "Hannah Schmidt-Baumgartner" read "Hannah Schmidt-...".
    Show s;
    int at10 = 0;
    // 10 must come first, because the pass for 18 compares with the width stored by it.
    for (int pt : {10, 18}) {
        qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), pt));
        SingersDialog d(s.sdb);
        const QSize room = d.screen()->availableGeometry().size();
        EXPECT_LE(d.width(), room.width()) << pt;
        EXPECT_LE(d.height(), room.height()) << pt;
        if (pt == 10) at10 = d.width();
        else {
            EXPECT_GT(d.width(), at10) << pt;
            // Asks for half as much width again, unless the screen is too narrow. If the width at
            // 10 points were 640, a screen 1920 wide would require min(960, 1860) = 960, and one
            // 800 wide min(960, 740) = 740.
            EXPECT_GE(d.width(), std::min(at10 * 3 / 2, room.width() - 60)) << pt;
        }
    }
    qApp->setStyleSheet(QString());
}

TEST(SingersDialog, SelectionActsTopToBottom) {
    Show s;
    QList<qint64> ids;
    // The singers are added in alphabetical order, A to L, so ids[i] is the singer in table row i.
    for (int i = 0; i < 12; ++i) ids << s.singer(QStringLiteral("Singer %1").arg(QChar(QLatin1Char('A' + i))));
    SingersDialog d(s.sdb);
    QList<qint64> added, shown;
    QObject::connect(&d, &SingersDialog::add_to_rotation, &d, [&](qint64 id) { added << id; });
    QObject::connect(&d, &SingersDialog::show_history, &d, [&](qint64 id) { shown << id; });

    // Nothing selected: nothing happens, no box.
    button(d, QStringLiteral("Add to Rotation"))->click();
    button(d, QStringLiteral("History..."))->click();
    button(d, QStringLiteral("Delete"))->click();
    button(d, QStringLiteral("Rename..."))->click();
    EXPECT_TRUE(added.isEmpty());
    EXPECT_TRUE(shown.isEmpty());

    // Selected out of order on purpose: the result must follow the table, rows 3, 6, 10, and not
    // the order of choosing.
    select_rows(d, {6, 3, 10});
    EXPECT_EQ(d.selected(), QList<qint64>({ids[3], ids[6], ids[10]}));
    button(d, QStringLiteral("Add to Rotation"))->click();
    EXPECT_EQ(added, QList<qint64>({ids[3], ids[6], ids[10]}));
    EXPECT_EQ(d.table->selectionModel()->selectedRows().size(), 3);  // no reload
    // History opens for one singer only, the topmost of the selection. Rename below does the same
    // and offers row 3, "Singer D".
    button(d, QStringLiteral("History..."))->click();
    EXPECT_EQ(shown, QList<qint64>({ids[3]}));

    QString prefilled;
    test::answer_modal<QInputDialog>([&](QInputDialog* box) {
        prefilled = box->textValue();
        EXPECT_EQ(box->windowTitle(), "Rename singer");
        EXPECT_EQ(box->labelText(), "New name:");
        box->reject();
    });
    button(d, QStringLiteral("Rename..."))->click();
    EXPECT_EQ(prefilled, "Singer D");

    select_rows(d, {6, 3, 10});
    QString question;
    test::answer_modal<QMessageBox>([&](QMessageBox* box) {
        question = box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(QMessageBox::No)->click();
    });
    button(d, QStringLiteral("Delete"))->click();
    EXPECT_EQ(question, "Delete singers|Permanently delete 3 singer(s) and all their history?");
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM singers"), 12);
}

TEST(SingersDialog, Rename) {
    Show s;
    const qint64 amy = s.singer(QStringLiteral("amy"));
    s.singer(QStringLiteral("Bob"));
    SingersDialog d(s.sdb);
    d.search->setText(QStringLiteral("a"));  // stays through every rename
    struct Case {
        const char* typed;
        bool cancel;
        const char* stored;
        bool warns;
    };
    // The cases build on each other: stored is the name after this case and all those before it,
    // so their order matters.
    const Case cases[] = {
        {"AMY", false, "AMY", false},                 // own name in other capitals
        {"  Amy   Rose  ", false, "Amy Rose", false},  // trimmed, single blanks
        {"bob", false, "Amy Rose", true},              // another singer's name in other capitals
        {"   ", false, "Amy Rose", false},             // blank: nothing, no box
        {"Zed", true, "Amy Rose", false},              // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Row 0 is the same singer every time, since "amy", "AMY" and "Amy Rose" all sort before
        // "Bob" and contain the "a" being searched.
        select_rows(d, {0});
        bool warned = false;
        test::answer_modal<QInputDialog>([&](QInputDialog* box) {
            box->setTextValue(QString::fromUtf8(c.typed));
            if (c.cancel) {
                box->reject();
                return;
            }
            // The warning opens once the name box has been accepted, so its answer is set up in
            // here, before accept().
            if (c.warns) {
                test::answer_modal<QMessageBox>([&](QMessageBox* w) {
                    warned = w->windowTitle() == "Rename" && w->text() == "Another singer already has that name.";
                    w->accept();
                });
            }
            box->accept();
        });
        d.rename_singer();
        EXPECT_EQ(s.sdb.singer_name(amy), c.stored);
        EXPECT_EQ(warned, c.warns);
        EXPECT_EQ(d.search->text(), "a");
        EXPECT_EQ(names(d).front(), c.stored);  // reloaded with the filter kept
    }
}

TEST(SingersDialog, DeleteRemovesEverythingOfTheSinger) {
    Show s;
    const qint64 gone = s.singer(QStringLiteral("Gone Gail"), 3);
    const qint64 kept = s.singer(QStringLiteral("Kept Kim"), 1);
    s.con->exec("INSERT INTO rotation(pos, singer_id) VALUES (0, " + std::to_string(gone) + "), (1, " +
                std::to_string(kept) + ")");
    s.con->exec("INSERT INTO queue(singer_id, path, pos) VALUES (" + std::to_string(gone) + ", '/a.mp4', 0)");
    s.con->exec("INSERT INTO prefs(singer_id, song_key, key, tempo) VALUES (" + std::to_string(gone) + ", 'a|b', 2, 95)");
    SingersDialog d(s.sdb);
    // "g" finds "Gone Gail" but not "Kept Kim", so row 0 is Gail, and the list is empty after the
    // delete although Kim is still stored.
    d.search->setText(QStringLiteral("g"));
    select_rows(d, {0});
    test::answer_modal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    d.delete_singer();
    // Kim has one row each in singers, history and rotation and none in queue or prefs, so these
    // counts show that Gail's rows went and Kim's stayed.
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM singers"), 1);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM history"), 1);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM rotation"), 1);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM queue"), 0);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM prefs"), 0);
    EXPECT_EQ(d.search->text(), "g");
    EXPECT_TRUE(names(d).isEmpty());
}

TEST(SingersDialog, ADeleteTheBusyDatabaseRefusedIsToldInTheDialogsOwnLine) {
    Show s;
    s.singer(QStringLiteral("Ann"), 2);
    s.singer(QStringLiteral("Bo"), 1);
    SingersDialog d(s.sdb);
    select_rows(d, {0, 1});
    // Cuts the wait for the lock to 300 ms, so the refused delete comes back quickly. The usual
    // timeout is put back once the block has ended and the holder is gone.
    s.con->setBusyTimeout(300);
    {
        test::WriteLockHolder holder(s.dir + QStringLiteral("/velmorahost.db"), -1);
        test::answer_modal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        button(d, QStringLiteral("Delete"))->click();
    }
    s.con->setBusyTimeout(db::busy_timeout_ms());
    EXPECT_EQ(d.status->text(),
              QStringLiteral("Couldn't finish: the show database stayed busy. Try again in a moment."));
    // Both singers and all 2 + 1 history rows must remain: a refused delete leaves nothing half
    // done, and the table keeps its two rows.
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM singers"), 2);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM history"), 3);
    EXPECT_EQ(d.table->rowCount(), 2);
}
}  // namespace VELMORA_UNITY_ID
