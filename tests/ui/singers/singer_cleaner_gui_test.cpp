/*
 * Drives a real SingerCleanerDialog over a show database on disk and checks both what the window
 * says and what the tables hold afterwards. Show makes the database and the host's backup jobs; a
 * test fills it, opens the dialog, clicks, answers the message boxes and waits. A change runs from
 * a click, through a question on some pages, to a backup on a worker, then the change itself and a
 * fresh reading of the lists, so results must be read after changed() returns. The database path,
 * style sheet, busy timeout and log sinks outlive a single test, so their users reset them.
 */
#include "velmora/ui/singers/singer_cleaner.h"

#include "velmora/backup/archive.h"
#include "velmora/base/log.h"
#include "velmora/config/defaults.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/db/showdb.h"
#include "tests/support/full_disk.h"
#include "tests/support/host_context.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/wait.h"
#include "tests/support/write_lock.h"
#include "velmora/db/connection.h"
#include "velmora/ui/main_window/admin/show_backups.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <zip.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::singers::SingerCleanerDialog;

namespace {

// Gives a time relative to now in the form the database stores, so that the recent singers stay
// recent whenever the tests run.
QString days_ago(int days) {
    return QDateTime::currentDateTime().addDays(-days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A show file at the program's own place (the backup copies it), filled per test.
struct Show {
    Show() {
        // Each Show uses the same path, so the last one's file must go first. The -wal and -shm
        // files go too: SQLite keeps pages and index data in them, and leftovers beside a new
        // database could be mistaken for its own. Two Shows can't be alive at once.
        for (const char* tail : {"", "-wal", "-shm"}) QFile::remove(config::DB_PATH() + QString::fromLatin1(tail));
        con = test::open_show_db(config::DB_PATH());
        sdb = std::make_unique<db::ShowDB>(*con);
        settings.set("backup_folder", backups.toStdString());
    }

    // Adds a singer and one history row for each time given. Singers count as created 400 days ago
    // unless told otherwise, because one created today is kept off the "Never sang" page.
    qint64 singer(const QString& name, const QStringList& sung_at = {}, const QString& created = days_ago(400)) {
        SQLite::Statement q(*con, "INSERT INTO singers(name, created, notes) VALUES (?, ?, '')");
        q.bind(1, name.toStdString());
        q.bind(2, created.toStdString());
        q.exec();
        // Read before the history rows go in, since each insert on this connection replaces the
        // last row id.
        const qint64 id = con->getLastInsertRowid();
        for (const QString& at : sung_at) {
            test::HistoryRow r;
            r.singer_id = id;
            r.title = QStringLiteral("Song");
            r.sung_at = at;
            test::add_history(*con, r);
        }
        return id;
    }
    // A place in the rotation or in the queue is enough to make a singer busy tonight, and a busy
    // singer is left off the cleaner's pages.
    void in_rotation(qint64 id) { con->exec("INSERT INTO rotation(pos, singer_id) VALUES (0, " + std::to_string(id) + ")"); }
    void queued(qint64 id) {
        con->exec("INSERT INTO queue(singer_id, path, pos) VALUES (" + std::to_string(id) + ", '/songs/a.mp3', 0)");
    }
    qint64 count(const std::string& sql) { return con->execAndGet(sql).getInt64(); }
    QStringList names() {
        QStringList out;
        SQLite::Statement q(*con, "SELECT name FROM singers ORDER BY name COLLATE NOCASE");
        while (q.executeStep()) out << QString::fromStdString(q.getColumn(0).getString());
        return out;
    }
    QStringList archives() const { return QDir(backups).entryList({QStringLiteral("*.zip")}, QDir::Files); }
    // The window with its lists, which it reads on a worker when it opens; its backups are the
    // host window's own.
    std::unique_ptr<SingerCleanerDialog> open() {
        // Both callbacks hold `this`, so the dialog must go before its Show; the tests get that by
        // declaring the Show first. `done` receives the backup's exception, and what backup_first
        // returns is handed on to the dialog.
        auto d = std::make_unique<SingerCleanerDialog>(
            *sdb, [this] { ++redraws; },
            [this](const QString& reason, std::function<void(std::exception_ptr)> done) {
                return jobs.backup_first(reason, std::move(done));
            });
        // The count of refreshes is what tells that the worker's first lists have arrived; before
        // that the tables have nothing to check.
        EXPECT_TRUE(test::wait_until([&] { return d->refreshes > 0; }));
        return d;
    }
    // Waits until the change asked for is made (after its backup) and the lists drawn again since
    // `drawn`.
    static bool changed(const SingerCleanerDialog& d, int drawn) {
        // Both conditions are needed. A finished save doesn't mean the lists are drawn again, and
        // a change of months redraws them without saving at all. `drawn` is the number of
        // refreshes already seen, so 1 is passed after opening and one more after each further
        // reading.
        return test::wait_until([&] { return !d.saving() && d.refreshes > drawn; }, 120000);
    }

    // The evening this show stands for: a name saved twice, a likely typo, a walk-in who left, a
    // name typed small, a regular not seen since 2020, and two singers busy tonight.
    void seed() {
        // The counts used in the tests come from here: ten singers and ten songs, as 3 + 1 + 2 + 1
        // + 1 + 2.
        dana = singer("Dana R.", {days_ago(3), days_ago(10), days_ago(40)});
        dana2 = singer("DANA R", {days_ago(5)});
        kristine = singer("Kristine", {days_ago(7), days_ago(8)});
        kristina = singer("Kristina", {days_ago(9)});
        wally = singer("Walk-in Wally");
        // Has never sung, like Wally, but was created today and so must not be offered for
        // removal.
        singer("Just Now", {}, days_ago(0));
        maria = singer("maria lopez", {days_ago(2)});
        old_timer = singer("Old Timer", {"2020-01-04 21:00:00", "2020-02-01 22:10:00"});
        // These two have never sung and are written small, so they would show up on two pages if
        // being busy didn't keep them off.
        in_rotation(singer("busy bee"));
        queued(singer("queued quinn"));
    }
    qint64 dana = 0, dana2 = 0, kristine = 0, kristina = 0, wally = 0, maria = 0, old_timer = 0;

    QString backups = test::make_temp_dir(QStringLiteral("backups"));
    // Declared before `sdb`, which refers to it: members are destroyed in reverse order, so the
    // connection outlives its user.
    std::unique_ptr<SQLite::Database> con;
    std::unique_ptr<db::ShowDB> sdb;
    // Must stay above `parts`, which takes its address, and `parts` above `jobs`, which is built
    // from its context.
    config::Settings settings{test::make_temp_dir(QStringLiteral("cfg")) + QStringLiteral("/settings.json")};
    int redraws = 0;
    // The host window's backups (over the program's own database); `parts.said` is its status line.
    test::ContextParts parts{{.settings = &settings}};
    ui::ShowBackups jobs{ui::ShowBackups::Host{parts.ctx()}};
};

QStringList column(QTableWidget* t, int c) {
    QStringList out;
    // A cell without an item gives an empty text instead of being skipped, so positions in the
    // list stay equal to row numbers.
    for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}
QStringList combo_texts(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}
// Returns every checked tab rather than the first, so a second button left down is noticed.
QList<int> checked_buttons(const SingerCleanerDialog& d) {
    QList<int> out;
    for (int i = 0; i < d.tab_btns.size(); ++i)
        if (d.tab_btns[i]->isChecked()) out << i;
    return out;
}
// Reads the note inside a backup. An archive that can't be opened or has no such entry gives an
// empty text, which then fails the caller's checks on its content.
QString readme_of(const QString& archive) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!z) return {};
    QByteArray data;
    zip_stat_t st;
    // The entry's size is asked for first, because the buffer must be that large before the read.
    if (zip_stat(z, "READ ME.txt", 0, &st) == 0) {
        data.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(z, "READ ME.txt", 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    // Closes the archive without writing anything back to it.
    zip_discard(z);
    return QString::fromUtf8(data);
}

}  // namespace

TEST(SingerCleaner, PagesListTheRightSingers) {
    Show s;
    s.seed();
    auto d = s.open();
    EXPECT_EQ(d->windowTitle(), "Singer Cleaner");
    // Opening must read the lists once; a second reading would mean that setting up a control had
    // started another.
    EXPECT_EQ(d->refreshes, 1);
    EXPECT_EQ(d->pages->currentIndex(), 0);
    EXPECT_EQ(checked_buttons(*d), QList<int>{0});
    d->tab_btns[0]->click();  // the page already shown stays shown and checked
    EXPECT_EQ(checked_buttons(*d), QList<int>{0});
    d->tab_btns[3]->click();
    EXPECT_EQ(d->pages->currentIndex(), 3);
    EXPECT_EQ(checked_buttons(*d), QList<int>{3});

    QStringList tabs;
    for (QPushButton* b : d->tab_btns) tabs << b->text();
    EXPECT_EQ(tabs, QStringList({"Look-alike names (2)", "Never sang (1)", "Fix capitals (1)",
                                 "Haven't sung in a while (1)"}));
    // The ten include the two busy singers, who are counted as saved and then told again as left
    // alone.
    EXPECT_EQ(d->status->text(), "10 saved singers. 2 in tonight's rotation are left alone.");

    // Look-alikes: the sure group first and ticked, the typo after it and not.
    ASSERT_EQ(d->t_dupes->rowCount(), 2);
    // Within a group the name with the most songs comes first, so it is the one kept unless the
    // host chooses another.
    EXPECT_EQ(combo_texts(d->keep_boxes[0]), QStringList({"Dana R.  (3 songs)", "DANA R  (1 songs)"}));
    EXPECT_EQ(combo_texts(d->keep_boxes[1]), QStringList({"Kristine  (2 songs)", "Kristina  (1 songs)"}));
    EXPECT_EQ(d->t_dupes->cellWidget(1, 1), d->keep_boxes[1]);
    // Column 2 names whoever would be merged away, which is everyone in the group but the name in
    // the keep box.
    EXPECT_EQ(column(d->t_dupes, 2), QStringList({"DANA R (1)", "Kristina (1)"}));
    EXPECT_EQ(column(d->t_dupes, 3),
              QStringList({"Same name, written differently", "Possible typo - check it's the same person"}));
    EXPECT_EQ(d->checked_rows(d->t_dupes), QList<int>{0});

    // Four of the singers have never sung. Just Now is too new and two are busy, which leaves
    // Wally.
    EXPECT_EQ(column(d->t_unsung, 1), QStringList{"Walk-in Wally"});
    EXPECT_EQ(column(d->t_unsung, 2), QStringList{days_ago(400).left(10)});
    EXPECT_EQ(d->checked_rows(d->t_unsung), QList<int>{0});
    EXPECT_EQ(column(d->t_caps, 1), QStringList{"maria lopez"});
    EXPECT_EQ(column(d->t_caps, 2), QStringList{"Maria Lopez"});
    EXPECT_EQ(d->checked_rows(d->t_caps), QList<int>{0});
    EXPECT_EQ(column(d->t_old, 1), QStringList{"Old Timer"});
    EXPECT_EQ(column(d->t_old, 2), QStringList{"2"});
    // The later of the two songs counts as the last one, and its time of day is dropped.
    EXPECT_EQ(column(d->t_old, 3), QStringList{"2020-02-01"});
    // Removing these singers takes their history too, so nothing is ticked for the host
    // beforehand.
    EXPECT_TRUE(d->checked_rows(d->t_old).isEmpty());
    EXPECT_EQ(d->months->text(), "10 months");

    // Only the tick column ticks, and no cell can be edited.
    for (QTableWidget* t : {d->t_dupes, d->t_unsung, d->t_caps, d->t_old})
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c) {
                // A cell may have no item, for example where a widget fills it, and then there are
                // no flags to look at.
                if (!t->item(r, c)) continue;
                EXPECT_FALSE(t->item(r, c)->flags() & Qt::ItemIsEditable);
                EXPECT_EQ(bool(t->item(r, c)->flags() & Qt::ItemIsUserCheckable), c == 0);
                // Qt draws a check box wherever this role holds a value, even on an item that
                // can't be checked, so the other columns must have none.
                EXPECT_EQ(t->item(r, c)->data(Qt::CheckStateRole).isValid(), c == 0);
            }
}

TEST(SingerCleaner, KeepChoiceAndMonthsChange) {
    Show s;
    s.seed();
    auto d = s.open();
    // Keeping DANA R turns the row round: Dana R. with her 3 songs is now the one merged away. The
    // tick and the reason must survive the choice.
    d->keep_boxes[0]->setCurrentIndex(1);
    EXPECT_EQ(column(d->t_dupes, 2), QStringList({"Dana R. (3)", "Kristina (1)"}));
    EXPECT_EQ(d->checked_rows(d->t_dupes), QList<int>{0});
    EXPECT_EQ(column(d->t_dupes, 3)[0], "Same name, written differently");

    // These ticks are all the reverse of the defaults, so the checks after the next reading can
    // tell a reset from ticks that were merely kept.
    d->tick(d->t_dupes, true);
    d->tick(d->t_unsung, false);
    d->tick(d->t_old, true);
    EXPECT_EQ(d->checked_rows(d->t_dupes), QList<int>({0, 1}));

    d->months->setValue(72);  // 60 at most: 2020 is still over five years ago
    ASSERT_TRUE(Show::changed(*d, 1));
    EXPECT_EQ(d->refreshes, 2);
    // A new reading builds the rows afresh: the keep choice goes back to the first name and the
    // ticks to their defaults, while the page shown stays the same.
    EXPECT_EQ(d->keep_boxes[0]->currentIndex(), 0);
    EXPECT_EQ(column(d->t_dupes, 2)[0], "DANA R (1)");
    EXPECT_EQ(d->checked_rows(d->t_dupes), QList<int>{0});
    EXPECT_EQ(d->checked_rows(d->t_unsung), QList<int>{0});
    EXPECT_TRUE(d->checked_rows(d->t_old).isEmpty());
    EXPECT_EQ(d->pages->currentIndex(), 0);
}

TEST(SingerCleaner, KeepBoxesFitTheirRowsAtTheLargestTextSize) {
    // The rows kept the height of a line of text: at 18 points the keep box was cut at the bottom.
    Show s;
    s.seed();
    // The style sheet belongs to the whole application and is set before the window is made, so
    // the rows are measured with the large text from the start.
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 18));
    {
        auto d = s.open();
        // The layout gives widgets their real heights once the window is shown; without this,
        // box->height() would say nothing about the row.
        d->show();
        ASSERT_FALSE(d->keep_boxes.isEmpty());
        for (int r = 0; r < d->keep_boxes.size(); ++r) {
            QComboBox* box = d->keep_boxes[r];
            EXPECT_GE(d->t_dupes->rowHeight(r), box->sizeHint().height()) << r;
            EXPECT_GE(box->height(), box->sizeHint().height()) << r;
        }
    }
    // Put back after the inner block has destroyed the dialog, so later tests run with the plain
    // style.
    qApp->setStyleSheet(QString());
}

TEST(SingerCleaner, MonthsStartFromTheShowState) {
    struct Case {
        std::optional<QString> stored;
        int shown;
    } cases[] = {{std::nullopt, 10}, {"3", 3}, {"0", 1}, {"75", 60}, {"", 10}, {"x", 10}};
    for (const Case& c : cases) {
        // A new Show for each row starts from a new database file, so the months stored by one row
        // don't reach the next.
        Show s;
        // Stored before the window opens, because that is when the value is read. The absent case
        // writes nothing at all, which differs from storing an empty text.
        if (c.stored) s.sdb->set_state(QStringLiteral("cleaner_months"), *c.stored);
        auto d = s.open();
        EXPECT_EQ(d->months->value(), c.shown) << c.stored.value_or("<absent>").toStdString();
        // Putting the stored value in the spin box must not count as a change of months and read
        // the lists again.
        EXPECT_EQ(d->refreshes, 1);
        EXPECT_EQ(d->status->text(), "0 saved singers.");
    }
}

TEST(SingerCleaner, NothingTickedOrNoAnswerChangesNothing) {
    Show s;
    s.seed();
    auto d = s.open();
    const QStringList before = s.names();
    {
        // A Yes stands ready for any question that might come up. With no row ticked, none of the
        // four buttons may ask one, so it must stay unused.
        test::ModalAnswer never(QStringLiteral("Yes"), {}, 300);
        for (QTableWidget* t : {d->t_dupes, d->t_unsung, d->t_caps, d->t_old}) d->tick(t, false);
        d->b_merge->click();
        d->b_unsung->click();
        d->b_caps->click();
        d->b_old->click();
        EXPECT_FALSE(never.answered());
    }
    d->tick(d->t_old, true);
    // Merging and removing old singers both ask first, and a No has to stop them before the
    // backup, not just before the change. Each click needs its own answer, set up beforehand,
    // since the question opens during the click.
    for (QPushButton* b : {d->b_merge, d->b_old}) {
        d->tick(d->t_dupes, true);
        test::ModalAnswer no(QStringLiteral("No"));
        b->click();
        EXPECT_TRUE(no.answered());
    }
    EXPECT_EQ(s.names(), before);
    EXPECT_TRUE(s.archives().isEmpty());
    EXPECT_FALSE(d->backed_up);
    EXPECT_EQ(d->status->text(), "10 saved singers. 2 in tonight's rotation are left alone.");
    EXPECT_EQ(s.redraws, 0);
}

TEST(SingerCleaner, MergeAndFixMakeOneBackupFirst) {
    Show s;
    s.seed();
    auto d = s.open();
    // The later isVisible() check means something only for a window that has been shown.
    d->show();
    d->keep_boxes[0]->setCurrentIndex(1);  // keep "DANA R"
    // Ticks the likely typo as well, which starts unticked, so two groups are merged.
    d->tick(d->t_dupes, true);
    const QStringList before = s.names();
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        d->b_merge->click();
        EXPECT_EQ(yes.seen().title, "Merge singers");
        EXPECT_EQ(yes.seen().text,
                  "Merge 2 group(s) of names? Each group becomes the name you chose to keep, with all their history "
                  "and saved keys.");
    }
    // The backup is written on the host's worker; the merge waits for it, and so do the window's
    // actions and its Close.
    EXPECT_TRUE(d->saving());
    EXPECT_TRUE(s.jobs.busy());
    // The click has returned but the backup hasn't finished, so not a single name may have changed
    // yet.
    EXPECT_EQ(s.names(), before);
    EXPECT_EQ(d->status->text(), "Saving a backup of your show first...");
    for (QPushButton* b : {d->b_merge, d->b_unsung, d->b_caps, d->b_old}) EXPECT_FALSE(b->isEnabled());
    // Closing is refused while the backup runs, because the merge that follows still needs the
    // window.
    d->reject();
    EXPECT_TRUE(d->isVisible());
    ASSERT_TRUE(Show::changed(*d, 1));
    // Four songs move: three from Dana R. to DANA R and one from Kristina to Kristine. Songs
    // already under the kept names aren't counted.
    EXPECT_EQ(d->status->text(), "Merged 2 group(s); 4 songs of history moved.  A backup was saved first.");
    ASSERT_EQ(s.archives().size(), 1);
    // The archive holds the singers as they were before the merge.
    const QString readme = readme_of(s.backups + "/" + s.archives()[0]);
    EXPECT_TRUE(readme.contains(" - Singer Cleaner")) << readme.toStdString();
    EXPECT_TRUE(readme.contains("\n10 singers, 10 songs in their history.")) << readme.toStdString();
    EXPECT_TRUE(s.parts.said.last().startsWith("Backup saved: ")) << s.parts.said.join(" | ").toStdString();
    EXPECT_TRUE(d->b_merge->isEnabled());
    // DANA R had one song and gains three; below, Kristine had two and gains one.
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM history WHERE singer_id=" + std::to_string(s.dana2)), 4);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM history WHERE singer_id=" + std::to_string(s.kristine)), 3);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM singers WHERE id IN (" + std::to_string(s.dana) + "," +
                      std::to_string(s.kristina) + ")"),
              0);
    EXPECT_EQ(d->t_dupes->rowCount(), 0);
    EXPECT_EQ(d->tab_btns[0]->text(), "Look-alike names (0)");

    // Capitals ask nothing; the backup already made serves this change too.
    test::ModalAnswer never(QStringLiteral("Yes"), {}, 300);
    d->b_caps->click();
    // Opening was the first refresh and the merge the second, so this waits for a third.
    ASSERT_TRUE(Show::changed(*d, 2));
    EXPECT_FALSE(never.answered());
    EXPECT_EQ(d->status->text(), "Fixed capitals on 1 name(s).  A backup was saved first.");
    EXPECT_TRUE(s.names().contains("Maria Lopez"));
    EXPECT_EQ(d->t_caps->rowCount(), 0);
    EXPECT_EQ(s.archives().size(), 1);
    // The host is asked to redraw once for each change made, not for the reading at opening.
    EXPECT_EQ(s.redraws, 2);
}

TEST(SingerCleaner, RemovingStoresTheMonthsOnlyFromTheLastPage) {
    Show s;
    s.seed();
    auto d = s.open();
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        d->b_unsung->click();
        EXPECT_EQ(yes.seen().text, "Remove 1 singer(s) who never sang?");
    }
    ASSERT_TRUE(Show::changed(*d, 1));
    EXPECT_EQ(d->status->text(), "Removed 1 singer(s).  A backup was saved first.");
    EXPECT_FALSE(s.names().contains("Walk-in Wally"));
    // Removing singers who never sang doesn't depend on the months, so it must leave no stored
    // value behind.
    EXPECT_EQ(s.sdb->get_state(QStringLiteral("cleaner_months")), std::nullopt);

    // A new number of months reads the lists again but changes no singer. The wait comes before
    // the tick, because that reading would clear it.
    d->months->setValue(14);
    ASSERT_TRUE(Show::changed(*d, 2));
    d->tick(d->t_old, true);
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        d->b_old->click();
        EXPECT_EQ(yes.seen().title, "Remove singers");
        EXPECT_EQ(yes.seen().text,
                  "Remove 1 singer(s) you haven't seen in a while, with their song history and saved keys?");
    }
    ASSERT_TRUE(Show::changed(*d, 3));
    EXPECT_EQ(d->status->text(), "Removed 1 singer(s).  A backup was saved first.");
    // The 14 is stored once singers have been removed with it, and as text, like the rest of the
    // show state.
    EXPECT_EQ(s.sdb->get_state(QStringLiteral("cleaner_months")), QStringLiteral("14"));
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM history WHERE singer_id=" + std::to_string(s.old_timer)), 0);
    EXPECT_FALSE(s.names().contains("Old Timer"));
    // Two removals in one window share the backup made before the first.
    EXPECT_EQ(s.archives().size(), 1);
    EXPECT_TRUE(s.names().contains("busy bee"));
}

TEST(SingerCleaner, FailedBackupLeavesTheChoiceToTheHostAndIsTriedAgain) {
    Show s;
    s.seed();
    // An ordinary file stands where the parent folder should be, so the backup folder can't be
    // created inside it and the backup fails on any system.
    const QString blocker = test::write_file(test::make_temp_dir(QStringLiteral("blocker")) + "/file", "x");
    s.settings.set("backup_folder", (blocker + "/Backups").toStdString());
    QStringList logged;
    // Keeps just the cleaner's own records, so log lines from the failing backup itself don't
    // disturb the count. The sink refers to `logged` and has to be removed while that still
    // exists.
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.logger == "velmora.ui.singer_cleaner") logged << r.text;
    });
    auto d = s.open();
    const QString status = d->status->text();

    // Two boxes follow each other: the question during the click and, later, the one about the
    // failed backup. This answers the second, known by its title, and keeps its text; any other
    // widget is passed over. ModalAnswer deals with the first.
    auto answer_backup_box = [](const char* reply, QString* seen) {
        test::answer_modal_widget([reply, seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || box->windowTitle() != "Singer Cleaner") return false;
            *seen = box->text();
            // The host is being asked something here, so no wait cursor may be left over the box.
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            box->button(QString::fromLatin1(reply) == "Yes" ? QMessageBox::Yes : QMessageBox::No)->click();
            return true;
        });
    };
    QString seen;
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        answer_backup_box("No", &seen);
        d->b_unsung->click();
        // The failure arrives from the worker after the click has returned, so the box has to be
        // waited for.
        ASSERT_TRUE(test::wait_until([&] { return !seen.isEmpty(); }));
    }
    EXPECT_TRUE(seen.startsWith("A backup couldn't be made first:\n")) << seen.toStdString();
    EXPECT_TRUE(seen.endsWith("\n\nMake the changes anyway?"));
    EXPECT_TRUE(s.names().contains("Walk-in Wally"));
    // Declining puts the earlier status line back in place of the one about saving a backup.
    EXPECT_EQ(d->status->text(), status);
    EXPECT_FALSE(d->backed_up);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("backup before singer clean-up failed"));

    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        // Emptied so that a text found afterwards proves the second attempt asked again instead of
        // taking the earlier answer.
        seen.clear();
        answer_backup_box("Yes", &seen);
        d->b_unsung->click();
        // Still 1, because the declined attempt changed nothing and read no lists.
        ASSERT_TRUE(Show::changed(*d, 1));
    }
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_FALSE(s.names().contains("Walk-in Wally"));
    // The change was made without a backup, so the line mustn't claim one. `backed_up` stays
    // false, which makes the next change try again.
    EXPECT_EQ(d->status->text(), "Removed 1 singer(s).");
    EXPECT_FALSE(d->backed_up);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The folder is changed while the window is open, and the next backup has to use it without a
    // reopening.
    s.settings.set("backup_folder", s.backups.toStdString());
    d->b_caps->click();
    ASSERT_TRUE(Show::changed(*d, 2));
    EXPECT_EQ(d->status->text(), "Fixed capitals on 1 name(s).  A backup was saved first.");
    EXPECT_EQ(s.archives().size(), 1);
    log::remove_sink(sink);
}

// A full disk under the backup before a change: the host reads the host's own words for it, as
// every other backup tells it, never the zip library's; the status line says it too.
TEST(SingerCleaner, AFullDiskUnderTheBackupIsToldInTheHostsWords) {
    Show s;
    s.seed();
    // The full disk is put under the same folder the backups are written to. Where the machine
    // can't provide one the test is skipped, since there would be no failure to look at.
    const test::FullDisk full(s.backups);
    if (!full.ok()) GTEST_SKIP() << full.why().toStdString();
    auto d = s.open();
    QString seen;
    // Set up before the click and tied to the title, so that it doesn't take the first question,
    // which ModalAnswer answers with Yes.
    test::answer_modal_widget([&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || box->windowTitle() != "Singer Cleaner") return false;
        seen = box->text();
        box->button(QMessageBox::No)->click();
        return true;
    });
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        d->b_unsung->click();
        ASSERT_TRUE(test::wait_until([&] { return !seen.isEmpty(); }));
    }
    // The whole text is compared, so any wording from the zip library mixed into it would fail
    // here.
    EXPECT_EQ(seen, backup::disk_full_text(s.backups) + "\n\nMake the changes anyway?");
    EXPECT_EQ(s.parts.said.last(), backup::disk_full_line(s.backups));
    // Answering No after the failure must leave the singers as they were.
    EXPECT_TRUE(s.names().contains("Walk-in Wally"));
}

TEST(SingerCleaner, AFailingSecondGroupKeepsTheFirstMergedAndTheListsCurrent) {
    Show s;
    s.seed();
    auto d = s.open();
    d->tick(d->t_dupes, true);
    // Done straight on the connection after the lists were read, so the dialog still offers
    // Kristine as the name to keep. The first group is intact and the second must fail.
    s.con->exec("DELETE FROM history WHERE singer_id=" + std::to_string(s.kristine));
    s.con->exec("DELETE FROM singers WHERE id=" + std::to_string(s.kristine));  // the name to keep is gone
    test::ModalAnswer yes(QStringLiteral("Yes"));
    // Called directly rather than by a click, so an exception would come out here and be caught by
    // the check.
    EXPECT_NO_THROW(d->do_merge());  // told in the cleaner's own line
    ASSERT_TRUE(Show::changed(*d, 1));
    EXPECT_TRUE(yes.answered());
    // The first group was merged before the second failed, and that work stays: groups are not
    // undone together.
    EXPECT_EQ(s.names().count("DANA R"), 0);
    EXPECT_TRUE(s.names().contains("Kristina"));
    EXPECT_EQ(d->t_dupes->rowCount(), 0);  // Dana merged; Kristina alone now
    EXPECT_EQ(d->status->text(), QString::fromStdString("Couldn't finish: The singer to keep (id " +
                                                        std::to_string(s.kristine) + ") no longer exists."));
    // The host still has to redraw after a partial failure, because the first group did change the
    // singers.
    EXPECT_EQ(s.redraws, 1);
}

// Run by hand on a real screen to look at the window: with VELMORA_CLEANER_SHOTS naming a
// folder, each page is shown over a show of realistic singers and the screen saved there.
TEST(SingerCleanerByHand, EachPage) {
    const QString dir = qEnvironmentVariable("VELMORA_CLEANER_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "set VELMORA_CLEANER_SHOTS to a folder to take screenshots";
    Show s;
    s.seed();
    // These names are read as UTF-8 because two of the words hold accents. All five sang 20 days
    // ago, so none of them counts as long unseen.
    for (const char* n : {"Marcus Bell", "Priya Natarajan", "Jo-Anne O'Neil", "Tomás Álvarez", "JT"})
        s.singer(QString::fromUtf8(n), {days_ago(20)});
    // The same name without accents or capitals, to show how a pair like this looks in the list;
    // Sheila and Shiela below give a pair with two letters swapped.
    s.singer(QString::fromUtf8("tomas alvarez"), {days_ago(90)});
    s.singer("Sheila", {days_ago(30)});
    s.singer("Shiela", {days_ago(31)});
    s.singer("leanne de la cruz", {days_ago(12)});
    s.singer("big mike");
    s.singer("Table 6 Birthday Girl");
    // Markup in a name shows at a glance whether a page draws it as text or obeys it.
    s.singer("Karen <b>K</b>");
    s.singer("Gary Knowles", {"2022-11-19 22:40:00"});
    s.singer("Bernadette", {"2023-06-02 21:05:00", "2023-06-02 23:15:00", "2023-07-14 22:00:00"});
    auto d = s.open();
    d->resize(1100, 700);
    d->show();
    for (int i = 0; i < 4; ++i) {
        d->tab_btns[i]->click();
        ASSERT_TRUE(test::wait_for_zero_timers());  // the page drawn before the screenshot
        const QString shot = dir + QStringLiteral("/page-%1.png").arg(i);
        // `import` is ImageMagick's screen grabber. It takes the root window, the whole screen, so
        // the dialog must not be covered, and anything but exit code 0 fails the page.
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}), 0);
    }
}

TEST(SingerCleaner, AChangeTheBusyDatabaseRefusedIsToldInTheCleanersOwnLine) {
    // Has to come before the Show, as it applies to connections opened afterwards. The short wait
    // lets the refusal arrive after less than a second for each try.
    db::set_busy_timeout_ms(800);  // connections made from here on wait this long
    Show s;
    s.seed();
    auto d = s.open();
    d->keep_boxes[0]->setCurrentIndex(1);
    d->tick(d->t_dupes, true);
    const QStringList names = s.names();
    {
        // Holds the write lock until the block ends, so it covers both the backup and the merge
        // that follows.
        test::WriteLockHolder holder(config::DB_PATH(), -1);
        test::ModalAnswer yes(QStringLiteral("Yes"));
        EXPECT_NO_THROW(d->b_merge->click());
        // The backup reads beside the other writer; the merge after it meets the lock.
        ASSERT_TRUE(test::wait_until([&] { return !d->saving(); }, 120000));
    }
    // The lists are read again after a refused change too. By now the lock is gone, and the
    // timeout can be set for the tests that follow.
    ASSERT_TRUE(Show::changed(*d, 1));
    db::set_busy_timeout_ms(10000);
    EXPECT_EQ(d->status->text(),
              "Couldn't finish: the show database stayed busy. Try again in a moment.");
    // Not even the first group was merged, so the names are unchanged and both rows are back.
    EXPECT_EQ(s.names(), names);
    EXPECT_EQ(d->t_dupes->rowCount(), 2);
}
TEST(SingerCleaner, ABackupAlreadyBeingSavedRefusesTheChangeWithAWord) {
    Show s;
    s.seed();
    auto d = s.open();
    // Starts a backup that isn't the cleaner's and clicks at once, while it is still being
    // written.
    ASSERT_TRUE(s.jobs.auto_backup(QStringLiteral("before New Night")));
    d->b_caps->click();
    // The refusal is there as soon as the click returns: nothing is queued for later, and the
    // window isn't left in its saving state. The next line fixes the sentence itself, so a change
    // to busy_line() is noticed.
    EXPECT_EQ(d->status->text(), backup::busy_line());
    EXPECT_EQ(d->status->text(), "A backup is being saved. Try again once it's done.");
    EXPECT_FALSE(d->saving());
    EXPECT_TRUE(s.names().contains("maria lopez"));
    ASSERT_TRUE(test::wait_until([&] { return !s.jobs.busy(); }, 120000));

    // Once it is written, the change gets its own backup first.
    d->b_caps->click();
    ASSERT_TRUE(Show::changed(*d, 1));
    EXPECT_EQ(d->status->text(), "Fixed capitals on 1 name(s).  A backup was saved first.");
    EXPECT_TRUE(s.names().contains("Maria Lopez"));
    // The earlier backup doesn't count for the cleaner, which makes one of its own, so there are
    // two.
    EXPECT_EQ(s.archives().size(), 2);
}
}  // namespace VELMORA_UNITY_ID
